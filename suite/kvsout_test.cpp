#include "kvsout.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace kvs::suite {
namespace {

// Form code 1 and the estimates flag make the questions offer 1 return, 0 schedules and 1 set of
// vouchers. The copy counts stay at 0 until a test or the questions fill them. The amount in slot
// 67 is there to be found again, unchanged, in the record handed over.
Record client() {
  Record r;
  r.client_code = "DEMO01";
  r.client_title = "DEMO CLIENT";
  r.screen_colours = {15, 1, 7, 0};
  r.nj_form_code = 1;
  r.nj_estimates_needed = 1;
  r.item_amounts[67] = 1487;
  return r;
}

// GoogleTest builds a new fixture for each test, so no screen, key or started program carries
// over. A test that follows a run past its first program start makes further platforms of its own.
class PrintControlTest : public ::testing::Test {
 protected:
  // print_control must leave by starting a program or by exiting, so a plain return counts as a
  // failure; any other exception goes through and fails the test. This is the overload with the
  // system spool: the printer named on the screen comes from the environment, and the KVSPRINT.PRN
  // expected below needs KVS_PRINTER to be unset.
  void run(Record& r) {
    Platform p = fake.platform();
    try {
      print_control(p, r);
      ADD_FAILURE() << "the program came back";
    } catch (const ProgramStarted&) {
    } catch (const ProgramExit&) {
    }
  }
  std::string row(int n) const { return fake.console.line(n); }

