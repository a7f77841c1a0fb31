#include "program/program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace kvs {
namespace {

struct ProgramTest : ::testing::Test {
  FakePlatform fake;
  Platform platform = fake.platform();
  Record record;
  Program program{platform, record, "KVSTEST"};
  std::vector<int> places;  // the place of every failure the handler was given
};

// A step's failure carries the step's place and goes to the handler; an abandoned step
// lets the program go on with its next one, outside every place.
TEST_F(ProgramTest, AStepRunsUnderItsPlaceThroughTheHandler) {
  program.handler = [&](const Failure& f) {
    places.push_back(f.place);
    return Recovery::abandon;
  };
  int inside = 0;
  program.step(410, [&] {
    inside = current_place();
    throw Failure(code::disk_full);
  });
  bool next_ran = false;
  program.step(420, [&] { next_ran = true; });
  EXPECT_EQ(inside, 410);
  EXPECT_EQ(places, std::vector<int>{410});
  EXPECT_TRUE(next_ran);
  EXPECT_EQ(current_place(), 0);
}

// The hand-over reads the next program's name again at each try: a handler that finds
// the program missing may name another and retry.
TEST_F(ProgramTest, AHandOverRetriedByTheHandlerStartsTheProgramItNamesThen) {
  std::string next = "KVSGONE";
  fake.programs.set_missing("KVSGONE");
  program.handler = [&](const Failure& f) {
    places.push_back(f.place);
    EXPECT_EQ(f.code, code::file_not_found);
    next = "KVSOUT";
    return Recovery::retry;
  };
  record.client_code = "C01";
  EXPECT_THROW(program.hand_over(next, 290), ProgramStarted);
  EXPECT_EQ(places, std::vector<int>{290});
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSGONE", "KVSOUT"}));
  ASSERT_TRUE(fake.programs.handed_over);
  EXPECT_EQ(fake.programs.handed_over->client_code, "C01");
}

// The handler can tell a failure of a routine inside the outermost one from a failure
// of the outermost itself, also once an inner routine has passed a failure outward.
TEST_F(ProgramTest, TheHandlerSeesHowManyRoutinesAreInProgress) {
  std::vector<int> depths;
  program.handler = [&](const Failure&) {
    depths.push_back(program.routines_in_progress());
    return Recovery::abandon;
  };
  // A programming error is never abandoned: it leaves every routine in the end.
  EXPECT_THROW(program.attempt([&] {
    program.step(10, [] { throw Failure(code::file_not_found); });
    program.attempt([] { throw std::logic_error("a programming error"); });
  }),
               Failure);
  EXPECT_EQ(depths, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(program.routines_in_progress(), 0);
}

// Giving up reports the failure under the program's own name and hands the record to
// the data-saving program.
TEST_F(ProgramTest, GivingUpReportsUnderTheProgramsNameAndSavesTheClient) {
  record.save_return_flag = 1;
  fake.keyboard.type(" ");
  EXPECT_THROW(program.give_up(Failure(code::device_io, 77), 99), ProgramStarted);
  EXPECT_NE(fake.console.dump().find("< 57 > on line < 77 > has occured in [KVSTEST]"),
            std::string::npos)
      << fake.console.dump();
  EXPECT_EQ(fake.programs.started, "KVSSTOR");
  ASSERT_TRUE(fake.programs.handed_over);
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, 0);
}

}  // namespace
}  // namespace kvs
