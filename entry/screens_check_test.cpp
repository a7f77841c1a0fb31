// Whole screens of the entry program's core, each written out cell by cell from what an
// operator should see: the menu frame, the selection line, the prompts of the field
// routines, the wait box, the not-available message, the help viewer, the carry
// question and the unrecoverable-error report, with their colours and where the cursor
// is left. The typing tables of the field routines and the selection line are in
// field_routines_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.h"
#include "entry/field_routines.h"
#include "entry/help_viewer.h"
#include "entry/menu_engine.h"
#include "entry/menus.h"
#include "entry/entry_test_fixture.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

// Kept as a one-character string because repeat takes a string.
const std::string double_line(1, '\xCD');

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Takes its argument by value, so the caller's text is unchanged. A text longer than the width is
// cut, so an expected row can never exceed it.
std::string pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// Joins the entry fixture, which supplies the keys, the fake console and the record, to the test
// framework. Each test runs on a fresh object, so no screen or record carries over.
class Screens : public EntryTest, public ::testing::Test {
 protected:
  // Colours of a run of cells: 'H' highlight, 'N' normal, '?' anything else.
  std::string colours(int row, int from, int to) const {
    // Columns count from 1 and both ends are included, so the result has to - from + 1 letters and
    // can be compared with a string of that length.
    std::string out;
    for (int c = from; c <= to; ++c) {
      const auto& k = cell(row, c);
      // Highlight is foreground 15 on background 1, normal is 7 on 0. Any other pair gives '?', so
      // a wrong colour fails in both kinds of check.
      if (k.foreground == 15 && k.background == 1)
        out += 'H';
      else if (k.foreground == 7 && k.background == 0)
        out += 'N';
      else
        out += '?';
    }
    return out;
  }
  void expect_cursor(int row, int column) {
    EXPECT_EQ(fake.console.row(), row);
    EXPECT_EQ(fake.console.column(), column);
  }
};

