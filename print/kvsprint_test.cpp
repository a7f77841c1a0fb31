// The whole print program in-process against the fakes: the form loop with its orders,
// copies and passes, the next program, the interrupt key, and the error rules.
#include "print/kvsprint.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/failure.h"
#include "record/slots.h"
#include "testing/test_support.h"
#include "testing/fake_platform.h"
#include "print/firm.h"
#include "print/forms.h"
#include "posix/printer.h"
#include "record/record_file.h"
#include "print/sheet.h"
#include "testing/test_support.h"

namespace kvs::print {
namespace {

using namespace slots;

// Keeps every send apart, so that a test can aim a fault at one step.
class LoggingPrinter : public FakePrinter {
 public:
  void send(std::string_view bytes) override {
    FakePrinter::send(bytes);
    sent.emplace_back(bytes);
  }
  std::vector<std::string> sent;
};

// F1 is pressed just before the n-th look at the keyboard (besides any F1 typed).
class F1Keyboard : public FakeKeyboard {
 public:
  bool f1_pressed() override {
    ++looks;
    return looks == f1_at || FakeKeyboard::f1_pressed();
  }
  int f1_at = 0;
  int looks = 0;
};

std::string firm_file() {
  std::string one = "FIRST FIRM";
  one.resize(firm_record_length, ' ');
  std::string two = "KVS TAX SERVICE";
  two.resize(firm_record_length, ' ');
  return one + two;
}

Record client() {
  Record r;
  r.filing_status = 2;
  r.nj_form_code = 1;
  r.client_code = "DEMO01";
  r.last_name = "SAMPLE";
  r.first_name = "JOHN";
  r.spouse_first_name = "MARY";
  r.taxpayer_id = "123-45-6789";
  r.item_amounts[amount::wages] = 68500;
  r.item_amounts[amount::total_income] = 70650;
  r.form_copies[71] = r.form_copies[72] = r.form_copies[73] = 1;
  r.page_order = "FORWARD";
  r.firm_record_number = 2;
  r.screen_colours = {15, 1, 7, 0};
  return r;
}

// The first line of every page: its title on a line printer.
std::vector<std::string> titles(const std::string& bytes) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    found.push_back(bytes.substr(start, end - start));
    const std::size_t feed = bytes.find('\f', start);
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  return found;
}

// One program run's fakes.
struct Harness {
  Harness() { fake.files.add(firm_file_name, firm_file()); }

  // Runs the program until it hands over to another program or ends.
  void run_program(Record& r) {
    Platform platform{fake.console, keyboard, fake.files, fake.programs, printer};
    try {
      run(platform, r);
      ADD_FAILURE() << "the program came back";
    } catch (const ProgramStarted&) {
    } catch (const ProgramExit& exit) {
      exited = exit;
    }
  }
  // The bytes a clean run of `r` sends, send by send.
  std::vector<std::string> clean_sends(Record r) {
    Harness other;
    other.fake.files = fake.files;
    other.run_program(r);
    return other.printer.sent;
  }
  static std::string joined(const std::vector<std::string>& sends, std::size_t from,
                            std::size_t to) {
    std::string all;
    for (std::size_t i = from; i < to && i < sends.size(); ++i) all += sends[i];
    return all;
  }
  static std::size_t index_of(const std::vector<std::string>& sends, const std::string& bytes) {
    for (std::size_t i = 0; i < sends.size(); ++i)
      if (sends[i] == bytes) return i;
    ADD_FAILURE() << "no such send";
    return 0;
  }
  std::string row(int n) const { return fake.console.line(n); }

