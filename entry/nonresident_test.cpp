// The nonresident data screen: the wage allocation and its limits, the business
// allocations, and the New Jersey source income screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/menus.h"
#include "entry/menus_test_fixture.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

// Typed at menu 3, which is why the sessions here start with Session(3). A selection is two keys
// with no Enter, so further keys can follow it directly.
constexpr const char* open_screen = "45";
const std::string title = std::string(21, ' ') + "NONRESIDENT DATA (FOR FORM NJ-1040NR)";
// 55 rule characters and 24 of text make 79 columns, the width of rule_79.
const std::string footer = std::string(55, '\xCD') + " (EN)d or (99) When thru";
const std::string salary_label = "          ALLOCATED SALARY EARNED IN NJ";

// Headings are padded to the 64-column label field with blanks, where amount lines have dots. The
// two blanks between the bars stand for the missing line number.
std::string heading_row(std::string heading) {
  heading.resize(64, ' ');
  return heading + "|  |";
}

// Follows the program's business line mask: amounts are right-aligned in 10 columns and the
// percentage in 7. `n` must be a single digit, since a "0" is put before it.
std::string business_row(int n, std::string line_number, const char* amount, const char* percentage,
                         const char* result) {
  line_number.resize(5, ' ');
  return dots("Business allocation", 22) + "|0" + std::to_string(n) + "|Line no.-" + line_number +
         " Amt-" + right(amount, 10) + " x " + right(percentage, 7) + "% = " + right(result, 10);
}

// The screen whole, row by row, with its colours.
TEST(Nonresident, ScreenLines) {
  Session s(3);
  auto& f = s.record.figures;
  // The allocation divides evenly: 365 - 104 = 261 working days, 261 - 61 = 200 in New Jersey, and
  // 52,200 x 200 / 261 = 40,000.
  f[figure::wages_to_allocate] = 52200;
  f[figure::days_in_year] = 365;
  f[figure::non_working_days] = 104;
  f[figure::days_worked_outside] = 61;
  s.record.answers[answer::business_line(1)] = "12a";
  f[figure::business_to_allocate(1)] = 10000;
  f[figure::business_percentage(1)] = 0.5f;
  f[figure::business_allocated(1)] = 5000;
  s.run_keys(open_screen);
  std::vector<std::string> rows = {
      title,
      rule_79,
      dots("New Jersey source income amounts", 64) + "|01|",
      heading_row("     ALLOCATION OF WAGE & SALARY INCOME:"),
      amount_row("Wages, salaries, tips, etc. required to be allocated", "02", "52,200"),
      amount_row("Total days in taxable year", "03", "365"),
      amount_row("Non-working days", "04", "104"),
      amount_row("Days worked outside New Jersey", "05", "61"),
      amount_row(salary_label, "  ", "40,000"),
      heading_row("     ALLOCATION OF BUSINESS INCOME:"),
      business_row(6, "12a", "10,000", "50.00", "5,000"),
      business_row(7, "", "0", "0.00", "0"),
      footer};
  // The list above fills rows 1 to 13. Empty rows up to 19 put the selection line on row 20.
  rows.resize(19);
  rows.push_back(selection_row);
  expect_screen(s, rows, "nonresident data");
  // Columns 22 to 58 are the 37 characters of the title after its 21 blanks; the footer on row 13
  // stays in the normal colours.
  expect_highlights(s, {{1, "22-58"}, {20, "1-79"}}, "nonresident data");
  // Drawing the screen works the allocation out into the record.
  EXPECT_EQ(f[figure::working_days], 261);
  EXPECT_EQ(f[figure::days_worked_in_nj], 200);
  EXPECT_EQ(f[figure::allocated_wages], 40000);
}

