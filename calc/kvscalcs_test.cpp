/*
 * Runs the whole calculation program against a fake platform and checks the screen, the program
 * started next and the record handed on. A test builds a record with client(), queues the keys the
 * run will ask for, and calls run_program, which returns once the program hands over or exits. The
 * results are then read from the fake: console rows counted from 1, keys left over, and the
 * programs attempted, started or ended. The first tests cover the summary and wait screens, the
 * later ones the disk prompt, the carried record and the failure reports with their save.
 */
#include "calc/kvscalcs.h"

#include <gtest/gtest.h>

#include "calc/compute.h"
#include "testing/fake_platform.h"
#include "record/record_file.h"
#include "record/slots.h"

namespace kvs::calc {
namespace {

using namespace slots;

// Repeats the 78-character line of kvscalcs.cpp, whose own constant has internal linkage and can't
// be reached from here.
const std::string rule(78, '\xCD');

// Full-year resident, status 1, wages 50000: tax 1530.
Record client(double withheld) {
  // The withheld amount decides which ending the summary gets against the tax of 1530: 2000 leaves
  // an overpayment of 470, 1530 leaves nothing due, and 0 leaves a balance due.
  Record r;
  r.filing_status = 1;
  r.answers[answer::nonresident] = "N";
  r.item_amounts[amount::wages] = 50000;
  r.item_amounts[amount::nj_withheld] = withheld;
  r.client_title = "SAMPLE, JOHN & MARY";
  r.taxpayer_id = "123-45-6789";
  // Being non-empty, this sends run() to the summary screen and back to KVSENTRY; tests of the
  // wait screen blank it.
  r.calc_return_menu = "2";
  // The last two entries, 7 and 0, are the foreground and background expected in the summary's
  // cells.
  r.screen_colours = {15, 1, 7, 0};
  return r;
}

// Fixture that owns the fake platform. GoogleTest builds a new one for each test, so keys, screen
// and missing programs don't carry over between tests, though they do between two runs inside one
// test.
class Calcs : public ::testing::Test {
 protected:
  // Runs the program until it hands over to another program or ends.
  void run_program(Record& r) {
    // Both ways of ending are exceptions and both are swallowed here, so a test has to look at
    // fake.programs to learn which one happened. A plain return from run() is recorded as a
    // failure.
    Platform platform = fake.platform();
    try {
      run(platform, r);
      ADD_FAILURE() << "the program came back";
    } catch (const ProgramStarted&) {
    } catch (const ProgramExit&) {
    }
  }
  std::string row(int n) const { return fake.console.line(n); }
  std::string cells() const { return fake.console.cells(); }

