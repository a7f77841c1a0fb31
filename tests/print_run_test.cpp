// The print control and the print program in turn, handing the record to each other on
// one platform as the suite runs them, for a whole print run.
#include <gtest/gtest.h>

#include "calc/compute.h"
#include "testing/fake_platform.h"
#include "print/firm.h"
#include "kvsout/kvsout_fake_spool.h"
#include "text/print_pages.h"
#include "record/record_file.h"
#include "testing/test_support.h"
#include "kvsout/kvsout.h"
#include "print/kvsprint.h"

namespace kvs::suite {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PrintRun, ACopyCountOutOfRangePrintsNineCopiesAtMost) {
  struct Case {
    float copies;
    bool asked;  // a new run that asks the questions, or one already under way
    std::size_t printed;
    float kept;  // the count in the record at the end
  } cases[] = {
      {3e9f, true, 1, 1},      // a new run offers one copy of the return
      {3e9f, false, 9, 3e9f},  // no question: the passes still stop at 9
      {2.5f, true, 1, 1},     {2.5f, false, 2, 2.5f}, {-1, false, 0, -1},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    Record r;
    r.client_code = "DEMO01";
    r.nj_form_code = 1;
    r.printer_type = "LINE";
    r.page_order = "FORWARD";
    r.collation = "COLLATED";
    r.firm_record_number = 1;
    r.form_copies[71] = c.copies;
    std::string next = "KVSOUT";
    if (!c.asked) {
      r.print_status = print_running;
      r.copy_pass = 1;
      next = "KVSPRINT";
    }
    // Enter at every question, then a key for the message at the end of the run.
    fake.keyboard.type(c.asked ? "\r\r\r\r\r\rx" : "x");
    Platform p = fake.platform();
    int hand_overs = 0;
    for (; next != "KVSMAIN" && hand_overs < 40; ++hand_overs) {
      try {
        if (next == "KVSOUT")
          print_control(p, r);
        else
          print::run(p, r);
        ADD_FAILURE() << next << " came back";
        break;
      } catch (const ProgramStarted&) {
      }
      next = *fake.programs.started;
      r = *fake.programs.handed_over;
    }
    EXPECT_EQ(next, "KVSMAIN") << c.copies;
    EXPECT_EQ(count(fake.printer.bytes, "NJ1040-1 [DEMO01]"), c.printed) << c.copies;
    EXPECT_EQ(r.form_copies[71], c.kept) << c.copies;
    EXPECT_EQ(r.print_status, 0);
  }
}

// The demo client as the calculation left it, with the firm file beside it.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    record = load_record(std::string(KVS_DEMO_DIR) + "/client.json");
    calc::compute_return(record);
    fake.files.add(print::firm_file_name, read_bytes(std::string(KVS_DEMO_DIR) + "/KVSFIRM.DTA"));
  }
  // The print control and the print program in turn from `next`, until the main menu
  // or a key that is not there; the print program's bytes go where its printer points.
  std::string run_from(std::string next) {
    Platform p = fake.platform();
    for (int hand_overs = 0; next != "KVSMAIN" && hand_overs < 40; ++hand_overs) {
      try {
        if (next == "KVSOUT") {
          print_control(p, record, spool);
        } else {
          // A program of its own: its cursor starts at the top, on the screen it finds.
          fake.console.locate(1, 1);
          print::run(p, record);
        }
        ADD_FAILURE() << next << " came back";
        break;
      } catch (const ProgramStarted&) {
      }
      if (next == "KVSPRINT") spool.printed(fake.printer);
      next = *fake.programs.started;
      record = *fake.programs.handed_over;
    }
    return next;
  }
  FakePlatform fake;
  FakeSpool spool;
  Record record;
};

// Two copies of the return and one of the vouchers on a line printer: the end of the
// run counts the pages that went to the printer.
TEST_F(DemoRun, TheEndOfTheRunCountsThePagesPrinted) {
  record.printer_type = "LINE";
  fake.keyboard.type("2\r\r\r\r\rx");
  EXPECT_EQ(run_from("KVSOUT"), "KVSMAIN");
  EXPECT_EQ(count(fake.printer.bytes, "\f"), 6u);
  EXPECT_EQ(fake.console.line(15), "     Form NJ-1040 ........... 2 copies of 2 pages");
  EXPECT_EQ(fake.console.line(16), "     NJ estimate vouchers ... 1 copy of 2 pages");
  EXPECT_EQ(fake.console.line(17), "     6 pages in all");
}

