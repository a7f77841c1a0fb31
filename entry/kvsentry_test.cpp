// The entry program as a whole: the start-up and the Federal carry, the client
// worksheet, the command loop with its dispatch, the hand-over, and the error handler's
// rules and recoveries.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entry/entry_test_fixture.h"
#include "record/record_file.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

// The 78 characters leave the cursor in column 79 of row 1, which is where LaterVisitAsksFirst
// expects it. The text must match the one federal_carry writes.
const std::string carry_question =
    "Do you want to carry Federal data to (*) designated items in NJ program? (Y/N)";
// Padded with 13 blanks on both sides to 79 columns, so that the highlight covers the whole row.
// Comparisons with row() go through trimmed(), since the expected text there has no blanks at its
// end.
const std::string not_available =
    "             THIS SECTION IS NOT AVAILABLE ON DISK - PRESS ANY KEY             ";
const std::string invalid = "INVALID SELECTION, TRY AGAIN PLEASE";

// On text that is all blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
// is the empty string.
std::string trimmed(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// 50 lines, then the three medical amounts.
std::string worksheet(const std::string& numbers) {
  // The carry skips exactly these 50 lines. They hold numbers of their own, so a skip that stopped
  // one line short would add wrong amounts instead of passing unnoticed.
  std::string text;
  for (int i = 1; i <= 50; ++i) text += "line " + std::to_string(i) + ",1,2,3\r\n";
  return text + numbers;
}

// Tests that loop over cases build a separate EntryTest for each one, so that no record, screen or
// typed key leaks from case to case. The values set in this constructor belong to the fixture's
// own record and not to those.
struct Program : EntryTest, ::testing::Test {
  Program() {
    record.client_code = "C01";
    record.county_municipality_code = "0714";
  }
  // A return from the calculation display to `menu`: no carry.
  void on_menu(int menu) {
    // It is the non-empty calc_return_menu that makes run() skip federal_carry; returned_menu()
    // then turns the text into the menu to draw. A number outside 1 to 4 would give menu 1.
    record.nj_started = 1;
    record.calc_return_menu = std::to_string(menu);
  }
  std::string title() const { return row(2); }
  // The menu title stands on row 2, under the command row. A part of the title is enough, so
  // callers can pass just "MENU 3".
  bool on_menu_title(std::string_view t) const { return title().find(t) != std::string::npos; }
};

// ---- Start-up and the Federal carry ----

TEST_F(Program, FirstVisitCarriesWithoutAsking) {
  // nj_started is still 0 here, and that is what makes federal_carry leave out the question and
  // set the "N" defaults.
  record.taxpayer_blind = 1;
  // An answer already there does not survive a first visit: the defaults overwrite it with "N", as
  // the loop over the slots below shows.
  record.answers[answer::nonresident] = "Y";
  record.answers[answer::residency_to] = "12-31-93";
  record.answers[answer::cleared_at_start] = "left over";
  // The three worksheet numbers are added to the Federal medical amount: 1000 + 100 + 200 + 300 =
  // 1600.
  fake.files.add("KVC01.A", worksheet("100,200,300\r\n"));
  record.federal_medical = 1000;
  run_program();
  EXPECT_EQ(keys.reads, 1);  // only the selection line's key: no question
  // These are answer slots, not item numbers. They hold the defaults of items 1, 2, 3, 5 and 8;
  // item 4 gets its "N" too, but the blind flag turns it into "Y" afterwards.
  for (int slot : {1, 2, 3, 5, 10}) EXPECT_EQ(record.answers[slot], "N") << slot;
  // This depends on the order in federal_carry: defaults first, Federal copies second. The other
  // way round, the "N" would wipe out the "Y" that comes from the blind flag.
  EXPECT_EQ(record.answers[answer::taxpayer_blind], "Y");
  // not an answer the first visit sets
  EXPECT_EQ(record.answers[answer::residency_to], "12-31-93");
  EXPECT_EQ(record.answers[answer::county_municipality], "0714");
  EXPECT_EQ(record.answers[answer::cleared_at_start], "");
  // The slots of items 50 to 53, which the end of the carry fills with "N" because they were
  // empty.
  for (int slot = 19; slot <= 22; ++slot) EXPECT_EQ(record.answers[slot], "N") << slot;
  EXPECT_EQ(record.item_amounts[amount::medical_expenses], 1600);
  EXPECT_EQ(record.nj_started, 1);
  EXPECT_TRUE(on_menu_title("NEW JERSEY TAX: BASIC INFORMATION - MENU 1"));
  EXPECT_EQ(row(3), dots("Do you want to file a Nonresident NJ return?", 64) + "|01|N");
}

TEST_F(Program, CarryCopiesEveryFederalFigureInDoublePrecision) {
  auto& fa = record.federal_figures_a;
  auto& fb = record.federal_figures_b;
  auto& ta = record.federal_totals_a;
  auto& tb = record.federal_totals_b;
  // Every slot gets its own value, so a row of the carry table that reads a wrong slot gives a
  // wrong sum. The fractions are quarters and halves, which binary floating point holds exactly,
  // so the sums can be compared with EXPECT_EQ.
  for (int k = 0; k <= 100; ++k) {
    fa[k] = 1000.25f + k;
    fb[k] = 2000.5f + k;
  }
  for (int k = 0; k <= 120; ++k) {
    ta[k] = 10000.125 + k;
    tb[k] = 20000.5 + k;
  }
  record.federal_nj_estimates = 444.75;
  // Marker values in two items the carry has no business with; they must come out as they went in.
  record.item_amounts[amount::pension_exclusion] = 88;  // not a carried item
  record.item_amounts[amount::other_retirement_exclusion] = 99;
  run_program();
  const auto& a = record.item_amounts;
  // The two parts are widened to double before they are added. For slot k the sum is 3000.75 + 2k,
  // and for the totals below it is 30000.625 + 2k.
  auto f = [&](int k) { return double(fa[k]) + double(fb[k]); };
  auto t = [&](int k) { return ta[k] + tb[k]; };
  EXPECT_EQ(a[amount::wages], t(52));
  EXPECT_EQ(a[amount::taxable_interest], f(1));  // no detail count: the figures
  EXPECT_EQ(a[amount::tax_exempt_interest], f(2));
  EXPECT_EQ(a[amount::dividends], f(3));
  EXPECT_EQ(a[amount::business_profits], f(6) + f(16));
  // The record has no Schedule B total here, so nothing holds this item back. CarryConditions
  // covers the case where one does.
  EXPECT_EQ(a[amount::property_gains], f(7) + f(8) + f(9));
  EXPECT_EQ(a[amount::pensions], f(11) + f(13));
  EXPECT_EQ(a[amount::pension_exclusion], 88);
  EXPECT_EQ(a[amount::partnership_income], t(75));
  EXPECT_EQ(a[amount::rents_and_royalties], t(74));
  EXPECT_EQ(a[amount::gambling_winnings], f(20));
  EXPECT_EQ(a[amount::alimony_received], f(5));
  EXPECT_EQ(a[amount::s_corporation_income], t(76));
  // f(20) fills the gambling item by itself, so it is taken off here and not counted twice; f(21)
  // is taken off too. With the numbers above: 30154.625 + 1038.25 + (2038.5 - 1020.25 - 2020.5 -
  // 1021.25 - 2021.5) = 27147.875.
  EXPECT_EQ(a[amount::other_income], t(77) + double(fa[38]) +
                                         (double(fb[38]) - double(fa[20]) - double(fb[20]) -
                                          double(fa[21]) - double(fb[21])));
  EXPECT_EQ(a[amount::other_retirement_exclusion], 99);
  EXPECT_EQ(a[amount::alimony_paid], f(35));
  EXPECT_EQ(a[amount::nj_withheld], t(73));
  EXPECT_EQ(a[amount::nj_estimated_payments], 444.75);
  // f(6) + f(16) is 3012.75 + 3032.75 = 6045.5. Writing the result out as a number checks the sum
  // without the helper that the lines above share.
  EXPECT_EQ(a[amount::business_profits], 6045.5);  // unrounded: the quarters and halves are kept
}

TEST_F(Program, CarryConditions) {
  // Plain function pointers, so the lambdas below cannot capture anything; whatever a case sets or
  // checks has to go through the Record it is given.
  struct Case {
    const char* what;
    void (*prepare)(Record&);
    void (*check)(const Record&);
  };
  const Case cases[] = {
      {"wages from the figures when the totals sum to 0",
       [](Record& r) {
         // Both totals are non-zero but add up to 0, so it is the sum that decides and not the
         // parts. The wages then come from figure slot 0: 30000 + 1234.5 = 31234.5.
         r.federal_totals_a[52] = 500;
         r.federal_totals_b[52] = -500;
         r.federal_figures_a[0] = 30000;  // slot 0 is real data
         r.federal_figures_b[0] = 1234.5f;
       },
       [](const Record& r) { EXPECT_EQ(r.item_amounts[amount::wages], 31234.5); }},
      {"interest and dividends from the totals with a detail count",
       [](Record& r) {
         // With a detail count the totals are used: 10 + 1 = 11, then 20 and 30. The 999 in the
         // figures is a decoy that would show up if the carry still read them.
         r.federal_detail_count = 1;
         r.federal_totals_a[0] = 10;
         r.federal_totals_b[0] = 1;
         r.federal_totals_a[2] = 20;
         r.federal_totals_a[10] = 30;
         r.federal_figures_a[1] = 999;
       },
       [](const Record& r) {
         EXPECT_EQ(r.item_amounts[amount::taxable_interest], 11);
         EXPECT_EQ(r.item_amounts[amount::tax_exempt_interest], 20);
         EXPECT_EQ(r.item_amounts[amount::dividends], 30);
       }},
      {"a Schedule B total keeps item 16, a Schedule C total item 20",
       [](Record& r) {
         // A non-zero schedule total makes copy_federal_figures skip the row. The Federal 5 and 7
         // set below would otherwise replace the 66 and the 1010.
         r.figures[figure::schedule_b_total] = 1;
         r.figures[figure::schedule_c_total] = 1;
         r.item_amounts[amount::property_gains] = 66;
         r.item_amounts[amount::rents_and_royalties] = 1010;
         r.federal_figures_a[7] = 5;
         r.federal_totals_a[74] = 7;
       },
       [](const Record& r) {
         EXPECT_EQ(r.item_amounts[amount::property_gains], 66);
         EXPECT_EQ(r.item_amounts[amount::rents_and_royalties], 1010);
       }},
      {"withholding and estimates only when not 0",
       [](Record& r) {
         // No Federal amount is set, so the carried sum is 0 and these two items keep what they
         // have. Rows without that condition do write their 0 over the item.
         r.item_amounts[amount::nj_withheld] = 370;
         r.item_amounts[amount::nj_estimated_payments] = 380;
       },
       [](const Record& r) {
         EXPECT_EQ(r.item_amounts[amount::nj_withheld], 370);
         EXPECT_EQ(r.item_amounts[amount::nj_estimated_payments], 380);
       }},
      {"the blind flags only when 1; answers of items 50 to 53 kept when set",
       [](Record& r) {
         // The flag has to be exactly 1: a 2 leaves the default "N" in place, while the spouse's 1
         // gives "Y". For items 50 to 53 only emptiness counts, so even an "x" stays.
         r.taxpayer_blind = 2;
         r.spouse_blind = 1;
         r.answers[answer::more_than_one_residence] = "Y";
         r.answers[answer::multiple_dwelling_units] = "x";
       },
       [](const Record& r) {
         EXPECT_EQ(r.answers[answer::taxpayer_blind], "N");
         EXPECT_EQ(r.answers[answer::spouse_blind], "Y");
         EXPECT_EQ(r.answers[answer::more_than_one_residence], "Y");
         EXPECT_EQ(r.answers[answer::shared_ownership], "N");
         EXPECT_EQ(r.answers[answer::multiple_dwelling_units], "x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryTest t;
    c.prepare(t.record);
    t.run_program();
    c.check(t.record);
  }
}

TEST_F(Program, LaterVisitAsksFirst) {
  struct Case {
    int key;
    bool carries;
  };
  // Just N, n and the minus key decline. Any other key carries, even Enter or a cursor key, so the
  // question in effect defaults to yes.
  const Case cases[] = {{'N', false}, {'n', false},      {'-', false}, {'Y', true},
                        {'y', true},  {key_enter, true}, {'x', true},  {key_up, true}};
  for (const Case& c : cases) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.county_municipality_code = "0714";
    // On a later visit the defaults step does nothing, so these two "Y" answers must stand whether
    // the operator carries or not.
    t.record.answers[answer::nonresident] = "Y";  // items 1 to 5 and 8 are not set again
    t.record.answers[answer::forms_needed] = "Y";
    // Declining returns before anything is copied, which keeps "typed"; carrying puts the record's
    // municipality code over it.
    t.record.answers[answer::county_municipality] = "typed";
    t.record.item_amounts[amount::medical_expenses] = 55;
    t.record.federal_medical = 900;
    t.keys.press(c.key);
    t.keys.type("0");  // the question's key, then the selection line
    t.fake.console.locate(5, 5);
    t.fake.console.write("left by KVSCALCS");
    // Stop at the second selection key, to look at the screen as it stood.
    t.call([&] { run(t.platform, t.record); });
    EXPECT_EQ(t.record.answers[answer::county_municipality], c.carries ? "0714" : "typed") << c.key;
    // There is no worksheet in this case, so a carry gives the Federal 900 alone. It replaces the
    // 55 and is not added to it.
    EXPECT_EQ(t.record.item_amounts[amount::medical_expenses], c.carries ? 900 : 55) << c.key;
    EXPECT_EQ(t.record.answers[answer::nonresident], "Y");
    EXPECT_EQ(t.record.answers[answer::forms_needed], "Y");
    EXPECT_EQ(t.record.nj_started, 1);
    EXPECT_TRUE(t.row(2).find("MENU 1") != std::string::npos);
  }
  // The question itself: on a cleared screen, row 1, the cursor after it.
  record.nj_started = 1;
  fake.console.locate(5, 5);
  fake.console.write("left by KVSCALCS");
  // The fixture's own keys are empty, so the program stops at the question's read_key and the
  // screen still shows the question.
  call([&] { run(platform, record); });
  EXPECT_EQ(row(1), carry_question);
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(fake.console.row(), 1);
  EXPECT_EQ(fake.console.column(), 79);
}

TEST_F(Program, Worksheet) {
  struct Case {
    const char* what;
    std::string client_code;
    std::string file_prefix;
    std::string name;  // the file the test puts in place ("" for none)
    std::string content;
    double expected;
    // Left out in most cases, where it takes the default false. When true, the test also checks
    // that no file was read at all.
    bool refused = false;  // the name is never looked up
  };
  const std::string fifty = worksheet("");
  // The expected amounts are the Federal 1000 plus whatever numbers were found, a missing one
  // counting as 0. For "7,8" that is 1000 + 7 + 8 + 0 = 1015. A file that ends within the 50
  // skipped lines adds nothing, even if those lines hold numbers.
  const Case cases[] = {
      {"three numbers after 50 lines", "C01", "", "KVC01.A", worksheet("10,20,30\r\n"), 1060},
      {"numbers ended by line ends and blanks", "C01", "", "KVC01.A",
       worksheet("10\r\n  20 30\r\n"), 1060},
      {"the prefix comes first", "C01", "DATA/", "DATA/KVC01.A", worksheet("1,2,3"), 1006},
      {"missing: the Federal amount alone", "C01", "", "", "", 1000},
      {"short: two numbers", "C01", "", "KVC01.A", worksheet("7,8"), 1015},
      {"short: ten lines only", "C01", "", "KVC01.A", "a\r\nb\r\n1,2,3\r\n", 1000},
      {"empty", "C01", "", "KVC01.A", "", 1000},
      {"blanks after the lines", "C01", "", "KVC01.A", fifty + "  \r\n \r\n", 1000},
      {"a client code naming another folder", "../C01", "", "KV../C01.A", worksheet("1,1,1"), 1000,
       true},
      {"a client code with a slash", "X/C01", "", "KVX/C01.A", worksheet("1,1,1"), 1000, true},
      {"a client code with a NUL",
       std::string("C0\0"
                   "1",
                   4),
       "", "", "", 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryTest t;
    t.record.client_code = c.client_code;
    t.record.file_prefix = c.file_prefix;
    t.record.federal_medical = 1000;
    // For the refused client codes with a slash, the file does exist under the name they would
    // lead to. If it were read, its 1,1,1 would give 1003 instead of 1000.
    if (!c.name.empty()) t.fake.files.add(c.name, c.content);
    t.run_program();
    EXPECT_EQ(t.record.item_amounts[amount::medical_expenses], c.expected);
    EXPECT_FALSE(t.fake.programs.started);  // never a report, never the save
    EXPECT_TRUE(t.row(2).find("MENU 1") != std::string::npos);
    if (c.refused) {
      EXPECT_TRUE(t.fake.files.reads.empty());
    }
  }
}

TEST_F(Program, WorksheetThatCannotBeReadIsUnrecoverable) {
  fake.files.add("KVC01.A", worksheet("1,2,3"));
  // The file is there but reading it fails. Only a missing worksheet is passed over quietly; this
  // failure fits none of the handler's recoveries and ends in the report.
  fake.files.fail("KVC01.A", code::permission_denied);
  // Once the typed keys run out, the program now sees the end of input instead of being stopped by
  // the test, so it can go on past the report's key to the save.
  keys.stop_at_end = false;
  run_program();
  // 70 is the code of permission_denied and 1300 is worksheet_place, the step that reads the file.
  EXPECT_TRUE(shows("An unrecoverable error < 70 > on line < 1300 > has occured in [KVSENTRY]"));
  EXPECT_TRUE(saved_before_exit());
}

TEST_F(Program, ReturnFromTheCalculationDisplay) {
  struct Case {
    std::string menu;
    std::string title;
  };
  // Only a value of exactly 1, 2, 3 or 4 is taken. "2.5" is not cut down to 2, and "9E999" is too
  // large to convert, a failure that returned_menu catches; both lead to menu 1.
  const Case cases[] = {
      {"3", "PAYMENTS, CREDITS, & OTHER DATA - MENU 3"},
      {"4", "HOMESTEAD PROPERTY TAX REBATE - MENU 4"},
      {"2", "INCOME AMOUNTS - MENU 2"},
      {"1", "BASIC INFORMATION - MENU 1"},
      {"7", "BASIC INFORMATION - MENU 1"},
      {"0", "BASIC INFORMATION - MENU 1"},
      {"-2", "BASIC INFORMATION - MENU 1"},
      {"2.5", "BASIC INFORMATION - MENU 1"},
      {"X", "BASIC INFORMATION - MENU 1"},
      {"9E999", "BASIC INFORMATION - MENU 1"},
  };
  for (const Case& c : cases) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.calc_return_menu = c.menu;
    // A trace for the carry: if it ran on this path, the 5 would turn up in the medical item,
    // which is checked to be 0.
    t.record.federal_medical = 5;
    // This answer is cleared after the choice between carry and return, so it has to be empty on
    // this path as well.
    t.record.answers[answer::cleared_at_start] = "x";
    t.run_program();
    EXPECT_NE(t.row(2).find("NEW JERSEY TAX: " + c.title), std::string::npos) << c.menu;
    EXPECT_EQ(t.keys.reads, 1) << c.menu;                                     // no question
    EXPECT_EQ(t.record.item_amounts[amount::medical_expenses], 0) << c.menu;  // no carry
    EXPECT_EQ(t.record.answers[answer::cleared_at_start], "") << c.menu;
    EXPECT_EQ(t.record.calc_return_menu, c.menu);
  }
}

// ---- Menu frame and titles ----

TEST_F(Program, MenuFrame) {
  call([&] { menu_frame(e, "BASIC INFORMATION - MENU 1"); });
  EXPECT_EQ(row(1),
            "(+)(NE)xt menu: (-)(PR)evious menu: (CA)lc display: (EN)d/(99) when thru:(HE)lp");
  EXPECT_EQ(row(1).size(), 79u);
  for (int c = 1; c <= 79; ++c) EXPECT_TRUE(highlighted(1, c)) << c;
  EXPECT_FALSE(highlighted(2, 1));
  // The title with its blanks takes 44 of the 79 columns. The 35 left over are split 17 and 18,
  // the odd one going to the right; menu 3's 58 columns leave 21, split 10 and 11.
  EXPECT_EQ(row(2), std::string(17, '\xCD') + " NEW JERSEY TAX: BASIC INFORMATION - MENU 1 " +
                        std::string(18, '\xCD'));
  call([&] { menu_frame(e, "PAYMENTS, CREDITS, & OTHER DATA - MENU 3"); });
  EXPECT_EQ(row(2), std::string(10, '\xCD') +
                        " NEW JERSEY TAX: PAYMENTS, CREDITS, & OTHER DATA - MENU 3 " +
                        std::string(11, '\xCD'));
  EXPECT_EQ(fake.console.row(), 3);
}

TEST_F(Program, ScreenTitleCentresTheTitle) {
  // Something for screen_title to clear away: row 1 must hold the title alone.
  fake.console.write("old");
  // 79 - 47 leaves 32 columns, 16 on each side, so the title starts in column 17. The highlight
  // starts there too and does not cover the blanks before it.
  call([&] { screen_title(e, "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)"); });  // 47
  EXPECT_EQ(row(1), std::string(16, ' ') + "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)");
  EXPECT_TRUE(highlighted(1, 17));
  EXPECT_FALSE(highlighted(1, 16));
  EXPECT_EQ(row(2), rule);
  EXPECT_FALSE(highlighted(2, 1));
  EXPECT_EQ(fake.console.row(), 3);
  EXPECT_EQ(fake.console.column(), 1);
}

TEST_F(Program, ItemNumberText) {
  EXPECT_EQ(item_number_text(1), "01");
  EXPECT_EQ(item_number_text(9), "09");
  EXPECT_EQ(item_number_text(10), "10");
  EXPECT_EQ(item_number_text(60), "60");
}

// ---- The command loop ----

TEST_F(Program, NextAndPreviousWrap) {
  struct Case {
    int menu;
    std::string keys;
    std::string title;
  };
  // Each command acts as soon as it is complete, without Enter, so "++" from menu 2 goes through 3
  // to 4. Menus 4 and 1 are neighbours in both directions.
  const Case cases[] = {
      {4, "+", "MENU 1"},  {1, "-", "MENU 4"},  {1, "NE", "MENU 2"},
      {3, "pr", "MENU 2"}, {2, "1+", "MENU 3"},  // "+" as the second key replaces the first
      {2, "++", "MENU 4"},
  };
  for (const Case& c : cases) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.calc_return_menu = std::to_string(c.menu);
    t.keys.type(c.keys);
    t.run_program();
    EXPECT_NE(t.row(2).find(c.title), std::string::npos) << c.keys;
  }
}

TEST_F(Program, SelectionSwitchesToTheItemsMenu) {
  on_menu(3);
  // Two digits complete a selection. Item 5 belongs to menu 1, so the program has to change menus
  // before it can ask for the item.
  keys.type("05");
  run_program();
  EXPECT_TRUE(on_menu_title("BASIC INFORMATION - MENU 1"));
  EXPECT_EQ(record.answers[answer::spouse_blind], "N");  // empty became "N"
  EXPECT_EQ(row(7), dots("Is spouse blind or disabled? *", 64) + "|05|N");
}

TEST_F(Program, EmptyItemsAndFractionsOnlyBringTheirMenu) {
  struct Case {
    int menu;
    std::string keys;
    std::string title;
  };
  // These numbers bring up a menu but ask for nothing. Fractions below 1 lead to menu 1, unlike
  // "00", which InvalidSelections expects to be refused.
  const Case cases[] = {
      {1, "24", "MENU 2"}, {1, "25", "MENU 2"}, {1, "31", "MENU 3"},
      {3, ".5", "MENU 1"}, {2, ".9", "MENU 1"},
  };
  for (const Case& c : cases) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.calc_return_menu = std::to_string(c.menu);
    // A copy of the whole record, so that a change to any field is caught and not just one to the
    // items selected.
    const Record before = t.record;
    t.keys.type(c.keys);
    t.run_program();
    EXPECT_NE(t.row(2).find(c.title), std::string::npos) << c.keys;
    EXPECT_TRUE(t.record == before) << c.keys;
    EXPECT_EQ(t.row(20).find(invalid), std::string::npos) << c.keys;
  }
}

TEST_F(Program, InvalidSelections) {
  // Numbers without a place on any menu, one past the last item 60, zero, and letter pairs that
  // are not commands.
  for (std::string keys_typed : {"28", "29", "30", "61", "00", "AB", "ZZ"}) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.calc_return_menu = "2";
    t.keys.type(keys_typed + "1");  // the message stands while the next is typed
    t.run_program();
    // The prompt and the one typed digit fill 27 columns and 17 blanks follow, so the message
    // begins in column 45, clear of the place where the selection is typed.
    EXPECT_EQ(t.row(20), "Make a selection, Please: 1" + std::string(17, ' ') + invalid)
        << keys_typed;
    EXPECT_TRUE(t.row(2).find("MENU 2") != std::string::npos);
  }
  // After the next selection the message is gone.
  on_menu(2);
  // "28" is refused, then "12" is accepted: the message must go, and the prompt of item 12 appears
  // on row 21.
  keys.type("2812");
  run_program();
  EXPECT_EQ(row(20), "Make a selection, Please: 12");
  EXPECT_EQ(row(21), "Enter Taxable interest *:");
}

