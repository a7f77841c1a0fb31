/*
 * Tests the print control by running it against a fake platform with typed keys, then checking the
 * program it starts, the record it hands over and the rows left on the screen. A print run spans
 * several program starts, so many tests play the print program themselves: they take the record
 * handed over, fill the holding file and call the print control again. The preview and PDF tests
 * use a fake spool in memory; the last test uses the real one, with the environment and a
 * temporary folder.
 */
#include "kvsout/kvsout.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "testing/fake_platform.h"
#include "kvsout/kvsout_fake_spool.h"
#include "record/record_file.h"
#include "testing/test_dirs.h"

namespace kvs::suite {
namespace {

// The client the tests start from: a calculated NJ-1040 with vouchers needed and no schedules, so
// a new run offers 1, 0 and 1 copies. The item amount is there to show that a hand-over carries
// unrelated fields along unchanged.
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

class PrintControlTest : public ::testing::Test {
 protected:
  // The print control ends by an exception, when it starts another program or exits, so a normal
  // return is the failure here. Both exceptions are swallowed, and the test then reads the outcome
  // from the fake platform.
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

// The number of passes is the largest of the three counts, not their sum: 3, 0 and 1 copies on a
// line printer take 3 passes. Only an uncollated run on a LASER needs a single pass for several
// copies, and with every count 0 there is no pass at all.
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
      {"", "", {0, 4, 0}, 4},  // anything but LASER is a line printer
      {"LASER", "UNCOLLATED", {0, 0, 0}, 0},
      {"LINE", "COLLATED", {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    Record r;
    r.printer_type = c.printer;
    r.collation = c.collation;
    // Slots 71, 72 and 73 hold the copies of the return, the schedules and the vouchers, in the
    // order in which the questions ask for them.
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

// A digit answers a count question without Enter. The keys give 2 returns, keep 0 schedules and 1
// voucher set, then choose the plain line printer, reverse order and collated. The largest count
// is 2, hence "COPY PASS 1 OF 2".
TEST_F(PrintControlTest, AsksForTheSettingsAndStartsThePrintProgram) {
  Record r = client();
  r.form_copies[95] = 1;  // another print control's slot: left alone
  fake.keyboard.type("2\r\rprc");
  run(r);
  // An assertion that stops the test, because the next line dereferences the record handed over,
  // which is there only once a program was started.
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

// Each question shows its default in brackets, and Enter keeps it. The record holds counts of 12
// and 3 from an earlier run, but 1, 0 and 1 are offered, as the calculation asks; printer, order
// and collation do come from the record, with "F" shown as R.
TEST_F(PrintControlTest, TheQuestionsShowWhatEnterKeeps) {
  Record r = client();
  r.nj_form_code = 2;
  r.form_copies[71] = 12;  // an earlier run's counts: the defaults follow the calculation
  r.form_copies[72] = 3;
  r.printer_type = "LASER";
  r.page_order = "F";  // the print program takes this as a reverse order
  r.collation = "COLLATED";
  r.firm_record_number = 3;
  // Escape at the last question leaves the answers on the screen (a run that starts
  // the print program draws its pass screen over them).
  FakePlatform asked;
  // The first run gets a copy, so that the second run below starts from the record as it was set
  // up, whatever the first one does to its own.
  Record shown = r;
  // Enter keeps the first count, the x is refused with a bell at the second question, and four
  // more Enters answer up to the page order. Escape then falls on the collation question, which is
  // why row 11 shows no answer.
  asked.keyboard.type("\rx\r\r\r\r");
  asked.keyboard.press(key_escape);
  Platform q = asked.platform();
  EXPECT_THROW(print_control(q, shown), ProgramStarted);
  EXPECT_EQ(asked.programs.started, "KVSMAIN");
  EXPECT_EQ(asked.console.line(5), "Copies of Form NJ-1040NR (0-9) ............... [1]: 1");
  EXPECT_EQ(asked.console.line(6), "Copies of Schedules NJ-ABC (0-9) ............. [0]: 0");
  EXPECT_EQ(asked.console.line(7), "Copies of the NJ estimate vouchers (0-9) ..... [1]: 1");
  EXPECT_EQ(asked.console.line(9), "Printer: (L)aser, (P)lain line or P(D)F file . [L]: L");
  EXPECT_EQ(asked.console.line(10), "Page order: (F)orward or (R)everse ........... [R]: R");
  EXPECT_EQ(asked.console.line(11), "Collation: (C)ollated or (U)ncollated ........ [C]:");
  EXPECT_EQ(asked.console.bells(), 1);  // the x

  // The same keys with an Enter in place of Escape, so the run starts and the defaults shown above
  // can be checked in the record: "F" is handed over as "REVERSE".
  fake.keyboard.type("\rx\r\r\r\r\r");
  run(r);
  const Record& handed = *fake.programs.handed_over;
  EXPECT_EQ(handed.form_copies[71], 1);
  EXPECT_EQ(handed.form_copies[72], 0);
  EXPECT_EQ(handed.page_order, "REVERSE");
  EXPECT_EQ(handed.firm_record_number, 3);
  EXPECT_EQ(fake.programs.started, "KVSPRINT");
}

// The defaults depend on what the calculation needs, not on how often a form was printed before.
// Any form code but 0 offers one return, so code 2 gives 1 and not 2, and counts of 3, 3 and 3
// left from an earlier run become 1, 0 and 0 when only the return is needed.
TEST_F(PrintControlTest, ANewRunOffersOneCopyOfEachFormTheCalculationAsksFor) {
  struct Case {
    float form_code, abc, estimates;
    float before[3];  // an earlier run's counts, never the defaults
    float offered[3];
  } cases[] = {
      {1, 1, 1, {1, 0, 0}, {1, 1, 1}},
      {2, 0, 1, {0, 5, 0}, {1, 0, 1}},
      {1, 0, 0, {3, 3, 3}, {1, 0, 0}},
      {0, 1, 0, {2, 0, 0}, {0, 1, 0}},  // the return was never calculated
  };
  for (const Case& c : cases) {
    // A platform of its own for each case: keys left over, screen rows or a started program from
    // one case would otherwise show up in the next.
    FakePlatform fresh;
    Record r = client();
    r.nj_form_code = c.form_code;
    r.schedule_abc_needed = c.abc;
    r.nj_estimates_needed = c.estimates;
    for (int i = 0; i < 3; ++i) r.form_copies[71 + i] = c.before[i];
    // One Enter for each of the six questions: three counts, printer, page order and collation.
    fresh.keyboard.type("\r\r\r\r\r\r");
    Platform p = fresh.platform();
    EXPECT_THROW(print_control(p, r), ProgramStarted);
    ASSERT_EQ(fresh.programs.started, "KVSPRINT") << c.form_code;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(fresh.programs.handed_over->form_copies[71 + i], c.offered[i]) << c.form_code;
  }
}

// The count of 3e9 is limited to 9 when the passes are worked out, so a run back from pass 8
// starts pass 9, and one back from pass 9 ends. No key is typed for the first half, since a run
// under way asks nothing between passes.
TEST_F(PrintControlTest, ACountOutOfRangeAsksForNineCopyPassesAtMost) {
  // A record handed back by the print program mid-run, with a count no question
  // has taken: the passes still stop at 9.
  Record r = client();
  r.printer_type = "LINE";
  r.form_copies[71] = 3e9f;
  r.print_status = print_running;
  r.copy_pass = 8;
  run(r);
  ASSERT_EQ(fake.programs.started, "KVSPRINT");
  EXPECT_EQ(fake.programs.handed_over->copy_pass, 9);
  EXPECT_EQ(row(12), "          PRINTING: COPY PASS 9 OF 9");

  FakePlatform done;
  Record last = *fake.programs.handed_over;  // back from pass 9
  // The key that the closing message waits for before the main menu is started.
  done.keyboard.type("x");
  Platform p = done.platform();
  EXPECT_THROW(print_control(p, last), ProgramStarted);
  EXPECT_EQ(done.programs.started, "KVSMAIN");
  EXPECT_EQ(done.console.line(12), "     The print run has ended.");
}

// The print status and the pass number in the record are all that tell the print control where the
// run stands. Back from pass 1 of 2 it starts pass 2 without a question; back from pass 2 it shows
// the closing message and goes to the main menu.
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
  done.keyboard.type("x");
  Platform p = done.platform();
  EXPECT_THROW(print_control(p, last), ProgramStarted);
  EXPECT_EQ(done.programs.started, "KVSMAIN");
  // Status and pass number go back to 0, or the next start of the print control would take the
  // finished run for one still under way. The copy counts stay in the record.
  EXPECT_EQ(done.programs.handed_over->print_status, 0);
  EXPECT_EQ(done.programs.handed_over->copy_pass, 0);
  EXPECT_EQ(done.programs.handed_over->form_copies[71], 2);
  // The print program tells no fault back, so the run is not called a success.
  EXPECT_EQ(done.console.line(12), "     The print run has ended.");
  EXPECT_EQ(done.console.line(13), "     Printer output: KVSPRINT.PRN");
  EXPECT_EQ(done.console.line(20), "     Press any key for the main menu");
  // The client's printed status, for the client list: when, and where.
  EXPECT_EQ(carried_text(*done.programs.handed_over, "suite_printed"),
            "2027-01-03 10:42 printer KVSPRINT.PRN");
}

// Two ways to end without a page. After F1 the record comes back with the interrupted status and
// only the message's key is needed; in a new run three zeros and three Enters answer the six
// questions, and the last x is again the message's key.
TEST_F(PrintControlTest, EndsOfARunThatPrintsNothing) {
  struct Case {
    float status;
    const char* keys;
    const char* message;
  } cases[] = {
      {print_interrupted, "x",
       "     Printing was interrupted (F1): the rest of the run is given up."},
      {0, "000\r\r\rx", "     Nothing to print: every copy count is 0."},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    Record r = client();
    r.print_status = c.status;
    fresh.keyboard.type(c.keys);
    Platform p = fresh.platform();
    EXPECT_THROW(print_control(p, r), ProgramStarted);
    EXPECT_EQ(fresh.programs.started, "KVSMAIN") << c.message;
    EXPECT_EQ(fresh.console.line(12), c.message);
    EXPECT_EQ(fresh.programs.handed_over->print_status, 0);
    // Every typed key was taken, so the message did wait for its key before the main menu started.
    EXPECT_EQ(fresh.keyboard.remaining(), 0u);
  }
}

// The held run is dropped whole: its holding file is removed, no PDF is written from the part
// already printed, and the printer is set back to the one from before the run.
TEST(Preview, AnInterruptedPreviewOrPdfRunLeavesNoHoldingFile) {
  struct Case {
    const char* pdf;
    const char* message;
  } cases[] = {
      {"", "     The preview was interrupted (F1)."},
      {"KVDEMO01.pdf", "     Printing was interrupted (F1): the rest of the run is given up."},
  };
  for (const Case& c : cases) {
    FakeSpool spool;
    // An empty PDF name marks a held preview, and any other name a PDF run. The interrupted status
    // replaces the one the run was started with, so this note is what tells the two messages
    // apart.
    spool.note = HeldRun{spool.new_holding_file(), c.pdf};
    // One complete page is already in the file, so a PDF could have been made of it: the empty
    // list of PDFs below shows that the interruption prevented it.
    spool.files[spool.note->file] = "A\r\n\f";
    Record r = client();
    r.print_status = print_interrupted;  // as the print program hands it back after F1
    FakePlatform fake;
    fake.keyboard.type("x");
    Platform p = fake.platform();
    EXPECT_THROW(print_control(p, r, spool), ProgramStarted);
    EXPECT_EQ(fake.programs.started, "KVSMAIN");
    EXPECT_EQ(fake.console.line(12), c.message);
    EXPECT_TRUE(spool.files.empty()) << c.message;
    EXPECT_TRUE(spool.pdfs.empty()) << c.message;
    EXPECT_EQ(spool.printer(), "KVSPRINT.PRN");
  }
}

// Answers reach the record only when a run is started. The 3 typed for the first count is given up
// with the rest, so the main menu gets the record with 0 copies and the printer as it was.
TEST_F(PrintControlTest, EscapeGivesTheRunUpAndKeepsTheSettings) {
  Record r = client();
  r.printer_type = "LASER";
  fake.keyboard.type("3p");
  fake.keyboard.press(key_escape);
  run(r);
  EXPECT_EQ(fake.programs.started, "KVSMAIN");
  const Record& handed = *fake.programs.handed_over;
  EXPECT_EQ(handed.form_copies[71], 0);
  EXPECT_EQ(handed.printer_type, "LASER");
  EXPECT_EQ(handed.print_status, 0);
}

// The start of pass 2 fails because the program is not found. The y tries once more, Escape gives
// the run up, and the z answers the closing message, so the list of attempts has KVSPRINT twice
// before KVSMAIN.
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
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSPRINT", "KVSPRINT", "KVSMAIN"}));
  EXPECT_EQ(row(12), "     Printing was given up: KVSPRINT is not there.");
  // Giving up must also end the run in the record, or the main menu would get a client that still
  // counts as printing.
  EXPECT_EQ(fake.programs.handed_over->print_status, 0);
}

// With no key typed, the keyboard read at the first question fails. The error is reported, and the
// client goes to KVSSTOR to be saved instead of being lost with the program.
TEST_F(PrintControlTest, NoKeyIsReportedAndTheClientSaved) {
  Record r = client();
  run(r);
  EXPECT_EQ(fake.programs.started, "KVSSTOR");
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, 0);
  // The search over the whole screen comes first and prints a dump when the report is nowhere; the
  // row checks that follow then pin down its place, below the question on row 5.
  EXPECT_NE(fake.console.cells().find(
                "An unrecoverable error < 62 > on line < 320 > has occured in [KVSOUT]"),
            std::string::npos)
      << fake.console.dump();
  // On a row of its own, below the question it was asked at.
  EXPECT_EQ(row(6), "An unrecoverable error < 62 > on line < 320 > has occured in [KVSOUT]");
  EXPECT_EQ(row(5), "Copies of Form NJ-1040 (0-9) ................. [1]:");
}

// Here the failure comes from starting the print program, when the pass screen is already drawn.
// The report must leave the printer output on row 13 readable, so it appears on row 15.
TEST_F(PrintControlTest, AReportAfterThePassScreenStartsOnARowOfItsOwn) {
  Record r = client();
  r.print_status = print_running;
  r.printer_type = "LINE";
  r.form_copies[71] = 2;
  r.copy_pass = 1;
  fake.programs.fail("KVSPRINT", code::device_io, 1);
  run(r);
  EXPECT_EQ(row(13), "          Printer output: KVSPRINT.PRN");
  EXPECT_EQ(row(15), "An unrecoverable error < 57 > on line < 390 > has occured in [KVSOUT]");
}

// A held preview run whose print program has printed `bytes`: back in the print control
// after its last pass.
struct HeldPreview {
  // Sets up the spool and record as they stand after the print program's last pass. The pass
  // number equals the number of passes, so the print control opens the preview instead of starting
  // another pass; the empty PDF name in the note makes it a preview.
  explicit HeldPreview(const std::string& bytes, Record r = client()) : record(std::move(r)) {
    spool.note = HeldRun{spool.new_holding_file(), ""};
    spool.files[spool.note->file] = bytes;
    record.print_status = preview_running;
    record.copy_pass = copy_passes(record);
  }
  FakeSpool spool;
  Record record;
};

// Two pages: 30 lines (two screens), then NJ-ABC's 5, one of them 100 columns wide.
std::string two_pages() {
  std::string bytes = "NJ1040-1 [DEMO01]\r\n";
  for (int i = 2; i <= 30; ++i) bytes += "P1 L" + std::to_string(i) + "\r\n";
  bytes += "\fNJ-ABC [DEMO01]\r\n\r\n" + std::string(100, 'W') + "\r\nP2 L4\r\nP2 L5\r\n\f";
  return bytes;
}

TEST(Preview, KeysPageThroughTheScreensAndPages) {
  const int space = ' ';
  struct Case {
    std::vector<int> keys;
    const char* row1;
    const char* status;  // the start of row 25
    int bells;
  } cases[] = {
      {{}, "NJ1040-1 [DEMO01]", "NJ-1040 p.1 | Page 1 of 2 | Lines 1-24 of 30 |", 0},
      {{key_page_down}, "P1 L25", "NJ-1040 p.1 | Page 1 of 2 | Lines 25-30 of 30 |", 0},
      {{space, space}, "NJ-ABC [DEMO01]", "NJ-ABC | Page 2 of 2 | Lines 1-5 of 5 |", 0},
      {{space, space, space}, "NJ-ABC [DEMO01]", "NJ-ABC | Page 2 of 2", 1},
      {{key_page_down, key_page_down, key_page_up}, "P1 L25", "NJ-1040 p.1 | Page 1", 0},
      {{key_page_up}, "NJ1040-1 [DEMO01]", "NJ-1040 p.1 | Page 1", 1},
      {{'n'}, "NJ-ABC [DEMO01]", "NJ-ABC | Page 2", 0},
      {{'N', key_right}, "NJ-ABC [DEMO01]", "NJ-ABC | Page 2", 1},
      {{key_right, key_left}, "NJ1040-1 [DEMO01]", "NJ-1040 p.1 | Page 1", 0},
      {{key_page_down, 'p'}, "NJ1040-1 [DEMO01]", "NJ-1040 p.1 | Page 1 of 2 | Lines 1-24", 0},
      {{key_end}, "NJ-ABC [DEMO01]", "NJ-ABC | Page 2", 0},
      {{key_end, key_home}, "NJ1040-1 [DEMO01]", "NJ-1040 p.1 | Page 1", 0},
      {{'x', key_f3}, "NJ1040-1 [DEMO01]", "NJ-1040 p.1 | Page 1", 2},
  };
  for (const Case& c : cases) {
    HeldPreview held(two_pages());
    FakePlatform fake;
    for (int key : c.keys) fake.keyboard.press(key);
    // Once the keys are used up the fake throws KeysRanOut, which leaves the preview as last
    // drawn. A plain keyboard failure would instead be reported on the screen under test.
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    EXPECT_THROW(print_control(p, held.record, held.spool), KeysRanOut);
    const std::string what = "after " + std::to_string(c.keys.size()) + " keys, " + c.row1;
    EXPECT_EQ(fake.console.line(1), c.row1) << what;
    // Found at position 0, so the row starts with the expected text; each case gives only as much
    // of the row as it is about.
    EXPECT_EQ(fake.console.line(25).rfind(c.status, 0), 0u)
        << what << ": " << fake.console.line(25);
    const std::string keys = "| PgDn PgUp N P Home End Esc";  // the whole row fits
    // The keys stand at the end of the status, so finding them there shows that the row was not
    // cut at its 79 characters.
    EXPECT_EQ(fake.console.line(25).substr(fake.console.line(25).size() - keys.size()), keys);
    EXPECT_EQ(fake.console.bells(), c.bells) << what;
    EXPECT_TRUE(held.spool.files.empty()) << what;  // the holding file is gone at once
  }
}

// The last line of every page is on the screen where the status row counts it: at the
// end of a page's last screen, and on row 24 of a page that fills a screen exactly.
TEST(Preview, ThePagesLastLineIsShown) {
  std::string full = "FULL [DEMO01]\r\n";
  for (int i = 2; i <= 24; ++i) full += "F L" + std::to_string(i) + "\r\n";
  full += "\f";
  struct Case {
    std::string bytes;
    std::vector<int> keys;
    int row;
    const char* text;
    const char* lines;  // the status row's count
  } cases[] = {
      {two_pages(), {key_page_down}, 6, "P1 L30", "Lines 25-30 of 30"},
      {two_pages(), {key_end}, 5, "P2 L5", "Lines 1-5 of 5"},
      {full, {}, 24, "F L24", "Lines 1-24 of 24"},
  };
  for (const Case& c : cases) {
    HeldPreview held(c.bytes);
    FakePlatform fake;
    for (int key : c.keys) fake.keyboard.press(key);
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    EXPECT_THROW(print_control(p, held.record, held.spool), KeysRanOut);
    EXPECT_EQ(fake.console.line(c.row), c.text) << fake.console.dump();
    // The row below the last line must be blank, with nothing left from the screen before. Below
    // row 24 comes the status row, which is never blank, so it is compared with itself.
    EXPECT_EQ(fake.console.line(c.row + 1), c.row == 24 ? fake.console.line(25) : "") << c.text;
    EXPECT_NE(fake.console.line(25).find(c.lines), std::string::npos) << fake.console.line(25);
  }
}

// The first half looks at page 2, with its blank line kept on row 2 and its wide line cut. The
// second half leaves the preview by Escape and looks at the questions that come back.
TEST(Preview, ShowsThePageAsItIsAndGoesBackToTheQuestionsWithTheCountsChosen) {
  Record r = client();
  r.nj_form_code = 2;
  r.form_copies[71] = 3e9f;  // a count no question took: shown as 9
  r.form_copies[72] = 2.5f;
  r.printer_type = "LINE";
  HeldPreview held(two_pages(), r);
  FakePlatform fake;
  fake.keyboard.press(key_end);
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(print_control(p, held.record, held.spool), KeysRanOut);
  EXPECT_EQ(fake.console.line(2), "");
  // The line has 100 characters: 79 are kept and the mark takes column 80.
  EXPECT_EQ(fake.console.full_line(3), std::string(79, 'W') + "\xAF");  // cut, with a mark
  EXPECT_EQ(fake.console.line(4), "P2 L4");
  EXPECT_EQ(fake.console.line(6), "");

  FakePlatform back;
  HeldPreview again(two_pages(), r);
  back.keyboard.press(key_escape);
  // Four Enters keep the three counts and the printer, and Escape then gives the run up. The
  // questions offer 9, 2 and 0, the counts this preview was made with; a new run for this client
  // would offer 1, 0 and 1.
  back.keyboard.type("\r\r\r\r");
  back.keyboard.press(key_escape);
  Platform q = back.platform();
  EXPECT_THROW(print_control(q, again.record, again.spool), ProgramStarted);
  EXPECT_EQ(back.programs.started, "KVSMAIN");
  EXPECT_EQ(back.console.line(5), "Copies of Form NJ-1040NR (0-9) ............... [9]: 9");
  EXPECT_EQ(back.console.line(6), "Copies of Schedules NJ-ABC (0-9) ............. [2]: 2");
  EXPECT_EQ(back.console.line(7), "Copies of the NJ estimate vouchers (0-9) ..... [0]: 0");
  EXPECT_EQ(back.programs.handed_over->print_status, 0);
  EXPECT_EQ(back.programs.handed_over->form_copies[71], 3e9f);  // given up: as it was
}

// V takes every question not yet answered as it is shown: after the typed 2, one schedule and one
// voucher set from the calculation, and the LINE printer from the record. The run then goes
// through the print program like any other, with its own status and a holding file as the printer.
TEST_F(PrintControlTest, VAtAnyQuestionStartsAPreviewRunIntoAHoldingFile) {
  FakeSpool spool;
  Record r = client();
  r.schedule_abc_needed = 1;
  r.printer_type = "LINE";
  fake.keyboard.type("2v");  // at the second question: the rest as shown
  Platform p = fake.platform();
  EXPECT_THROW(print_control(p, r, spool), ProgramStarted);
  ASSERT_EQ(fake.programs.started, "KVSPRINT");
  const Record& handed = *fake.programs.handed_over;
  EXPECT_EQ(handed.form_copies[71], 2);
  EXPECT_EQ(handed.form_copies[72], 1);
  EXPECT_EQ(handed.form_copies[73], 1);
  EXPECT_EQ(handed.printer_type, "LINE");
  EXPECT_EQ(handed.print_status, preview_running);
  EXPECT_EQ(handed.copy_pass, 1);
  ASSERT_TRUE(spool.note);
  EXPECT_EQ(spool.note->pdf, "");
  // While a run is held, the spool's printer is the holding file; the name from before comes back
  // when the note is taken.
  EXPECT_EQ(spool.printer(), spool.note->file);  // the print program prints into it
  EXPECT_EQ(row(12), "          MAKING THE PREVIEW: COPY PASS 1 OF 2");
  EXPECT_EQ(row(13), "          Printer output: the screen (a preview)");

  // Every copy count 0: nothing to show, and the questions again.
  FakePlatform none;
  FakeSpool empty;
  Record nothing = client();
  // Three zeros, then V at the printer question. The message appears and the questions wait for
  // more keys, so no program is started and no holding file is left behind.
  none.keyboard.type("000v");
  none.keyboard.stop_at_end = true;
  Platform q = none.platform();
  EXPECT_THROW(print_control(q, nothing, empty), KeysRanOut);
  EXPECT_EQ(none.console.line(12), "     These settings print no page.");
  EXPECT_EQ(none.programs.attempts, std::vector<std::string>{});
  EXPECT_TRUE(empty.files.empty());
}

// Once a PDF file is chosen, the settings screen shows the name taken and the file as
// the printer output, not the printer it replaces.
TEST(PrintControlPdf, TheSettingsScreenShowsThePdfFileChosen) {
  // The proposed name is made from the client code. Enter alone takes it, "forms" gets the ending
  // .pdf added, and "day.pdf" already has it and is not given a second one.
  struct Case {
    const char* typed;
    const char* taken;
  } cases[] = {{"", "KVDEMO01.pdf"}, {"forms", "forms.pdf"}, {"day.pdf", "day.pdf"}};
  for (const Case& c : cases) {
    FakePlatform fake;
    FakeSpool spool;
    Record r = client();
    // Counts of 1, 0 and 0, d for a PDF file, then the name and its Enter. The keys end there, so
    // the screen is seen with the page order still to be asked.
    fake.keyboard.type(std::string("100d") + c.typed + "\r");
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    EXPECT_THROW(print_control(p, r, spool), KeysRanOut);
    EXPECT_EQ(fake.console.line(12), std::string("PDF file name [KVDEMO01.pdf]: ") + c.taken)
        << c.typed;
    EXPECT_EQ(fake.console.line(13), std::string("Printer output: ") + c.taken) << c.typed;
  }
}

// Follows a PDF run of two passes through three calls of the print control. Both passes must print
// into one holding file, and the PDF is written only after the last, so that all copies end up in
// the same file.
TEST_F(PrintControlTest, APdfFileAsThePrinterHoldsEveryPassAndWritesTheFileOnce) {
  FakeSpool spool;
  Record r = client();
  r.client_code = "DEMO01";
  r.printer_type = "LASER";
  // Two returns, Enter for 0 schedules, 0 vouchers, d for a PDF file, Enter for the proposed name,
  // then forward and collated. The largest count is 2, so there are two passes.
  fake.keyboard.type("2\r0d\rfc");  // the proposed name
  Platform p = fake.platform();
  EXPECT_THROW(print_control(p, r, spool), ProgramStarted);
  ASSERT_EQ(fake.programs.started, "KVSPRINT");
  Record handed = *fake.programs.handed_over;
  EXPECT_EQ(handed.printer_type, "LINE");  // the line printer's pages
  EXPECT_EQ(handed.print_status, print_running);
  ASSERT_TRUE(spool.note);
  EXPECT_EQ(spool.note->pdf, "KVDEMO01.pdf");
  EXPECT_EQ(row(13), "          Printer output: KVDEMO01.pdf");

  // Back from pass 1 of 2: the same holding file for pass 2.
  const std::string file = spool.note->file;
  // The test does the print program's part here: it puts the two pages of pass 1 into the holding
  // file that the note names.
  spool.files[file] = "NJ1040-1 [DEMO01]\r\n\fNJ1040-2 [DEMO01]\r\n\f";
  FakePlatform second;
  Platform q = second.platform();
  EXPECT_THROW(print_control(q, handed, spool), ProgramStarted);
  ASSERT_EQ(second.programs.started, "KVSPRINT");
  ASSERT_TRUE(spool.note);
  EXPECT_EQ(spool.note->file, file);
  EXPECT_TRUE(spool.pdfs.empty());

  // Pass 2 is added behind pass 1, not written over it. The PDF bytes checked below are therefore
  // both passes in order, 2 copies of 2 pages, 4 pages in the file.
  spool.files[file] += "NJ1040-1 [DEMO01]\r\n\fNJ1040-2 [DEMO01]\r\n\f";
  Record last = *second.programs.handed_over;
  FakePlatform done;
  done.keyboard.type("x");
  Platform d = done.platform();
  EXPECT_THROW(print_control(d, last, spool), ProgramStarted);
  EXPECT_EQ(done.programs.started, "KVSMAIN");
  ASSERT_EQ(spool.pdfs.size(), 1u);
  EXPECT_EQ(spool.pdfs[0].pdf, "KVDEMO01.pdf");
  EXPECT_EQ(spool.pdfs[0].bytes, std::string("NJ1040-1 [DEMO01]\r\n\fNJ1040-2 [DEMO01]\r\n\f") +
                                     "NJ1040-1 [DEMO01]\r\n\fNJ1040-2 [DEMO01]\r\n\f");
  EXPECT_FALSE(spool.note);
  EXPECT_TRUE(spool.files.empty());
  EXPECT_EQ(done.console.line(12), "     The print run has ended.");
  EXPECT_EQ(done.console.line(13), "     PDF file: KVDEMO01.pdf");
  EXPECT_EQ(done.console.line(15), "     Form NJ-1040 ........... 2 copies of 2 pages");
  EXPECT_EQ(done.console.line(16), "     4 pages in the file");
}

// Three endings of a PDF run: a printer that is itself a PDF file, a conversion that fails, and
// output without a page. The last one's bytes are written as two string literals because E is a
// hex digit, and "\x1bE" in one piece would be read as a single escape.
TEST_F(PrintControlTest, APdfPrinterOrAPdfThatFails) {
  struct Case {
    const char* printer;
    const char* keys;
    const char* bytes;
    bool fails;
    const char* row12;
    const char* row13;
  } cases[] = {
      // A printer that is itself a PDF file: the same holding file for all passes.
      {"/out/forms.pdf", "\r\r\r\r\r\r", "A\r\n\f", false, "     The print run has ended.",
       "     PDF file: /out/forms.pdf"},
      {"KVSPRINT.PRN", "\r\r\rdmy file\rfc", "A\r\n\f", true,
       "     The PDF file could not be written: my file.pdf", "     Why: the disk is full"},
      {"KVSPRINT.PRN", "\r\r\rd\rfc",
       "\x1b"
       "E",
       false, "     Nothing was printed: the print run sent no page.",
       "     The PDF file is not written: KVDEMO01.pdf"},
  };
  for (const Case& c : cases) {
    FakeSpool spool;
    spool.printer_name = c.printer;
    spool.pdf_fails = c.fails;
    // The converter's message names the program and the file before the reason. Row 13 is to show
    // only the reason, "the disk is full", since row 12 already names the file.
    spool.pdf_why = "KVSPDF: cannot write my file.pdf: the disk is full";
    Record r = client();
    r.client_code = "DEMO01";
    FakePlatform asked;
    asked.keyboard.type(c.keys);
    Platform p = asked.platform();
    EXPECT_THROW(print_control(p, r, spool), ProgramStarted);
    ASSERT_EQ(asked.programs.started, "KVSPRINT") << c.row12;
    ASSERT_TRUE(spool.note) << c.row12;
    spool.files[spool.note->file] = c.bytes;
    Record back = *asked.programs.handed_over;
    // Moves the record on to its last pass, so that one more call ends the run however many passes
    // the answers asked for.
    back.copy_pass = copy_passes(back);
    FakePlatform done;
    done.keyboard.type("x");
    Platform d = done.platform();
    EXPECT_THROW(print_control(d, back, spool), ProgramStarted);
    EXPECT_EQ(done.programs.started, "KVSMAIN") << c.row12;
    EXPECT_EQ(done.console.line(12), c.row12);
    EXPECT_EQ(done.console.line(13), c.row13);
    EXPECT_TRUE(spool.files.empty()) << c.row12;
    // Whether the PDF was written, failed or was not made, the printer is again the one from
    // before the run, and the holding file is gone.
    EXPECT_EQ(spool.printer(), c.printer);  // set back as it was
  }
}

// The closing screen counts what reached the printer: copies times pages for each form, so one
// copy of each gives 2 + 1 + 2 = 5 pages. Vouchers are left out when the estimates are federal
// only, so 2 returns make 4 pages in all; with the vouchers as the only form asked for, nothing
// was printed.
TEST_F(PrintControlTest, TheEndOfARunToThePrinterSaysWhatWentWhere) {
  struct Case {
    const char* printer;
    const char* collation;
    float copies[3];
    const char* estimate_only;
    std::vector<std::string> rows;  // from row 12
  } cases[] = {
      {"LINE",
       "COLLATED",
       {1, 1, 1},
       "",
       {"     The print run has ended.", "     Printer output: KVSPRINT.PRN", "",
        "     Form NJ-1040 ........... 1 copy of 2 pages",
        "     Schedules NJ-ABC ....... 1 copy of 1 page",
        "     NJ estimate vouchers ... 1 copy of 2 pages", "     5 pages in all"}},
      // A page printer makes the copies itself: they are on paper all the same.
      {"LASER",
       "UNCOLLATED",
       {3, 0, 0},
       "",
       {"     The print run has ended.", "     Printer output: KVSPRINT.PRN", "",
        "     Form NJ-1040 ........... 3 copies of 2 pages", "     6 pages in all"}},
      {"LINE",
       "COLLATED",
       {2, 0, 1},
       "Y",
       {"     The print run has ended.", "     Printer output: KVSPRINT.PRN", "",
        "     Form NJ-1040 ........... 2 copies of 2 pages",
        "     NJ estimate vouchers ... left out: the estimates are federal only",
        "     4 pages in all"}},
      {"LINE",
       "COLLATED",
       {0, 0, 1},
       "Y",
       {"     Nothing was printed: the vouchers are left out when the estimates are",
        "     federal only, and no other form was asked for.", ""}},
  };
  for (const Case& c : cases) {
    FakePlatform done;
    Record r = client();
    r.printer_type = c.printer;
    r.collation = c.collation;
    r.federal_estimate_only = c.estimate_only;
    for (int i = 0; i < 3; ++i) r.form_copies[71 + i] = c.copies[i];
    r.print_status = print_running;
    // The record is put at its last pass. For the uncollated LASER case that is pass 1, yet the
    // screen must still count 3 copies, 6 pages.
    r.copy_pass = copy_passes(r);
    done.keyboard.type("x");
    Platform p = done.platform();
    EXPECT_THROW(print_control(p, r), ProgramStarted);
    EXPECT_EQ(done.programs.started, "KVSMAIN");
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(done.console.line(12 + static_cast<int>(i)), c.rows[i]) << c.copies[0] << " " << i;
  }
}

// The real spool: the printer of the started programs in the environment, set back
// afterwards, and holding files that are private and the only files it removes.
class SystemSpoolTest : public TempDir {};

// Runs the whole cycle on the real spool twice, once with a printer set in the environment and
// once with none. Taking the held run must bring back exactly that state: a variable that was not
// set has to be unset again, not left empty.
TEST_F(SystemSpoolTest, HoldsARunInTheEnvironmentAndSetsThePrinterBack) {
  ::setenv("TMPDIR", dir.c_str(), 1);
  PrintSpool& spool = system_spool();
  for (const char* before : {"/dev/lp0", ""}) {
    if (*before)
      ::setenv("KVS_PRINTER", before, 1);
    else
      ::unsetenv("KVS_PRINTER");
    const std::string file = spool.new_holding_file();
    ASSERT_EQ(file.rfind(dir + "/KVSOUT-", 0), 0u) << file;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file, since it holds the pages of a client's tax
    // return.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    spool.hold({file, "out.pdf"});
    EXPECT_EQ(spool.printer(), file);  // what the print program finds
    const HeldRun held = spool.take_held();
    EXPECT_EQ(held.file, file);
    EXPECT_EQ(held.pdf, "out.pdf");
    EXPECT_EQ(spool.printer(), *before ? before : "KVSPRINT.PRN");
    EXPECT_EQ(std::getenv("KVS_PRINTER") != nullptr, *before != 0);
    // The first take also clears the note, so a second one finds no held run and gives an empty
    // file name.
    EXPECT_EQ(spool.take_held().file, "");  // taken once
    // The helper is given a name relative to the test's folder, so the folder and its slash are
    // cut off the full path.
    put(file.substr(dir.size() + 1), "A\r\n\f");
    EXPECT_EQ(spool.read(file), "A\r\n\f");
    spool.remove(file);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A file that is gone reads as no value, which keeps it apart from a holding file that is
    // there but empty.
    EXPECT_EQ(spool.read(file), std::nullopt);
  }
  // A note that names any other file is no held run, and that file is never removed:
  // not even one named as a holding file is, when this road did not make it.
  for (const char* name : {"forms.prn", "KVSOUT-x.prn", "KVSOUT-1-AbC123/KVSOUT.prn"}) {
    SCOPED_TRACE(name);
    // The third name lies in a folder of its own, which has to exist before the file can be put
    // there.
    std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
    put(name, "kept");
    ::setenv("KVSOUT_HOLD", at(name).c_str(), 1);
    EXPECT_EQ(spool.take_held().file, "");
    spool.remove(at(name));
    // The file does exist, as the next check shows, so this is a refusal to read it and not a
    // failed read.
    EXPECT_EQ(spool.read(at(name)), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(at(name)));
    // The note is cleared from the environment even when it was refused, so the programs started
    // later do not inherit it.
    EXPECT_EQ(std::getenv("KVSOUT_HOLD"), nullptr);
  }
}

}  // namespace
}  // namespace kvs::suite