  FakePlatform fake;
};

TEST_F(Calcs, SummaryWithOverpayment) {
  Record r = client(2000);
  fake.keyboard.type("x");
  run_program(r);
  EXPECT_EQ(fake.programs.started, "KVSENTRY");
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
  // Label and dot leader are cut to 43 characters after a 12-space indent, and the amount is
  // right-aligned in 12 after the bar. A longer label therefore shows fewer dots, while the bars
  // stay in line.
  const std::string expected[] = {
      "                           NEW JERSEY CALCULATIONS",
      "SAMPLE, JOHN & MARY" + std::string(47, ' ') + "123-45-6789",
      rule,
      "NJ forms required..: Form NJ-1040",
      "            New Jersey Gross income ...................|      50,000",
      "            Exemptions ................................|       1,000",
      "            Medical expense deduction .................|           0",
      "            Alimony & separate maintenance payments ...|           0",
      "            Deductible exemptions & deductions ........|       1,000",
      "            NEW JERSEY TAXABLE INCOME .................|      49,000",
      "            REGULAR NEW JERSEY TAX ....................|       1,530",
      "            Credit for tax paid to another state ......|           0",
      "            Use tax due on Out-of-state purchases .....|           0",
      "            BALANCE OF TAX ............................|       1,530",
      "            Total payments ............................|       2,000",
      "            OVERPAYMENT ...............................|         470",
      "            Overpayment applied to estimates ..........|           0",
      "            Other deductions from overpayment .........|           0",
      "            REFUND ....................................|         470",
      rule,
      std::string(26, ' ') + "Press any key when thru",
  };
  // The array counts from 0 and the screen from 1. Four heading rows, fifteen amounts, the closing
  // rule and the prompt make 21.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(row(i + 1), expected[i]) << "row " << i + 1;
  for (int i = 22; i <= 25; ++i) EXPECT_EQ(row(i), "") << "row " << i;
  EXPECT_EQ(fake.console.row(), 21);
  // The prompt starts at column 27 and has 23 characters, so the cursor rests at 27 + 23 = 50,
  // with no line end after it.
  EXPECT_EQ(fake.console.column(), 50);
  EXPECT_EQ(fake.console.cell(5, 20).foreground, 7);
  EXPECT_EQ(fake.console.cell(5, 20).background, 0);
  EXPECT_EQ(r.calc_return_menu, "2");
}

TEST_F(Calcs, SummaryWithBalanceDueFlagsAndWideAmounts) {
  Record r = client(0);
  r.item_amounts[amount::wages] = 1234567;
  r.item_amounts[amount::alimony_paid] = -250;            // a negative amount
  r.item_amounts[amount::income_taxed_elsewhere] = 1000;  // Schedule A
  r.estimate_figures[estimate::option] = 1;               // estimates from last year's tax
  r.estimate_figures[estimate::installments] = 4;
  fake.keyboard.type("\r");
  run_program(r);
  EXPECT_EQ(row(4), "NJ forms required..: Form NJ-1040, Schedule A-B-C, NJ Estimates");
  EXPECT_EQ(row(5), "            New Jersey Gross income ...................|   1,234,567");
  EXPECT_EQ(row(8), "            Alimony & separate maintenance payments ...|        -250");
  // Without an overpayment the list stops after twelve lines, on rows 5 to 16, so the closing rule
  // moves up from row 20 to row 17.
  EXPECT_EQ(row(16), "            BALANCE DUE ...............................|      80,196");
  EXPECT_EQ(row(17), rule);
  EXPECT_EQ(row(18), std::string(26, ' ') + "Press any key when thru");
  EXPECT_EQ(row(19), "");
}

TEST_F(Calcs, NothingDueAndNothingOverpaidShowsBalanceDueZero) {
  // Withholding equal to the tax is the boundary case: a zero difference takes the balance-due
  // form, not the refund one.
  Record r = client(1530);
  fake.keyboard.type(" ");
  run_program(r);
  EXPECT_EQ(row(16), "            BALANCE DUE ...............................|           0");
  EXPECT_EQ(row(17), rule);
}

TEST_F(Calcs, NonresidentShowsNjSourceGrossIncomeFirst) {
  Record r = client(2000);
  r.answers[answer::nonresident] = "Y";
  // Half of the 50000 in item_amounts. The gross income shown follows this figure, and the tax of
  // 765 is likewise half of 1530.
  r.figures[figure::wages] = 25000;
  fake.keyboard.type("k");
  run_program(r);
  EXPECT_EQ(row(4), "NJ forms required..: Form NJ-1040NR");
  EXPECT_EQ(row(5), "            New Jersey Gross income ...................|      25,000");
  EXPECT_EQ(row(11), "            REGULAR NEW JERSEY TAX ....................|         765");
}

TEST_F(Calcs, LongTitlePutsTheIdentificationOnTheNextRow) {
  Record r = client(2000);
  // After 66 characters the cursor already stands at column 67, so tab(67) has nothing to skip.
  r.client_title = std::string(66, 'T');
  fake.keyboard.type("k");
  run_program(r);
  EXPECT_EQ(row(2), std::string(66, 'T') + "123-45-6789");  // column 67 is still free

  // With 67 or more characters the cursor is past column 67, so the tab goes to that column on the
  // next row and everything below moves down by one: the closing rule from row 20 to 21, the
  // prompt to 22.
  r.client_title = std::string(67, 'T') + "\x1b[2J";  // an escape from data is one glyph cell
  fake.keyboard.type("k");
  run_program(r);
  EXPECT_EQ(row(2), std::string(67, 'T') + "\x1b[2J");
  EXPECT_EQ(row(3), std::string(66, ' ') + "123-45-6789");
  EXPECT_EQ(row(4), rule);
  EXPECT_EQ(row(5).substr(0, 26), "NJ forms required..: Form ");
  EXPECT_EQ(row(21), rule);
  EXPECT_EQ(row(22), std::string(26, ' ') + "Press any key when thru");
}

TEST_F(Calcs, EmptyReturnMenuShowsTheWaitScreenAndGoesToTheSummaryProgram) {
  Record r = client(2000);
  r.calc_return_menu = "";
  run_program(r);  // no key is read
  EXPECT_EQ(fake.programs.started, "KVSTOTL");
  for (int i = 1; i <= 25; ++i)
    EXPECT_EQ(row(i), i == 13 ? std::string(31, ' ') + "WAIT I'M WORKING" : "") << i;
  // The tax is already in the record handed over, which shows that the computation ran even though
  // no summary was drawn.
  EXPECT_EQ(fake.programs.handed_over->state_summary[4], 1530);
}

TEST_F(Calcs, DiskPromptUntilTheProgramIsThere) {
  Record r = client(2000);
  // The first two starts fail and the third succeeds. Of the keys, "a" leaves the summary, and the
  // return and "b" answer one prompt each, so a key other than return also triggers the retry.
  fake.programs.set_missing("KVSENTRY", 2);
  fake.keyboard.type("a\rb");
  run_program(r);
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSENTRY", "KVSENTRY", "KVSENTRY"}));
  EXPECT_EQ(fake.programs.started, "KVSENTRY");
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
  for (int i : {1, 2, 3, 4, 5, 8, 10}) EXPECT_EQ(row(i), "") << i;
  EXPECT_EQ(row(6), "Remove the current program disk and insert the program disk containing");
  EXPECT_EQ(row(7), std::string(29, ' ') + "[KVSENTRY]");
  EXPECT_EQ(row(9), std::string(21, ' ') + "Press [RETURN] When ready");
  EXPECT_EQ(fake.console.row(), 9);
  // The last prompt starts at column 22 and has 25 characters, which leaves the cursor at 47.
  EXPECT_EQ(fake.console.column(), 47);
}

TEST_F(Calcs, MissingSummaryProgramPromptsFromTheWaitScreen) {
  Record r = client(2000);
  r.calc_return_menu = "";
  fake.programs.set_missing("KVSTOTL", 1);
  // One key is enough: the wait screen reads none, so this one answers the disk prompt.
  fake.keyboard.type("\r");
  run_program(r);
  EXPECT_EQ(fake.programs.started, "KVSTOTL");
  EXPECT_EQ(row(7), std::string(29, ' ') + "[KVSTOTL]");
}

TEST_F(Calcs, RecordReachesTheNextProgramWithOnlyComputedFieldsChanged) {
  Record r = client(2000);
  // Takes just the carried part of a parsed record, with a nested array, mixed value types and a
  // non-ASCII letter to survive the trip.
  r.carried =
      record_from_json(
          R"({"suite_before": {"a": [1, 2.5, "x"]}, "filing_status": 1, "suite_after": "\u00e9"})",
          "carried keys")
          .carried;
  r.first_name = "JOHN";
  r.federal_totals_a[52] = 1234.5;
  r.federal_figures_b[3] = 0.1f;
  r.form_copies[7] = 2;
  r.answers[answer::cleared_at_start] = "kept";
  r.printer_type = "LASER";
  r.item_amounts[120] = 99.25;
  // Copied before the run because run() computes into r itself; computing the copy separately
  // gives the record that should arrive.
  Record expected = r;
  compute_return(expected);
  fake.keyboard.type("x");
  run_program(r);
  ASSERT_TRUE(fake.programs.handed_over);
  EXPECT_EQ(record_to_json(*fake.programs.handed_over), record_to_json(expected));
  EXPECT_EQ(fake.programs.handed_over->first_name, "JOHN");
  // The comparison above would also hold if both sides had lost the carried keys, so one of their
  // values is looked for directly.
  EXPECT_NE(record_to_json(*fake.programs.handed_over).find("2.5"), std::string::npos);
}

TEST_F(Calcs, OverflowGivesTheReportThenTheSave) {
  Record r = client(2000);
  // Fits a double but not a float, whose largest value is about 3.4e38. The failure comes from the
  // computation, so the report starts on row 1 with no summary before it.
  r.item_amounts[amount::wages] = 1e300;
  // Answers the report's own key prompt; the summary's is not reached.
  fake.keyboard.type("k");
  run_program(r);
  EXPECT_EQ(row(1), "An unrecoverable error < 6 > on line < 1060 > has occured in [KVSCALCS]");
  EXPECT_EQ(row(2), "Refer to the trouble-shooting appendix in your manual, then contact end-user");
  EXPECT_EQ(row(3), "support if you need further assistance.");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), std::string(29, ' ') + "** Press any key **");
  EXPECT_EQ(row(6), "The system will now save this clients data before exiting, please wait.");
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
  EXPECT_EQ(fake.programs.started, "KVSSTOR");
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, 0);
  EXPECT_EQ(fake.programs.handed_over->item_amounts[amount::wages], 1e300);
}