TEST_F(Program, CalculationDisplayKeepsTheMenu) {
  on_menu(2);
  keys.type("ca");
  run_program();
  EXPECT_EQ(fake.programs.started, "KVSCALCS");
  // The menu number travels in the record. When the calculation display hands back, run() reads it
  // and opens menu 2 again without the carry question.
  EXPECT_EQ(fake.programs.handed_over->calc_return_menu, "2");
  // The wait box stays while the next program loads.
  EXPECT_EQ(fake.console.full_line(11).substr(20, 40), std::string(40, ' '));
  EXPECT_EQ(fake.console.full_line(12).substr(20, 40), "         WAIT ONE MOMENT, PLEASE        ");
  for (int r = 11; r <= 13; ++r) {
    EXPECT_TRUE(highlighted(r, 21));
    EXPECT_TRUE(highlighted(r, 60));
    EXPECT_FALSE(highlighted(r, 61));
  }
}

TEST_F(Program, EndHandsTheRecordOnWithAnEmptyMenu) {
  for (std::string typed : {"99", "EN", "en"}) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.calc_return_menu = "3";
    // "01" first stores an "N" in item 1, to show that the record handed over includes the latest
    // entry.
    t.keys.type("01" + typed);
    t.run_program();
    EXPECT_EQ(t.fake.programs.started, "KVSCALCS") << typed;
    // The "3" from the last return must be emptied. Left in place, it would make the next start
    // open menu 3 and skip the carry.
    EXPECT_EQ(t.fake.programs.handed_over->calc_return_menu, "") << typed;
    EXPECT_EQ(t.fake.programs.handed_over->answers[answer::nonresident], "N") << typed;
  }
}