  FakePlatform fake;
  F1Keyboard keyboard;
  LoggingPrinter printer;
  std::optional<ProgramExit> exited;
};

class Print : public ::testing::Test, public Harness {};

TEST_F(Print, FormLoopOrdersCopiesAndPasses) {
  struct Case {
    const char* what;
    void (*change)(Record&);
    std::vector<std::string> pages;
  };
  const std::vector<std::string> all = {"NJ1040-1 [DEMO01]", "NJ1040-2 [DEMO01]", "NJ-ABC [DEMO01]",
                                        "NJEST-1 [DEMO01]", "NJEST-2 [DEMO01]"};
  const std::vector<std::string> reversed = {"NJEST-1 [DEMO01]", "NJEST-2 [DEMO01]",
                                             "NJ-ABC [DEMO01]", "NJ1040-2 [DEMO01]",
                                             "NJ1040-1 [DEMO01]"};
  const Case cases[] = {
      {"forward", [](Record&) {}, all},
      {"reverse", [](Record& r) { r.page_order = "REVERSE"; }, reversed},
      {"any other order is reverse", [](Record& r) { r.page_order = "forward"; }, reversed},
      {"no copies of NJ-ABC",
       [](Record& r) { r.form_copies[72] = 0; },
       {all[0], all[1], all[3], all[4]}},
      {"copy pass 2 skips a single copy",
       [](Record& r) {
         r.copy_pass = 2;
         r.form_copies[72] = 2;
         r.form_copies[73] = 3;
       },
       {all[2], all[3], all[4]}},
      {"nonresident return",
       [](Record& r) { r.nj_form_code = 2; },
       {"NJNR-1 [DEMO01]", "NJNR-2 [DEMO01]", all[2], all[3], all[4]}},
      {"federal estimate only",
       [](Record& r) { r.federal_estimate_only = "Y"; },
       {all[0], all[1], all[2]}},
      {"slots without a form print nothing",
       [](Record& r) {
         r.form_copies[71] = r.form_copies[72] = r.form_copies[73] = 0;
         for (int k = 74; k <= 99; ++k) r.form_copies[k] = 1;
       },
       {}},
  };
  for (const Case& c : cases) {
    Harness p;
    Record r = client();
    c.change(r);
    p.run_program(r);
    EXPECT_EQ(titles(p.printer.bytes), c.pages) << c.what;
    EXPECT_EQ(p.fake.programs.started, "KVSOUT") << c.what;
    EXPECT_EQ(p.fake.console.dump(), std::string(25, '\n')) << c.what;  // nothing on screen
  }
}

TEST_F(Print, PageEndsCarryTheCopiesCommand) {
  struct Case {
    const char* printer_type;
    const char* collation;
    float copies;
    std::string page_end;
  };
  const Case cases[] = {
      {"LASER", "", 12, "\x1b&l1X\f"},
      {"LASER", "", 3, "\x1b&l3X\f"},
      {"LASER", "COLLATED", 7, "\x1b&l1X\f"},
      {"LINE", "", 3, "\f"},
  };
  for (const Case& c : cases) {
    Harness p;
    Record r = client();
    r.printer_type = c.printer_type;
    r.collation = c.collation;
    r.form_copies[71] = r.form_copies[73] = 0;
    r.form_copies[72] = c.copies;
    p.run_program(r);
    ASSERT_FALSE(p.printer.sent.empty());
    EXPECT_EQ(p.printer.sent.back(), c.page_end) << c.printer_type << c.copies;
    EXPECT_EQ(copies_command(r, c.copies), c.page_end.substr(0, c.page_end.size() - 1));
  }
  Record r = client();
  r.printer_type = "LASER";
  EXPECT_EQ(copies_command(r, 0.5f), "\x1b&l0X");
}

TEST_F(Print, NextProgram) {
  struct Case {
    const char* order;
    std::vector<int> slots;
    std::string name;
  };
  const Case cases[] = {
      {"REVERSE", {93, 97}, "KVSOUT7"}, {"REVERSE", {91}, "KVSOUT1"}, {"REVERSE", {}, "KVSOUT"},
      {"FORWARD", {97}, "KVSOUT"},      {"R", {97}, "KVSOUT"},
  };
  for (const Case& c : cases) {
    Harness p;
    Record r = client();
    r.page_order = c.order;
    for (int k : c.slots) r.form_copies[k] = 1;
    EXPECT_EQ(next_program_name(r), c.name);
    p.run_program(r);
    EXPECT_EQ(p.fake.programs.started, c.name) << c.order;
  }
}

TEST_F(Print, RecordGoesOnUnchanged) {
  Record r = client();
  r.carried =
      record_from_json(R"({"suite_before": [1, "x"], "filing_status": 2})", "carried keys").carried;
  r.answers[answer::cleared_at_start] = "kept";
  Record expected = r;
  run_program(r);
  ASSERT_TRUE(fake.programs.handed_over);
  EXPECT_EQ(record_to_json(*fake.programs.handed_over), record_to_json(expected));
  EXPECT_EQ(printer.closes(), 1);  // the print run is ended before the next program starts
}

TEST_F(Print, MissingNextProgramScreenUntilOneStarts) {
  Record r = client();
  r.page_order = "REVERSE";
  r.form_copies[95] = 1;
  fake.programs.set_missing("KVSOUT5");
  fake.programs.set_missing("KVSOUT", 1);
  keyboard.type("ab");
  run_program(r);
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSOUT5", "KVSOUT", "KVSOUT"}));
  EXPECT_EQ(fake.programs.started, "KVSOUT");
  EXPECT_EQ(keyboard.remaining(), 0u);
  // The second screen follows the first at the cursor, naming KVSOUT.
  EXPECT_EQ(row(2), "THE PROGRAM FILE [KVSOUT5] IS NOT FOUND, PLEASE UPDATE YOUR SYSTEM WITH THIS");
  EXPECT_EQ(row(3), "FILE AND THEN PROCEED TO PRINT YOUR RETURNS.  CALL END USER SUPPORT FOR HELP");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), std::string(24, ' ') + "Press any key to continue");
  EXPECT_EQ(row(6), "THE PROGRAM FILE [KVSOUT] IS NOT FOUND, PLEASE UPDATE YOUR SYSTEM WITH THIS");
  EXPECT_EQ(row(9), std::string(24, ' ') + "Press any key to continue");
}

