// The estimate data screen: its rows, the choices read as single keys, the typed
// amounts, and options that a record brings from outside their range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/menus.h"
#include "entry/menus_test_fixture.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

// Keys that lead from the menu a Session(3) starts on to the estimate data screen. The tests put
// them in front of their own keys.
constexpr const char* open_screen = "44";
const std::string rule(79, '\xCD');
// These four labels stop at the opening bracket, so that a test adds the value and "]" itself.
// Rows are compared whole, so the spaces and dots must match those written by the screen exactly.
const std::string option_1 = "(01) Estimate option         -[";
const std::string option_2 = "(02) Apply overpayment option-[";
const std::string option_3 =
    "(03) Number of installments (default=4) ....................................[";
const std::string option_4 =
    "(04) Calculate Federal estimate only (No print) ............................[";

// The rows of the screen for `option_rows` (rows 6 to 9), as it stands before a choice.
std::vector<std::string> screen_rows(const std::vector<std::string>& option_rows, char flag) {
  // Element 0 is screen row 1: three empty rows, the title from column 31 of row 4, then the rule
  // on row 5. The four option rows must follow directly to land on rows 6 to 9.
  std::vector<std::string> rows = {"", "", "", std::string(30, ' ') + "ESTIMATE DATA", rule};
  rows.insert(rows.end(), option_rows.begin(), option_rows.end());
  // The number of installments is fixed at 4 here, so the helper only suits records where the
  // screen shows 4.
  rows.insert(rows.end(), {option_3 + "4]", "", option_4 + std::string(1, flag) + "]",
                           "    (EN)d or (99) When thru", rule});
  // The result has 14 elements, so the next row a caller appends stands for screen row 15.
  return rows;
}

// The screen whole, row by row, with its colours: a record with nothing chosen, and one
// with both amounts entered.
TEST(EstimateData, ScreenRows) {
  struct Case {
    float estimate_option, estimate_amount, overpayment_option, overpayment_amount;
    std::vector<std::string> option_rows;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {option_1 + "No estimate produced]", "", option_2 + "Apply all]", ""}},
      {2,
       1234,
       3,
       55,
       {option_1 + "Estimate amt entered]", std::string(30, ' ') + "[   1,234]",
        option_2 + "Amount to apply entered]", std::string(30, ' ') + "[      55]"}},
  };
  for (const Case& c : cases) {
    Session s(3);
    auto& est = s.record.estimate_figures;
    // The figures are set before any key is played, because drawing takes its texts and amounts
    // from the record.
    est[estimate::option] = c.estimate_option;
    est[estimate::amount_or_step] = c.estimate_amount;
    est[estimate::application] = c.overpayment_option;
    est[estimate::amount_to_apply] = c.overpayment_amount;
    s.run_keys(open_screen);
    std::vector<std::string> rows = screen_rows(c.option_rows, 'N');
    // Pads the 14 rows with empty ones up to row 19, so that the selection line appended next
    // falls on row 20.
    rows.resize(19);
    rows.push_back(selection_row);
    const std::string what = "estimate data, option " + std::to_string(int(c.estimate_option));
    expect_screen(s, rows, what);
    // The title is 13 characters from column 31, hence 31-43. The selection line is 26 characters
    // of prompt, 4 of command, 14 spaces and 35 of message, 79 in all.
    expect_highlights(s, {{4, "31-43"}, {20, "1-79"}}, what);
    // An unset number of installments shows as 4 and is stored as 4; an empty Federal
    // flag as "N".
    EXPECT_EQ(s.record.estimate_figures[estimate::installments], 4);
    EXPECT_EQ(s.record.federal_estimate_only, "N");
  }
}

