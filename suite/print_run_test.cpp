// The print control and the print program in turn, handing the record to each other on
// one platform as the suite runs them, for a whole print run.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "kvsout.h"
#include "kvsprint.h"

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
      {3e9f, true, 9, 9},          // Enter takes the 9 shown
      {3e9f, false, 9, 3e9f},      // no question: the passes still stop at 9
      {2.5f, true, 2, 2},
      {2.5f, false, 2, 2.5f},
      {-1, false, 0, -1},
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

}  // namespace
}  // namespace kvs::suite
