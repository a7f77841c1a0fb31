#include "kvstotl/kvstotl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/client_index.h"
#include "testing/fake_platform.h"
#include "record/record_file.h"

namespace kvs::suite {
namespace {

TEST(StandIns, SummaryProgramGoesBackToTheMainMenu) {
  FakePlatform fake;
  Record r;
  r.state_summary[4] = 1530;
  fake.programs.set_missing("KVSMAIN", 1);
  fake.keyboard.type("xy");  // the results' key, then the missing-program prompt's
  Platform p = fake.platform();
  EXPECT_THROW(results_program(p, r), ProgramStarted);
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSMAIN", "KVSMAIN"}));
  EXPECT_EQ(fake.programs.handed_over->state_summary[4], 1530);
  // The results leave the mark that the client list reads as "computed".
  EXPECT_EQ(carried_text(*fake.programs.handed_over, "suite_computed"), return_inputs_mark(r));

  // Escape at the prompt: there is no menu to go back to, so the client is saved.
  FakePlatform stuck;
  stuck.programs.set_missing("KVSMAIN");
  stuck.keyboard.type("x");
  stuck.keyboard.press(key_escape);
  Platform s = stuck.platform();
  EXPECT_THROW(results_program(s, r), ProgramStarted);
  EXPECT_EQ(stuck.programs.started, "KVSSTOR");
  EXPECT_EQ(stuck.programs.handed_over->save_return_flag, 0);
  EXPECT_EQ(stuck.programs.handed_over->state_summary[4], 1530);

  // No key: the failure is reported and the client's data goes to KVSSTOR.
  FakePlatform keyless;
  Platform q = keyless.platform();
  EXPECT_THROW(results_program(q, r), ProgramStarted);
  EXPECT_EQ(keyless.programs.started, "KVSSTOR");
  EXPECT_EQ(keyless.programs.handed_over->save_return_flag, 0);
  EXPECT_NE(keyless.console.cells().find(
                "An unrecoverable error < 62 > on line < 210 > has occured in [KVSTOTL]"),
            std::string::npos)
      << keyless.console.dump();
}

}  // namespace
}  // namespace kvs::suite
