// The console primitives and the field routines of the prompt area: every value the
// operator types goes through one of these, so that all fields look and behave alike.
// Row 20 is the selection line, rows 21 to 23 take one field at a time.
#include "entry/field_routines.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "program/colours.h"
#include "text/numbers.h"

namespace kvs::entry {
namespace {

// Place numbers of the steps that are not protected entry steps.
constexpr int date_check_place = 6040;     // enter_date: the test of the typed date
constexpr int amount_value_place = 6110;   // enter_amount: the expression and its rounding
constexpr int decimal_entry_place = 6150;  // enter_decimal, all of it

constexpr std::string_view letter_table = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ";

// `count` spaces; a negative count is an illegal function call, as a field too wide for
// its row is.
std::string spaces(int count) {
  if (count < 0) throw Failure(code::illegal_function_call);
  return std::string(static_cast<std::size_t>(count), ' ');
}

void cursor_to(Entry& e, int row, int screen_column) {
  e.cursor_row = row;
  e.cursor_column = screen_column - 1;
  position_cursor(e);
}

// Rows 21 and 22 wiped, as every entry routine leaves the prompt area.
void wipe_prompt_rows(Entry& e, int rows) {
  cursor_to(e, 21, 1);
  for (int i = 1; i < rows; ++i) e.console().write_line(blank_line);
  e.console().write(blank_line);
}

// The last `width` characters of `text` (the whole text when it is shorter).
std::string last_characters(const std::string& text, int width) {
  const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
  return text.size() > w ? text.substr(text.size() - w) : text;
}

bool only_spaces(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

// The typing of a text entry: the line read at the cursor, its last W characters kept
// in `line`, and the value they give: `current` for Enter alone, "" for spaces only.
std::string take_text_line(Entry& e, int width, const std::string& current, std::string& line) {
  line = read_line(e.keyboard(), e.console());
  line = last_characters(line, width);
  if (line.empty()) return current;
  if (only_spaces(line)) return "";
  return line;
}

// A protected entry step: the body runs under its place number, and the program's
// handler may abandon it (the value then stays as it was).
template <typename Body>
void protected_entry(Entry& e, int place, Body body) {
  e.attempt([&] {
    Place here(place);
    body();
  });
}

// The one-line text field. `line` is left holding what was typed (cut to the field), or
// "" when nothing was read: the date field tells Enter alone and a lone space from a
// date by it. The new value is taken only once the prompt rows are wiped, so that a
// field given up at any point keeps `current`.
std::string text_field(Entry& e, std::string_view label, int width, std::string current,
                       std::string& line) {
  line.clear();
  protected_entry(e, enter_text_place, [&] {
    cursor_to(e, 21, 1);
    const int l = static_cast<int>(label.size()) + 7;
    const int w = width == 0 ? 78 - l : width;
    e.console().write("Type " + std::string(label) + ": ");
    use_highlight_colours(e);
    e.console().write(spaces(w));
    use_normal_colours(e);
    cursor_to(e, 21, l + 1);
    std::string value = take_text_line(e, w, current, line);
    wipe_prompt_rows(e, 2);
    current = std::move(value);
  });
  return current;
}

}  // namespace

std::string key_text(int key) {
  if (is_special_key(key)) return std::string{'\0', static_cast<char>(key - 0x100)};
  return std::string(1, static_cast<char>(key));
}

// ---- Console primitives ----

void position_cursor(Entry& e) {
  if (e.cursor_row == 0) e.cursor_row = 1;
  if (e.cursor_row < 1 || e.cursor_row > Console::rows || e.cursor_column < 0 ||
      e.cursor_column >= Console::columns)
    throw Failure(code::illegal_function_call);
  e.console().locate(e.cursor_row, e.cursor_column + 1);
}

void use_highlight_colours(Entry& e) { kvs::use_highlight_colours(e.console(), e.record); }
void use_normal_colours(Entry& e) { kvs::use_normal_colours(e.console(), e.record); }
void clear_screen(Entry& e) { e.console().clear(); }

void write_at_row(Entry& e, int row, std::string_view text) {
  cursor_to(e, row, 1);
  e.console().write(text);
}

// ---- Field routines ----

std::string enter_text(Entry& e, std::string_view label, int width, std::string current) {
  std::string line;
  return text_field(e, label, width, std::move(current), line);
}

std::string enter_long_text(Entry& e, std::string_view label, int width, std::string current) {
  protected_entry(e, enter_long_text_place, [&] {
    cursor_to(e, 21, 1);
    const int w = width == 0 ? 78 : width;
    e.console().write_line("Type " + std::string(label) + ":");
    use_highlight_colours(e);
    e.console().write(spaces(w));
    use_normal_colours(e);
    cursor_to(e, 21, 1);
    e.console().line_end();
    std::string line;
    std::string value = take_text_line(e, w, current, line);
    wipe_prompt_rows(e, 3);
    current = std::move(value);
  });
  return current;
}

std::string enter_key_answer(Entry& e, std::string_view label, std::string current) {
  protected_entry(e, enter_key_answer_place, [&] {
    cursor_to(e, 21, 1);
    e.console().write(std::string(label) + " ");
    use_highlight_colours(e);
    e.console().write(" ");
    use_normal_colours(e);
    cursor_to(e, 21, static_cast<int>(label.size()) + 2);
    const int key = e.keyboard().read_key();
    const std::string typed = key_text(key);
    e.console().write_line(typed);
    std::string value = current;
    if (key == key_enter) {
      // unchanged
    } else if (key == ' ') {
      value = "";
    } else if (key == '+' || key == 'y') {
      value = "Y";
    } else if (key == '-' || key == 'n') {
      value = "N";
    } else {
      value = typed;
    }
    wipe_prompt_rows(e, 2);
    current = std::move(value);
  });
  return current;
}

std::string enter_date(Entry& e, std::string_view label, std::string current) {
  const std::string prompt = std::string(label) + " (e.g. MMDDYY)";
  for (;;) {
    std::string line;
    current = text_field(e, prompt, 6, std::move(current), line);
    if (line.empty() || line == " ") return current;
    Place here(date_check_place);
    const std::string& t = current;
    const std::string m = t.substr(0, 2);
    const std::string d = t.size() > 2 ? t.substr(2, 2) : "";
    const std::string y = t.size() > 4 ? t.substr(4, 2) : "";
    const double month = numeric_value(m);
    const double day = numeric_value(d);
    const double year = numeric_value(y);
    if (t.size() == 6 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1)
      return m + "-" + d + "-" + y;
    // A refused date is gone: Enter alone at the next asking leaves the field empty.
    current = "";
    cursor_to(e, 22, 1);
    e.console().write_line("INVALID DATE-PLEASE TRY AGAIN");
  }
}

double enter_amount(Entry& e, std::string_view label, double current) {
  e.attempt([&] {
    std::string line;
    {
      Place here(enter_amount_place);
      const int label_length = static_cast<int>(label.size());
      cursor_to(e, 21, 1);
      const int w = 78 - (label_length + 8);
      e.console().write("Enter " + std::string(label) + ": ");
      use_highlight_colours(e);
      e.console().write(spaces(w));
      use_normal_colours(e);
      cursor_to(e, 21, label_length + 9);
      line = read_line(e.keyboard(), e.console());
      wipe_prompt_rows(e, 2);
      if (line.empty()) return;
    }
    Place here(amount_value_place);
    current = typed_amount(line);
  });
  return current;
}

double enter_decimal(Entry& e, std::string_view label, double current) {
  Place here(decimal_entry_place);
  cursor_to(e, 21, 1);
  e.console().write("Enter " + std::string(label) + ": ");
  use_highlight_colours(e);
  e.console().write("        ");
  use_normal_colours(e);
  cursor_to(e, 21, static_cast<int>(label.size()) + 9);
  const std::string line = read_line(e.keyboard(), e.console());
  wipe_prompt_rows(e, 2);
  if (line.empty()) return current;
  return numeric_value(line);
}

// ---- Selection line ----

void show_selection_line(Entry& e) {
  cursor_to(e, 20, 1);
  use_highlight_colours(e);
  std::string command = e.command_text.substr(0, 4);
  command.resize(4, ' ');
  std::string message = e.selection_message.substr(0, 35);
  message.resize(35, ' ');
  e.console().write_line("Make a selection, Please: " + command + std::string(14, ' ') + message);
  use_normal_colours(e);
  cursor_to(e, 20, 27);
}

void flag_invalid_selection(Entry& e) {
  e.selection_message = "INVALID SELECTION, TRY AGAIN PLEASE";
}

std::string to_upper_letter(std::string key) {
  if (key.size() != 1) return key;
  for (std::size_t i = 0; i < letter_table.size(); i += 2) {
    if (letter_table[i] == key[0]) return std::string(1, letter_table[i + 1]);
  }
  return key;
}

void read_selection(Entry& e) {
  e.command_text = "";
  show_selection_line(e);
  int keystroke = 1;
  while (keystroke <= 2) {
    const int key = e.keyboard().read_key();
    if (key == key_enter || (key == key_backspace && keystroke == 1)) {
      e.console().bell();  // does not count as a keystroke
      continue;
    }
    std::string text = key_text(key);
    if (key == '+' || key == '-') {
      e.command_text = key == '+' ? "NE" : "PR";
      text = "";
      keystroke = 2;
    }
    e.command_text += to_upper_letter(text);
    show_selection_line(e);
    if (key == key_backspace) {
      // The second keystroke takes back the first: both characters go.
      e.command_text = "";
      keystroke = 0;
      show_selection_line(e);
    }
    ++keystroke;
  }
  e.selected_number = numeric_value(e.command_text);
  e.selection_message = "";
  show_selection_line(e);
}

}  // namespace kvs::entry