// A preview of the demo client's forms: the pages the printer would get, on the screen,
// and nothing printed.
TEST_F(DemoRun, APreviewShowsWhatThePrinterWouldGet) {
  record.printer_type = "LINE";
  record.page_order = "FORWARD";
  fake.keyboard.type("v");
  fake.keyboard.press(key_right);
  fake.keyboard.stop_at_end = true;
  EXPECT_THROW(run_from("KVSOUT"), KeysRanOut);
  EXPECT_EQ(fake.printer.bytes, "");
  EXPECT_TRUE(spool.files.empty());
  EXPECT_FALSE(spool.note);

  // The same settings printed: page 2 as the preview showed it, row by row.
  FakePlatform printed;
  Record r = *fake.programs.handed_over;
  r.print_status = 0;
  Platform p = printed.platform();
  printed.files.add(print::firm_file_name, read_bytes(std::string(KVS_DEMO_DIR) + "/KVSFIRM.DTA"));
  EXPECT_THROW(print::run(p, r), ProgramStarted);
  const std::vector<pdf::Page> pages = pdf::decode_pages(printed.printer.bytes);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[1].lines[0], "NJ1040-2 [DEMO01]");
  for (int row = 1; row <= 24; ++row) {
    const std::size_t line = static_cast<std::size_t>(row - 1);
    std::string expected = line < pages[1].lines.size() ? pages[1].lines[line] : "";
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(fake.console.line(row), expected.substr(0, 80)) << row;
  }
  EXPECT_EQ(fake.console.line(25).rfind("NJ-1040 p.2 | Page 2 of 4 | Lines 1-24 of", 0), 0u)
      << fake.console.line(25);
}

// A laser printer's pages: the printer commands left out, each form image named in
// place of its bytes.
TEST_F(DemoRun, ALaserPreviewNamesTheFormImages) {
  fake.files.add("LASER/LNJEST-1.HP", read_bytes(std::string(KVS_DEMO_DIR) + "/LASER/LNJEST-1.HP"));
  record.printer_type = "LASER";
  record.page_order = "REVERSE";  // the vouchers first
  fake.keyboard.type("v");
  fake.keyboard.stop_at_end = true;
  EXPECT_THROW(run_from("KVSOUT"), KeysRanOut);
  EXPECT_EQ(fake.console.line(1), "[form image LASER/LNJEST-1.HP]");
  EXPECT_EQ(fake.console.line(3), "[DEMO01]");
  EXPECT_EQ(fake.console.line(25),
            "NJ-1040-ES p.1 | Page 1 of 4 | Lines 1-24 of 62 | PgDn PgUp N P Home End Esc");
  EXPECT_EQ(fake.console.cells().find('\x1b'), std::string::npos);
}

// Two copies to a PDF file: both passes go into one file, written once at the end.
TEST_F(DemoRun, APdfFileGetsEveryCopyPass) {
  fake.keyboard.type("2\r\rd\rfcx");
  EXPECT_EQ(run_from("KVSOUT"), "KVSMAIN");
  ASSERT_EQ(spool.pdfs.size(), 1u);
  EXPECT_EQ(spool.pdfs[0].pdf, "KVDEMO01.pdf");
  EXPECT_EQ(count(spool.pdfs[0].bytes, "NJ1040-1 [DEMO01]"), 2u);
  EXPECT_EQ(count(spool.pdfs[0].bytes, "NJEST-1 [DEMO01]"), 1u);
  EXPECT_EQ(fake.printer.bytes, "");
  EXPECT_TRUE(spool.files.empty());
  EXPECT_EQ(fake.console.line(13), "     PDF file: KVDEMO01.pdf");
  EXPECT_EQ(fake.console.line(17), "     6 pages in the file");
}

// A printer fault in a run the print control started: the print program's message
// goes below the print control's title, not over it.
TEST_F(DemoRun, ThePrintProgramsMessagesStayBelowTheTitle) {
  record.printer_type = "LINE";
  fake.printer.fail_at(1, code::device_io);
  fake.keyboard.type("\r\r\r\r\r\r");  // the settings
  fake.keyboard.stop_at_end = true;    // and the report waits for its key
  EXPECT_THROW(run_from("KVSOUT"), KeysRanOut);
  EXPECT_EQ(fake.console.line(1), std::string(25, ' ') + "KVS TAX SUITE - PRINT CONTROL");
  EXPECT_EQ(fake.console.line(3).rfind("DEMO CLIENT - JOHN & MARY SAMPLE", 0), 0u);
  EXPECT_EQ(fake.console.line(4).rfind("An unrecoverable error < 57 > on line <", 0), 0u)
      << fake.console.dump();
  EXPECT_EQ(fake.console.line(12), "          PRINTING: COPY PASS 1 OF 1");
}

}  // namespace
}  // namespace kvs::suite