TEST_F(Program, MissingCalculationProgram) {
  on_menu(4);
  fake.programs.set_missing("KVSCALCS");
  keys.type("CA");
  run_program();  // stops at the message's key
  EXPECT_EQ(row(12).substr(20, 40), "         WAIT ONE MOMENT, PLEASE        ");
  // The box ends on row 13 and leaves the cursor on row 14; the three line ends in not_available()
  // bring the message to row 17. Writing it as a full line then leaves the cursor on row 18.
  EXPECT_EQ(row(17), trimmed(not_available));
  EXPECT_TRUE(highlighted(17, 1));
  EXPECT_TRUE(highlighted(17, 79));
  EXPECT_EQ(fake.console.row(), 18);
  EXPECT_EQ(record.calc_return_menu, "4");

  EntryTest t;
  t.record.nj_started = 1;
  t.record.calc_return_menu = "4";
  t.fake.programs.set_missing("KVSCALCS");
  // The "x" answers the message. The menu is then drawn afresh, so neither the message nor the
  // wait box may remain.
  t.keys.type("CAx");
  t.run_program();
  EXPECT_TRUE(t.row(2).find("MENU 4") != std::string::npos);
  EXPECT_EQ(t.row(17).find("NOT AVAILABLE"), std::string::npos);
  EXPECT_EQ(t.row(20), "Make a selection, Please:");
}

