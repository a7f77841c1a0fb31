// Menu 2, the income amounts (items 11 to 27), with the Schedule question that leads
// items 16 and 20 to their schedule screens; and the small helpers that menus 2 to 4
// and their detail screens share.
#include <string>

#include "menus.h"
#include "numbers.h"

namespace kvs::entry {

namespace {

// Place numbers of menu 2's steps.
constexpr int draw_menu_2_place = 4200;
constexpr int amount_item_place = 4201;      // an amount item: entry, store, its line
constexpr int schedule_question_place = 4202;
constexpr int other_income_place = 4203;     // item 26: description, amount, its line
constexpr int amount_store_place = 4204;     // an entered amount stored in its slot

// Item n's amount slot: item 11 is item_amounts[1].
double& amount_of(Entry& e, int n) { return e.record.item_amounts[n - 10]; }

int row_of(int n) { return n - 8; }

// The other-income line: "Other income: ", the description and the dots share the
// label field.
std::string other_income_line(Entry& e) {
  return amount_line("Other income: " + e.record.answers[11] + dot_leader, "26",
                     e.record.item_amounts[16]);
}

std::string item_line(Entry& e, int n) {
  if (n == 26) return other_income_line(e);
  return amount_line(with_leader(item_label(e, n)), item_number_text(n), amount_of(e, n));
}

void enter_amount_item(Entry& e, int n) {
  run_step(e, amount_item_place, [&] {
    enter_amount_into(e, item_label(e, n), amount_of(e, n));
    write_at_row(e, row_of(n), item_line(e, n));
  });
}

}  // namespace

// ---- Shared helpers ----

void run_step(Entry& e, int place, const std::function<void()>& step) {
  attempt(e.handler, [&] {
    Place here(place);
    step();
  });
}

void read_screen_selection(Entry& e, int place) {
  e.command_text = "";
  e.selected_number = 0;
  run_step(e, place, [&] { read_selection(e); });
}

const std::string& item_label(const Entry& e, int number) { return e.prompt_catalogue.at(number); }

bool ends_screen(const Entry& e) { return e.command_text == "EN" || e.command_text == "99"; }

std::string text_part(const std::string& text, std::size_t first, std::size_t length) {
  if (first == 0 || first > text.size()) return "";
  return text.substr(first - 1, length);
}

std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

float single_sum(float a, float b) {
  const float sum = a + b;
  return to_single(sum);  // an infinite sum is failure 6
}

void enter_amount_into(Entry& e, std::string_view label, double& slot) {
  e.field_label = std::string(label);
  e.field_amount = slot;
  enter_amount(e);
  Place here(amount_store_place);
  slot = checked(e.field_amount);
}

void enter_amount_into(Entry& e, std::string_view label, float& slot) {
  e.field_label = std::string(label);
  e.field_amount = slot;
  enter_amount(e);
  Place here(amount_store_place);
  slot = to_single(e.field_amount);
}

void enter_text_into(Entry& e, std::string_view label, int width, std::string& slot,
                     bool long_text) {
  e.field_label = std::string(label);
  e.field_width = width;
  e.field_text = slot;
  if (long_text) {
    enter_long_text(e);
  } else {
    enter_text(e);
  }
  slot = e.field_text;
}

// ---- Menu 2 ----

void draw_menu_2(Entry& e) {
  run_step(e, draw_menu_2_place, [&] {
    menu_frame(e, menu_2_title);
    for (int n = 11; n <= 27; ++n) write_at_row(e, row_of(n), item_line(e, n));
    write_at_row(e, 20, rule_line);
  });
}

std::string schedule_question(Entry& e, std::string_view schedule_name) {
  e.field_text = "Y";
  e.field_label = "Do you want to use " + std::string(schedule_name) + "? (Y/N)";
  enter_key_answer(e);
  const std::string& a = e.field_text;
  return a == "N" || a == "n" || a == "-" ? "N" : "Y";
}

void handle_menu_2_item(Entry& e, int number) {
  switch (number) {
    case 16:
    case 20: {
      const bool b = number == 16;
      std::string answer = "Y";
      run_step(e, schedule_question_place,
               [&] { answer = schedule_question(e, b ? "NJ Schedule B" : "NJ Schedule C"); });
      if (answer == "Y") {
        b ? schedule_b_screen(e) : schedule_c_screen(e);
      } else {
        enter_amount_item(e, number);
      }
      return;
    }
    case 24:
    case 25:
      return;  // empty items
    case 26:
      run_step(e, other_income_place, [&] {
        enter_text_into(e, "Description", 39, e.record.answers[11]);
        enter_amount_into(e, "amount of other income", e.record.item_amounts[16]);
        write_at_row(e, row_of(26), other_income_line(e));
      });
      return;
    default:
      if (number >= 11 && number <= 27) enter_amount_item(e, number);
  }
}

}  // namespace kvs::entry
