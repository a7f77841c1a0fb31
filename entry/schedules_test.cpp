// The NJ Schedule B and Schedule C screens: their lines, where each part is stored, and
// the totals formed when the screen is ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/menus.h"
#include "entry/menus_test_fixture.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

// The text part is 24 columns, so with 55 line characters the footer is 79 wide and column 80
// stays blank. It stands on row 10 of Schedule B and on row 8 of Schedule C.
const std::string footer = std::string(55, '\xCD') + " (EN)d or (99) When thru";
// The two menu 2 labels are needed because ending a schedule draws the menu again, and its item
// line must already show the new total.
const std::string item_16_label = "Net gains or income from disposition of property (NJ Sch-B) *";
const std::string item_20_label = "Rent, royalty, patents, copyright income (NJ Sch-C) *";

// "16" and Enter at the Schedule question open Schedule B; "20" and Enter Schedule C.
constexpr const char* open_b = "16\r";
// Both key strings are plain character pointers, so a test must turn one into a std::string before
// adding another literal or pointer to it.
constexpr const char* open_c = "20\r";

// Builds the expected line by hand instead of calling the screen's own mask, so a changed mask
// shows up as a difference. The width is 2 + 40 + 3 times 11 plus four bars, 79 columns. The
// leading "0" is right only for one-digit line numbers.
std::string property_row(int n, const std::string& text, const char* price, const char* cost,
                         const char* gain) {
  // A stored text is 38 characters (20 + 1 + 8 + 1 + 8), so the 40-column field ends in two
  // blanks. The resize also cuts a longer text, so it must not be used to check overflow.
  std::string record = text;
  record.resize(40, ' ');
  return "0" + std::to_string(n) + "|" + record + "|" + right(price, 11) + "|" + right(cost, 11) +
         "|" + right(gain, 11);
}

// The screen whole, row by row, with its colours: a line with dates, one with a text
// stored with them, one of blanks only, and the two single amounts.
TEST(ScheduleB, ScreenLines) {
  // The record is filled before any key is typed, so this covers drawing alone, with no help from
  // the editing steps.
  Session s(2);
  auto& r = s.record;
  r.answers[answer::schedule_b_property(1)] = "House                01-31-93 02-28-94";
  r.figures[figure::schedule_b_sales_price(1)] = 1000;
  r.figures[figure::schedule_b_cost(1)] = 1500;
  // The gain has to be set by hand: drawing shows the stored figure, and only editing the line
  // forms price minus cost.
  r.figures[figure::schedule_b_gain(1)] = -500;
  r.answers[answer::schedule_b_property(2)] = "LOT ON MAIN ST        01-15-85 03-01-93";
  r.figures[figure::schedule_b_sales_price(2)] = 12000;
  r.figures[figure::schedule_b_cost(2)] = 2500;
  r.figures[figure::schedule_b_gain(2)] = 9500;
  // A line of 38 blanks looks just like an empty one on the screen, so row 5 is expected to equal
  // an empty line although its slot holds text.
  r.answers[answer::schedule_b_property(3)] = std::string(38, ' ');
  r.figures[figure::capital_gain_distributions] = 40;
  r.figures[figure::other_net_gains] = -3;
  s.run_keys(open_b);
  std::vector<std::string> rows = {
      std::string(15, ' ') + "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)",
      rule_79,
      property_row(1, r.answers[answer::schedule_b_property(1)], "1,000", "1,500", "-500"),
      property_row(2, r.answers[answer::schedule_b_property(2)], "12,000", "2,500", "9,500"),
      property_row(3, "", "0", "0", "0"),
      property_row(4, "", "0", "0", "0"),
      property_row(5, "", "0", "0", "0"),
      amount_row("Capital gain distributions", "06", "40"),
      amount_row("Other net gains", "07", "-3"),
      footer};
  // Ten rows are listed above. Growing the list to 19 demands that rows 11 to 19 are empty, and
  // the selection line then becomes row 20.
  rows.resize(19);
  rows.push_back(selection_row);
  expect_screen(s, rows, "schedule B");
  // The title is 48 characters after 15 blanks, hence columns 16 to 63. The blanks before it are
  // not highlighted.
  expect_highlights(s, {{1, "16-63"}, {20, "1-79"}}, "schedule B");
}