TEST(EstimateData, OptionTextsAndAmounts) {
  struct Case {
    // row_6 and row_8 hold what follows the opening bracket of their labels, while row_7 and row_9
    // are complete rows, empty when no amount belongs to the option.
    float estimate_option, estimate_amount, overpayment_option, overpayment_amount;
    std::string row_6, row_7, row_8, row_9;
  };
  const std::string at_31(30, ' ');
  // An amount is shown only for estimate options 2 and 4 and for overpayment option 3. The other
  // cases still store a 5, to prove that a leftover amount stays hidden. The mask shows whole
  // numbers, so 12.5 appears as 13. Option texts are found by equality with a whole code, so 2.5
  // and 0.5 get no text instead of being rounded to a neighbour.
  const Case cases[] = {
      {1, 5, 1, 5, "Estimate=Last year's tax]", "", "Don't apply]", ""},
      {2, 1234, 2, 5, "Estimate amt entered]", at_31 + "[   1,234]",
       "Apply to 1st & refund balance]", ""},
      {3, 5, 3, 250, "Blank estimates]", "", "Amount to apply entered]", at_31 + "[     250]"},
      {4, 100, 0, 5, "Est=Last yr tax & round up to amt]", at_31 + "[     100]", "Apply all]", ""},
      {4, 12.5f, 3, -40, "Est=Last yr tax & round up to amt]", at_31 + "[      13]",
       "Amount to apply entered]", at_31 + "[     -40]"},
      // Options a record may bring from outside their range: no text, no amount.
      {7, 5, 9, 5, "]", "", "]", ""},
      {-1, 5, 4, 5, "]", "", "]", ""},
      {2.5f, 5, 0.5f, 5, "]", "", "]", ""},
  };
  for (const Case& c : cases) {
    Session s(3);
    auto& est = s.record.estimate_figures;
    est[estimate::option] = c.estimate_option;
    est[estimate::amount_or_step] = c.estimate_amount;
    est[estimate::application] = c.overpayment_option;
    est[estimate::amount_to_apply] = c.overpayment_amount;
    s.run_keys(open_screen);
    EXPECT_EQ(s.row(6), option_1 + c.row_6) << c.estimate_option;
    EXPECT_EQ(s.row(7), c.row_7) << c.estimate_option;
    EXPECT_EQ(s.row(8), option_2 + c.row_8) << c.overpayment_option;
    EXPECT_EQ(s.row(9), c.row_9) << c.overpayment_option;
  }
}

// A stored number below 1 or above 3 becomes 4, so 0, 5 and -2 are replaced while 1 and 3 stay.
TEST(EstimateData, NumberOfInstallments) {
  struct Case {
    float stored, shown;
  };
  for (Case c : {Case{0, 4}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{-2, 4}}) {
    Session s(3);
    s.record.estimate_figures[estimate::installments] = c.stored;
    s.run_keys(open_screen);
    // The correction is written back to the record when the screen is drawn, not merely displayed,
    // so both places are checked.
    EXPECT_EQ(s.record.estimate_figures[estimate::installments], c.shown) << c.stored;
    EXPECT_EQ(s.row(10), option_3 + std::to_string(int(c.shown)) + "]") << c.stored;
  }
}

TEST(EstimateData, EstimateOptionChoices) {
  // The choices from row 15, the selection line and row 21 wiped, no key echoed.
  Session s(3);
  // The keys run out while the screen waits for a choice, which leaves the list of choices
  // standing for inspection.
  s.run_keys(std::string(open_screen) + "01");
  std::vector<std::string> rows =
      screen_rows({option_1 + "No estimate produced]", "", option_2 + "Apply all]", ""}, 'N');
  // This is row 15. The four choices that follow take rows 16 to 19 and start in column 30, after
  // 29 spaces.
  rows.push_back("Choose one of the following: (0) No estimate produced");
  for (const char* choice : {"(1) Estimate=Last year's tax", "(2) Estimate amt entered",
                             "(3) Blank estimates", "(4) Est=Last yr tax & round up to amt"}) {
    rows.push_back(std::string(29, ' ') + choice);
  }
  expect_screen(s, rows, "estimate option choices");
  // Only the title is still highlighted: row 20 was overwritten with blanks in the normal colours
  // before the choices were shown.
  expect_highlights(s, {{4, "31-43"}}, "estimate option choices");

  struct Case {
    std::string keys;
    float option;
    float amount;  // estimate_figures[23], 99 before
  };
  // Literals split over two lines join into one script: the part before the break picks the
  // option, the rest is the typed line. A key that is not a digit counts as 0, which is a valid
  // option here, so Enter and letters are accepted. The numeric value of "1,500" ends at the comma
  // and gives 1.
  const Case cases[] = {
      {"\r", 0, 99},  // Enter is not a digit: option 0
      {"x", 0, 99},   // nor is a letter
      {"1", 1, 99},
      {"3", 3, 99},
      {"72"
       "1234\r",
       2, 1234},  // 7 is refused, 2 asks for the amount
      {"95"
       "4"
       "1000\r",
       4, 1000},
      {"2"
       "12.75\r",
       2, 12.75f},  // kept as typed, not rounded
      {"2"
       "abc\r",
       2, 0},  // not a number
      {"2"
       "\r",
       2, 0},  // an empty entry
      {"2"
       "1,500\r",
       2, 1},  // the numeric value of the text
      {"4"
       "-100\r",
       4, -100},
  };
  for (const Case& c : cases) {
    Session t(3);
    // 99 is none of the amounts typed below, so it shows whether a choice left the stored amount
    // alone or replaced it, even with 0.
    t.record.estimate_figures[estimate::amount_or_step] = 99;
    t.run_keys(std::string(open_screen) + "01" + c.keys);
    EXPECT_EQ(t.record.estimate_figures[estimate::option], c.option) << c.keys;
    EXPECT_EQ(t.record.estimate_figures[estimate::amount_or_step], c.amount) << c.keys;
    EXPECT_EQ(t.row(1), "") << c.keys;  // the screen is drawn again
    EXPECT_NE(t.row(6).find("(01) Estimate option"), std::string::npos) << c.keys;
  }
}