TEST_F(Print, EndOfInputAtTheMissingProgramScreenEndsTheRun) {
  Record r = client();
  const Record handed_in = r;
  fake.programs.set_missing("KVSOUT");
  run_program(r);
  ASSERT_TRUE(exited);
  EXPECT_EQ(exited->status, 1);
  EXPECT_EQ(fake.programs.attempts.size(), 1u);
  EXPECT_EQ(row(6), "An unrecoverable error < 62 > on line < 9220 > has occured in [KVSPRINT]");
  ASSERT_TRUE(fake.programs.kept);
  EXPECT_EQ(record_to_json(*fake.programs.kept), record_to_json(handed_in));
}

TEST_F(Print, InterruptKeyOnALaserPrinter) {
  Record r = client();
  r.printer_type = "LASER";
  fake.files.add("LNJ10401.HP", "IMAGE 1\n");
  const auto clean = clean_sends(r);
  keyboard.f1_at = 5;  // before the fifth step of page 1
  run_program(r);
  EXPECT_EQ(printer.bytes, joined(clean, 0, 4) +
                               "\x1b"
                               "E\r\n");
  EXPECT_EQ(fake.programs.started, "KVSOUT");
  EXPECT_EQ(fake.programs.handed_over->print_status, 101);
  EXPECT_EQ(fake.programs.handed_over->copy_pass, 0);
  EXPECT_EQ(printer.closes(), 1);
}

TEST_F(Print, InterruptKeyOnALinePrinterAndFromTheTypeAhead) {
  Record r = client();
  r.page_order = "REVERSE";
  r.form_copies[97] = 1;  // the interruption still goes to KVSOUT
  r.copy_pass = 1;
  keyboard.type("x");
  keyboard.press(key_f1);
  run_program(r);
  EXPECT_EQ(printer.bytes, "\f");  // F1 was there before the first step
  EXPECT_EQ(fake.programs.started, "KVSOUT");
  EXPECT_EQ(keyboard.remaining(), 1u);  // the other key stays for a later read
}

// F1 is acted on after the last step too: pressed during the last page end, or while a
// run has nothing to print, it still stops the run and goes back to KVSOUT.
TEST_F(Print, InterruptKeyAfterTheLastStep) {
  Record r = client();
  r.page_order = "REVERSE";
  r.form_copies[97] = 1;  // a run that ends normally goes on to KVSOUT7
  Harness clean;
  clean.run_program(r);
  ASSERT_EQ(clean.fake.programs.started, "KVSOUT7");
  keyboard.f1_at = clean.keyboard.looks;  // pressed during the last page end
  run_program(r);
  EXPECT_EQ(printer.bytes, clean.printer.bytes + "\f");
  EXPECT_EQ(fake.programs.started, "KVSOUT");
  ASSERT_TRUE(fake.programs.handed_over);
  EXPECT_EQ(fake.programs.handed_over->print_status, 101);

  Harness nothing;
  Record none = client();
  none.printer_type = "LASER";
  none.form_copies[71] = none.form_copies[72] = none.form_copies[73] = 0;
  nothing.keyboard.press(key_f1);
  nothing.run_program(none);
  EXPECT_EQ(nothing.printer.bytes,
            "\x1b"
            "E\r\n");
  EXPECT_EQ(nothing.fake.programs.handed_over->print_status, 101);
  EXPECT_EQ(nothing.fake.programs.handed_over->copy_pass, 0);
}

