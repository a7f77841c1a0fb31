// Menus 2 to 4 of the entry program: how they are drawn, where each item is stored,
// and the items that do more than take an amount. Menus 2 to 4 are checked whole, row
// by row; each detail screen is checked whole in its own file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entry/menus.h"
#include "entry/menus_test_fixture.h"
#include "record/record_file.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

// The labels of menus 3 and 4 as the operator sees them (menu 2's: catalogue_label).
const std::vector<std::string> menu_3_labels = {
    "",
    "Total medical expenses *",
    "Alimony & separate maintenance payments *",
    "Income taxed by other state (for tax cr)",
    "Tax paid to other state (for other state tax cr)",
    "Use tax due on Out-of-State purchases",
    "NJ income tax withheld *",
    "NJ estimated tax payments *",
    "Excess NJ unemployment insurance withheld",
    "Excess NJ disability insurance withheld",
    "Endangered and nongame wildlife fund contribution",
    "Children's trust fund contribution",
    "NJ Vietnam veterans' contribution",
    "Estimate data (for producing NJ estimates)",
    "Additional Nonresident return data (for Form NJ-1040NR)",
};
// Entry 0 is item 46, so item n has its label at n - 46; item 57, for example, is entry 11, the
// days as an owner. Inserting a label shifts every later item's expected text.
const std::vector<std::string> menu_4_labels = {
    "Homeowner res.",
    "NJ Addr. (if diff)",
    "NJ muni. (if diff)",
    "Designation: (H)omeowner, (T)enant, (B)oth",
    "Live at more than on NJ residence during year?",
    "Share ownership of principal residence?",
    "Did residence consist of multiple dwelling units?",
    "Did anyone share rent?",
    "Spouse's income (if married filing separate)",
    "Total property taxes paid during year (Homeowner)",
    "Total property taxes paid - Sched HR-A Part I",
    "Number of days as an owner - Sched HR-A Part I",
    "Total rent paid on principal residence (Tenant)",
    "Total rent paid - Sched HR-A, Part II",
    "Number of days as tenant - Sched HR-A, Part II",
};

