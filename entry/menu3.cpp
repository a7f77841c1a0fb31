// Menu 3, payments, credits and other data (items 31 to 45): amounts held in the slot
// of their own number, the other state's name of item 34, and the two items that open
// the estimate data and nonresident data screens.
#include <string>

#include "menus.h"

namespace kvs::entry {

namespace {

// Place numbers of menu 3's steps.
constexpr int draw_menu_3_place = 4300;
constexpr int amount_item_place = 4301;  // an amount item: entry, store, its line
constexpr int other_state_place = 4302;  // item 34: state name, amount, its line

int row_of(int n) { return n - 28; }

// Item 34's line: the label, ": " and the state name share the label field.
std::string other_state_line(Entry& e) {
  return amount_line(item_label(e, 34) + ": " + e.record.answers[12] + dot_leader, "34",
                     e.record.item_amounts[34]);
}

std::string item_line(Entry& e, int n) {
  if (n == 34) return other_state_line(e);
  if (n == 44 || n == 45) {
    return answer_line(with_leader(item_label(e, n)), item_number_text(n), "");
  }
  return amount_line(with_leader(item_label(e, n)), item_number_text(n), e.record.item_amounts[n]);
}

}  // namespace

void draw_menu_3(Entry& e) {
  run_step(e, draw_menu_3_place, [&] {
    menu_frame(e, menu_3_title);
    for (int n = 31; n <= 45; ++n) write_at_row(e, row_of(n), item_line(e, n));
    write_at_row(e, 18, rule_line);
  });
}

void handle_menu_3_item(Entry& e, int number) {
  switch (number) {
    case 31:
      return;  // an empty item
    case 34:
      run_step(e, other_state_place, [&] {
        enter_text_into(e, "Name of other state", 15, e.record.answers[12]);
        enter_amount_into(e, item_label(e, 34), e.record.item_amounts[34]);
        write_at_row(e, row_of(34), other_state_line(e));
      });
      return;
    case 44:
      estimate_data_screen(e);
      return;
    case 45:
      nonresident_screen(e);
      return;
    default:
      if (number >= 32 && number <= 43) {
        run_step(e, amount_item_place, [&] {
          enter_amount_into(e, item_label(e, number), e.record.item_amounts[number]);
          write_at_row(e, row_of(number), item_line(e, number));
        });
      }
  }
}

}  // namespace kvs::entry