TEST_F(Print, InterruptWithoutKvsoutGoesOnPrinting) {
  Record r = client();
  const auto clean = clean_sends(r);
  fake.programs.set_missing("KVSOUT", 1);
  keyboard.f1_at = 30;
  run_program(r);
  // The form feed falls between two steps; then the run goes on where it was, and F1 is
  // no longer looked for.
  EXPECT_EQ(printer.bytes, joined(clean, 0, 29) + "\f" + joined(clean, 29, clean.size()));
  EXPECT_EQ(keyboard.looks, 30);
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSOUT", "KVSOUT"}));
  EXPECT_EQ(fake.programs.handed_over->print_status, 101);
  EXPECT_EQ(fake.console.dump(), std::string(25, '\n'));
}

// Out of paper, a media error and a printer that took no bytes for its wait limit (57)
// are each a printer fault: its screen, and the form printed again.
TEST_F(Print, PrinterFaultInsideAnAmountLine) {
  for (int fault : {code::out_of_paper, code::media_error, code::device_io}) {
    Harness p;
    Record r = client();
    r.form_copies[72] = r.form_copies[73] = 0;
    const auto clean = clean_sends(r);
    const std::size_t wages = index_of(clean, std::string(66, ' ') + "    68,500\r\n");
    if (fault == code::device_io)
      p.printer.time_out_at(static_cast<int>(wages) + 1);
    else
      p.printer.fail_at(static_cast<int>(wages) + 1, fault);
    p.keyboard.type("k");
    p.run_program(r);
    // Only that line is dropped; page 1 goes on, page 2 follows, then the whole form again.
    const std::string form = joined(clean, 0, clean.size());
    EXPECT_EQ(p.printer.bytes,
              joined(clean, 0, wages) + joined(clean, wages + 1, clean.size()) + form);
    EXPECT_EQ(p.fake.programs.started, "KVSOUT");
    EXPECT_EQ(p.fake.console.cell(11, 18).background, 1);  // 45 highlighted blanks
    EXPECT_EQ(p.fake.console.cell(11, 62).background, 1);
    EXPECT_EQ(p.fake.console.cell(11, 17).background, 0);
    EXPECT_EQ(p.fake.console.cell(13, 62).background, 1);
    EXPECT_EQ(p.row(12), std::string(17, ' ') + "          I'M NOW RESUMING PRINTING");
    EXPECT_EQ(p.fake.console.cell(12, 18).foreground, 15);
    EXPECT_EQ(p.fake.console.cell(12, 18).background, 1);
    EXPECT_EQ(p.fake.console.cell(12, 63).background, 0);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 25}) EXPECT_EQ(p.row(n), "") << n;
    EXPECT_EQ(p.keyboard.remaining(), 0u) << fault;  // the fault screen took its key
  }
}

TEST_F(Print, PrinterFaultInAPagesOwnLineDropsTheRestOfThePage) {
  Record r = client();
  r.form_copies[72] = r.form_copies[73] = 0;
  const auto clean = clean_sends(r);
  const std::size_t name = index_of(clean, std::string(8, ' ') + "SAMPLE, JOHN & MARY\r\n");
  const std::size_t page2 = index_of(clean, "NJ1040-2 [DEMO01]\r\n");
  printer.fail_at(static_cast<int>(name) + 1, code::out_of_paper);
  keyboard.type("k");
  run_program(r);
  const std::string form = joined(clean, 0, clean.size());
  EXPECT_EQ(printer.bytes, joined(clean, 0, name) + joined(clean, page2, clean.size()) + form);
}