TEST_F(Program, HelpWithTheFileMissingRedrawsTheMenuAtOnce) {
  on_menu(3);
  keys.type("HE");
  run_program();
  EXPECT_TRUE(on_menu_title("MENU 3"));
  EXPECT_EQ(keys.reads, 3);               // HE, then the next selection: no key for help
  EXPECT_TRUE(fake.files.reads.empty());  // found missing without a read that fails
}

// ---- The error handler ----

TEST_F(Program, DiskFullAtTheHandOverWithAPrefixGoesToTheMainProgram) {
  on_menu(1);
  // The prefix is what opens the way to KVSMAIN on a full disk. Without one the handler just goes
  // back to the menu, as a test below shows.
  record.file_prefix = "B:";
  fake.programs.fail("KVSCALCS", code::disk_full, 1);
  keys.type("CA");
  run_program();
  // The order matters: the program asked for is tried first, and the main program only after that
  // attempt has failed.
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSCALCS", "KVSMAIN"}));
  EXPECT_EQ(fake.programs.started, "KVSMAIN");
  EXPECT_EQ(fake.programs.handed_over->state_program_name, "KVSALTIN");
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, record.save_return_flag);
  EXPECT_EQ(row(12).substr(20, 40), "         WAIT ONE MOMENT, PLEASE        ");
}