TEST_F(Calcs, EndOfInputAtTheSummaryKeyGoesToTheSave) {
  Record r = client(2000);
  // Starts at 1 so that the 0 checked below proves the flag was reset on the way to the save.
  r.save_return_flag = 1;
  run_program(r);  // no keys at all
  EXPECT_EQ(fake.programs.attempts, std::vector<std::string>{"KVSSTOR"});
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, 0);
  // The report follows the summary's prompt on row 21.
  EXPECT_NE(cells().find("Press any key when thruAn unrecoverable error < 62 > on line < 3100 >"),
            std::string::npos)
      << fake.console.dump();
}

TEST_F(Calcs, EndOfInputAtTheDiskPromptIsNotALoop) {
  Record r = client(2000);
  // Given without a count, the program stays missing. The one key is used up by the summary, so
  // the disk prompt's read fails; that failure goes to the save instead of returning a retry,
  // hence a single KVSENTRY attempt.
  fake.programs.set_missing("KVSENTRY");
  fake.keyboard.type("x");
  run_program(r);
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSENTRY", "KVSSTOR"}));
  EXPECT_NE(cells().find("When readyAn unrecoverable error < 62 > on line < 9820 >"),
            std::string::npos)
      << fake.console.dump();
}

TEST_F(Calcs, MissingSavingProgramEndsWithTheRecordKept) {
  Record r = client(2000);
  r.item_amounts[amount::wages] = 1e300;
  // With the saving program gone too, the run ends by ProgramExit with a non-zero status, and the
  // record must still be kept with the client's input intact.
  fake.programs.set_missing("KVSSTOR");
  fake.keyboard.type("k");
  run_program(r);
  ASSERT_TRUE(fake.programs.ended);
  EXPECT_NE(fake.programs.ended->status, 0);
  EXPECT_NE(fake.programs.ended->message.find("KVSSTOR"), std::string::npos);
  ASSERT_TRUE(fake.programs.kept);
  EXPECT_EQ(fake.programs.kept->item_amounts[amount::wages], 1e300);
  EXPECT_EQ(fake.programs.kept->save_return_flag, 0);
}

// A programming error in a step (an exception that is not a failure) gives the report
// with the place where it was raised, then the save; it is never taken for the missing
// program of the disk prompt, nor abandoned.
TEST_F(Calcs, ProgrammingErrorGivesTheReportWithItsPlaceThenTheSave) {
  fake.programs.set_broken("KVSENTRY");
  Record r = client(2000);
  // "x" leaves the summary and "k" answers the report. The failure has the same place, 9800, as a
  // missing program, so the handler has to test for internal errors first.
  fake.keyboard.type("xk");
  run_program(r);
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSENTRY", "KVSSTOR"}));
  EXPECT_EQ(fake.programs.started, "KVSSTOR");
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, 0);
  EXPECT_NE(
      cells().find("An unrecoverable error < 51 > on line < 9800 > has occured in [KVSCALCS]"),
      std::string::npos)
      << fake.console.dump();
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
}

}  // namespace
}  // namespace kvs::calc