// A printer fault abandons the innermost routine in progress: a voucher block, a run of
// empty lines, the image being sent, or the schedules form whose own line it was. The
// form in progress is then printed again, in full.
TEST_F(Print, PrinterFaultsAbandonTheInnermostRoutine) {
  using Sends = std::vector<std::string>;
  struct Case {
    const char* what;
    bool laser;                                  // NJ-ABC alone on a laser, else NJ-ABC
                                                 // and the vouchers on a line printer
    std::size_t (*failing)(const Sends& clean);  // the send that fails
    std::string (*expected)(const Sends& clean, std::size_t failed);
  };
  // The vouchers start after NJ-ABC's page end; their first page's empty lines after
  // its title and line 2.
  static auto vouchers = [](const Sends& clean) { return index_of(clean, "\f") + 1; };
  const Case cases[] = {
      {"a voucher block: its page goes on with the page end", false,
       [](const Sends& clean) { return index_of(clean, "    SAMPLE, JOHN & MARY\r\n"); },
       [](const Sends& clean, std::size_t failed) {
         // The name line, street, city, three empty lines and the amount are dropped.
         EXPECT_EQ(clean[failed + 7], "\f");
         return joined(clean, 0, failed) + joined(clean, failed + 7, clean.size()) +
                joined(clean, vouchers(clean), clean.size());
       }},
      {"empty lines: the rest of them is dropped", false,
       [](const Sends& clean) { return vouchers(clean) + 2 + 9; },  // the 10th of 50
       [](const Sends& clean, std::size_t failed) {
         const std::size_t block = vouchers(clean) + 2 + 50;
         EXPECT_EQ(clean[block], std::string(8, ' ') + "123-45-6789");
         return joined(clean, 0, failed) + joined(clean, block, clean.size()) +
                joined(clean, vouchers(clean), clean.size());
       }},
      {"the schedules page's own line: the rest of the form is dropped", false,
       [](const Sends& clean) { return index_of(clean, "    SAMPLE, JOHN & MARY"); },
       [](const Sends& clean, std::size_t failed) {
         return joined(clean, 0, failed) + joined(clean, 0, clean.size());
       }},
      {"the image: the page goes on and its title names the form", true,
       [](const Sends& clean) { return index_of(clean, "IMAGE 1\r\nIMAGE 2\r\nIMAGE 3\r\n"); },
       [](const Sends& clean, std::size_t failed) {
         // The two title lines after an image give way to the form's title.
         EXPECT_EQ(clean[failed + 2], "[DEMO01]\r\n");
         return joined(clean, 0, failed) + "NJ-ABC [DEMO01]\r\n\r\n" +
                joined(clean, failed + 3, clean.size()) + joined(clean, 0, clean.size());
       }},
  };
  for (const Case& c : cases) {
    Harness p;
    Record r = client();
    r.form_copies[71] = 0;
    r.street_address = "1 MAIN ST";
    r.estimate_figures[estimate::voucher_due(4)] = 250;
    if (c.laser) {
      r.printer_type = "LASER";
      r.form_copies[73] = 0;
      p.fake.files.add("LNJABC.HP", "IMAGE 1\nIMAGE 2\nIMAGE 3\n");
    }
    const Sends clean = p.clean_sends(r);
    const std::size_t failed = c.failing(clean);
    p.printer.fail_at(static_cast<int>(failed) + 1, code::out_of_paper);
    p.keyboard.type("k");
    p.run_program(r);
    EXPECT_EQ(p.printer.bytes, c.expected(clean, failed)) << c.what;
    EXPECT_EQ(p.fake.programs.started, "KVSOUT") << c.what;
    EXPECT_EQ(p.keyboard.remaining(), 0u) << c.what;
  }
}

TEST_F(Print, PrinterFaultScreen) {
  Record r = client();
  printer.fail_always(code::out_of_paper);
  keyboard.pause();  // nothing typed yet: the screen is looked at before any key
  run_program(r);
  ASSERT_TRUE(exited);
  EXPECT_EQ(row(2),
            "A printer error has occurred.  This probably signifies that your printer is out");
  EXPECT_EQ(row(3),
            "of paper,  however, it could represent a  computer/printer communications error");
  EXPECT_EQ(row(4),
            "with certain printers.  Please check your computer and printer for loose conne-");
  EXPECT_EQ(row(5), "ctions, switching, and paper supply.");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), std::string(24, ' ') + "Press any key to continue");
  EXPECT_EQ(row(8), "An unrecoverable error < 62 > on line < 9120 > has occured in [KVSPRINT]");
}