// The allocation as the screen works it out on opening, with its limits.
TEST(Nonresident, WageAllocation) {
  // The first four values go into the record before the run; the last three are what the drawing
  // must leave there.
  struct Case {
    float wages, total_days, non_working, outside;
    float working, in_nj, allocated;
  };
  // Traced through the first case: 365 - 104 = 261, 261 - 61 = 200, 522 x 200 / 261 = 400. In the
  // fourth, -50 / -50 gives a ratio of 1, so the whole wage is allocated. The last two show
  // rounding to whole dollars: 1000 x 1 / 3 = 333.33 becomes 333.
  const Case cases[] = {
      {522, 365, 104, 61, 261, 200, 400},
      {50000, 365, 104, 300, 261, -39, 0},    // more days outside than working days
      {50000, 0, 0, 0, 0, 0, 0},              // no days at all: no division
      {50000, 200, 250, 0, -50, -50, 50000},  // negative working days: ratio limited to 1
      {50000, 365, 104, 261, 261, 0, 0},
      {999, 3, 0, 1, 3, 2, 666},
      {1000, 3, 0, 2, 3, 1, 333},
  };
  for (const Case& c : cases) {
    Session s(3);
    // A reference into the session's own record, which the program changes in place, so the checks
    // after the run read the new values through it.
    auto& f = s.record.figures;
    f[figure::wages_to_allocate] = c.wages;
    f[figure::days_in_year] = c.total_days;
    f[figure::non_working_days] = c.non_working;
    f[figure::days_worked_outside] = c.outside;
    // A leftover amount that no case expects: the cases ending in 0 pass only if the drawing
    // really overwrites it.
    f[figure::allocated_wages] = 12345;
    s.run_keys(open_screen);
    EXPECT_EQ(f[figure::working_days], c.working) << c.wages << " " << c.total_days;
    EXPECT_EQ(f[figure::days_worked_in_nj], c.in_nj) << c.wages << " " << c.total_days;
    EXPECT_EQ(f[figure::allocated_wages], c.allocated) << c.wages << " " << c.total_days;
  }
}

// Each wage line is typed into its own slot, and the allocated salary follows at once.
TEST(Nonresident, WageLinesTyped) {
  Session asked(3);
  // The keys end after the selection, so the run stops with the prompt still on row 21. The full
  // row is read because the prompt ends in a blank.
  asked.run_keys(std::string(open_screen) + "02");
  EXPECT_EQ(asked.full_row(21).substr(0, 60),
            "Enter Wages, salaries, tips, etc. required to be allocated: ");
  const std::string wages = std::string(open_screen) + "02522\r";
  Session one(3);
  one.run_keys(wages);
  EXPECT_EQ(one.record.figures[figure::wages_to_allocate], 522);
  // With no days entered yet the ratio is 0, whatever the wages are.
  EXPECT_EQ(one.row(9), amount_row(salary_label, "  ", "0"));
  Session two(3);
  two.run_keys(wages + "03365\r");
  EXPECT_EQ(two.record.figures[figure::days_in_year], 365);
  // All 365 days now count as worked in New Jersey, so the ratio is 1 and the whole 522 is
  // allocated.
  EXPECT_EQ(two.row(9), amount_row(salary_label, "  ", "522"));
  Session s(3);
  // The 104.4 is there to be rounded: entry keeps 104, which makes the allocation 522 x 200 / 261
  // = 400.
  s.run_keys(wages + "03365\r" + "04104.4\r" + "0561\r");
  EXPECT_EQ(s.record.figures[figure::non_working_days], 104);
  EXPECT_EQ(s.record.figures[figure::days_worked_outside], 61);
  EXPECT_EQ(s.row(5),
            amount_row("Wages, salaries, tips, etc. required to be allocated", "02", "522"));
  EXPECT_EQ(s.row(6), amount_row("Total days in taxable year", "03", "365"));
  EXPECT_EQ(s.row(7), amount_row("Non-working days", "04", "104"));
  EXPECT_EQ(s.row(8), amount_row("Days worked outside New Jersey", "05", "61"));
  EXPECT_EQ(s.row(9), amount_row(salary_label, "  ", "400"));
  EXPECT_EQ(s.record.figures[figure::allocated_wages], 400);
}