TEST_F(Program, TooManyFilesOpeningHelpWithAPrefixGoesToTheMainProgram) {
  on_menu(1);
  record.file_prefix = "B:";
  fake.files.add("KVSHELPF.HEL", "A line of help\r\n>END\r\n");  // there, but cannot be read
  // The handler treats too_many_files like a full disk, and does so wherever the failure happens,
  // so opening a help file can lead to KVSMAIN as well.
  fake.files.fail("KVSHELPF.HEL", code::too_many_files);
  keys.type("HE");
  run_program();
  EXPECT_EQ(fake.programs.started, "KVSMAIN");
  EXPECT_EQ(fake.programs.handed_over->state_program_name, "KVSALTIN");
}

TEST_F(Program, DiskFullWithoutAPrefixGoesBackToTheMenu) {
  on_menu(2);
  fake.programs.fail("KVSCALCS", code::disk_full, 1);
  keys.type("CA");
  run_program();
  // No attempt at KVSMAIN: with an empty prefix the handler abandons the command before it changes
  // anything in the record, so state_program_name stays empty too.
  EXPECT_EQ(fake.programs.attempts, std::vector<std::string>{"KVSCALCS"});
  EXPECT_FALSE(fake.programs.started);
  EXPECT_EQ(row(20), "Make a selection, Please:");
  EXPECT_EQ(record.state_program_name, "");
}

