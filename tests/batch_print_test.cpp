#include "suite/batch_print.h"

#include <gtest/gtest.h>

#include "suite/client_index.h"
#include "suite/client_list.h"
#include "testing/fake_platform.h"
#include "record/client_files.h"
#include "kvsmain/kvsmain.h"
#include "suite/suite_program.h"
#include "kvsout/kvsout.h"
#include "kvsout/kvsout_fake_spool.h"
#include "record/record_file.h"

namespace kvs::suite {
namespace {

Record client(const std::string& code, bool computed) {
  Record r = empty_client();
  r.client_code = code;
  r.client_title = "CLIENT " + code;
  r.filing_status = 1;
  r.printer_type = "LASER";
  if (computed) {
    r.nj_form_code = 1;
    r.form_copies[71] = 1;  // the return, flagged to print
  }
  return r;
}

class BatchPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [code, computed] : std::vector<std::pair<std::string, bool>>{
             {"A", true}, {"B", false}, {"C", true}, {"D", true}})
      fake.files.add("KV" + code + ".JSN", record_to_json(client(code, computed)));
    fake.files.hold_lock(".kvslocks/KVC.LCK", "process 7 on /dev/pts/7");
  }

  // The road from the print control on: each start of the print program prints a page
  // into where the printer points, each start of the print control runs it again, until
  // the main menu is started. The record the main menu gets.
  Record road(Record r) {
    for (int hop = 0; hop < 20; ++hop) {
      Platform p = fake.platform();
      try {
        print_control(p, r, spool);
      } catch (const ProgramStarted& started) {
        r = *fake.programs.handed_over;
        if (started.name == "KVSMAIN") return r;
        if (started.name == "KVSPRINT") {
          printed.push_back(r.client_code);
          fake.printer.bytes += "FORM " + r.client_code + "\r\n\f";
          spool.printed(fake.printer);
          if (f1_while_printing) fake.keyboard.press(key_f1);
        }
      }
    }
    ADD_FAILURE() << "the batch did not end";
    return r;
  }

  Record with_batch(const BatchPrint& b) {
    Record home = client("A", true);
    set_client_file(home, "KVA.JSN");
    set_batch(home, b);
    return home;
  }

  FakePlatform fake;
  FakeSpool spool;
  std::vector<std::string> printed;  // the clients the print program printed
  bool f1_while_printing = false;    // F1 typed while the print program runs
};

// Each marked client with its own settings to a PDF file of its own; one that cannot be
// printed is named with the reason and the others go on; the summary lists each; only
// the printed status changes in a client's file; the client on hand comes back.
TEST_F(BatchPrintTest, EachClientToAPdfFileOfItsOwn) {
  const std::string b_before = fake.files.bytes_of("KVB.JSN");
  BatchPrint b;
  b.to_pdf = true;
  b.pdf_folder = "out";
  b.home = "KVA.JSN";
  b.todo = {"KVA.JSN", "KVB.JSN", "KVC.JSN", "KVD.JSN", "KVX.JSN"};
  fake.keyboard.type("x");  // the summary's key
  const Record back = road(with_batch(b));
  EXPECT_EQ(printed, (std::vector<std::string>{"A", "D"}));
  ASSERT_EQ(spool.pdfs.size(), 2u);
  EXPECT_EQ(spool.pdfs[0].pdf, "out/KVA.pdf");
  EXPECT_EQ(spool.pdfs[1].pdf, "out/KVD.pdf");
  EXPECT_EQ(spool.pdfs[1].bytes, "FORM D\r\n\f");
  const FakeConsole& c = fake.console;
  EXPECT_EQ(c.line(4), "     The batch print has ended:");
  EXPECT_EQ(c.line(6), "     KVA.JSN        NJ-1040: 1 page to out/KVA.pdf");
  EXPECT_EQ(c.line(7), "     KVB.JSN        not printed: the return is not computed yet");
  EXPECT_EQ(c.line(8), "     KVC.JSN        not printed: it is open in process 7 on /dev/pts/7");
  EXPECT_EQ(c.line(9), "     KVD.JSN        NJ-1040: 1 page to out/KVD.pdf");
  EXPECT_EQ(c.line(10).substr(0, 38), "     KVX.JSN        not printed: the f");
  // Only the printed status is new in the printed clients' files.
  for (const char* code : {"A", "D"}) {
    Record saved = record_from_json(fake.files.bytes_of("KV" + std::string(code) + ".JSN"), code);
    EXPECT_EQ(carried_text(saved, "suite_printed"),
              "2027-01-03 10:42 PDF out/KV" + std::string(code) + ".pdf");
    set_carried_text(saved, "suite_printed", std::nullopt);
    EXPECT_EQ(record_to_json(saved), record_to_json(client(code, true))) << code;
  }
  EXPECT_EQ(fake.files.bytes_of("KVB.JSN"), b_before);
  // The client on hand before the batch, as its file holds it, without the batch.
  EXPECT_EQ(back.client_code, "A");
  EXPECT_EQ(carried_text(back, "suite_printed"), "2027-01-03 10:42 PDF out/KVA.pdf");
  EXPECT_FALSE(batch_of(back));
  EXPECT_EQ(fake.files.held_lock(Files::RoadLockKind::client), ".kvslocks/KVA.LCK");
  EXPECT_TRUE(spool.files.empty());  // no holding file left
}