// The result serves both as the number expected on a row and as the keys that select the item. The
// second digit completes a selection, so no Enter follows it in the key strings below.
std::string number_text(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The location line of menu 4: label (18), number, text (57).
std::string location_row(std::string_view label, std::string_view number, std::string text) {
  // Taking the smaller of the two sizes means this can only cut. A bare resize to 57 would fill a
  // shorter text with null characters, and the comparison would then fail.
  text.resize(std::min<std::size_t>(text.size(), 57));
  std::string row = dots(std::string(label), 18) + "|" + std::string(number) + "|" + text;
  // Expected rows carry no trailing blanks, so the padding of a fixed-width text is dropped here.
  // The bars are not spaces, so the search finds a character even when the text is empty.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// The answer layout: label and dot leader to 64 characters, the item number, then at most 11
// characters of answer. With an empty answer the row ends at the second bar.
std::string answer_row(std::string_view label, std::string_view number, std::string answer) {
  std::string row =
      dots(std::string(label), 64) + "|" + std::string(number) + "|" + answer.substr(0, 11);
  // An answer that ends in spaces must compare equal to a row without them, as in location_row.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Each menu whole, row by row, with its colours and where the cursor waits: every item
// line shows its own slot (the blank items 24, 25 and 31 too).
TEST(MenuTwo, DrawnWithEveryItemLine) {
  Session s(2);
  // Menu 2 keeps item n in slot n - 10, so slots 1 to 17 serve items 11 to 27. A different amount
  // in each slot makes a swapped pair show up.
  for (int n = 1; n <= 17; ++n) s.record.item_amounts[n] = 1000 * n;
  // This overwrites slot 6, which item 16 shows, to cover a negative amount as well.
  s.record.item_amounts[amount::property_gains] = -250;
  s.record.answers[answer::other_income] = "Consulting";
  // No keys are typed: the session draws the menu and stops at the selection line.
  s.run_keys("");
  // The title with its prefix is 39 characters, so menu_frame puts (77 - 39) / 2 = 19 bars on the
  // left and the remaining 19 on the right. With the two spaces the row is 79 wide.
  std::vector<std::string> rows = {command_row, std::string(19, '\xCD') +
                                                    " NEW JERSEY TAX: INCOME AMOUNTS - MENU 2 " +
                                                    std::string(19, '\xCD')};
  for (int n = 11; n <= 27; ++n) {
    // Item 11 holds 1000 and shows "1,000", item 27 shows "17,000"; only item 16 differs, because
    // of the loss stored above.
    const std::string value = n == 16 ? "-250" : std::to_string(n - 10) + ",000";
    // Item 26 is the exception among the labels: its line carries the stored description after a
    // fixed lead-in, so the catalogue label alone would not match.
    const std::string label = n == 26 ? "Other income: Consulting" : catalogue_label(n);
    rows.push_back(amount_row(label, number_text(n), value));
  }
  rows.push_back(selection_row);  // the selection line takes the rule's row
  expect_screen(s, rows, "menu 2");
  expect_highlights(s, {{1, "1-79"}, {20, "1-79"}}, "menu 2");
  EXPECT_EQ(s.fake.console.row(), 20);
  EXPECT_EQ(s.fake.console.column(), 27);
}

TEST(MenuThree, DrawnWithEveryItemLine) {
  Session s(3);
  // On menu 3 the slot number equals the item number, with no offset as on menu 2, so each row is
  // expected to show its own number as its amount.
  for (int n = 31; n <= 43; ++n) s.record.item_amounts[n] = n;
  s.record.answers[answer::other_state] = "NEW YORK";
  s.run_keys("");
  // Here the title is 56 characters and (77 - 56) / 2 rounds down to 10, so the odd bar goes to
  // the right: 10 and 11.
  std::vector<std::string> rows = {
      command_row, std::string(10, '\xCD') +
                       " NEW JERSEY TAX: PAYMENTS, CREDITS, & OTHER DATA - MENU 3 " +
                       std::string(11, '\xCD')};
  for (int n = 31; n <= 43; ++n) {
    const std::string label = menu_3_labels[n - 31] + (n == 34 ? ": NEW YORK" : "");
    rows.push_back(amount_row(label, number_text(n), std::to_string(n)));
  }
  // Items 44 and 45 open detail screens and have no amount of their own, so they use the answer
  // layout with nothing in the answer field.
  rows.push_back(answer_row(menu_3_labels[13], "44", ""));
  rows.push_back(answer_row(menu_3_labels[14], "45", ""));
  // Fifteen items fill rows 3 to 17, which puts the rule on row 18 (45 - 31 + 4). Row 19 stays
  // blank and the selection line is on row 20, so here the rule remains visible.
  rows.push_back(rule_79);
  rows.push_back("");
  rows.push_back(selection_row);
  expect_screen(s, rows, "menu 3");
  expect_highlights(s, {{1, "1-79"}, {20, "1-79"}}, "menu 3");
  EXPECT_EQ(s.fake.console.row(), 20);
  EXPECT_EQ(s.fake.console.column(), 27);
}

TEST(MenuFour, DrawnWithEveryItemLine) {
  Session s(4);
  s.record.answers[answer::property_location] =
      "123         -4        7           -                     ";
  s.record.answers[answer::nj_address] = std::string(50, 'A');
  s.record.answers[answer::nj_municipality] = "TRENTON";
  s.record.answers[answer::designation] = "H";
  s.record.answers[answer::more_than_one_residence] = "Y";
  s.record.answers[answer::shared_rent] = "N";
  // Menu 4 amounts sit one slot below their item number: item 54 is in slot 53 and item 60 in slot
  // 59.
  for (int n = 54; n <= 60; ++n) s.record.item_amounts[n - 1] = 100 * n;
  s.run_keys("");
  std::vector<std::string> rows = {
      command_row,
      std::string(11, '\xCD') + " NEW JERSEY TAX: HOMESTEAD PROPERTY TAX REBATE - MENU 4 " +
          std::string(12, '\xCD'),
      location_row("Homeowner res.", "46", s.record.answers[answer::property_location]),
      location_row("NJ Addr. (if diff)", "47", std::string(50, 'A')),
      location_row("NJ muni. (if diff)", "48", "TRENTON")};
  // Items 49 to 53 in order. The two empty strings are items 51 and 52, left unset above, which
  // must show a blank and not a default answer.
  const char* answers[] = {"H", "Y", "", "", "N"};
  for (int n = 49; n <= 53; ++n) {
    rows.push_back(answer_row(menu_4_labels[n - 46], number_text(n), answers[n - 49]));
  }
  for (int n = 54; n <= 60; ++n) {
    // Builds 100 * n with its comma from the digits of n: 54 gives "5,400" and 60 gives "6,000".
    const std::string value = std::to_string(n / 10) + "," + std::to_string(n % 10) + "00";
    rows.push_back(amount_row(menu_4_labels[n - 46], number_text(n), value));
  }
  rows.push_back(rule_79);
  rows.push_back("");
  rows.push_back(selection_row);
  expect_screen(s, rows, "menu 4");
  expect_highlights(s, {{1, "1-79"}, {20, "1-79"}}, "menu 4");
}

// Every amount item: typed 100.4, stored as 100 in its own slot and nowhere else, and
// shown on its own row.
TEST(MenuItems, AmountsGoToTheirSlots) {
  struct Case {
    int menu, item, slot, row;
    std::string label;
    std::string keys_before;  // the answer to a Schedule question
  };
  std::vector<Case> cases;
  // The row follows item_row: number - first item + 3, so n - 8 on menu 2, n - 28 on menu 3 and n
  // - 43 on menu 4.
  for (int n = 11; n <= 27; ++n) {
    // Items 24 and 25 are empty, and 26 asks for a description before its amount, so the plain key
    // sequence does not fit them. Items 16 and 20 stay in, with "n" declining their schedule.
    if (n == 24 || n == 25 || n == 26) continue;
    cases.push_back({2, n, n - 10, n - 8, catalogue_label(n), n == 16 || n == 20 ? "n" : ""});
  }
  for (int n = 32; n <= 43; ++n) {
    // Item 34 asks for the other state's name first. Item 31 is empty, which is why the loop
    // starts at 32.
    if (n == 34) continue;
    cases.push_back({3, n, n, n - 28, menu_3_labels[n - 31], ""});
  }
  for (int n = 54; n <= 60; ++n) cases.push_back({4, n, n - 1, n - 43, menu_4_labels[n - 46], ""});

  for (const Case& c : cases) {
    Session s(c.menu);
    // The old value differs from the expected 100, so an entry that stores nothing is noticed. The
    // copy is taken after this line; otherwise the 7 would count as a change.
    s.record.item_amounts[c.slot] = 7;
    Record before = s.record;
    s.run_keys(number_text(c.item) + c.keys_before + "100.4\r");
    Record expected = before;
    expected.item_amounts[c.slot] = 100;
    // Comparing the whole array, not just the one slot, also catches an amount written to a
    // neighbouring item.
    EXPECT_EQ(s.record.item_amounts, expected.item_amounts) << "item " << c.item;
    EXPECT_EQ(s.record.answers, expected.answers) << "item " << c.item;
    EXPECT_EQ(s.row(c.row), amount_row(c.label, number_text(c.item), "100")) << "item " << c.item;
  }
}

TEST(MenuItems, AmountPromptCarriesTheItemLabel) {
  Session s(2);
  s.run_keys("12");
  // The prompt ends in a space, so these checks read the full row and cut it to the prompt's
  // length.
  EXPECT_EQ(s.full_row(21).substr(0, 26), "Enter Taxable interest *: ");
  Session t(4);
  t.run_keys("57");
  EXPECT_EQ(t.full_row(21).substr(0, 54), "Enter Number of days as an owner - Sched HR-A Part I: ");
}

TEST(MenuItems, EmptyItemsChangeNothing) {
  // Rows 1 to 19 must match a session where nothing was typed. Row 20 is left out because the
  // selection line, where the keys were typed, stands there.
  for (auto [menu, keys] : {std::pair{2, "24"}, {2, "25"}, {3, "31"}}) {
    Session untouched(menu);
    untouched.run_keys("");
    Session s(menu);
    s.run_keys(keys);
    EXPECT_EQ(s.record, untouched.record) << keys;
    for (int r = 1; r <= 19; ++r) EXPECT_EQ(s.row(r), untouched.row(r)) << keys << " row " << r;
  }
}

TEST(MenuTwo, ScheduleQuestion) {
  Session asked(2);
  asked.run_keys("16");
  EXPECT_EQ(asked.row(21), "Do you want to use NJ Schedule B? (Y/N)");

  struct Case {
    std::string keys;
    std::string row_1;  // a schedule screen's title, or "" when the amount is asked for
    std::string prompt;
  };
  // Only n, N and - decline the schedule and lead to the amount prompt. Enter, a space or an
  // unrelated key such as x counts as yes. The leading blanks centre the title as screen_title
  // does: (79 - 48) / 2 = 15 for Schedule B and (79 - 47) / 2 = 16 for Schedule C.
  const Case cases[] = {
      {"16\r", std::string(15, ' ') + "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)", ""},
      {"16y", std::string(15, ' ') + "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)", ""},
      {"16 ", std::string(15, ' ') + "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)", ""},
      {"16n", "", "Enter " + catalogue_label(16) + ": "},
      {"16-", "", "Enter " + catalogue_label(16) + ": "},
      {"16N", "", "Enter " + catalogue_label(16) + ": "},
      {"20x", std::string(16, ' ') + "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)", ""},
      {"20\r", std::string(16, ' ') + "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)", ""},
      {"20n", "", "Enter " + catalogue_label(20) + ": "},
  };
  for (const Case& c : cases) {
    Session s(2);
    s.run_keys(c.keys);
    if (c.row_1.empty()) {
      EXPECT_EQ(s.full_row(21).substr(0, c.prompt.size()), c.prompt) << c.keys;
    } else {
      EXPECT_EQ(s.row(1), c.row_1) << c.keys;
    }
  }
}

TEST(MenuTwo, OtherIncomeDescriptionAndAmount) {
  Session asked(2);
  asked.run_keys("26");
  EXPECT_EQ(asked.full_row(21).substr(0, 18), "Type Description: ");
  Session s(2);
  // The description holds 39 characters and the last ones typed are kept: of these 45, the first
  // six, "ABCDEF", drop out.
  const std::string typed = "ABCDEF" + std::string(39, 'x');  // 45 characters
  s.run_keys("26" + typed + "\r" + "250\r");
  EXPECT_EQ(s.record.answers[answer::other_income], std::string(39, 'x'));
  EXPECT_EQ(s.record.item_amounts[amount::other_income], 250);
  EXPECT_EQ(s.row(18), amount_row("Other income: " + std::string(39, 'x'), "26", "250"));
}

TEST(MenuTwo, OtherIncomeAmountPrompt) {
  Session s(2);
  // Enter at the description does not abandon the item; the amount is still asked for.
  s.run_keys("26\r");
  EXPECT_EQ(s.full_row(21).substr(0, 30), "Enter amount of other income: ");
}

TEST(MenuThree, OtherStateNameAndAmount) {
  Session asked(3);
  asked.run_keys("34");
  EXPECT_EQ(asked.full_row(21).substr(0, 26), "Type Name of other state: ");
  Session s(3);
  // The name keeps its last 15 characters, so "ABCDE" is lost. The first Enter ends the name and
  // the second ends the amount.
  s.run_keys("34ABCDEPENNSYLVANIA ST\r1500\r");  // 20 characters
  EXPECT_EQ(s.record.answers[answer::other_state], "PENNSYLVANIA ST");
  EXPECT_EQ(s.record.item_amounts[amount::income_taxed_elsewhere], 1500);
  EXPECT_EQ(s.row(6), amount_row(menu_3_labels[3] + ": PENNSYLVANIA ST", "34", "1,500"));

  // With neither a name nor an amount given, the label still ends in its colon and space, and the
  // amount shows as 0.
  Session empty(3);
  empty.run_keys("34\r\r");
  EXPECT_EQ(empty.row(6), amount_row(menu_3_labels[3] + ": ", "34", "0"));
}

TEST(MenuFour, BlockLotAndQualifier) {
  Session asked(4);
  asked.run_keys("46");
  EXPECT_EQ(asked.full_row(21).substr(0, 23), "Type Block (before -): ");
  Session s(4);
  // Five prompts follow the selection, each ended by Enter: the parts typed are 123, 4, 7 and two
  // empty ones. They are stored as one text with fixed widths 12, 8, 12, 8 and 12, joined by "-",
  // " ", "-" and " ", which makes 56 characters.
  s.run_keys("46123\r4\r7\r\r\r");
  const std::string text = "123" + std::string(9, ' ') + "-" + "4" + std::string(7, ' ') + " " +
                           "7" + std::string(11, ' ') + "-" + std::string(8, ' ') + " " +
                           std::string(12, ' ');
  ASSERT_EQ(text.size(), 56u);
  EXPECT_EQ(s.record.answers[answer::property_location], text);
  EXPECT_EQ(s.row(3), location_row("Homeowner res.", "46", text));

  // Each part comes back as the operator typed it, at its own prompt.
  Session prompts(4);
  prompts.record.answers[answer::property_location] = text;
  // Four Enters pass the first four prompts, so the session stops at the fifth.
  prompts.run_keys("46\r\r\r\r");
  EXPECT_EQ(prompts.full_row(21).substr(0, 32), "Type Qualifier (if applicable): ");

  // Spaces at every prompt clear every part, and the text with them.
  Session cleared(4);
  cleared.record.answers[answer::property_location] = text;
  cleared.run_keys("46 \r \r \r \r \r");
  // The dashes go too: when every part is blank the stored text is empty, not 56 characters of
  // padding.
  EXPECT_EQ(cleared.record.answers[answer::property_location], "");
  EXPECT_EQ(cleared.row(3), location_row("Homeowner res.", "46", ""));

  // A qualifier alone still makes the whole 56-character text.
  Session qualifier(4);
  // The qualifier keeps its fixed place, starting at character 45, although the four parts before
  // it are blank.
  qualifier.run_keys("46\r\r\r\rQ1\r");
  EXPECT_EQ(qualifier.record.answers[answer::property_location],
            std::string(12, ' ') + "-" + std::string(8, ' ') + " " + std::string(12, ' ') + "-" +
                std::string(8, ' ') + " " + "Q1" + std::string(10, ' '));
}

TEST(MenuFour, AddressAndMunicipality) {
  Session s(4);
  const std::string typed = "0123456789" + std::string(50, 'M');
  // The address keeps its last 50 characters, so the ten digits typed first drop out. Once Enter
  // ends it, "48" is read as the next selection in the same run.
  s.run_keys("47" + typed + "\r48TRENTON\r");
  EXPECT_EQ(s.record.answers[answer::nj_address], std::string(50, 'M'));
  EXPECT_EQ(s.record.answers[answer::nj_municipality], "TRENTON");
  EXPECT_EQ(s.row(4), location_row("NJ Addr. (if diff)", "47", std::string(50, 'M')));
  EXPECT_EQ(s.row(5), location_row("NJ muni. (if diff)", "48", "TRENTON"));
}

TEST(MenuFour, Designation) {
  struct Case {
    std::string stored, key, result;
  };
  // A single key answers, without Enter. Lower case is stored as a capital, Enter keeps the stored
  // letter, and a key other than H, T or B clears it.
  const Case cases[] = {
      {"", "t", "T"}, {"", "T", "T"}, {"", "h", "H"},   {"", "b", "B"}, {"", "B", "B"},
      {"H", "x", ""}, {"H", " ", ""}, {"H", "\r", "H"}, {"T", "y", ""}, {"B", "\r", "B"},
  };
  for (const Case& c : cases) {
    Session s(4);
    s.record.answers[answer::designation] = c.stored;
    s.run_keys("49" + c.key);
    EXPECT_EQ(s.record.answers[answer::designation], c.result)
        << "key " << c.key << " on " << c.stored;
    EXPECT_EQ(s.row(6), answer_row(menu_4_labels[3], "49", c.result));
  }
}

TEST(MenuFour, YesNoTogglesTurnEmptyIntoYes) {
  for (int n = 50; n <= 53; ++n) {
    Session s(4);
    // Items 50 to 53 have their answers in slots 19 to 22, hence n - 31.
    s.record.answers[n - 31] = "";
    s.run_keys(number_text(n));
    EXPECT_EQ(s.record.answers[n - 31], "Y") << "item " << n;
    EXPECT_EQ(s.row(n - 43), answer_row(menu_4_labels[n - 46], number_text(n), "Y"));
    // The same session goes on, so this selection works on the answer the previous one left:
    // empty, Y, N, then Y again.
    s.run_keys(number_text(n));
    EXPECT_EQ(s.record.answers[n - 31], "N") << "item " << n;
    s.run_keys(number_text(n));
    EXPECT_EQ(s.record.answers[n - 31], "Y") << "item " << n;

    Session other(4);
    // toggle_answer compares only with "Y" for these items, so a stray value is treated like an
    // unset one and becomes "Y".
    other.record.answers[n - 31] = "x";
    other.run_keys(number_text(n));
    EXPECT_EQ(other.record.answers[n - 31], "Y") << "item " << n;
  }
}

// An amount too large for the program never becomes infinity in the record: the record
// is still one that can be written and handed on.
TEST(MenuItems, OverflowingAmountIsNeverStored) {
  // 1E39 is beyond single precision (about 3.4E38) but fits in a double; 1E400 exceeds both. The
  // first two digits select item 12 or 54.
  for (auto keys : {"121E39\rx", "541E39\rx", "121E400\rx"}) {
    Session s(keys[0] == '5' ? 4 : 2);
    // Both slots are seeded in each case, so the item not selected is checked for stray writes as
    // well.
    s.record.item_amounts[amount::taxable_interest] = 5;
    s.record.item_amounts[amount::spouse_income] = 5;
    s.run_keys(keys);
    // If the session handed over to another program, the record passed along is the one that
    // counts; otherwise the session's own is checked.
    const Record& r = s.fake.programs.handed_over ? *s.fake.programs.handed_over : s.record;
    EXPECT_EQ(r.item_amounts[amount::taxable_interest], 5) << keys;
    EXPECT_EQ(r.item_amounts[amount::spouse_income], 5) << keys;
    // JSON has no notation for infinity, so writing the record and reading it back would expose
    // one in any field, not just the two checked above.
    EXPECT_NO_THROW(record_from_json(record_to_json(s.record), "test")) << keys;
  }
}

}  // namespace
}  // namespace kvs::entry::testing
