// KVSMAIN keeps the record file up to date as the preparer types on its client screens,
// and says, when it finds work kept from a run that ended without a save, what it kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "posix/disk_files.h"
#include "testing/fake_platform.h"
#include "kvsmain/kvsmain.h"
#include "record/record_file.h"
#include "program/record_keeper.h"
#include "testing/sample_record.h"
#include "testing/test_dirs.h"

namespace kvs::suite {
namespace {

Record demo_client() {
  Record r = sample_record();
  r.nj_started = 1;
  return r;
}

std::string new_client_walk(const std::string& last, const std::string& first, char status) {
  return last + "\r" + first + "\r" + std::string(8, '\r') + status + std::string(9, '\r');
}

std::string account(const Record& r) { return carried_text(r, unsaved_changes_key).value_or(""); }

struct Menu {
  // Runs the main menu on `record` with `keys`, until the keys run out.
  void run(const std::string& keys) {
    fake.keyboard.type(keys);
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    try {
      main_menu(p, record, ".");
    } catch (const KeysRanOut&) {
    } catch (const ProgramStarted&) {
    }
  }
  const Record& last_write() const { return fake.programs.record_writes.back(); }
  FakePlatform fake;
  Record record = demo_client();
};

// The keys end right after the change: what the record file holds then was written
// before the next key was read.
TEST(MainMenuKeeping, ClientScreensWriteEveryChangeBeforeTheNextKey) {
  Menu info;
  info.run("71\rJONES\r");  // client information, field 1 (last name)
  ASSERT_FALSE(info.fake.programs.record_writes.empty());
  EXPECT_EQ(info.last_write().last_name, "JONES");
  EXPECT_EQ(account(info.last_write()), "10:42;last name");

  Menu federal;
  federal.run("81\r45000\r");  // Federal figures, field 1 (wages)
  ASSERT_FALSE(federal.fake.programs.record_writes.empty());
  EXPECT_EQ(federal.last_write().federal_totals_a[52], 45000);
  EXPECT_EQ(account(federal.last_write()), "10:42;the Federal figures");

  // The menu itself, and a field left as it was, write nothing.
  Menu quiet;
  quiet.run(
      "x"
      "71\r\r"
      "\r");
  EXPECT_TRUE(quiet.fake.programs.record_writes.empty());
}

// A new client's walk through its information keeps each field as the others are: a
// kill in the middle of it loses nothing typed. Given up, the client before is back in
// the record file.
TEST(MainMenuKeeping, ANewClientsWalkIsKeptFieldByField) {
  Menu walk;
  walk.run(
      "5dNEW1\r"
      "SMITH\r"
      "ANN\r");  // the last name and the first name, no further
  ASSERT_FALSE(walk.fake.programs.record_writes.empty());
  EXPECT_EQ(walk.last_write().client_code, "NEW1");
  EXPECT_EQ(walk.last_write().last_name, "SMITH");
  EXPECT_EQ(walk.last_write().first_name, "ANN");

  Menu given_up;
  given_up.run(
      "5dNEW1\r"
      "SMITH\r"
      "\x1b"
      "\x1b"
      "x");  // Escape leaves the walk, then gives it up
  ASSERT_FALSE(given_up.fake.programs.record_writes.empty());
  EXPECT_EQ(given_up.last_write().client_code, "DEMO01");
  EXPECT_EQ(given_up.last_write().last_name, "");
  EXPECT_EQ(given_up.record.client_code, "DEMO01");
}

TEST(MainMenuKeeping, AFailedWriteIsShownAndTheValueStays) {
  Menu shown;
  shown.fake.programs.fail_keep(61, 1);
  shown.run("71\rJONES\r");
  EXPECT_EQ(shown.fake.console.line(24),
            "ERROR 61 (THE DISK IS FULL): KVSRETRN.JSON: PRESS ANY KEY");
  EXPECT_EQ(shown.record.last_name, "JONES");
  EXPECT_TRUE(shown.fake.programs.record_writes.empty());

  // After the key the screen is as it would be without the failure; the next change
  // writes both.
  Menu failed;
  failed.fake.programs.fail_keep(61, 1);
  failed.run(
      "71\rJONES\r"
      "x"
      "2\rANN\r");
  Menu plain;
  plain.run(
      "71\rJONES\r"
      "2\rANN\r");
  EXPECT_EQ(failed.fake.console.dump(), plain.fake.console.dump());
  EXPECT_EQ(failed.fake.console.row(), plain.fake.console.row());
  EXPECT_EQ(failed.fake.console.column(), plain.fake.console.column());
  ASSERT_EQ(failed.fake.programs.record_writes.size(), 1u);
  EXPECT_EQ(failed.last_write().last_name, "JONES");
  EXPECT_EQ(failed.last_write().first_name, "ANN");
}

// A client taken on from its file or made new holds no change yet; a save leaves no
// account in the client's file.
TEST(MainMenuKeeping, ANewClientStartsItsAccountAndASaveEndsIt) {
  Menu made;
  made.run("5dNEW1\r" + new_client_walk("A", "B", '1') + "71\rJONES\r");
  ASSERT_EQ(made.record.client_code, "NEW1");
  EXPECT_EQ(account(made.last_write()), "10:42;last name");

  Menu saved;
  saved.fake.files.add("KVDEMO01.JSN", record_to_json(demo_client()));
  saved.run(
      "71\rJONES\r"
      "\r"
      "3");
  const Record file = record_from_json(saved.fake.files.bytes_of("KVDEMO01.JSN"), "file");
  EXPECT_EQ(file.last_name, "JONES");
  EXPECT_FALSE(carried_text(file, unsaved_changes_key));
  EXPECT_FALSE(carried_text(saved.record, unsaved_changes_key));
}

TEST(MainMenuKeeping, TheNoticeSaysWhatWasKept) {
  const std::string head = "Kept from the last time this client was open, not saved yet:\n";
  struct Case {
    const char* account;
    bool saved_before;
    std::string says;
  };
  const Case cases[] = {
      {"10:42;item 12;item 11", true, "2 items changed, the last at 10:42 (item 11). 3 saves them"},
      {"09:05;item 11", true, "1 item changed, at 09:05 (item 11). 3 saves it"},
      {"10:42;item 11;last name", true,
       "2 fields changed, the last at 10:42 (last name). 3 saves them"},
      {"16:20;the Federal figures", false,
       "1 field changed, at 16:20 (the Federal figures). 3 saves it"},
      {nullptr, true, "what changed is not known. 3 saves them"},
      {nullptr, false, "a new client, never saved. 3 saves it"},
  };
  for (const Case& c : cases) {
    Record held = demo_client();
    if (c.account) set_carried_text(held, unsaved_changes_key, c.account);
    EXPECT_EQ(kept_work_notice(held, c.saved_before), head + c.says) << c.says;
  }
  // Each line fits its row.
  Menu shown;
  Record held = demo_client();
  set_carried_text(held, unsaved_changes_key, "10:42;item 12;item 11");
  shown.fake.keyboard.stop_at_end = true;
  Platform p = shown.fake.platform();
  EXPECT_THROW(main_menu(p, held, ".", kept_work_notice(held, true)), KeysRanOut);
  EXPECT_EQ(shown.fake.console.line(14),
            "Kept from the last time this client was open, not saved yet:");
  EXPECT_EQ(shown.fake.console.line(15),
            "2 items changed, the last at 10:42 (item 11). 3 saves them");
}

class KeptWork : public TempDir {};

// KVSMAIN with a client file, and KVSMAIN alone on the record file, say the same.
TEST_F(KeptWork, EitherWayOfOpeningTheClientSaysWhatWasKept) {
  Record file = demo_client();
  set_client_file(file, at("KVDEMO01.JSN"));
  save_record(at("KVDEMO01.JSN"), file);
  Record held = file;
  held.item_amounts[2] = 34000;
  set_carried_text(held, unsaved_changes_key, "10:42;item 12;item 11");
  save_record(at("KVSRETRN.JSON"), held);
  const std::string says = kept_work_notice(held, true);
  ASSERT_NE(says.find("2 items changed"), std::string::npos);

  DiskFiles disk;
  std::string notice;
  const Record opened = open_client(disk, at("KVDEMO01.JSN"), at("KVSRETRN.JSON"), notice);
  EXPECT_EQ(opened.item_amounts[2], 34000);
  EXPECT_EQ(notice, says);

  FakeFiles files;
  files.add("KVDEMO01.JSN", record_to_json(file));  // the record names a file of the folder
  Record again = held;
  EXPECT_EQ(held_work_notice(files, again), says);
  EXPECT_TRUE(again == held);

  // A record file that its client's file holds just so is no work kept: no notice, and
  // an account a save left in it is dropped; likewise for the client's own file.
  Record same = file;
  set_carried_text(same, unsaved_changes_key, "10:42;item 11");
  EXPECT_EQ(held_work_notice(files, same), "");
  EXPECT_FALSE(carried_text(same, unsaved_changes_key));
  // Told the record file's text: a client file of those very bytes holds the client, and
  // one of other bytes is read as before.
  Record as_read = file;
  set_carried_text(as_read, unsaved_changes_key, "10:42;item 11");
  const std::string as_read_text = record_to_json(as_read);
  files.add("KVDEMO01.JSN", as_read_text);
  EXPECT_EQ(held_work_notice(files, as_read, as_read_text), "");
  EXPECT_FALSE(carried_text(as_read, unsaved_changes_key));
  files.add("KVDEMO01.JSN", record_to_json(file));
  Record held_again = held;
  EXPECT_EQ(held_work_notice(files, held_again, record_to_json(held)), says);
  save_record(at("KVSRETRN.JSON"), same);
  save_record(at("KVDEMO01.JSN"), same);
  const Record fresh = open_client(disk, at("KVDEMO01.JSN"), at("KVSRETRN.JSON"), notice);
  EXPECT_EQ(notice, "");
  EXPECT_FALSE(carried_text(fresh, unsaved_changes_key));

  // A client never saved, and a record without a client.
  Record made = demo_client();
  made.client_code = "NEW1";
  EXPECT_EQ(held_work_notice(files, made), kept_work_notice(made, false));
  Record none = empty_client();
  EXPECT_EQ(held_work_notice(files, none), "");
}

// A client file in another folder: the record file names it by its plain name, as a name
// of that client folder, and the work kept on it is found, not taken for another client's.
TEST_F(KeptWork, WorkOnAClientOfAnotherFolderIsKept) {
  std::filesystem::create_directory(at("sub"));
  Record file = demo_client();
  set_client_file(file, "KVDEMO01.JSN");
  save_record(at("sub/KVDEMO01.JSN"), file);
  Record held = file;
  held.item_amounts[2] = 34000;
  set_carried_text(held, unsaved_changes_key, "10:42;item 11");
  save_record(at("KVSRETRN.JSON"), held);

  DiskFiles disk;
  std::string notice;
  const Record opened = open_client(disk, at("sub/KVDEMO01.JSN"), at("KVSRETRN.JSON"), notice);
  EXPECT_EQ(opened.item_amounts[2], 34000);
  EXPECT_EQ(notice, kept_work_notice(held, true));
}

}  // namespace
}  // namespace kvs::suite