// Uses bare slot numbers on purpose of comparison with the named ones: texts in answers 31 to 35,
// gains in figures 41 to 45, prices in 51 to 55 and costs in 56 to 60. A shift in the slot
// functions would fail here, while tests that use those functions on both sides would still pass.
TEST(ScheduleB, PropertyLineIsStoredInItsSlots) {
  for (int n = 1; n <= 5; ++n) {
    // This session stops right after the two digits, which shows that a selection opens its line
    // without Enter.
    Session asked(2);
    asked.run_keys(std::string(open_b) + "0" + std::to_string(n));
    EXPECT_EQ(asked.full_row(21).substr(0, 18), "Type description: ");
    Session s(2);
    // Each of the five answers ends with Enter, in the order of the prompts: description, date
    // acquired, date sold, price, cost. Dates are typed as six digits and stored with dashes, so
    // 010190 becomes 01-01-90.
    const std::string line =
        std::string(open_b) + "0" + std::to_string(n) + "HOUSE\r010190\r063093\r1000\r1500\r";
    s.run_keys(line);
    // "HOUSE" is filled to 20 columns, which puts the dates at columns 22 and 31, the places where
    // editing later cuts them out again.
    const std::string text = "HOUSE" + std::string(15, ' ') + " 01-01-90 06-30-93";
    EXPECT_EQ(s.record.answers[n + 30], text) << "line " << n;
    EXPECT_EQ(s.record.figures[n + 50], 1000) << "line " << n;
    EXPECT_EQ(s.record.figures[n + 55], 1500) << "line " << n;
    EXPECT_EQ(s.record.figures[n + 40], -500) << "line " << n;
    EXPECT_EQ(s.row(n + 2), property_row(n, text, "1,000", "1,500", "-500")) << "line " << n;
    // Looks for spill into neighbours: the text and the gain of the four other lines must still be
    // untouched.
    for (int other = 1; other <= 5; ++other) {
      if (other == n) continue;
      EXPECT_EQ(s.record.answers[other + 30], "");
      EXPECT_EQ(s.record.figures[other + 40], 0);
    }
    // The loss goes into the total, and the total into item 16.
    Session ended(2);
    // A second session is needed because ending replaces the schedule with menu 2, after which the
    // schedule's own row can no longer be read.
    ended.run_keys(line + "EN");
    EXPECT_EQ(ended.record.figures[figure::schedule_b_total], -500);
    EXPECT_EQ(ended.record.item_amounts[amount::property_gains], -500);
    EXPECT_EQ(ended.row(8), amount_row(item_16_label, "16", "-500"));
  }
}

TEST(ScheduleB, PromptsOfAPropertyLine) {
  struct Case {
    std::string keys;
    std::string prompt;
  };
  const Case cases[] = {
      {"01X\r", "Type date acquired (e.g. MMDDYY): "},
      {"01X\r\r", "Type date sold (e.g. MMDDYY): "},
      {"01X\r\r\r", "Enter Gross sales price: "},
      {"01X\r\r\r\r", "Enter Cost or other basis: "},
      {"06", "Enter Capital gain distributions: "},
      {"07", "Enter Other net gains: "},
  };
  for (const Case& c : cases) {
    Session s(2);
    s.run_keys(open_b + c.keys);
    // Only the start of row 21 is compared, because the entry field and blanks follow the prompt.
    EXPECT_EQ(s.full_row(21).substr(0, c.prompt.size()), c.prompt) << c.keys;
  }
}

// Enter alone keeps the stored part, while typed blanks clear it. The slot becomes an empty string
// only when all three parts end up without characters; otherwise it is rebuilt to exactly 38.
TEST(ScheduleB, WhenALineBecomesEmpty) {
  const std::string blank(38, ' ');
  const std::string filled = "OLD" + std::string(17, ' ') + " 01-01-90 02-02-91";
  struct Case {
    std::string stored;
    std::string keys;  // description, date acquired, date sold
    std::string result;
  };
  // In the fourth case only the date acquired survives: 20 blanks for the description and one
  // separator make 21, then the date, then one separator and 8 blanks make 9. In the fifth, 25
  // characters go into a 20-column field and the last 20 stay, so the five a's are lost.
  const Case cases[] = {
      {"", "\r\r\r", ""},           // Enter alone on an empty line
      {filled, "   \r \r \r", ""},  // cleared at every prompt
      {blank, "\r\r\r", blank},     // blanks are characters: the line stays
      {filled, "   \r\r \r", std::string(21, ' ') + "01-01-90" + std::string(9, ' ')},
      {"", std::string(5, 'a') + std::string(20, 'b') + "\r\r\r",
       std::string(20, 'b') + std::string(18, ' ')},
      {"SHORT", "\r\r\r", "SHORT" + std::string(33, ' ')},
  };
  for (const Case& c : cases) {
    Session s(2);
    s.record.answers[answer::schedule_b_property(1)] = c.stored;
    // The two extra Enters answer the price and cost prompts, so the edit of the line runs to its
    // end.
    s.run_keys(std::string(open_b) + "01" + c.keys + "\r\r");
    EXPECT_EQ(s.record.answers[answer::schedule_b_property(1)], c.result)
        << "stored [" << c.stored << "] keys " << c.keys;
  }
}

