/*
 * Runs the results screen and the client save against an in-memory console and keyboard, and
 * checks the rows they print, the keys they use up and the status they end with. The fixture gives
 * each test a fresh folder under /tmp, which is removed with its contents afterwards, so saves
 * cannot meet files left by another test.
 */
#include "standins.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fake_platform.h"
#include "record_file.h"

namespace kvs::suite {
namespace {

class StandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the name has to be a writable array and
    // is copied to `dir` only after the call.
    char name[] = "/tmp/kvs-standins-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  FakePlatform fake;
  std::string dir;
};

TEST_F(StandIns, SummaryProgramShowsTheResults) {
  Record r;
  r.client_title = "SAMPLE";
  // The checks below tie places in this list to rows: the first figure, 50000, is on row 4, the
  // fifth, 1530, on row 7, and the tenth, 470, on row 11.
  r.state_summary = {50000, 1000, 0, 49000, 1530, 0, 12, 3, 2000, 470, 0};
  Platform p = fake.platform();
  fake.keyboard.type("x");
  show_results(p, r);
  EXPECT_EQ(fake.console.line(2), "SAMPLE");
  EXPECT_EQ(fake.console.line(4), "     NJ gross income                                  50,000");
  EXPECT_EQ(fake.console.line(7), "     NJ tax                                            1,530");
  EXPECT_EQ(fake.console.line(11), "     Overpayment                                         470");
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
  show_results(p, r);  // no key left: it simply ends
}

TEST_F(StandIns, SavingProgramSavesTheClientFile) {
  Record r;
  r.client_code = "DEMO01";
  r.item_amounts[1] = 123.5;
  r.save_return_flag = 0;
  Platform p = fake.platform();
  store_client(p, r, dir);
  EXPECT_EQ(load_record(dir + "/KVDEMO01.JSN").item_amounts[1], 123.5);
  EXPECT_EQ(fake.console.line(1), "KVSSTOR: client data saved to KVDEMO01.JSN");
}

TEST_F(StandIns, SavingProgramFailsLoudly) {
  for (const char* code : {"../x", "a/b"}) {
    Record r;
    r.client_code = code;
    Platform p = fake.platform();
    try {
      store_client(p, r, dir);
      ADD_FAILURE() << code;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
  }
  Record r;
  r.client_code = "X";
  Platform p = fake.platform();
  EXPECT_THROW(store_client(p, r, dir + "/missing"), ProgramExit);
  // Checked after all three refused saves, so a file left in the folder by one of them would show
  // here.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
}  // namespace kvs::suite