TEST(EstimateData, AmountPrompts) {
  struct Case {
    std::string keys;
    int row;
    std::string prompt;
  };
  const Case cases[] = {
      {"017"
       "2",
       22, "Enter appropriate amount? "},
      {"014", 22, "Enter value to round up to (10, 100, or 1000)? "},
      {"023", 20, "Enter amount of overpayment to be applied to estimates? "},
  };
  for (const Case& c : cases) {
    Session s(3);
    // The final "12" has no Enter after it, so the run stops inside the typed line with the prompt
    // and the echoed digits still on the screen.
    s.run_keys(std::string(open_screen) + c.keys + "12");
    EXPECT_EQ(s.row(c.row), c.prompt + "12") << c.keys;
    // The row above the prompt must be empty: row 21 because it was wiped before the choices were
    // shown, row 19 because the overpayment choices end on row 18.
    EXPECT_EQ(s.row(c.row - 1), "") << c.keys;
  }
}

TEST(EstimateData, OverpaymentOptionChoices) {
  Session s(3);
  s.run_keys(std::string(open_screen) + "02");
  EXPECT_EQ(s.row(15), "Choose one of the following: (0) Apply all");
  EXPECT_EQ(s.row(16), std::string(29, ' ') + "(1) Don't apply");
  EXPECT_EQ(s.row(17), std::string(29, ' ') + "(2) Apply to 1st & refund balance");
  EXPECT_EQ(s.row(18), std::string(29, ' ') + "(3) Amount to apply entered");
  EXPECT_EQ(s.row(19), "");
  // The last choice's line is not ended: the cursor waits at its end.
  EXPECT_EQ(s.fake.console.row(), 18);
  // The last choice, "(3) Amount to apply entered", is 27 characters from column 30, so the cursor
  // stands in column 57.
  EXPECT_EQ(s.fake.console.column(), 57);

  struct Case {
    std::string keys;
    float option;
    float amount;  // estimate_figures[47], 99 before
  };
  // The highest choice is 3 here, so in "942" both 9 and 4 are refused and 2 is taken, although 4
  // is valid for the estimate option. A typed "?" is not a number and replaces the 99 with 0.
  const Case cases[] = {
      {"\r", 0, 99},
      {"1", 1, 99},
      {"2", 2, 99},
      {"942", 2, 99},
      {"3"
       "500\r",
       3, 500},
      {"3"
       "0.5\r",
       3, 0.5f},
      {"3"
       "?\r",
       3, 0},
  };
  for (const Case& c : cases) {
    Session t(3);
    t.record.estimate_figures[estimate::amount_to_apply] = 99;
    t.run_keys(std::string(open_screen) + "02" + c.keys);
    EXPECT_EQ(t.record.estimate_figures[estimate::application], c.option) << c.keys;
    EXPECT_EQ(t.record.estimate_figures[estimate::amount_to_apply], c.amount) << c.keys;
  }
}