// The hand-over to KVSMAIN meets the full disk as well: one attempt, then the
// not-available message and the menu, rather than the same rule again.
TEST_F(Program, DiskFullAgainAtTheMainProgramIsNotTriedTwice) {
  on_menu(3);
  record.file_prefix = "B:";
  fake.programs.fail("KVSCALCS", code::disk_full);
  fake.programs.fail("KVSMAIN", code::disk_full);
  keys.type("CA");
  run_program();
  // handing_over_to_main is set before the second attempt, so the failure of that attempt is
  // recognised as KVSMAIN's own. Without the flag the same rule would start KVSMAIN again and
  // again.
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSCALCS", "KVSMAIN"}));
  EXPECT_EQ(row(17), trimmed(not_available));
  EntryTest t;
  t.record.nj_started = 1;
  t.record.calc_return_menu = "3";
  t.record.file_prefix = "B:";
  t.fake.programs.fail("KVSCALCS", code::disk_full);
  t.fake.programs.fail("KVSMAIN", code::disk_full);
  // "x" answers the message, and "01" then selects item 1, which also moves the operator from menu
  // 3 to menu 1.
  t.keys.type("CAx01");
  t.run_program();
  EXPECT_TRUE(t.row(2).find("MENU 1") != std::string::npos);
  EXPECT_EQ(t.record.answers[answer::nonresident], "N");  // the operator works on
  EXPECT_EQ(t.fake.programs.attempts.size(), 2u);
}

TEST_F(Program, MissingMainProgramShowsTheMessageAndTheMenu) {
  on_menu(1);
  record.file_prefix = "B:";
  fake.programs.fail("KVSCALCS", code::disk_full, 1);
  // The first failure is a full disk, the second a missing file. The second is caught by the rule
  // for a missing next program, which shows the message and waits for the "x".
  fake.programs.set_missing("KVSMAIN");
  keys.type("CAx");
  run_program();
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSCALCS", "KVSMAIN"}));
  EXPECT_TRUE(on_menu_title("MENU 1"));
  EXPECT_EQ(row(20), "Make a selection, Please:");
}