  FakePlatform fake;
};

// For one copy a run the passes are the highest of the three counts, not their sum: 3, 0 and 1
// give 3, since a pass prints one copy of each form that still needs one. An uncollated laser run
// takes 1 pass for any count above 0, and no pass when all are 0.
TEST(CopyPasses, OneRunUnlessTheCopiesComeOneARun) {
  struct Case {
    const char* printer;
    const char* collation;
    float copies[3];
    int passes;
  } cases[] = {
      {"LASER", "UNCOLLATED", {2, 1, 0}, 1},  // the printer makes the copies
      {"LASER", "COLLATED", {2, 1, 0}, 2},    // one copy a page, so one set a run
      {"LINE", "UNCOLLATED", {3, 0, 1}, 3},
      {"", "", {0, 4, 0}, 4},                 // anything but LASER is a line printer
      {"LASER", "UNCOLLATED", {0, 0, 0}, 0},
      {"LINE", "COLLATED", {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    Record r;
    r.printer_type = c.printer;
    r.collation = c.collation;
    for (int i = 0; i < 3; ++i) r.form_copies[71 + i] = c.copies[i];
    r.form_copies[80] = 9;  // no form there: never a pass of its own
    EXPECT_EQ(copy_passes(r), c.passes) << c.printer << " " << c.collation;
  }
}

TEST(CopyPasses, AnyCountInTheRecordIsZeroToNine) {
  struct Case {
    float copies[3];
    int passes;
  } cases[] = {
      {{3e9f, 0, 0}, 9}, {{1e30f, 2, 0}, 9}, {{-3e9f, 0, 0}, 0}, {{-1, -0.0f, 0.5f}, 0},
      {{2.5f, 1, 0}, 2}, {{9.99f, 0, 0}, 9}, {{-5, 0, 3}, 3},
  };
  for (const Case& c : cases) {
    Record r;
    r.printer_type = "LINE";
    for (int i = 0; i < 3; ++i) r.form_copies[71 + i] = c.copies[i];
    EXPECT_EQ(copy_passes(r), c.passes) << c.copies[0] << " " << c.copies[1];
  }
}

TEST_F(PrintControlTest, AsksForTheSettingsAndStartsThePrintProgram) {
  Record r = client();
  r.form_copies[95] = 1;  // another print control's slot: left alone
  // One key answers a question, with no Enter after it: 2 returns, Enter for the 0 schedules
  // offered, Enter for the 1 set of vouchers, then P, R and C. The highest count is 2, hence pass
  // 1 of 2 below.
  fake.keyboard.type("2\r\rprc");
  run(r);
  ASSERT_EQ(fake.programs.started, "KVSPRINT");
  const Record& handed = *fake.programs.handed_over;
  EXPECT_EQ(handed.form_copies[71], 2);
  EXPECT_EQ(handed.form_copies[72], 0);  // no schedules needed: none offered
  EXPECT_EQ(handed.form_copies[73], 1);  // the vouchers are needed: one offered
  EXPECT_EQ(handed.form_copies[95], 1);
  EXPECT_EQ(handed.printer_type, "LINE");
  EXPECT_EQ(handed.page_order, "REVERSE");
  EXPECT_EQ(handed.collation, "COLLATED");
  EXPECT_EQ(handed.print_status, print_running);
  EXPECT_EQ(handed.copy_pass, 1);
  EXPECT_EQ(handed.item_amounts[67], 1487);
  EXPECT_EQ(handed.firm_record_number, 1);  // none was named: the firm's first record
  EXPECT_EQ(row(1), std::string(25, ' ') + "KVS TAX SUITE - PRINT CONTROL");
  EXPECT_EQ(row(12), "          PRINTING: COPY PASS 1 OF 2");
  EXPECT_EQ(row(13), "          Printer output: KVSPRINT.PRN");
  // The print program writes its printer-fault message over rows 2 to 7 without
  // clearing them: the settings questions are gone from there by then.
  for (int n = 4; n <= 11; ++n) EXPECT_EQ(row(n), "") << n;
  EXPECT_EQ(row(23), "");
}

TEST_F(PrintControlTest, TheQuestionsShowWhatEnterKeeps) {
  Record r = client();
  r.nj_form_code = 2;
  r.form_copies[71] = 12;  // above 9: shown as 9, and Enter takes the 9
  r.printer_type = "LASER";
  r.page_order = "F";  // the print program takes this as a reverse order
  r.collation = "COLLATED";
  r.firm_record_number = 3;
  // Escape at the last question leaves the answers on the screen (a run that starts
  // the print program draws its pass screen over them).
  FakePlatform asked;
  Record shown = r;
  asked.keyboard.type("\rx\r\r\r\r");
  asked.keyboard.press(key_escape);
  Platform q = asked.platform();
  EXPECT_THROW(print_control(q, shown), ProgramStarted);
  EXPECT_EQ(asked.programs.started, "KVSMAIN");
  EXPECT_EQ(asked.console.line(5), "Copies of Form NJ-1040NR (0-9) ............... [9]: 9");
  EXPECT_EQ(asked.console.line(6), "Copies of Schedules NJ-ABC (0-9) ............. [0]: 0");
  EXPECT_EQ(asked.console.line(9), "Printer: (L)aser or (P)lain line printer ..... [L]: L");
  EXPECT_EQ(asked.console.line(10), "Page order: (F)orward or (R)everse ........... [R]: R");
  EXPECT_EQ(asked.console.line(11), "Collation: (C)ollated or (U)ncollated ........ [C]:");
  EXPECT_EQ(asked.console.bells(), 1);  // the x

  fake.keyboard.type("\rx\r\r\r\r\r");
  run(r);
  const Record& handed = *fake.programs.handed_over;
  EXPECT_EQ(handed.form_copies[71], 9);
  EXPECT_EQ(handed.page_order, "REVERSE");
  EXPECT_EQ(handed.firm_record_number, 3);
  EXPECT_EQ(fake.programs.started, "KVSPRINT");
}

TEST_F(PrintControlTest, ACountOutOfRangeIsShownAndTakenAsZeroToNine) {
  struct Case {
    float in[3];
    const char* shown[3];
    float taken[3];
  } cases[] = {
      {{3e9f, -1, 2.5f}, {"[9]: 9", "[0]: 0", "[2]: 2"}, {9, 0, 2}},
      {{-3e9f, 1e30f, 0.5f}, {"[0]: 0", "[9]: 9", "[0]: 0"}, {0, 9, 0}},
  };
  for (const Case& c : cases) {
    Record r = client();
    r.printer_type = "LINE";
    for (int i = 0; i < 3; ++i) r.form_copies[71 + i] = c.in[i];
    // Escape at the last question leaves the questions on the screen.
    FakePlatform asked;
    Record shown = r;
    asked.keyboard.type("\r\r\r\r\r");
    asked.keyboard.press(key_escape);
    Platform q = asked.platform();
    EXPECT_THROW(print_control(q, shown), ProgramStarted);
    for (int i = 0; i < 3; ++i) {
      const std::string line = asked.console.line(5 + i);
      ASSERT_GE(line.size(), 6u) << i;
      EXPECT_EQ(line.substr(line.size() - 6), c.shown[i]) << c.in[i];
    }

    FakePlatform fresh;
    fresh.keyboard.type("\r\r\r\r\r\r");  // Enter at every question
    Platform p = fresh.platform();
    EXPECT_THROW(print_control(p, r), ProgramStarted);
    ASSERT_EQ(fresh.programs.started, "KVSPRINT");
    const Record& handed = *fresh.programs.handed_over;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(handed.form_copies[71 + i], c.taken[i]) << c.in[i];
    EXPECT_EQ(handed.copy_pass, 1);
  }
}

TEST_F(PrintControlTest, ACountOutOfRangeAsksForNineCopyPassesAtMost) {
  // A record handed back by the print program mid-run, with a count no question
  // has taken: the passes still stop at 9.
  Record r = client();
  r.printer_type = "LINE";
  r.form_copies[71] = 3e9f;
  r.print_status = print_running;
  // copy_pass is the pass just finished. With the count held to 9, pass 8 is followed by pass 9,
  // and after pass 9 the run is over.
  r.copy_pass = 8;
  run(r);
  ASSERT_EQ(fake.programs.started, "KVSPRINT");
  EXPECT_EQ(fake.programs.handed_over->copy_pass, 9);
  EXPECT_EQ(row(12), "          PRINTING: COPY PASS 9 OF 9");

  FakePlatform done;
  Record last = *fake.programs.handed_over;  // back from pass 9
  done.keyboard.type("x");
  Platform p = done.platform();
  EXPECT_THROW(print_control(p, last), ProgramStarted);
  EXPECT_EQ(done.programs.started, "KVSMAIN");
  EXPECT_EQ(done.console.line(12), "     The print run has ended.");
}

// The program keeps nothing in memory between passes: print_status says that a run is going on and
// copy_pass which pass is done. Both must be back at 0 at the end, or the next start would take
// itself for a run in progress; the copy counts stay.
TEST_F(PrintControlTest, FurtherCopyPassesThenBackToTheMainMenu) {
  Record r = client();
  r.printer_type = "LINE";
  r.form_copies[71] = 2;
  r.form_copies[73] = 1;
  r.print_status = print_running;
  r.copy_pass = 1;  // KVSPRINT is back from pass 1 of 2
  run(r);
  EXPECT_EQ(fake.programs.started, "KVSPRINT");
  EXPECT_EQ(fake.programs.handed_over->copy_pass, 2);
  EXPECT_EQ(row(12), "          PRINTING: COPY PASS 2 OF 2");

  FakePlatform done;
  Record last = *fake.programs.handed_over;  // back from pass 2
  // The key that the end message waits for before the main menu is started.
  done.keyboard.type("x");
  Platform p = done.platform();
  EXPECT_THROW(print_control(p, last), ProgramStarted);
  EXPECT_EQ(done.programs.started, "KVSMAIN");
  EXPECT_EQ(done.programs.handed_over->print_status, 0);
  EXPECT_EQ(done.programs.handed_over->copy_pass, 0);
  EXPECT_EQ(done.programs.handed_over->form_copies[71], 2);
  // The print program tells no fault back, so the run is not called a success.
  EXPECT_EQ(done.console.line(12), "     The print run has ended.");
  EXPECT_EQ(done.console.line(13), "     Printer output: KVSPRINT.PRN");
  EXPECT_EQ(done.console.line(20), "     Press any key for the main menu");
}

TEST_F(PrintControlTest, EndsOfARunThatPrintsNothing) {
  struct Case {
    float status;
    const char* keys;
    const char* message;
  } cases[] = {
      {print_interrupted, "x", "     Printing was interrupted (F1): the rest of the run is given up."},
      {0, "000\r\r\rx", "     Nothing to print: every copy count is 0."},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    Record r = client();
    r.print_status = c.status;
    // Three zeros, Enter for printer, page order and collation, then x for the message. An
    // interrupted run asks no question, so its x is the only key.
    fresh.keyboard.type(c.keys);
    Platform p = fresh.platform();
    EXPECT_THROW(print_control(p, r), ProgramStarted);
    EXPECT_EQ(fresh.programs.started, "KVSMAIN") << c.message;
    EXPECT_EQ(fresh.console.line(12), c.message);
    EXPECT_EQ(fresh.programs.handed_over->print_status, 0);
    // No key may be left over: this shows that the message did wait for its key and that no
    // question was skipped.
    EXPECT_EQ(fresh.keyboard.remaining(), 0u);
  }
}

TEST_F(PrintControlTest, EscapeGivesTheRunUpAndKeepsTheSettings) {
  Record r = client();
  r.printer_type = "LASER";
  fake.keyboard.type("3p");
  fake.keyboard.press(key_escape);
  run(r);
  EXPECT_EQ(fake.programs.started, "KVSMAIN");
  const Record& handed = *fake.programs.handed_over;
  // The 3 was typed at the first question, yet the record still has 0: answers are not put into it
  // when the questions are left with Escape.
  EXPECT_EQ(handed.form_copies[71], 0);
  EXPECT_EQ(handed.printer_type, "LASER");
  EXPECT_EQ(handed.print_status, 0);
}

// The start of KVSPRINT fails and the program asks; y makes the second attempt, Escape gives up,
// and z answers the message. The list of attempts includes failed starts, so KVSPRINT stands in it
// twice before KVSMAIN.
TEST_F(PrintControlTest, AMissingPrintProgram) {
  Record r = client();
  r.print_status = print_running;
  r.printer_type = "LINE";
  r.form_copies[71] = 2;
  r.copy_pass = 1;
  fake.programs.set_missing("KVSPRINT");
  fake.keyboard.type("y");  // tries again
  fake.keyboard.press(key_escape);
  fake.keyboard.type("z");  // the message's key
  run(r);
  EXPECT_EQ(fake.programs.attempts,
            (std::vector<std::string>{"KVSPRINT", "KVSPRINT", "KVSMAIN"}));
  EXPECT_EQ(row(12), "     Printing was given up: KVSPRINT is not there.");
  EXPECT_EQ(fake.programs.handed_over->print_status, 0);
}

TEST_F(PrintControlTest, NoKeyIsReportedAndTheClientSaved) {
  Record r = client();
  run(r);
  EXPECT_EQ(fake.programs.started, "KVSSTOR");
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, 0);
  std::string all;
  for (int i = 1; i <= 25; ++i) all += fake.console.full_line(i);
  EXPECT_NE(all.find("An unrecoverable error < 62 > on line < 320 > has occured in [KVSOUT]"),
            std::string::npos)
      << fake.console.dump();
}

}  // namespace
}  // namespace kvs::suite
