#include "suite/field_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "program/colours.h"
#include "platform/failure.h"
#include "text/masks.h"
#include "text/numbers.h"
#include "suite/suite_program.h"

namespace kvs::suite {
namespace {

// These rows are tied together: a second row of choice names lands on choices_row + 1, which is
// message_row, and clear_prompts counts on that.
constexpr int number_row = 20;    // the field question
constexpr int question_row = 21;  // a field's value is typed here
constexpr int choices_row = 22;   // the names of a choice's numbers
constexpr int message_row = 23;   // what was refused, and why

constexpr std::string_view amount_mask = "###############,";

int width_of(const ScreenField& f) {
  return f.shown_width > 0 ? f.shown_width : static_cast<int>(f.length);
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string whole_number(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The last `width` characters of a typed line, as the entry program's text fields take
// them.
std::string last_characters(const std::string& text, std::size_t width) {
  return text.size() > width ? text.substr(text.size() - width) : text;
}

bool only_spaces(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

// The keyboard, noting the last key read: a typed line gives no sign of whether Escape
// or Enter ended it.
class NotingKeyboard : public Keyboard {
 public:
  explicit NotingKeyboard(Keyboard& keyboard) : keyboard_(keyboard) {}
  int read_key() override { return last = keyboard_.read_key(); }
  bool f1_pressed() override { return keyboard_.f1_pressed(); }
  int last = 0;

 private:
  Keyboard& keyboard_;
};

class ScreenRun {
 public:
  ScreenRun(Platform& p, Record& r, const FieldScreen& s)
      : p_(p), r_(r), s_(s), keys_(p.keyboard) {}

  bool run(bool escape_backs_out) {
    draw();
    if (s_.walk_first) {
      // Escape at a field leaves the walk for the field question, with what was typed.
      for (std::size_t i = 0; i < s_.fields.size(); ++i)
        if (edit(i)) break;
    }
    for (;;) {
      const int n = ask_number();
      if (n < 0) {
        if (escape_backs_out) return false;
        return true;
      }
      if (n == 0) {
        std::string why;
        const int missing = s_.unfinished ? s_.unfinished(why) : 0;
        if (missing == 0) return true;
        message(why);
        edit(static_cast<std::size_t>(missing - 1));
        continue;
      }
      edit(static_cast<std::size_t>(n - 1));
    }
  }

 private:
  void draw() {
    suite_frame(p_.console, r_, s_.title);
    for (std::size_t i = 0; i < s_.fields.size(); ++i) draw_field(i);
  }

  void draw_field(std::size_t i) {
    const ScreenField& f = s_.fields[i];
    char number[8];
    std::snprintf(number, sizeof number, "%2d ", static_cast<int>(i + 1));
    p_.console.locate(f.row, f.column);
    p_.console.write(std::string(number) +
                     padded(f.label, static_cast<std::size_t>(f.label_width)) + " " +
                     padded(shown_value(f), static_cast<std::size_t>(width_of(f))));
  }

  void message(const std::string& text) {
    if (!text.empty()) p_.console.bell();
    write_row(p_.console, message_row, text);
  }

  void clear_prompts() {
    write_row(p_.console, question_row, "");
    for (int k = 0; k < std::max(choice_rows_, 1); ++k) write_row(p_.console, choices_row + k, "");
    choice_rows_ = 0;
  }

  // The number of a field, 0 for Enter alone, -1 for Escape. A number that names no
  // field is refused and asked for again.
  int ask_number() {
    Console& c = p_.console;
    for (;;) {
      const std::string question =
          "Field to change (1-" + std::to_string(s_.fields.size()) + "), Enter alone leaves: ";
      use_highlight_colours(c, r_);
      write_row(c, number_row, question);
      use_normal_colours(c, r_);
      std::string typed;
      for (;;) {
        const int key = p_.keyboard.read_key();
        if (key == key_escape) {
          message("");
          return -1;
        }
        if (key == key_enter) break;
        if (key == key_backspace) {
          if (!typed.empty()) {
            typed.pop_back();
            c.locate(number_row, c.column() - 1);
            c.write(" ");
            c.locate(number_row, c.column() - 1);
          }
          continue;
        }
        if (key >= '0' && key <= '9' && typed.size() < 2) {
          typed += static_cast<char>(key);
          c.write(std::string(1, static_cast<char>(key)));
          continue;
        }
        c.bell();
      }
      if (typed.empty()) {
        message("");
        return 0;
      }
      const int n = std::stoi(typed);
      // A typed 0 is refused here; only an empty answer gives the 0 that run takes as a wish to
      // leave.
      if (n >= 1 && n <= static_cast<int>(s_.fields.size())) {
        message("");
        return n;
      }
      message("There is no field " + typed + " on this screen");
    }
  }

  // Asks for field i; true when Escape was its answer (the value then stays as it was).
  bool edit(std::size_t i) {
    const ScreenField& f = s_.fields[i];
    Console& c = p_.console;
    keys_.last = 0;
    clear_prompts();
    switch (f.kind) {
      case ScreenField::Kind::text: {
        write_row(c, question_row, "Type " + f.label + ": ");
        const std::string typed = last_characters(read_line(keys_, c), f.length);
        if (!typed.empty()) f.set_text(only_spaces(typed) ? "" : typed);
        break;
      }
      case ScreenField::Kind::amount:
      case ScreenField::Kind::count: {
        write_row(c, question_row, "Enter " + f.label + ": ");
        const std::string typed = read_line(keys_, c);
        if (typed.empty()) break;
        try {
          f.set_number(typed_amount(typed));
        } catch (const Failure& failure) {
          if (failure.code != code::overflow) throw;
          message("That value is too large: " + f.label + " is kept as it was");
        }
        break;
      }
      case ScreenField::Kind::yes_no: {
        write_row(c, question_row, f.label + " (Y or N, a blank for none): ");
        const int key = ask_key(keys_, c, key_enter, [](int k) {
          return k == 'Y' || k == 'N' || k == '+' || k == '-' || k == ' ';
        });
        if (key == 'Y' || key == '+') f.set_text("Y");
        if (key == 'N' || key == '-') f.set_text("N");
        if (key == ' ') f.set_text("");
        break;
      }
      case ScreenField::Kind::choice: {
        // The names of the numbers, on as many rows as they need from the choices row
        // (the message row below is free while a value is asked for), each row within
        // 79 columns and broken only after a comma.
        std::vector<std::string> rows(1);
        for (std::size_t k = 0; k < f.choices.size(); ++k) {
          const std::string name = std::to_string(k + 1) + " " + f.choices[k];
          const bool last_name = k + 1 == f.choices.size();
          const std::string piece = name + (last_name ? "" : ",");
          if (!rows.back().empty() && rows.back().size() + 1 + piece.size() > 79)
            rows.emplace_back();
          if (!rows.back().empty()) rows.back() += " ";
          rows.back() += piece;
        }
        if (rows.size() > 2) rows.resize(2);
        for (std::size_t k = 0; k < rows.size(); ++k)
          write_row(c, choices_row + static_cast<int>(k), rows[k]);
        choice_rows_ = static_cast<int>(rows.size());
        const int last = static_cast<int>(f.choices.size());
        write_row(c, question_row, f.label + " (1-" + std::to_string(last) + "): ");
        const double now = f.number();
        const bool chosen = now >= 1 && now <= last && now == std::floor(now);
        // Enter keeps a choice already made; with none made yet it is no answer.
        for (;;) {
          const int key = keys_.read_key();
          if (key == key_escape || (key == key_enter && chosen)) break;
          if (key >= '1' && key < '1' + last) {
            f.set_number(key - '0');
            break;
          }
          c.bell();
        }
        break;
      }
    }
    clear_prompts();
    draw_field(i);
    return keys_.last == key_escape;
  }

  Platform& p_;
  Record& r_;
  const FieldScreen& s_;
  NotingKeyboard keys_;
  int choice_rows_ = 0;  // the rows the names of a choice's numbers take now
};

}  // namespace

std::string shown_value(const ScreenField& f) {
  switch (f.kind) {
    case ScreenField::Kind::text: return f.text().substr(0, static_cast<std::size_t>(width_of(f)));
    case ScreenField::Kind::yes_no: return f.text();
    case ScreenField::Kind::amount: {
      // Right-aligned in the field's width; an amount too wide for it is shown whole.
      const std::string text = format(amount_mask, {f.number()});
      const std::size_t start = text.find_first_not_of(' ');
      const std::string digits = start == std::string::npos ? "" : text.substr(start);
      const auto w = static_cast<std::size_t>(width_of(f));
      return digits.size() >= w ? digits : std::string(w - digits.size(), ' ') + digits;
    }
    case ScreenField::Kind::count: return whole_number(f.number());
    case ScreenField::Kind::choice: {
      const double v = f.number();
      if (v >= 1 && v <= static_cast<double>(f.choices.size()) && v == std::floor(v))
        return f.choices[static_cast<std::size_t>(v) - 1];
      if (v == 0) return "(not chosen)";
      return "code " + whole_number(v);
    }
  }
  return "";
}

bool run_field_screen(Platform& platform, Record& record, const FieldScreen& screen,
                      bool escape_backs_out) {
  return ScreenRun(platform, record, screen).run(escape_backs_out);
}

}  // namespace kvs::suite
