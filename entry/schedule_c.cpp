// The NJ Schedule C screen: income from rents, royalties, patents and copyrights. Five
// lines of a kind of property and four amounts; ending the screen forms the four column
// totals and the schedule total, which becomes the amount of menu 2's item 20.
#include <string>

#include "masks.h"
#include "menus.h"
#include "numbers.h"

namespace kvs::entry {

namespace {

// Place numbers of the Schedule C screen's steps.
constexpr int draw_place = 4700;
constexpr int selection_place = 4701;
constexpr int edit_line_place = 4702;
constexpr int totals_place = 4703;  // the column totals, the schedule total and item 20

constexpr std::string_view title = "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)";

// Line number, kind of property (28), rents, royalties, patents, copyrights.
constexpr std::string_view line_mask =
    R"(\\|\                          \|##########,|##########,|##########,|##########,)";

// The four amount columns: line n of column c is figures[first + n]; total in `total`.
struct Column {
  const char* prompt;
  int first;
  int total;
};
constexpr Column columns[] = {
    {"Net rental income", 60, 81},
    {"Net income from royalties", 65, 82},
    {"Net income from patents", 70, 83},
    {"Net income from copyrights", 75, 84},
};

std::string line_text(Entry& e, int n) {
  const auto& f = e.record.figures;
  return format(line_mask, {item_number_text(n), e.record.answers[n + 25],
                            double(f[n + columns[0].first]), double(f[n + columns[1].first]),
                            double(f[n + columns[2].first]), double(f[n + columns[3].first])});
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
    enter_text_into(e, "kind of property", 24, e.record.answers[n + 25]);
    for (const Column& column : columns) {
      enter_amount_into(e, column.prompt, e.record.figures[n + column.first]);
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
      float total = f[column.first + 1];
      for (int n = 2; n <= 5; ++n) total = single_sum(total, f[column.first + n]);
      f[column.total] = total;
    }
    f[49] = single_sum(single_sum(single_sum(f[81], f[82]), f[83]), f[84]);
    e.record.item_amounts[10] = f[49];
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