TEST_F(Print, APrinterThatAlwaysFailsTakesOneKeyPerFault) {
  Record r = client();
  r.form_copies[72] = r.form_copies[73] = 0;
  printer.fail_always(code::out_of_paper);
  // Each page fails on its title: two faults, the form once again, two more.
  keyboard.type("abcd");
  run_program(r);
  EXPECT_EQ(fake.programs.started, "KVSOUT");
  EXPECT_EQ(keyboard.remaining(), 0u);
  EXPECT_EQ(printer.sends(), 4);

  // One key short: the fifth read meets the end of input, and the run ends.
  Harness p;
  Record again = client();
  again.form_copies[72] = again.form_copies[73] = 0;
  const Record handed_in = again;
  p.printer.fail_always(code::out_of_paper);
  p.keyboard.type("abc");
  p.run_program(again);
  ASSERT_TRUE(p.exited);
  EXPECT_EQ(p.exited->status, 1);
  EXPECT_FALSE(p.fake.programs.started);
  EXPECT_EQ(record_to_json(*p.fake.programs.kept), record_to_json(handed_in));
}

TEST_F(Print, OtherPrinterFaultsAreReported) {
  Record r = client();
  r.form_copies[72] = r.form_copies[73] = 0;
  printer.fail_at(1, code::device_io);
  keyboard.type("k");
  run_program(r);
  EXPECT_EQ(row(1), "An unrecoverable error < 57 > on line < 9040 > has occured in [KVSPRINT]");
  EXPECT_EQ(row(5), std::string(29, ' ') + "** Press any key **");
  EXPECT_EQ(titles(printer.bytes), (std::vector<std::string>{"NJ1040-2 [DEMO01]"}));
  EXPECT_EQ(fake.programs.started, "KVSOUT");
}

// The real printer on a spooler that never reads: the first form image is more than a
// pipe holds, so its send waits, and F1 pressed meanwhile stops the run there.
TEST_F(Print, InterruptKeyWhileThePrinterWaits) {
  char pattern[] = "/tmp/kvs-print-wait.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string pid_file = dir + "/pid";
  DevicePrinter spooler("|echo $$ > '" + pid_file + "'; exec sleep 60", std::chrono::seconds(60));
  Record r = client();
  r.printer_type = "LASER";
  fake.files.add("LASER/LNJ10401.HP", std::string(4 << 20, 'i') + "\n");
  keyboard.f1_at = 2;  // the first look after the image's step: the printer is waiting
  Platform platform{fake.console, keyboard, fake.files, fake.programs, spooler};
  EXPECT_THROW(run(platform, r), ProgramStarted);
  EXPECT_EQ(fake.programs.started, "KVSOUT");
  EXPECT_EQ(fake.programs.handed_over->print_status, 101);
  EXPECT_EQ(fake.programs.handed_over->copy_pass, 0);
  EXPECT_EQ(keyboard.looks, 2);  // seen by the printer's wait, not at a later step
  const pid_t pid = static_cast<pid_t>(std::stol(read_bytes(pid_file)));
  const bool spooler_gone = ::kill(pid, 0) != 0;  // ended and reaped by the printer
  EXPECT_TRUE(spooler_gone);
  if (!spooler_gone) ::kill(pid, SIGKILL);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Print, ASpoolerThatFailsAtTheEndIsReported) {
  struct FailingSpooler : LoggingPrinter {
    void close() override { throw Failure(code::device_io); }
  };
  Harness h;
  FailingSpooler spooler;
  Platform platform{h.fake.console, h.keyboard, h.fake.files, h.fake.programs, spooler};
  Record r = client();
  h.keyboard.type("k");
  try {
    run(platform, r);
  } catch (const ProgramStarted&) {
  }
  EXPECT_EQ(h.row(1), "An unrecoverable error < 57 > on line < 200 > has occured in [KVSPRINT]");
  EXPECT_EQ(h.fake.programs.started, "KVSOUT");  // the run still goes on to the print control
}

TEST_F(Print, ImageFiles) {
  Record r = client();
  r.printer_type = "LASER";
  r.form_copies[71] = r.form_copies[73] = 0;

  // An image in LASER/ that cannot be read: no message, the current directory's is sent.
  fake.files.add("LASER/LNJABC.HP", "laser");
  fake.files.fail("LASER/LNJABC.HP", code::permission_denied);
  fake.files.add("LNJABC.HP", "current\n");
  run_program(r);
  EXPECT_EQ(printer.bytes.substr(0, 21), "current\r\n\r\n[DEMO01]\r\n");
  EXPECT_EQ(fake.console.dump(), std::string(25, '\n'));

  // An empty image fails on its first read: the report, then the page names the form.
  Harness p;
  p.fake.files.add("LNJABC.HP", "");
  p.keyboard.type("k");
  p.run_program(r);
  EXPECT_EQ(p.row(1), "An unrecoverable error < 62 > on line < 9030 > has occured in [KVSPRINT]");
  EXPECT_EQ(titles(p.printer.bytes), (std::vector<std::string>{"NJ-ABC [DEMO01]"}));
  EXPECT_EQ(p.fake.programs.started, "KVSOUT");

  // No image anywhere: the same title, without a word.
  Harness q;
  q.run_program(r);
  EXPECT_EQ(titles(q.printer.bytes), (std::vector<std::string>{"NJ-ABC [DEMO01]"}));
  EXPECT_EQ(q.fake.console.dump(), std::string(25, '\n'));
}

