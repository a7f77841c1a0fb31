// Menu 1: how it is drawn, and what each of its ten items stores where.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry_test_fixture.h"
#include "program/record_keeper.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

// Builds the expected text of an answer line: 64 columns of label and dots, a bar, the two-digit
// number, a bar, then at most 11 characters of the answer, which so starts at offset 68. Trailing
// blanks are cut because the rows compared here carry none; with an empty answer the line ends at
// the second bar.
std::string answer_row(std::string label, std::string number, std::string answer) {
  std::string row = dots(label, 64) + "|" + number + "|" + answer.substr(0, 11);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// A run of the program on menu 1.
struct MenuOneRun : EntryTest {
  MenuOneRun() {
    record.nj_started = 1;
    record.calc_return_menu = "1";
  }
  // Types `keys` on menu 1 and runs until they are used up.
  void type(std::string_view typed) {
    // The keys must be queued before the program runs, since the run ends when they are used up.
    keys.type(typed);
    run_program();
  }
};

// A gtest Test is abstract until TEST_F supplies its body, so the screen setup stays in
// MenuOneRun, which a test can also create as a local for a fresh record and screen.
struct MenuOne : MenuOneRun, ::testing::Test {};

TEST_F(MenuOne, DrawnLineByLine) {
  // The empty entry at index 0 lets the index equal the item number, which for items 1 to 6 is
  // also the answer slot.
  const char* answers[] = {"", "Y", "N", "", "Y", "N", "0714-COUNTY-LONG"};
  for (int n = 1; n <= 6; ++n) record.answers[n] = answers[n];
  record.answers[answer::residency_from] = "01-01-93";
  record.answers[answer::residency_to] = "06-30-93";
  record.answers[answer::residency_state] = "PENNSYLVANIA";
  record.answers[answer::forms_needed] = "Y";
  record.item_amounts[amount::dependents_at_college] = 2;
  // With no keys the run stops at the selection prompt, leaving the menu as first drawn.
  type("");
  EXPECT_EQ(row(1),
            "(+)(NE)xt menu: (-)(PR)evious menu: (CA)lc display: (EN)d/(99) when thru:(HE)lp");
  EXPECT_EQ(row(2), std::string(17, '\xCD') + " NEW JERSEY TAX: BASIC INFORMATION - MENU 1 " +
                        std::string(18, '\xCD'));
  EXPECT_EQ(row(3), answer_row("Do you want to file a Nonresident NJ return?", "01", "Y"));
  EXPECT_EQ(row(4), answer_row("Is federal extension attached? *", "02", "N"));
  EXPECT_EQ(row(5), answer_row("Is NJ-2210 attached?", "03", ""));
  EXPECT_EQ(row(6), answer_row("Is taxpayer blind or disabled? *", "04", "Y"));
  EXPECT_EQ(row(7), answer_row("Is spouse blind or disabled? *", "05", "N"));
  EXPECT_EQ(row(8), answer_row("County/municipality code *", "06", "0714-COUNTY"));
  // Item 7 has a label field of 30 columns, not 64, because its text with both dates is itself 30
  // characters long.
  EXPECT_EQ(row(9), dots("Part-year NJ residency", 30) + "|07|From: 01-01-93    To: 06-30-93");
  EXPECT_EQ(row(10), answer_row("Are tax forms needed next year?", "08", "Y"));
  EXPECT_EQ(row(11), answer_row("State of residency (if a nonresident)", "09",
                                "PENNSYLVAN"
                                "IA"));
  EXPECT_EQ(row(12), dots("Dependents attending colleges", 64) + "|10|          2");
  EXPECT_EQ(row(13), rule);
  for (int r = 14; r <= 19; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(row(20), "Make a selection, Please:");
  EXPECT_FALSE(highlighted(3, 1));
  EXPECT_TRUE(highlighted(20, 1));
  EXPECT_EQ(fake.console.row(), 20);
  // The prompt fills columns 1 to 25, so one blank column separates it from the cursor.
  EXPECT_EQ(fake.console.column(), 27);
}

TEST_F(MenuOne, TogglesDifferInWhatAnEmptyAnswerBecomes) {
  struct Case {
    std::string keys;
    int slot;
    std::string before;
    std::string after;
    int row;
  };
  const Case cases[] = {
      {"03", 3, "", "N", 5},     {"0303", 3, "", "Y", 5},  {"01", 1, "N", "Y", 3},
      {"01", 1, "Y", "N", 3},    {"05", 5, "x", "N", 7},   {"08", 10, "", "Y", 10},
      {"0808", 10, "", "N", 10}, {"08", 10, "N", "Y", 10}, {"08", 10, "x", "Y", 10},
  };
  for (const Case& c : cases) {
    // Each case gets its own run, so no answer carries over from the case before.
    MenuOneRun t;
    t.record.answers[c.slot] = c.before;
    // Slot 8 holds item 7's To date, so this value would change if item 8 were stored under its
    // own number.
    t.record.answers[answer::residency_to] = "12-31-93";
    t.type(c.keys);
    EXPECT_EQ(t.record.answers[c.slot], c.after) << c.keys << " " << c.before;
    // Offset 68 is where the answer starts: 64 + 1 + 2 + 1.
    EXPECT_EQ(t.row(c.row).substr(68), c.after) << c.keys;
    // item 8 is answers[10], never [8]
    EXPECT_EQ(t.record.answers[answer::residency_to], "12-31-93");
  }
}

TEST_F(MenuOne, TextItemsKeepTheWholeAnswer) {
  record.answers[answer::county_municipality] = "OLD";
  type(
      "06"
      "ABCDEFGHIJKLMNO\r");  // 15 characters
  EXPECT_EQ(record.answers[answer::county_municipality], "ABCDEFGHIJKLMNO");
  // The record keeps all 15 characters while the line shows the first 11.
  EXPECT_EQ(row(8), answer_row("County/municipality code *", "06", "ABCDEFGHIJK"));

  MenuOneRun t;
  t.type("09");
  // The prompt is 43 characters long, so column 44 stays plain and the field covers columns 45 to
  // 63.
  EXPECT_EQ(t.row(21), "Type State of residency (if a nonresident):");
  EXPECT_FALSE(t.highlighted(21, 44));
  EXPECT_TRUE(t.highlighted(21, 45));  // 19 columns from L + 1 = 45
  EXPECT_TRUE(t.highlighted(21, 63));
  EXPECT_FALSE(t.highlighted(21, 64));

  MenuOneRun u;
  u.record.answers[answer::residency_state] = "NEW YORK";
  // A single blank followed by Enter replaces the old text with an empty answer, not with a stored
  // blank.
  u.type("09 \r");
  EXPECT_EQ(u.record.answers[answer::residency_state], "");
  EXPECT_EQ(u.row(11), answer_row("State of residency (if a nonresident)", "09", ""));
}

TEST_F(MenuOne, PartYearDates) {
  struct Case {
    std::string keys;
    std::string from;
    std::string to;
    std::string line;  // after the item number
  };
  // Six digits are stored with dashes, and Enter alone leaves a date empty. In the last case month
  // 13 is refused and From is asked again, so 010193 still lands in From and the final Enter skips
  // To.
  const Case cases[] = {
      {"07"
       "\r\r",
       "", "", ""},
      {"07"
       "\r"
       "123193\r",
       "", "12-31-93", "From:     To: 12-31-93"},
      {"07"
       "070193\r\r",
       "07-01-93", "", "From: 07-01-93    To:"},
      {"07"
       "133193\r"
       "010193\r"
       "\r",
       "01-01-93", "", "From: 01-01-93    To:"},
  };
  for (const Case& c : cases) {
    MenuOneRun t;
    t.type(c.keys);
    EXPECT_EQ(t.record.answers[answer::residency_from], c.from) << c.keys;
    EXPECT_EQ(t.record.answers[answer::residency_to], c.to) << c.keys;
    EXPECT_EQ(t.row(9), dots("Part-year NJ residency", 30) + "|07|" + c.line) << c.keys;
  }
  // The prompts of the two dates.
  MenuOneRun t;
  t.type("07");
  EXPECT_EQ(t.row(21), "Type Part-year NJ resident-From (e.g. MMDDYY):");
  MenuOneRun u;
  u.record.answers[answer::residency_from] = "01-01-93";
  // Enter alone keeps the stored From date and moves on to the To prompt, where the keys run out.
  u.type("07\r");
  EXPECT_EQ(u.row(21), "Type Part-year NJ resident-To (e.g. MMDDYY):");
  EXPECT_EQ(u.record.answers[answer::residency_from], "01-01-93");
}

TEST_F(MenuOne, CollegeDependentsAreRoundedAsEveryAmount) {
  type(
      "10"
      "2.6\r");
  EXPECT_EQ(record.item_amounts[amount::dependents_at_college], 3);
  EXPECT_EQ(row(12), dots("Dependents attending colleges", 64) + "|10|          3");

  MenuOneRun t;
  t.record.item_amounts[amount::dependents_at_college] = 4;
  t.type(
      "10"
      "\r");
  EXPECT_EQ(t.record.item_amounts[amount::dependents_at_college], 4);

  MenuOneRun u;
  u.type("10");
  EXPECT_EQ(u.row(21), "Enter Dependents attending colleges:");
}

// No handler changes another item, and a record text shows as its PC glyphs.
TEST_F(MenuOne, HandlersTouchOnlyTheirItem) {
  record.answers[answer::residency_state] = "A\x1b[2JB";
  const Record before = record;
  type("04");
  Record expected = before;
  expected.answers[answer::taxpayer_blind] = "N";
  // The account of the changes the record file keeps (what changed, and when) aside.
  Record handled = record;
  clear_unsaved_changes(handled);
  EXPECT_TRUE(handled == expected);
  // The answer starts in column 69, so its second character, the escape byte, must occupy column
  // 70 as an ordinary cell and not act as a terminal command.
  EXPECT_EQ(fake.console.cell(11, 70).byte, 0x1b);
}

}  // namespace
}  // namespace kvs::entry::testing
