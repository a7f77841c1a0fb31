// Menu 1, the basic information (items 1 to 10): the filing questions, the county
// code, the part-year residency dates, the state of residency and the number of
// dependents attending college.
#include <string>

#include "menus.h"
#include "numbers.h"

namespace kvs::entry {
namespace {

// Place numbers of menu 1's steps.
constexpr int draw_menu_1_place = 3000;
constexpr int toggle_place = 3010;          // items 1 to 5 and 8
constexpr int text_item_place = 3060;       // items 6 and 9
constexpr int from_date_place = 3070;
constexpr int to_date_place = 3071;
constexpr int residency_line_place = 3072;
constexpr int college_place = 3100;         // item 10
constexpr int college_store_place = 3101;

// Items 1 to 7 and 9 stand on row n + 2; item 8 on row 10 and item 10 on row 12.
int row_of(int n) { return n + 2; }

// Where each answer item keeps its answer: item 8 in answers[10].
std::string& answer_of(Entry& e, int n) { return e.record.answers[n == 8 ? 10 : n]; }

// The part-year text of item 7: empty when both dates are, otherwise both dates with
// their words (a missing date leaves its place empty).
std::string residency_text(const Record& r) {
  if (r.answers[7].empty() && r.answers[8].empty()) return "";
  return "From: " + r.answers[7] + "    To: " + r.answers[8];
}

std::string item_line(Entry& e, int n) {
  const std::string label = with_leader(item_label(e, n));
  if (n == 7) return text_line(label, item_number_text(7), residency_text(e.record));
  if (n == 10) return amount_line(label, item_number_text(10), e.record.item_amounts[26]);
  return answer_line(label, item_number_text(n), answer_of(e, n));
}

void rewrite_line(Entry& e, int n) { write_at_row(e, row_of(n), item_line(e, n)); }

}  // namespace

void draw_menu_1(Entry& e) {
  run_step(e, draw_menu_1_place, [&] {
    menu_frame(e, menu_1_title);
    for (int n = 1; n <= 10; ++n) rewrite_line(e, n);
    write_at_row(e, 13, rule_line);
  });
}

void handle_menu_1_item(Entry& e, int number) {
  switch (number) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      // An answer that is not "N", the empty one included, becomes "N".
      run_step(e, toggle_place, [&] {
        std::string& answer = answer_of(e, number);
        answer = answer == "N" ? "Y" : "N";
        rewrite_line(e, number);
      });
      return;
    case 8:
      // Here an empty answer becomes "Y": forms are sent unless the client declines.
      run_step(e, toggle_place, [&] {
        std::string& answer = answer_of(e, 8);
        answer = answer == "Y" ? "N" : "Y";
        rewrite_line(e, 8);
      });
      return;
    case 6:
    case 9:
      run_step(e, text_item_place, [&] {
        enter_text_into(e, item_label(e, number), 19, answer_of(e, number));
        rewrite_line(e, number);
      });
      return;
    case 7:
      run_step(e, from_date_place, [&] {
        e.date_label = "Part-year NJ resident-From";
        e.field_text = e.record.answers[7];
        enter_date(e);
        e.record.answers[7] = e.field_text;
      });
      run_step(e, to_date_place, [&] {
        e.date_label = "Part-year NJ resident-To";
        e.field_text = e.record.answers[8];
        enter_date(e);
        e.record.answers[8] = e.field_text;
      });
      run_step(e, residency_line_place, [&] { rewrite_line(e, 7); });
      return;
    case 10:
      run_step(e, college_place, [&] {
        e.field_label = "Dependents attending colleges";
        e.field_amount = e.record.item_amounts[26];
        enter_amount(e);
        {
          Place here(college_store_place);
          e.record.item_amounts[26] = checked(e.field_amount);
        }
        rewrite_line(e, 10);
      });
      return;
    default:
      return;  // not an item of this menu
  }
}

}  // namespace kvs::entry