TEST(ScheduleB, SingleAmounts) {
  Session s(2);
  s.run_keys(std::string(open_b) + "06125\r07-40\r");
  EXPECT_EQ(s.record.figures[figure::capital_gain_distributions], 125);
  EXPECT_EQ(s.record.figures[figure::other_net_gains], -40);
  EXPECT_EQ(s.row(8), amount_row("Capital gain distributions", "06", "125"));
  EXPECT_EQ(s.row(9), amount_row("Other net gains", "07", "-40"));
  Session ended(2);
  ended.run_keys(std::string(open_b) + "06125\r07-40\r99");
  EXPECT_EQ(ended.record.figures[figure::schedule_b_total], 85);
  EXPECT_EQ(ended.record.item_amounts[amount::property_gains], 85);
}

// 08 lies past the last line and 00 before the first. The others are commands of the menus, which
// a schedule must refuse; CA on a menu would start another program, so the list of start attempts
// is checked too.
TEST(ScheduleB, RefusedSelections) {
  for (auto keys : {"08", "00", "NE", "+", "-", "CA", "HE"}) {
    Session s(2);
    // Copied after the session is set up, so the comparison covers the whole record and catches a
    // change in any field.
    const Record before = s.record;
    s.run_keys(open_b + std::string(keys));
    EXPECT_NE(s.row(20).find(invalid_selection), std::string::npos) << keys;
    EXPECT_EQ(s.row(1), std::string(15, ' ') + "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)");
    EXPECT_EQ(s.record, before) << keys;
    EXPECT_TRUE(s.fake.programs.attempts.empty()) << keys;
  }
}

// Ending the screen always forms the total, in single precision and in line order,
// and replaces item 16's amount with it.
TEST(ScheduleB, TotalInSinglePrecisionAndInOrder) {
  for (auto end : {"EN", "99"}) {
    Session s(2);
    s.record.item_amounts[amount::property_gains] = 777;  // typed directly for item 16 before
    s.record.figures[figure::schedule_b_gain(1)] =
        16777216;  // 2 to the 24th: adding 1 in single precision is lost
    for (int slot = 42; slot <= 47; ++slot) s.record.figures[slot] = 1;
    // A stale total, which must be replaced and not taken into the new sum.
    s.record.figures[figure::schedule_b_total] = 5;
    s.run_keys(std::string(open_b) + end);
    EXPECT_EQ(s.record.figures[figure::schedule_b_total], 16777216.0f) << end;
    EXPECT_EQ(s.record.item_amounts[amount::property_gains], 16777216.0) << end;
    EXPECT_NE(s.row(2).find("INCOME AMOUNTS - MENU 2"), std::string::npos) << end;
    EXPECT_EQ(s.row(8), amount_row(item_16_label, "16", "16,777,216")) << end;
  }
  // Opening and ending the schedule without an edit is enough to overwrite an amount typed for
  // item 16, here 777 with 0.
  Session unedited(2);
  unedited.record.item_amounts[amount::property_gains] = 777;
  unedited.run_keys(std::string(open_b) + "EN");
  EXPECT_EQ(unedited.record.item_amounts[amount::property_gains], 0);
}