TEST(Nonresident, BusinessAllocation) {
  struct Case {
    int line;
    std::string keys;  // line number, amount, percentage as a decimal
    const char* number_text;
    float amount, decimal, result;
    const char* percentage;
    const char* amount_shown;
    const char* result_shown;
  };
  // A line number longer than five characters keeps its last five, so 1234567 becomes 34567. The
  // decimal has no limits, unlike the wage ratio: 1.25 and -.1 are used as typed. A percent sign
  // does not divide by 100, so 50% is stored as 50 and shown as 5000.00.
  const Case cases[] = {
      {6, "A-15\r10000\r.5\r", "A-15", 10000, 0.5f, 5000, "50.00", "10,000", "5,000"},
      {7, "22\r999\r.5\r", "22", 999, 0.5f, 500, "50.00", "999", "500"},  // 499.5 rounds up
      {6, "1234567\r100\r1.25\r", "34567", 100, 1.25f, 125, "125.00", "100", "125"},
      {7, "\r1000\r-.1\r", "", 1000, -0.1f, -100, "-10.00", "1,000", "-100"},
      {6, "\r1000\r50%\r", "", 1000, 50, 50000, "5000.00", "1,000", "50,000"},
      {6, "\r1000\r.333\r", "", 1000, 0.333f, 333, "33.30", "1,000", "333"},
  };
  for (const Case& c : cases) {
    Session s(3);
    s.run_keys(std::string(open_screen) + "0" + std::to_string(c.line) + c.keys);
    const int n = c.line;
    EXPECT_EQ(s.record.answers[n + 7], c.number_text) << c.keys;
    EXPECT_EQ(s.record.figures[n + 25], c.amount) << c.keys;
    EXPECT_EQ(s.record.figures[n + 27], c.decimal) << c.keys;
    EXPECT_EQ(s.record.figures[n + 29], c.result) << c.keys;
    EXPECT_EQ(s.row(n + 5),
              business_row(n, c.number_text, c.amount_shown, c.percentage, c.result_shown))
        << c.keys;
  }
}

TEST(Nonresident, BusinessPrompts) {
  struct Case {
    std::string keys;
    std::string prompt;
  };
  // Each script stops one prompt further on. Enter alone passes a prompt, so the order of the
  // three questions is checked as well.
  const Case cases[] = {
      {"06", "Type Line number: "},
      {"06\r", "Enter amount to be allocated: "},
      {"07\r\r", "Enter allocation percentage as decimal (e.g. 50%=.50): "},
  };
  for (const Case& c : cases) {
    Session s(3);
    s.run_keys(open_screen + c.keys);
    EXPECT_EQ(s.full_row(21).substr(0, c.prompt.size()), c.prompt) << c.keys;
  }
}

TEST(Nonresident, DecimalThatASingleCannotHoldIsFailureSix) {
  Session s(3);
  // A known earlier value, to show that the failed entry leaves it alone.
  s.record.figures[figure::business_percentage(1)] = 0.25f;
  // 1E39 is beyond the largest single, about 3.4E38. The x leaves one key in the script, since a
  // read with none left would end the run.
  s.run_keys(std::string(open_screen) + "06\r100\r1E39\rx");
  // ASSERT rather than EXPECT, because the checks below dereference the record handed over.
  ASSERT_TRUE(s.fake.programs.handed_over.has_value());
  EXPECT_EQ(s.fake.programs.started, "KVSSTOR");
  EXPECT_EQ(s.fake.programs.handed_over->save_return_flag, 0);
  EXPECT_EQ(s.fake.programs.handed_over->figures[figure::business_percentage(1)], 0.25f);
  // The amount was stored before the decimal was asked for, so it survives the failure in the same
  // step.
  EXPECT_EQ(s.fake.programs.handed_over->figures[figure::business_to_allocate(1)], 100);
  EXPECT_NE(s.cells().find("An unrecoverable error < 6 > on line < 4804 >"), std::string::npos);
}

// Working days that a single cannot hold: failure 6, and nothing infinite is stored.
TEST(Nonresident, DaysThatASingleCannotHoldAreFailureSix) {
  Session s(3);
  s.run_keys(std::string(open_screen) + "033E38\r04-3E38\rx");
  ASSERT_TRUE(s.fake.programs.handed_over.has_value());
  EXPECT_EQ(s.fake.programs.started, "KVSSTOR");
  const Record& r = *s.fake.programs.handed_over;
  EXPECT_EQ(r.figures[figure::days_in_year], 3e38f);
  EXPECT_EQ(r.figures[figure::non_working_days], -3e38f);
  EXPECT_EQ(r.figures[figure::working_days], 3e38f);  // as the allocation after line 03 left it
  EXPECT_NE(s.cells().find("An unrecoverable error < 6 > on line < 4803 >"), std::string::npos);
}

// A stored decimal whose percentage a single cannot hold is still shown, in full.
TEST(Nonresident, HugePercentageIsShownWhole) {
  Session s(3);
  // Times 100 this is 1E39, too large for a single, so the line takes its percentage from the
  // double product.
  s.record.figures[figure::business_percentage(1)] = 1e37f;
  s.run_keys(open_screen);
  // The % straight after the x comes before the digits and marks a number too wide for its field.
  // The comparison stops there, at column 59.
  EXPECT_EQ(s.full_row(11).substr(0, 59),
            dots("Business allocation", 22) + "|06|Line no.-      Amt-         0 x %");
  // No attempt to start another program means that the failure path was not taken.
  EXPECT_EQ(s.fake.programs.attempts.size(), 0u);
  EXPECT_NE(s.row(20).find("Make a selection, Please:"), std::string::npos);
}

