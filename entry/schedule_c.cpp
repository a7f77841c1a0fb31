// The NJ Schedule C screen: income from rents, royalties, patents and copyrights. Five
// lines of a kind of property and four amounts; ending the screen forms the four column
// totals and the schedule total, which becomes the amount of menu 2's item 20.
#include <string>

#include "text/masks.h"
#include "entry/menus.h"
#include "text/numbers.h"
#include "record/slots.h"

namespace kvs::entry {

namespace {

using namespace slots;

// Place numbers of the Schedule C screen's steps.
constexpr int draw_place = 4700;
constexpr int selection_place = 4701;
constexpr int edit_line_place = 4702;
constexpr int totals_place = 4703;  // the column totals, the schedule total and item 20

constexpr std::string_view title = "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)";

// Line number, kind of property (28), rents, royalties, patents, copyrights.
constexpr std::string_view line_mask =
    R"(\\|\                          \|##########,|##########,|##########,|##########,)";

// The four amount columns, by their number in figure::schedule_c_amount.
struct Column {
  const char* prompt;
  int number;
};
constexpr Column columns[] = {
    {"Net rental income", 1},
    {"Net income from royalties", 2},
    {"Net income from patents", 3},
    {"Net income from copyrights", 4},
};

std::string line_text(Entry& e, int n) {
  const auto& f = e.record.figures;
  return format(
      line_mask,
      {item_number_text(n), e.record.answers[answer::schedule_c_property(n)],
       double(f[figure::schedule_c_amount(1, n)]), double(f[figure::schedule_c_amount(2, n)]),
       double(f[figure::schedule_c_amount(3, n)]), double(f[figure::schedule_c_amount(4, n)])});
}

void rewrite_line(Entry& e, int n) { write_at_row(e, n + 2, line_text(e, n)); }

void draw(Entry& e) {
  e.step(draw_place, [&] {
    screen_title(e, title);
    for (int n = 1; n <= 5; ++n) rewrite_line(e, n);
    write_at_row(e, 8, list_footer);
  });
}

void edit_line(Entry& e, int n) {
  e.step(edit_line_place, [&] {
    enter_text_into(e, "kind of property", 24, e.record.answers[answer::schedule_c_property(n)]);
    for (const Column& column : columns) {
      enter_amount_into(e, column.prompt,
                        e.record.figures[figure::schedule_c_amount(column.number, n)]);
    }
    rewrite_line(e, n);
  });
}

// Each column added in ascending order of its slots, then the four column totals, all
// in single precision.
void form_totals(Entry& e) {
  e.step(totals_place, [&] {
    auto& f = e.record.figures;
    for (const Column& column : columns) {
      const int c = column.number;
      float total = f[figure::schedule_c_amount(c, 1)];
      for (int n = 2; n <= 5; ++n) total = single_sum(total, f[figure::schedule_c_amount(c, n)]);
      f[figure::schedule_c_column_total(c)] = total;
    }
    f[figure::schedule_c_total] =
        single_sum(single_sum(single_sum(f[figure::schedule_c_column_total(1)],
                                         f[figure::schedule_c_column_total(2)]),
                              f[figure::schedule_c_column_total(3)]),
                   f[figure::schedule_c_column_total(4)]);
    e.record.item_amounts[amount::rents_and_royalties] = f[figure::schedule_c_total];
  });
}

}  // namespace

void schedule_c_screen(Entry& e) {
  draw(e);
  detail_screen_loop(
      e, selection_place, 5, [&](int line) { edit_line(e, line); },
      [&] {
        form_totals(e);
        draw_menu(e);
      });
}

}  // namespace kvs::entry