TEST_F(Print, FirmRecord) {
  struct Case {
    const char* what;
    void (*change)(Record&, FakeFiles&);
    std::string firm_name_line;  // page 2, line 60
    std::string report;          // screen row 1
  };
  const Case cases[] = {
      {"record 2", [](Record&, FakeFiles&) {}, "         KVS TAX SERVICE", ""},
      {"rounded to the nearest record", [](Record& r, FakeFiles&) { r.firm_record_number = 1.4f; },
       "         FIRST FIRM", ""},
      {"past the end: blanks", [](Record& r, FakeFiles&) { r.firm_record_number = 7; },
       "          ", ""},
      {"no firm file: blanks", [](Record&, FakeFiles& f) { f.remove(firm_file_name); },
       "          ", ""},
      {"record 0: bad record number, fields empty",
       [](Record& r, FakeFiles&) { r.firm_record_number = 0; }, "         ",
       "An unrecoverable error < 63 > on line < 300 > has occured in [KVSPRINT]"},
      {"too large to seek to", [](Record& r, FakeFiles&) { r.firm_record_number = 1e30f; },
       "         ", "An unrecoverable error < 63 > on line < 300 > has occured in [KVSPRINT]"},
      {"a firm file that cannot be read",
       [](Record&, FakeFiles& f) { f.fail(firm_file_name, code::permission_denied); }, "         ",
       "An unrecoverable error < 70 > on line < 300 > has occured in [KVSPRINT]"},
  };
  for (const Case& c : cases) {
    Harness p;
    Record r = client();
    r.form_copies[72] = r.form_copies[73] = 0;
    c.change(r, p.fake.files);
    p.keyboard.type("k");
    p.run_program(r);
    const std::string& bytes = p.printer.bytes;
    const std::size_t page2 = bytes.find("NJ1040-2");
    std::size_t at = page2;
    for (int line = 1; line < 60; ++line) at = bytes.find("\r\n", at) + 2;
    EXPECT_EQ(bytes.substr(at, bytes.find("\r\n", at) - at), c.firm_name_line) << c.what;
    EXPECT_EQ(p.row(1), c.report) << c.what;
    EXPECT_EQ(p.fake.programs.started, "KVSOUT") << c.what;
  }
}

// Reaching a firm record reads that record alone; a missing firm file is looked for,
// never opened.
TEST(FirmFile, OnlyTheRecordAskedForIsRead) {
  FakeFiles files;
  std::string many;
  for (int n = 1; n <= 500; ++n) {
    std::string record = "FIRM " + std::to_string(n);
    record.resize(firm_record_length, ' ');
    many += record;
  }
  files.add(firm_file_name, many);
  EXPECT_EQ(read_firm_fields(files, 437).name, "FIRM 437");
  EXPECT_EQ(files.bytes_read, firm_record_length);
  EXPECT_EQ(read_firm_fields(files, 501).name, " ");  // past the end

  FakeFiles none;
  EXPECT_EQ(read_firm_fields(none, 1).name, " ");
  EXPECT_EQ(failure_code([&] { read_firm_fields(none, 0); }), code::bad_record_number);
  EXPECT_TRUE(none.reads.empty());
}

TEST_F(Print, ProgrammingErrorIsReportedAndEndsTheRun) {
  Record r = client();
  fake.programs.set_broken("KVSOUT");
  keyboard.type("k");
  run_program(r);
  ASSERT_TRUE(exited);
  EXPECT_EQ(exited->status, 1);
  EXPECT_EQ(row(1), "An unrecoverable error < 51 > on line < 210 > has occured in [KVSPRINT]");
  EXPECT_EQ(fake.programs.attempts.size(), 1u);
}

}  // namespace
}  // namespace kvs::print