// The gain would be 3E38 + 3E38 = 6E38, beyond the largest single of about 3.4E38. Price and cost
// are stored in an earlier step than the gain, so both survive while the gain stays 0, and the
// report names place 4603.
TEST(ScheduleB, GainThatASingleCannotHoldIsFailureSix) {
  Session s(2);
  s.run_keys(std::string(open_b) + "01\r\r\r3E38\r-3E38\rx");
  ASSERT_TRUE(s.fake.programs.handed_over.has_value());
  EXPECT_EQ(s.fake.programs.started, "KVSSTOR");
  // The record is read from the hand-over, as that is what the storing program receives. The
  // ASSERT above has to come first, because an empty optional must not be dereferenced.
  const Record& r = *s.fake.programs.handed_over;
  EXPECT_EQ(r.save_return_flag, 0);
  EXPECT_EQ(r.figures[figure::schedule_b_sales_price(1)], 3e38f);
  EXPECT_EQ(r.figures[figure::schedule_b_cost(1)], -3e38f);
  EXPECT_EQ(r.figures[figure::schedule_b_gain(1)], 0);
  EXPECT_NE(s.cells().find("An unrecoverable error < 6 > on line < 4603 >"), std::string::npos);
}

// The counterpart of property_row with a 28-column text and four amounts: 2 + 28 + 4 times 11 plus
// five bars is again 79.
std::string schedule_c_row(int n, const std::string& kind, const char* rent, const char* royalty,
                           const char* patent, const char* copyright) {
  std::string field = kind;
  field.resize(28, ' ');
  return "0" + std::to_string(n) + "|" + field + "|" + right(rent, 11) + "|" + right(royalty, 11) +
         "|" + right(patent, 11) + "|" + right(copyright, 11);
}

// The screen whole, row by row, with its colours.
TEST(ScheduleC, ScreenLines) {
  Session s(2);
  auto& r = s.record;
  r.answers[answer::schedule_c_property(1)] = "Flat";
  r.figures[figure::schedule_c_amount(1, 1)] = 1200;
  r.figures[figure::schedule_c_amount(2, 1)] = -5;
  r.answers[answer::schedule_c_property(3)] = "OFFICE BUILDING";
  r.figures[figure::schedule_c_amount(1, 3)] = 24000;
  r.figures[figure::schedule_c_amount(2, 3)] = -150;
  r.figures[figure::schedule_c_amount(3, 3)] = 3;
  r.figures[figure::schedule_c_amount(4, 3)] = 1234567;
  r.figures[figure::schedule_c_amount(3, 5)] = 7;
  r.figures[figure::schedule_c_amount(4, 5)] = 1234567;
  s.run_keys(open_c);
  std::vector<std::string> rows = {
      std::string(16, ' ') + "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)",
      rule_79,
      schedule_c_row(1, "Flat", "1,200", "-5", "0", "0"),
      schedule_c_row(2, "", "0", "0", "0", "0"),
      schedule_c_row(3, "OFFICE BUILDING", "24,000", "-150", "3", "1,234,567"),
      schedule_c_row(4, "", "0", "0", "0", "0"),
      schedule_c_row(5, "", "0", "0", "7", "1,234,567"),
      footer};
  // Only eight rows are listed here, so rows 9 to 19 are required to be empty.
  rows.resize(19);
  rows.push_back(selection_row);
  expect_screen(s, rows, "schedule C");
  expect_highlights(s, {{1, "17-63"}, {20, "1-79"}}, "schedule C");
}

TEST(ScheduleC, LineIsStoredInItsSlots) {
  for (int n = 1; n <= 5; ++n) {
    Session s(2);
    const std::string line =
        std::string(open_c) + "0" + std::to_string(n) + "RENTAL HOUSE\r-1200\r300\r0\r50\r";
    s.run_keys(line);
    EXPECT_EQ(s.record.answers[n + 25], "RENTAL HOUSE") << "line " << n;
    EXPECT_EQ(s.record.figures[n + 60], -1200) << "line " << n;
    EXPECT_EQ(s.record.figures[n + 65], 300) << "line " << n;
    EXPECT_EQ(s.record.figures[n + 70], 0) << "line " << n;
    EXPECT_EQ(s.record.figures[n + 75], 50) << "line " << n;
    EXPECT_EQ(s.row(n + 2), schedule_c_row(n, "RENTAL HOUSE", "-1,200", "300", "0", "50"));
    Session ended(2);
    // Each column has one filled line, so the column totals equal the typed amounts, and -1200 +
    // 300 + 0 + 50 = -850 goes to item 20.
    ended.run_keys(line + "EN");
    EXPECT_EQ(ended.record.figures[figure::schedule_c_column_total(1)], -1200);
    EXPECT_EQ(ended.record.figures[figure::schedule_c_column_total(2)], 300);
    EXPECT_EQ(ended.record.figures[figure::schedule_c_column_total(3)], 0);
    EXPECT_EQ(ended.record.figures[figure::schedule_c_column_total(4)], 50);
    EXPECT_EQ(ended.record.figures[figure::schedule_c_total], -850);  // the loss lowers both totals
    EXPECT_EQ(ended.record.item_amounts[amount::rents_and_royalties], -850);
    EXPECT_EQ(ended.row(12), amount_row(item_20_label, "20", "-850"));
  }
}