TEST(EstimateData, InstallmentChoices) {
  Session s(3);
  s.run_keys(std::string(open_screen) + "03");
  EXPECT_EQ(s.row(15), "Enter number of installments to be made (1-4)");
  // The lowest choice is 1, so keys with the value 0 are refused here: in "\r9x1" Enter and x
  // count as 0 and 9 is too high, which leaves 1.
  for (auto [keys, count] : {std::pair{"2", 2}, {"052", 2}, {"\r9x1", 1}, {"4", 4}, {"3", 3}}) {
    Session t(3);
    t.run_keys(std::string(open_screen) + "03" + keys);
    EXPECT_EQ(t.record.estimate_figures[estimate::installments], count) << keys;
    EXPECT_EQ(t.row(10), option_3 + std::to_string(count) + "]") << keys;
  }
  Session waiting(3);
  waiting.run_keys(std::string(open_screen) + "0305");
  // 0 and 5 are refused: still waiting
  EXPECT_EQ(waiting.record.estimate_figures[estimate::installments], 4);
  // The prompt would be gone if a key had been accepted, since the screen is cleared and drawn
  // again after a choice. The stored 4 alone proves little, as opening the screen already sets it.
  EXPECT_EQ(waiting.row(15), "Enter number of installments to be made (1-4)");
}

TEST(EstimateData, FederalEstimateOnly) {
  // Opened on an empty flag: "N", then "Y", then "N".
  for (auto [keys, flag] : {std::pair{"", "N"}, {"04", "Y"}, {"0404", "N"}, {"040404", "Y"}}) {
    Session s(3);
    s.run_keys(open_screen + std::string(keys));
    EXPECT_EQ(s.record.federal_estimate_only, flag) << keys;
    EXPECT_EQ(s.row(12), option_4 + flag + "]") << keys;
  }
  // Only an empty flag is replaced when the screen opens; other text from the record is shown as
  // it stands.
  Session other(3);
  other.record.federal_estimate_only = "x";
  other.run_keys(open_screen);
  EXPECT_EQ(other.row(12), option_4 + "x]");
  Session toggled(3);
  toggled.record.federal_estimate_only = "x";
  toggled.run_keys(std::string(open_screen) + "04");
  // The toggle gives "Y" only when the flag is exactly "N", so an unknown value such as "x" goes
  // to "N" first.
  EXPECT_EQ(toggled.record.federal_estimate_only, "N");
}

TEST(EstimateData, RefusedSelectionsAndTheEnd) {
  // The lines run from 1 to 4, so 05 and 00 are out of range, and the commands NE and CA are not
  // accepted on this screen.
  for (auto keys : {"05", "00", "NE", "CA"}) {
    Session s(3);
    s.run_keys(std::string(open_screen) + keys);
    EXPECT_NE(s.row(20).find(invalid_selection), std::string::npos) << keys;
    EXPECT_EQ(s.row(4), std::string(30, ' ') + "ESTIMATE DATA") << keys;
  }
  for (auto end : {"EN", "99"}) {
    Session s(3);
    s.run_keys(std::string(open_screen) + end);
    EXPECT_NE(s.row(2).find("PAYMENTS, CREDITS, & OTHER DATA - MENU 3"), std::string::npos);
    EXPECT_TRUE(s.fake.programs.attempts.empty());
  }
}

// A single holds at most about 3.4E38, so 1E39 fails in either sign, and 1E999 is beyond a double
// as well.
TEST(EstimateData, TypedAmountThatASingleCannotHoldIsFailureSix) {
  for (auto keys : {"012"
                    "1E39\rx",
                    "014"
                    "-1E39\rx",
                    "023"
                    "1E39\rx",
                    "023"
                    "1E999\rx"}) {
    Session s(3);
    // The amount is assigned only after the conversion to single has succeeded, so a failure must
    // leave both 7s in the record that is handed over.
    s.record.estimate_figures[estimate::amount_or_step] = 7;
    s.record.estimate_figures[estimate::amount_to_apply] = 7;
    s.run_keys(std::string(open_screen) + keys);
    // Must be an ASSERT: the handed-over record is dereferenced below, and that is only valid when
    // there is one.
    ASSERT_TRUE(s.fake.programs.handed_over.has_value()) << keys;
    EXPECT_EQ(s.fake.programs.started, "KVSSTOR") << keys;
    const Record& r = *s.fake.programs.handed_over;
    EXPECT_EQ(r.save_return_flag, 0) << keys;
    EXPECT_EQ(r.estimate_figures[estimate::amount_or_step], 7) << keys;
    EXPECT_EQ(r.estimate_figures[estimate::amount_to_apply], 7) << keys;
    // 4903 is the place number of the typed amount step. Seeing it proves that the failure is
    // reported from there and not from the choice of the option before it.
    EXPECT_NE(s.cells().find("An unrecoverable error < 6 > on line < 4903 >"), std::string::npos)
        << keys;
  }
}

}  // namespace
}  // namespace kvs::entry::testing