TEST_F(Program, UnrecoverableFailureReportsAndSaves) {
  on_menu(1);
  record.answers[answer::county_municipality] = "0714";
  // A device error matches none of the recoveries, so it goes straight to the report and the save.
  fake.programs.fail("KVSCALCS", code::device_io);
  // "07" selects the item, 013193 is stored as 01-31-93, "CA" starts the hand-over that fails, and
  // the "x" is the key the report waits for.
  keys.type("07013193\r\rCAx");
  run_program();
  EXPECT_TRUE(saved_before_exit());
  // nothing entered is lost
  EXPECT_EQ(fake.programs.handed_over->answers[answer::residency_from], "01-31-93");
  EXPECT_EQ(fake.programs.handed_over->calc_return_menu, "1");
  // 57 is the code of device_io; 9951 is the place of the hand-over to the next program, the same
  // one the programming error below is reported at.
  EXPECT_TRUE(shows("An unrecoverable error < 57 > on line < 9951 > has occured in [KVSENTRY]"));
  EXPECT_TRUE(shows("The system will now save this clients data before exiting, please wait."));
  EXPECT_EQ(keys.remaining(), 0u);  // the report's key was read
}

TEST_F(Program, ProgrammingErrorAtTheHandOverIsReportedNotRecovered) {
  on_menu(1);
  // With a prefix, a full disk here would be recovered from. An internal failure is tested before
  // all those rules, so the prefix must make no difference.
  record.file_prefix = "B:";
  fake.programs.set_broken("KVSCALCS");
  keys.type("CAx");
  run_program();
  EXPECT_TRUE(saved_before_exit());
  EXPECT_TRUE(shows("An unrecoverable error < 51 > on line < 9951 >"));
}

TEST_F(Program, EndOfInputAtTheSelectionLineSavesWithoutAKey) {
  on_menu(2);
  record.item_amounts[amount::wages] = 5000;
  // Item 11, then 123 and Enter in place of the 5000. After that the keys are used up while the
  // program waits for the next selection.
  keys.type("11123\r");
  keys.stop_at_end = false;
  run_program();
  EXPECT_TRUE(saved_before_exit());
  EXPECT_EQ(fake.programs.handed_over->item_amounts[amount::wages], 123);
  // 62 is the code of input_past_end. It is never treated as a recoverable entry failure, because
  // going back to the menu would only meet the end of input again.
  EXPECT_TRUE(shows("An unrecoverable error < 62 >"));
}

TEST_F(Program, SaveProgramMissingEndsWithTheRecordKept) {
  on_menu(1);
  // The end of input leads to the report and the save, and then the save program itself is
  // missing. The program has to end with status 1 and keep the record, with item 3 answered,
  // instead of starting anything.
  fake.programs.set_missing("KVSSTOR");
  keys.type("03");
  keys.stop_at_end = false;
  run_program();
  ASSERT_TRUE(fake.programs.ended);
  EXPECT_EQ(fake.programs.ended->status, 1);
  ASSERT_TRUE(fake.programs.kept);
  EXPECT_EQ(fake.programs.kept->save_return_flag, 0);
  EXPECT_EQ(fake.programs.kept->answers[answer::nj2210_attached], "N");
  EXPECT_FALSE(fake.programs.started);
}

// ---- A record file that cannot be written ----

// The hand-over cannot write the record: one message below the wait box, a key, and
// the menu again with what was entered; the command works once the cause is mended.
TEST_F(Program, RecordFileNotWrittenAtTheHandOverKeepsTheOperatorOnTheMenu) {
  struct Case {
    int code;
    const char* prefix;
    std::vector<std::string> attempts;
  } cases[] = {
      {code::path_not_found, "", {"KVSCALCS"}},
      {code::permission_denied, "B:", {"KVSCALCS"}},
      {code::disk_full, "", {"KVSCALCS"}},
      // A full disk with a prefix goes to the main program first, which cannot be given
      // the record either.
      {code::disk_full, "B:", {"KVSCALCS", "KVSMAIN"}},
  };
  for (const Case& c : cases) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.calc_return_menu = "2";
    t.record.file_prefix = c.prefix;
    t.fake.programs.fail_record_write("KVSCALCS", c.code, 1);
    // Set up in all cases, though only the last one gets as far as KVSMAIN. There the failed write
    // during the main hand-over gives the same message, not another disk change.
    t.fake.programs.fail_record_write("KVSMAIN", c.code, 1);
    t.keys.type("11123\rCA");
    t.run_program();  // stops at the message's key
    std::string cause(cause_of(c.code));
    for (char& ch : cause) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string text = "RECORD FILE NOT WRITTEN (" + std::to_string(c.code) + ": " + cause +
                             "): KVSRETRN.JSON - PRESS ANY KEY";
    // The text is centred in 79 columns with an odd blank going to the right. For error 76 it is
    // 75 characters long, with 2 blanks on each side; for error 70 it is 72, with 3 before and 4
    // after.
    EXPECT_EQ(t.fake.console.full_line(17).substr(0, 79),
              std::string((79 - text.size()) / 2, ' ') + text +
                  std::string(79 - (79 - text.size()) / 2 - text.size(), ' '))
        << c.code;
    EXPECT_TRUE(t.highlighted(17, 1) && t.highlighted(17, 79)) << c.code;
    EXPECT_EQ(t.fake.programs.attempts, c.attempts) << c.code;
    EXPECT_FALSE(t.fake.programs.ended || t.fake.programs.started) << c.code;

    t.keys.type("x");  // the key: menu 2 again, the entry still there
    t.run_program();
    EXPECT_TRUE(t.row(2).find("MENU 2") != std::string::npos) << c.code;
    EXPECT_EQ(t.row(17).find("NOT WRITTEN"), std::string::npos) << c.code;
    EXPECT_EQ(t.record.item_amounts[amount::wages], 123) << c.code;
    t.keys.type("CA");  // mended: the hand-over goes through
    t.run_program();
    EXPECT_EQ(t.fake.programs.started, "KVSCALCS") << c.code;
    EXPECT_EQ(t.fake.programs.handed_over->item_amounts[amount::wages], 123) << c.code;
  }
}