// Shows that the amounts are asked in column order after the text, each Enter moving on by one
// prompt.
TEST(ScheduleC, PromptsOfALine) {
  struct Case {
    std::string keys;
    std::string prompt;
  };
  const Case cases[] = {
      {"01", "Type kind of property: "},
      {"01\r", "Enter Net rental income: "},
      {"01\r\r", "Enter Net income from royalties: "},
      {"01\r\r\r", "Enter Net income from patents: "},
      {"01\r\r\r\r", "Enter Net income from copyrights: "},
  };
  for (const Case& c : cases) {
    Session s(2);
    s.run_keys(open_c + c.keys);
    EXPECT_EQ(s.full_row(21).substr(0, c.prompt.size()), c.prompt) << c.keys;
  }
}

// Thirty characters are typed into a 24-column field and the first six drop out. The field on the
// screen is 28 wide, so the entry limit, not the mask, decides what is kept. The last four Enters
// pass the amounts.
TEST(ScheduleC, KindOfPropertyKeepsItsLast24) {
  Session s(2);
  s.run_keys(std::string(open_c) + "04" + "123456" + std::string(24, 'K') + "\r\r\r\r\r");
  EXPECT_EQ(s.record.answers[answer::schedule_c_property(4)], std::string(24, 'K'));
}

// 06 is refused here although Schedule B accepts it, because this screen has five lines.
TEST(ScheduleC, RefusedSelections) {
  for (auto keys : {"06", "00", "NE", "CA"}) {
    Session s(2);
    const Record before = s.record;
    s.run_keys(open_c + std::string(keys));
    EXPECT_NE(s.row(20).find(invalid_selection), std::string::npos) << keys;
    EXPECT_EQ(s.record, before) << keys;
  }
}

TEST(ScheduleC, TotalsInSinglePrecisionAndInOrder) {
  Session s(2);
  s.record.item_amounts[amount::rents_and_royalties] = 999;
  s.record.figures[figure::schedule_c_amount(1, 1)] = 16777216;
  for (int slot = 62; slot <= 65; ++slot) s.record.figures[slot] = 1;  // each lost
  // Slots 66 to 70 are the whole royalties column, so its total is 5 times 2 = 10.
  for (int slot = 66; slot <= 70; ++slot) s.record.figures[slot] = 2;
  s.record.figures[figure::schedule_c_amount(3, 1)] = -4;
  s.record.figures[figure::schedule_c_amount(4, 5)] = 1;
  s.run_keys(std::string(open_c) + "99");
  EXPECT_EQ(s.record.figures[figure::schedule_c_column_total(1)], 16777216.0f);
  EXPECT_EQ(s.record.figures[figure::schedule_c_column_total(2)], 10);
  EXPECT_EQ(s.record.figures[figure::schedule_c_column_total(3)], -4);
  EXPECT_EQ(s.record.figures[figure::schedule_c_column_total(4)], 1);
  // 16777216 + 10 = 16777226, - 4 = 16777222, + 1 = 16777223 is not a single: 16777224.
  EXPECT_EQ(s.record.figures[figure::schedule_c_total], 16777224.0f);
  EXPECT_EQ(s.record.item_amounts[amount::rents_and_royalties], 16777224.0);

  // As in Schedule B, ending without an edit replaces the item's amount, and an empty schedule
  // gives 0.
  Session unedited(2);
  unedited.record.item_amounts[amount::rents_and_royalties] = 999;
  unedited.run_keys(std::string(open_c) + "EN");
  EXPECT_EQ(unedited.record.item_amounts[amount::rents_and_royalties], 0);
  EXPECT_EQ(unedited.record.figures[figure::schedule_c_total], 0);
}

}  // namespace
}  // namespace kvs::entry::testing