// To the printer, and F1 typed during a client's run stops the batch before the next.
TEST_F(BatchPrintTest, ToThePrinterAndStoppedWithF1BetweenClients) {
  BatchPrint b;
  b.home = "KVA.JSN";
  b.todo = {"KVD.JSN", "KVA.JSN"};
  f1_while_printing = true;
  fake.keyboard.type("x");
  const Record back = road(with_batch(b));
  EXPECT_EQ(printed, (std::vector<std::string>{"D"}));
  EXPECT_TRUE(spool.pdfs.empty());
  EXPECT_EQ(fake.console.line(6), "     KVD.JSN        NJ-1040: 2 pages to KVSPRINT.PRN");
  EXPECT_EQ(fake.console.line(7), "     KVA.JSN        not printed: the batch was stopped (F1)");
  EXPECT_EQ(carried_text(record_from_json(fake.files.bytes_of("KVD.JSN"), "D"), "suite_printed"),
            "2027-01-03 10:42 printer KVSPRINT.PRN");
  EXPECT_EQ(back.client_code, "A");
}

// A printer that is a PDF file would keep only the last client: nothing is printed.
TEST_F(BatchPrintTest, APrinterThatIsAPdfFileTakesNoBatch) {
  spool.printer_name = "forms.pdf";
  BatchPrint b;
  b.home = "KVA.JSN";
  b.todo = {"KVA.JSN"};
  fake.keyboard.type("x");
  road(with_batch(b));
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(fake.console.line(6),
            "     KVA.JSN        not printed: the printer is a PDF file (use D, a PDF each)");
}

// In the list, Space marks clients and F8 asks where to print them: the print control
// starts with the batch, the client on hand saved first.
TEST_F(BatchPrintTest, MarkedInTheListThenPrinted) {
  Record on_hand = client("A", true);
  set_client_file(on_hand, "KVA.JSN");
  fake.keyboard.type("6");
  for (int key : {int{' '}, key_down, int{' '}, key_f8}) fake.keyboard.press(key);
  fake.keyboard.type("d\r");  // a PDF file each, in this folder
  fake.files.set_kind(".", FileKind::folder);
  Platform p = fake.platform();
  EXPECT_THROW(main_menu(p, on_hand, "."), ProgramStarted);
  ASSERT_EQ(fake.programs.started, "KVSOUT");
  const std::optional<BatchPrint> batch = batch_of(*fake.programs.handed_over);
  ASSERT_TRUE(batch);
  EXPECT_TRUE(batch->to_pdf);
  EXPECT_EQ(batch->pdf_folder, ".");
  EXPECT_EQ(batch->home, "KVA.JSN");
  EXPECT_EQ(batch->todo, (std::vector<std::string>{"KVA.JSN", "KVC.JSN"}));
}

}  // namespace
}  // namespace kvs::suite