TEST_F(Screens, MenuOneOnAFirstVisit) {
  // With no keys typed the program draws the menu and stops where it waits for a selection, which
  // is the state examined here.
  run_program();
  EXPECT_EQ(fake.console.full_line(1),
            "(+)(NE)xt menu: (-)(PR)evious menu: (CA)lc display: (EN)d/(99) when thru:(HE)lp ");
  // The bar ends at column 79. Column 80 stays normal, here and in the other full-width bars.
  EXPECT_EQ(colours(1, 1, 79), std::string(79, 'H'));
  EXPECT_EQ(colours(1, 80, 80), "N");
  EXPECT_EQ(row(2), repeat(double_line, 17) + " NEW JERSEY TAX: BASIC INFORMATION - MENU 1 " +
                        repeat(double_line, 18));
  EXPECT_EQ(colours(2, 1, 80), std::string(80, 'N'));
  const char* labels[] = {"Do you want to file a Nonresident NJ return?",
                          "Is federal extension attached? *",
                          "Is NJ-2210 attached?",
                          "Is taxpayer blind or disabled? *",
                          "Is spouse blind or disabled? *",
                          "County/municipality code *"};
  // Items 1 to 6 stand on rows 3 to 8. The first five are yes or no questions that start as N; the
  // sixth is a text and starts empty.
  for (int n = 1; n <= 6; ++n) {
    std::string answer = n <= 5 ? "N" : "";
    std::string expected = dots(labels[n - 1], 64) + "|0" + std::to_string(n) + "|" + answer;
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(row(n + 2), expected) << n;
  }
  // Item 7 has a label field of 30 columns instead of 64, to leave room for two dates. The full
  // line is compared to prove that nothing follows the last bar.
  EXPECT_EQ(fake.console.full_line(9), pad(dots("Part-year NJ residency", 30) + "|07|", 80));
  EXPECT_EQ(row(10), dots("Are tax forms needed next year?", 64) + "|08|N");
  EXPECT_EQ(row(11), dots("State of residency (if a nonresident)", 64) + "|09|");
  // An amount is right-aligned in 11 columns, so even an unset one shows as ten blanks and a 0.
  EXPECT_EQ(row(12), dots("Dependents attending colleges", 64) + "|10|          0");
  EXPECT_EQ(row(13), rule);
  for (int r = 3; r <= 13; ++r) EXPECT_EQ(colours(r, 1, 80), std::string(80, 'N')) << r;
  for (int r = 14; r <= 19; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(fake.console.full_line(20), pad("Make a selection, Please:", 80));
  EXPECT_EQ(colours(20, 1, 79), std::string(79, 'H'));
  EXPECT_EQ(colours(20, 80, 80), "N");
  // The prompt takes 25 columns and a blank follows, so typing starts at 27.
  expect_cursor(20, 27);
  // The console must be back in the normal colour although the selection line was written
  // highlighted.
  EXPECT_EQ(fake.console.foreground(), 7);
}

// One digit is not yet a selection, so the program goes on waiting. The cursor stays on column 27,
// on the typed digit and not after it.
TEST_F(Screens, SelectionLineWhileTyping) {
  keys.type("2");
  run_program();
  EXPECT_EQ(row(20), "Make a selection, Please: 2");
  expect_cursor(20, 27);
}

// The refused digits are wiped from the line. The message is 36 columns with its closing blank and
// follows 26 + 18 columns, so it ends exactly at column 80.
TEST_F(Screens, InvalidSelectionMessage) {
  keys.type("28");
  run_program();
  EXPECT_EQ(fake.console.full_line(20), "Make a selection, Please: " + std::string(4 + 14, ' ') +
                                            "INVALID SELECTION, TRY AGAIN PLEASE ");
  EXPECT_EQ(colours(20, 1, 79), std::string(79, 'H'));
  expect_cursor(20, 27);
}

TEST_F(Screens, TextPromptOfItemSix) {
  keys.type("06");
  run_program();
  // "Type " + label + ": " is 33 columns; the 19-column field follows.
  EXPECT_EQ(fake.console.full_line(21), pad("Type County/municipality code *: ", 80));
  EXPECT_EQ(colours(21, 1, 33), std::string(33, 'N'));
  EXPECT_EQ(colours(21, 34, 52), std::string(19, 'H'));
  EXPECT_EQ(colours(21, 53, 80), std::string(28, 'N'));
  expect_cursor(21, 34);
}

// Each typed character turns its cell to normal, so the highlight shows the room left: 19 - 2 = 17
// columns.
TEST_F(Screens, TextEchoIsInTheNormalColours) {
  keys.type("06AB");
  run_program();
  EXPECT_EQ(row(21), "Type County/municipality code *: AB");
  EXPECT_EQ(colours(21, 34, 35), "NN");
  EXPECT_EQ(colours(21, 36, 52), std::string(17, 'H'));
  expect_cursor(21, 36);
}

// After Enter the answer is stored, its menu line on row 8 is written again and the cursor returns
// to the selection. Row 21 must also lose its highlight, since coloured blanks would look empty in
// a text comparison.
TEST_F(Screens, TextEntryWipesRows21And22AndRewritesTheLine) {
  keys.type("06ESSEX 0712\r");
  run_program();
  EXPECT_EQ(row(8), dots("County/municipality code *", 64) + "|06|ESSEX 0712");
  EXPECT_EQ(record.answers[answer::county_municipality], "ESSEX 0712");
  EXPECT_EQ(row(21), "");
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(colours(21, 1, 80), std::string(80, 'N'));
  expect_cursor(20, 27);
}

TEST_F(Screens, DatePromptAndRefusal) {
  keys.type("07");
  run_program();
  EXPECT_EQ(fake.console.full_line(21), pad("Type Part-year NJ resident-From (e.g. MMDDYY): ", 80));
  // The prompt is 47 columns, so the six-digit field covers 48 to 53.
  EXPECT_EQ(colours(21, 48, 53), std::string(6, 'H'));
  EXPECT_EQ(colours(21, 54, 54), "N");
  expect_cursor(21, 48);
}

// Month 13 is refused. The same question stays open with an empty field, and the cursor is back at
// its start for another try.
TEST_F(Screens, DateRefusedShowsTheMessageOnRow22) {
  keys.type("07133193\r");
  run_program();
  EXPECT_EQ(row(22), "INVALID DATE-PLEASE TRY AGAIN");
  EXPECT_EQ(colours(22, 1, 29), std::string(29, 'N'));
  EXPECT_EQ(row(21), "Type Part-year NJ resident-From (e.g. MMDDYY):");
  expect_cursor(21, 48);
}

// Enter alone leaves the first date empty. It then takes no columns, so only the blank after
// "From:" and the four before "To:" remain, five in all.
TEST_F(Screens, PartYearLine) {
  keys.type("07\r123193\r");
  run_program();
  EXPECT_EQ(row(9), dots("Part-year NJ residency", 30) + "|07|From:     To: 12-31-93");
}

TEST_F(Screens, PartYearLineWithBothDates) {
  keys.type("07010193\r123193\r");
  run_program();
  EXPECT_EQ(row(9), dots("Part-year NJ residency", 30) + "|07|From: 01-01-93    To: 12-31-93");
}

TEST_F(Screens, AmountPromptOfItemTen) {
  keys.type("10");
  run_program();
  // "Enter " + 29 + ": " is 37 columns; W = 78 - (29 + 8) = 41.
  EXPECT_EQ(fake.console.full_line(21), pad("Enter Dependents attending colleges: ", 80));
  EXPECT_EQ(colours(21, 38, 78), std::string(41, 'H'));
  EXPECT_EQ(colours(21, 79, 80), "NN");
  expect_cursor(21, 38);
}

// The first two digits are the selection, and the rest, 2.6, is the amount, which is stored
// rounded to 3.
TEST_F(Screens, AmountOfItemTenRounded) {
  keys.type("102.6\r");
  run_program();
  EXPECT_EQ(record.item_amounts[amount::dependents_at_college], 3);
  EXPECT_EQ(row(12), dots("Dependents attending colleges", 64) + "|10|          3");
}

// Calls the routine directly, outside the menu. The small letter comes back as a capital, and the
// cursor is left at the end of the wiped rows.
TEST_F(Screens, KeyAnswerWipesItsRows) {
  keys.type("y");
  std::string answer;
  call([&] { answer = enter_key_answer(e, "Answer?", ""); });
  EXPECT_EQ(answer, "Y");
  EXPECT_EQ(fake.console.full_line(21), std::string(80, ' '));
  EXPECT_EQ(fake.console.full_line(22), std::string(80, ' '));
  expect_cursor(22, 80);
}

// No key is waiting, so the call stops inside the routine and the one-column field can be seen
// before it is wiped.
TEST_F(Screens, KeyAnswerFieldBeforeTheKey) {
  call([&] { enter_key_answer(e, "Answer?", ""); });
  EXPECT_EQ(fake.console.full_line(21), pad("Answer? ", 80));
  EXPECT_EQ(colours(21, 1, 8), std::string(8, 'N'));
  EXPECT_EQ(colours(21, 9, 9), "H");
  EXPECT_EQ(colours(21, 10, 10), "N");
  expect_cursor(21, 9);
}

// A long text gets row 22 for itself, 78 columns from the left edge, instead of a field behind the
// prompt.
TEST_F(Screens, LongTextPrompt) {
  call([&] { enter_long_text(e, "NJ Addr. (if diff)", 0, ""); });
  EXPECT_EQ(row(21), "Type NJ Addr. (if diff):");
  EXPECT_EQ(colours(22, 1, 78), std::string(78, 'H'));
  EXPECT_EQ(colours(22, 79, 80), "NN");
  expect_cursor(22, 1);
}

TEST_F(Screens, DecimalPrompt) {
  call([&] { enter_decimal(e, "Percent", 0); });
  EXPECT_EQ(fake.console.full_line(21), pad("Enter Percent: ", 80));
  // The prompt is 15 columns, so the eight-column field starts at 16.
  EXPECT_EQ(colours(21, 16, 23), std::string(8, 'H'));
  EXPECT_EQ(colours(21, 24, 24), "N");
  expect_cursor(21, 16);
}

// Marking the program as missing makes the hand-over fail, which leaves the wait box on the screen
// with the message below it. The return menu was set before the attempt and keeps its "1".
TEST_F(Screens, WaitBoxAndNotAvailable) {
  fake.programs.set_missing("KVSCALCS");
  keys.type("CA");
  run_program();
  // Columns 20 and 61 are checked as well, to fix the box at exactly 40 columns on each of its
  // three rows.
  for (int r = 11; r <= 13; ++r) {
    EXPECT_EQ(colours(r, 21, 60), std::string(40, 'H')) << r;
    EXPECT_EQ(colours(r, 20, 20), "N") << r;
    EXPECT_EQ(colours(r, 61, 61), "N") << r;
  }
  EXPECT_EQ(fake.console.full_line(12).substr(20, 40), "         WAIT ONE MOMENT, PLEASE        ");
  EXPECT_EQ(fake.console.full_line(17),
            "             THIS SECTION IS NOT AVAILABLE ON DISK - PRESS ANY KEY              ");
  EXPECT_EQ(colours(17, 1, 79), std::string(79, 'H'));
  EXPECT_EQ(colours(17, 80, 80), "N");
  expect_cursor(18, 1);
  EXPECT_EQ(record.calc_return_menu, "1");
}

// Ending with 99 starts the same program as CA but with an empty return menu, where CA from menu 1
// sets "1". The value is read from the record that was handed over.
TEST_F(Screens, WaitBoxBeforeTheHandOver) {
  keys.type("99");
  run_program();
  EXPECT_EQ(fake.programs.started, "KVSCALCS");
  EXPECT_EQ(fake.console.full_line(12).substr(20, 40), "         WAIT ONE MOMENT, PLEASE        ");
  EXPECT_EQ(colours(12, 21, 60), std::string(40, 'H'));
  EXPECT_EQ(fake.programs.handed_over->calc_return_menu, "");
}

TEST_F(Screens, CarryQuestion) {
  // This flag makes the program ask about carrying data before it draws a menu, so the rest of the
  // screen must be empty. The question is 78 columns, and the cursor waits right behind it at 79.
  record.nj_started = 1;
  run_program();
  EXPECT_EQ(row(1),
            "Do you want to carry Federal data to (*) designated items in NJ program? (Y/N)");
  EXPECT_EQ(colours(1, 1, 80), std::string(80, 'N'));
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
  expect_cursor(1, 79);
}

TEST_F(Screens, HelpPages) {
  // The "<" line ends the first page, the lines between the two ">>" marks are not shown, and
  // ">END" closes the text.
  fake.files.add("KVSHELPF.HEL", "Line one\r\n<\r\n>>\r\nsecret\r\n>>\r\nLine two\r\n>END\r\n");
  keys.type("HE");
  run_program();
  EXPECT_EQ(fake.console.full_line(1),
            std::string(24, ' ') + "HELP INFORMATION FOR: KVSHELPF" + std::string(26, ' '));
  EXPECT_EQ(colours(1, 1, 79), std::string(79, 'H'));
  EXPECT_EQ(colours(1, 80, 80), "N");
  EXPECT_EQ(row(2), "Line one");
  EXPECT_EQ(colours(2, 1, 80), std::string(80, 'N'));
  EXPECT_EQ(fake.console.full_line(3),
            "            Press any key for more help or [ESC] if thru with help              ");
  EXPECT_EQ(colours(3, 1, 79), std::string(79, 'H'));
  expect_cursor(3, 80);
}

TEST_F(Screens, HelpSecondPage) {
  fake.files.add("KVSHELPF.HEL", "Line one\r\n<\r\n>>\r\nsecret\r\n>>\r\nLine two\r\n>END\r\n");
  // The Enter after HE is the key that turns the page. The last page has a different closing
  // prompt and leaves the cursor on the next row, not at the end of the bar.
  keys.type("HE\r");
  run_program();
  EXPECT_EQ(row(2), "Line two");
  EXPECT_EQ(fake.console.full_line(3),
            "                            Press any key when thru                             ");
  EXPECT_EQ(colours(3, 1, 79), std::string(79, 'H'));
  expect_cursor(4, 1);
}

TEST_F(Screens, UnrecoverableReportAtTheCursor) {
  // Without an ">END" line the viewer reads past the end of the file, which is reported as failure
  // 62. The report begins on row 3, right below the text already shown.
  fake.files.add("KVSHELPF.HEL", "Only a line\r\n");
  keys.type("HE ");
  run_program();
  EXPECT_EQ(row(2), "Only a line");
  // Finding the text at position 0 makes this a check of how the row starts, so the place number
  // can change without failing the test.
  EXPECT_EQ(row(3).rfind("An unrecoverable error < 62 > on line < ", 0), 0u) << row(3);
  EXPECT_NE(row(3).find(" > has occured in [KVSENTRY]"), std::string::npos) << row(3);
  EXPECT_EQ(row(4), "Refer to the trouble-shooting appendix in your manual, then contact end-user");
  EXPECT_EQ(row(5), "support if you need further assistance.");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), std::string(29, ' ') + "** Press any key **");
  EXPECT_TRUE(shows("The system will now save this clients data before exiting, please wait."));
  EXPECT_TRUE(saved_before_exit());
}

}  // namespace
}  // namespace kvs::entry::testing
