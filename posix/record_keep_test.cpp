// The real program starter's keep: the record file written as a hand-over writes it,
// while the program goes on; and the clock it reads.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/failure.h"
#include "posix/programs.h"
#include "record/record_file.h"
#include "testing/test_dirs.h"

namespace kvs {
namespace {

class RecordKeep : public TempDir {};

TEST_F(RecordKeep, TheRecordFileHoldsTheRecordOrIsLeftAsItWas) {
  ExecPrograms programs(nullptr, at("KVSRETRN.JSON"), dir);
  Record r;
  r.client_code = "DEMO01";
  r.item_amounts[1] = 34000;
  programs.keep(r);
  EXPECT_EQ(load_record(at("KVSRETRN.JSON")).item_amounts[1], 34000);

  // A folder that is gone: the failure of a hand-over's write, the record still here.
  ExecPrograms lost(nullptr, at("gone/KVSRETRN.JSON"), dir);
  try {
    lost.keep(r);
    ADD_FAILURE() << "written into a missing folder";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::path_not_found);
    EXPECT_TRUE(failure.record_unwritten);
  }
}

TEST_F(RecordKeep, TheTimeOfDayIsHoursAndMinutes) {
  ExecPrograms programs(nullptr, at("KVSRETRN.JSON"), dir);
  const std::string time = programs.time_of_day();
  ASSERT_EQ(time.size(), 5u) << time;
  EXPECT_EQ(time[2], ':');
  for (int i : {0, 1, 3, 4}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(time[i]))) << time;
  EXPECT_LT(std::stoi(time.substr(0, 2)), 24);
  EXPECT_LT(std::stoi(time.substr(3, 2)), 60);
}

}  // namespace
}  // namespace kvs
