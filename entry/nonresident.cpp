// The nonresident data screen (for Form NJ-1040NR): the New Jersey source income
// amounts (a screen of their own, mirroring menu 2), the allocation of wages by the
// days worked in New Jersey, and two allocations of business income by a percentage.
#include <cmath>
#include <string>

#include "text/masks.h"
#include "entry/menus.h"
#include "text/numbers.h"
#include "record/slots.h"

namespace kvs::entry {

namespace {

using namespace slots;

// Place numbers of the nonresident data screen's steps.
constexpr int draw_place = 4800;
constexpr int selection_place = 4801;
constexpr int wage_line_place = 4802;        // lines 2 to 5
constexpr int wage_allocation_place = 4803;  // working days, NJ days, allocated salary
constexpr int business_line_place = 4804;    // lines 6 and 7: entries
constexpr int business_result_place = 4805;  // lines 6 and 7: allocated amount, line
constexpr int source_draw_place = 4806;
constexpr int source_selection_place = 4807;
constexpr int source_line_place = 4808;

constexpr std::string_view title = "NONRESIDENT DATA (FOR FORM NJ-1040NR)";
constexpr std::string_view source_title = "NEW JERSEY SOURCE INCOME AMOUNTS";
constexpr std::string_view wage_heading = "     ALLOCATION OF WAGE & SALARY INCOME:";
constexpr std::string_view business_heading = "     ALLOCATION OF BUSINESS INCOME:";
constexpr std::string_view allocated_salary_label = "          ALLOCATED SALARY EARNED IN NJ";
constexpr std::string_view business_label = "Business allocation";

// Label (22), line number, line number text (5), amount, percentage, allocated amount.
constexpr std::string_view business_line_mask =
    R"(\                    \|\\|Line no.-\   \ Amt-#########, x ####.##% = #########,)";

// Lines 2 to 5: the wage figures, from wages_to_allocate on.
constexpr const char* wage_labels[] = {
    "Wages, salaries, tips, etc. required to be allocated",
    "Total days in taxable year",
    "Non-working days",
    "Days worked outside New Jersey",
};

float& wage_figure(Entry& e, int n) { return e.record.figures[figure::wages_to_allocate + n - 2]; }

// Business line n (6 or 7): line number text, amount, percentage as a decimal, result.
std::string& business_line_number(Entry& e, int n) {
  return e.record.answers[answer::business_line(n - 5)];
}
float& business_amount(Entry& e, int n) {
  return e.record.figures[figure::business_to_allocate(n - 5)];
}
float& business_decimal(Entry& e, int n) {
  return e.record.figures[figure::business_percentage(n - 5)];
}
float& business_result(Entry& e, int n) {
  return e.record.figures[figure::business_allocated(n - 5)];
}

std::string wage_line(Entry& e, int n) {
  return amount_line(with_leader(wage_labels[n - 2]), item_number_text(n), wage_figure(e, n));
}

std::string allocated_salary_line(Entry& e) {
  return amount_line(with_leader(allocated_salary_label), "",
                     e.record.figures[figure::allocated_wages]);
}

std::string business_line(Entry& e, int n) {
  // The percentage shown is the decimal times 100 in single precision; one that a
  // single cannot hold is shown from the double product instead.
  const float decimal = business_decimal(e, n);
  const float single_percentage = decimal * 100.0f;
  const double percentage =
      std::isfinite(single_percentage) ? double(single_percentage) : double(decimal) * 100.0;
  return format(business_line_mask,
                {with_leader(business_label), item_number_text(n), business_line_number(e, n),
                 double(business_amount(e, n)), percentage, double(business_result(e, n))});
}

// Working days, days worked in New Jersey, and the wages allocated by their ratio
// (worked out in double precision, kept from 0 to 1).
void allocate_wages(Entry& e) {
  auto& f = e.record.figures;
  f[figure::working_days] = single_sum(f[figure::days_in_year], -f[figure::non_working_days]);
  f[figure::days_worked_in_nj] =
      single_sum(f[figure::working_days], -f[figure::days_worked_outside]);
  const double working = f[figure::working_days], in_nj = f[figure::days_worked_in_nj];
  double ratio = 0;
  if (in_nj != 0 && working != 0) ratio = in_nj / working;
  if (ratio < 0) ratio = 0;
  if (ratio > 1) ratio = 1;
  f[figure::allocated_wages] =
      to_single(round_to_dollars(double(f[figure::wages_to_allocate]) * ratio));
}

void show_wage_allocation(Entry& e) {
  e.step(wage_allocation_place, [&] {
    allocate_wages(e);
    write_at_row(e, 9, allocated_salary_line(e));
  });
}

void draw(Entry& e) {
  e.step(draw_place, [&] {
    screen_title(e, title);
    write_at_row(e, 3, answer_line(with_leader("New Jersey source income amounts"), "01", ""));
    write_at_row(e, 4, answer_line(wage_heading, "", ""));
    for (int n = 2; n <= 5; ++n) write_at_row(e, n + 3, wage_line(e, n));
  });
  show_wage_allocation(e);
  e.step(draw_place, [&] {
    write_at_row(e, 10, answer_line(business_heading, "", ""));
    for (int n = 6; n <= 7; ++n) write_at_row(e, n + 5, business_line(e, n));
    write_at_row(e, 13, list_footer);
  });
}

void edit_wage_line(Entry& e, int n) {
  e.step(wage_line_place, [&] {
    enter_amount_into(e, wage_labels[n - 2], wage_figure(e, n));
    write_at_row(e, n + 3, wage_line(e, n));
  });
  show_wage_allocation(e);
}

void edit_business_line(Entry& e, int n) {
  e.step(business_line_place, [&] {
    enter_text_into(e, "Line number", 5, business_line_number(e, n));
    enter_amount_into(e, "amount to be allocated", business_amount(e, n));
    float& decimal = business_decimal(e, n);
    decimal =
        to_single(enter_decimal(e, "allocation percentage as decimal (e.g. 50%=.50)", decimal));
  });
  e.step(business_result_place, [&] {
    business_result(e, n) =
        to_single(round_to_dollars(double(business_amount(e, n)) * double(business_decimal(e, n))));
    write_at_row(e, n + 5, business_line(e, n));
  });
}

// ---- The New Jersey source income screen: line n is item n + 10 ----

// Line n's figure: in the slot of `figures` that item n + 10 holds its amount in.
float& source_figure(Entry& e, int n) { return e.record.figures[item_amount_slot(n + 10).index]; }

std::string source_line(Entry& e, int n) {
  return amount_line(with_leader(item_label(n + 10)), item_number_text(n), source_figure(e, n));
}

void draw_source_screen(Entry& e) {
  e.step(source_draw_place, [&] {
    screen_title(e, source_title);
    e.console().locate(1, 66);
    e.console().write("(99) When thru");
    for (int n = 1; n <= 17; ++n) write_at_row(e, n + 2, source_line(e, n));
    write_at_row(e, 20, rule_line);
  });
}

void source_income_screen(Entry& e) {
  draw_source_screen(e);
  // Lines 14 and 15 stand for items 24 and 25, which hold nothing.
  detail_screen_loop(
      e, source_selection_place, 17,
      [&](int line) {
        e.step(source_line_place, [&] {
          enter_amount_into(e, item_label(line + 10), source_figure(e, line));
          write_at_row(e, line + 2, source_line(e, line));
        });
      },
      [] {}, [](double n) { return n == 14 || n == 15; });
}

}  // namespace

void nonresident_screen(Entry& e) {
  draw(e);
  detail_screen_loop(
      e, selection_place, 7,
      [&](int line) {
        if (line == 1) {
          source_income_screen(e);
          draw(e);
        } else if (line <= 5) {
          edit_wage_line(e, line);
        } else {
          edit_business_line(e, line);
        }
      },
      [&] { draw_menu(e); });
}

}  // namespace kvs::entry