TEST_F(Program, RecordFileMessageShowsTheEndOfALongPath) {
  on_menu(1);
  // The fixed text takes 46 + 16 = 62 of the 79 columns and leaves 17 for the path. That is "..."
  // and the last 14 characters, which here are exactly "/KVSRETRN.JSON".
  fake.programs.record_file_path = "/srv/preparers/" + std::string(60, 'd') + "/KVSRETRN.JSON";
  fake.programs.fail_record_write("KVSCALCS", code::path_not_found);
  keys.type("EN");
  run_program();
  const std::string line = fake.console.full_line(17).substr(0, 79);
  EXPECT_EQ(line.rfind("RECORD FILE NOT WRITTEN (76: NO SUCH FOLDER): ", 0), 0u) << line;
  EXPECT_TRUE(line.ends_with("): .../KVSRETRN.JSON - PRESS ANY KEY")) << line;
}

// The whole program until it ends, the keys followed by the end of input; the exit it
// ended with.
std::optional<ProgramExit> run_to_end(EntryTest& t) {
  // Goes around run_program() because the exit itself is wanted. If another program is started
  // instead, the result is nullopt and the caller's ASSERT_TRUE fails; any other exception reaches
  // the test.
  t.keys.stop_at_end = false;
  try {
    run(t.platform, t.record);
  } catch (const ProgramExit& exit) {
    return exit;
  } catch (const ProgramStarted&) {
  }
  return std::nullopt;
}

// Nobody is there to answer the message (end of input), and the save program cannot be
// given the record either: it goes to a rescue file, named on the screen and in the
// exit message.
TEST_F(Program, EndOfInputAtTheRecordMessageRescuesTheRecord) {
  on_menu(2);
  // This failure brings up the message on the menu. Waiting for its key then meets the end of
  // input, which is unrecoverable, so KVSSTOR is tried and fails in the same way.
  fake.programs.fail_record_write("KVSCALCS", code::path_not_found);
  fake.programs.fail_record_write("KVSSTOR", code::path_not_found);
  keys.type("11123\rCA");
  const auto exit = run_to_end(*this);
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 1);
  ASSERT_TRUE(fake.programs.rescued);
  EXPECT_EQ(fake.programs.rescued->item_amounts[amount::wages], 123);
  EXPECT_EQ(fake.programs.rescued->save_return_flag, 0);
  EXPECT_NE(exit->message.find(
                "KVSRETRN.JSON could not be written (error 76: no such folder); the record is "
                "saved in /home/preparer/KVS-RESCUE-C01.json."),
            std::string::npos)
      << exit->message;
  EXPECT_TRUE(shows("/home/preparer/KVS-RESCUE-C01.json")) << fake.console.dump();
  EXPECT_FALSE(fake.programs.started);
}

// The save before exit cannot write the record: the rescue file, and a key to read its
// name by; when no rescue file can be written either, both say so.
TEST_F(Program, SaveBeforeExitThatCannotWriteTheRecordRescuesIt) {
  // 0 lets the rescue file be written; the other value makes that fail as well, which leaves the
  // screen and the exit message as the only word of it.
  for (int rescue_error : {0, code::disk_full}) {
    EntryTest t;
    t.record.nj_started = 1;
    t.record.calc_return_menu = "2";
    t.fake.programs.fail("KVSCALCS", code::device_io);  // unrecoverable
    t.fake.programs.fail_record_write("KVSSTOR", code::permission_denied);
    t.fake.programs.rescue_error = rescue_error;
    t.keys.type("11123\rCAxy");  // the report's key, then the rescue message's
    const auto exit = run_to_end(t);
    ASSERT_TRUE(exit) << rescue_error;
    EXPECT_EQ(exit->status, 1);
    // Both waiting points were reached: without the second one the operator could not read the
    // name of the rescue file before the program ends.
    EXPECT_EQ(t.keys.remaining(), 0u);
    EXPECT_FALSE(t.fake.programs.ended);
    EXPECT_TRUE(t.shows("The system will now save this clients data before exiting, please wait."));
    if (rescue_error == 0) {
      ASSERT_TRUE(t.fake.programs.rescued);
      EXPECT_EQ(t.fake.programs.rescued->item_amounts[amount::wages], 123);
      EXPECT_TRUE(
          t.shows("The record file could not be written (error 70: not allowed). The client's data "
                  "are saved in"))
          << t.fake.console.dump();
      EXPECT_TRUE(t.shows("/home/preparer/KVS-RESCUE-C01.json"));
      EXPECT_NE(exit->message.find("saved in /home/preparer/KVS-RESCUE-C01.json"),
                std::string::npos);
    } else {
      EXPECT_FALSE(t.fake.programs.rescued);
      EXPECT_TRUE(t.shows("No rescue file could be written either (error 61: the disk is full)."))
          << t.fake.console.dump();
      // The exit message has to say this as well as the screen, because it is what remains once
      // the program has ended.
      EXPECT_NE(exit->message.find("nor any rescue file (error 61: the disk is full)"),
                std::string::npos)
          << exit->message;
    }
  }
}

}  // namespace
}  // namespace kvs::entry::testing
