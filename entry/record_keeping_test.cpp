// The entry program keeps the record file up to date as the preparer types: every
// change is there before the next key is read, with an account of what changed; a
// record file that cannot take it is said so, and the value stays.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "record/catalogue.h"
#include "entry/menus_test_fixture.h"
#include "record/record_file.h"
#include "program/record_keeper.h"

namespace kvs::entry::testing {
namespace {

double item(const Record& r, int number) { return item_amount(const_cast<Record&>(r), number); }

std::string account(const Record& r) { return carried_text(r, unsaved_changes_key).value_or(""); }

// The keys end right after the change: the run stops at the next key read, so what the
// record file holds then was written before that key was read.
TEST(RecordKeeping, EveryChangeIsInTheRecordFileBeforeTheNextKey) {
  struct Case {
    int menu;
    std::string keys;
    std::function<bool(const Record&)> holds;
    std::string account;
  };
  const Case cases[] = {
      {2,
       "11"
       "34000\r",
       [](const Record& r) { return item(r, 11) == 34000; }, "10:42;item 11"},
      {2,
       "12"
       "275\r"
       "11"
       "34000\r",
       [](const Record& r) { return item(r, 12) == 275 && item(r, 11) == 34000; },
       "10:42;item 12;item 11"},
      // The same item again moves to the end of the account, counted once.
      {2,
       "11"
       "1\r"
       "12"
       "2\r"
       "11"
       "3\r",
       [](const Record& r) { return item(r, 11) == 3 && item(r, 12) == 2; },
       "10:42;item 12;item 11"},
      // A Y/N item switched by selecting it.
      {1, "04", [](const Record& r) { return r.answers[4] == "N"; }, "10:42;item 04"},
      // A line of Schedule B: its slots belong to no item, so it counts as item 16's.
      {2,
       "16\r"
       "01"
       "HOUSE\r010190\r063093\r1000\r1500\r",
       [](const Record& r) { return r.figures[51] == 1000 && r.figures[56] == 1500; },
       "10:42;item 16"},
  };
  for (const Case& c : cases) {
    Session s(c.menu);
    s.run_keys(c.keys);
    ASSERT_FALSE(s.fake.programs.record_writes.empty()) << c.keys;
    const Record& kept = s.fake.programs.record_writes.back();
    EXPECT_TRUE(c.holds(kept)) << c.keys;
    EXPECT_EQ(account(kept), c.account) << c.keys;
    EXPECT_TRUE(kept == s.record) << c.keys;  // nothing held only in memory
  }
}

TEST(RecordKeeping, WritesOnlyWhatChangedOnceAChange) {
  // One write for each change, each before the key after it.
  Session s(2);
  s.run_keys(
      "12"
      "275\r"
      "11"
      "34000\r");
  ASSERT_EQ(s.fake.programs.record_writes.size(), 2u);
  EXPECT_EQ(item(s.fake.programs.record_writes[0], 12), 275);
  EXPECT_EQ(item(s.fake.programs.record_writes[0], 11), 0);

  // Keys that change nothing write nothing: Enter alone keeps a value, menus turn.
  Session quiet(2);
  item_amount(quiet.record, 11) = 500;
  quiet.run_keys(
      "11\r"
      "NE"
      "PR"
      "11"
      "0500\r");
  EXPECT_TRUE(quiet.fake.programs.record_writes.empty());
}

TEST(RecordKeeping, AFailedWriteIsShownAndTheValueStays) {
  const std::string message =
      "RECORD FILE NOT WRITTEN (61: THE DISK IS FULL): KVSRETRN.JSON - PRESS ANY KEY";
  // The message waits for a key on row 24, below the menu.
  Session shown(2);
  shown.fake.programs.fail_keep(61, 1);
  shown.run_keys(
      "11"
      "34000\r");
  EXPECT_NE(shown.row(24).find(message), std::string::npos) << shown.fake.console.dump();
  EXPECT_EQ(item(shown.record, 11), 34000);
  EXPECT_TRUE(shown.fake.programs.record_writes.empty());

  // After the key the screen is as it would be without the failure, and the next change
  // writes both values.
  Session failed(2);
  failed.fake.programs.fail_keep(61, 1);
  failed.run_keys(
      "11"
      "34000\r"
      "X"
      "12"
      "5\r");
  Session plain(2);
  plain.run_keys(
      "11"
      "34000\r"
      "12"
      "5\r");
  EXPECT_EQ(failed.fake.console.dump(), plain.fake.console.dump());
  EXPECT_EQ(failed.fake.console.row(), plain.fake.console.row());
  EXPECT_EQ(failed.fake.console.column(), plain.fake.console.column());
  ASSERT_EQ(failed.fake.programs.record_writes.size(), 1u);
  EXPECT_EQ(item(failed.fake.programs.record_writes[0], 11), 34000);
  EXPECT_EQ(item(failed.fake.programs.record_writes[0], 12), 5);
  for (int column = 1; column <= Console::columns; ++column)
    EXPECT_EQ(failed.fake.console.cell(24, column).background, 0) << column;

  // A record that failed is not tried again at every key: only the next change is.
  Session full(2);
  full.fake.programs.fail_keep(61);
  full.run_keys(
      "11"
      "34000\r"
      "X"
      "NE"
      "PR"
      "11\r");
  EXPECT_EQ(full.fake.programs.failed_keeps, 1);
  full.run_keys(
      "12"
      "5\r");
  EXPECT_EQ(full.fake.programs.failed_keeps, 2);
  EXPECT_EQ(item(full.record, 12), 5);
}

}  // namespace
}  // namespace kvs::entry::testing