TEST(Nonresident, RefusedSelectionsAndTheEnd) {
  for (auto keys : {"08", "00", "NE"}) {
    Session s(3);
    s.run_keys(std::string(open_screen) + keys);
    EXPECT_NE(s.row(20).find(invalid_selection), std::string::npos) << keys;
    EXPECT_EQ(s.row(1), title) << keys;
  }
  for (auto end : {"EN", "99"}) {
    Session s(3);
    s.run_keys(std::string(open_screen) + end);
    EXPECT_NE(s.row(2).find("PAYMENTS, CREDITS, & OTHER DATA - MENU 3"), std::string::npos);
  }
}

// The screen whole, row by row, with its colours: each line shows its own slot (the
// blank lines 14 and 15 too). Line n has the label of item n + 10.
TEST(NonresidentSourceIncome, ScreenLines) {
  Session s(3);
  // A different amount in each slot, so that a line reading its neighbour's slot would show.
  for (int n = 1; n <= 17; ++n) s.record.figures[n] = 10.0f * n;
  s.run_keys(std::string(open_screen) + "01");
  std::vector<std::string> rows = {std::string(23, ' ') + "NEW JERSEY SOURCE INCOME AMOUNTS" +
                                       std::string(10, ' ') + "(99) When thru",
                                   rule_79};
  // The 17 lines fill rows 3 to 19, so the selection line falls on row 20 without padding.
  for (int n = 1; n <= 17; ++n) {
    rows.push_back(amount_row(catalogue_label(n + 10), (n < 10 ? "0" : "") + std::to_string(n),
                              std::to_string(10 * n)));
  }
  rows.push_back(selection_row);
  expect_screen(s, rows, "source income");
  expect_highlights(s, {{1, "24-55"}, {20, "1-79"}}, "source income");
}

TEST(NonresidentSourceIncome, LinesStoredInTheirSlots) {
  for (int n = 1; n <= 17; ++n) {
    if (n == 14 || n == 15) continue;
    Session s(3);
    const Record before = s.record;
    const std::string line = (n < 10 ? "0" : "") + std::to_string(n);
    s.run_keys(std::string(open_screen) + "01" + line + "2500.5\r");
    // The whole array is compared, so a stray write to another slot fails too. Opening the
    // nonresident screen also stores its allocation, but with no wages or days that is all zeros.
    auto expected = before.figures;
    // 2500.5 is rounded up to whole dollars on entry.
    expected[n] = 2501;
    EXPECT_EQ(s.record.figures, expected) << "line " << n;
    EXPECT_NE(s.row(n + 2).find("|" + line + "|      2,501"), std::string::npos) << "line " << n;
  }
  Session other(3);
  other.run_keys(std::string(open_screen) + "0116");
  EXPECT_EQ(other.full_row(21).substr(0, 22), "Enter Other income *: ");
}

TEST(NonresidentSourceIncome, RefusedSelectionsAndTheWayBack) {
  // 14 and 15 are within the range but refused as blank lines; 18 and 00 are just outside it.
  for (auto keys : {"14", "15", "18", "00", "NE"}) {
    Session s(3);
    s.run_keys(std::string(open_screen) + "01" + keys);
    EXPECT_NE(s.row(20).find(invalid_selection), std::string::npos) << keys;
    EXPECT_NE(s.row(1).find("NEW JERSEY SOURCE INCOME AMOUNTS"), std::string::npos) << keys;
  }
  // EN and 99 go back to the nonresident data screen, drawn again in full.
  for (auto end : {"EN", "99"}) {
    Session s(3);
    s.record.figures[figure::wages_to_allocate] = 522;
    s.record.figures[figure::days_in_year] = 365;
    s.run_keys(std::string(open_screen) + "01" + end);
    EXPECT_EQ(s.row(1), title) << end;
    EXPECT_EQ(s.row(9), amount_row(salary_label, "  ", "522")) << end;
    Session ended(3);
    // The first ending goes back only one level; it takes the second, EN, to reach menu 3.
    ended.run_keys(std::string(open_screen) + "01" + end + "EN");
    EXPECT_NE(ended.row(2).find("MENU 3"), std::string::npos) << end;
  }
}

}  // namespace
}  // namespace kvs::entry::testing
