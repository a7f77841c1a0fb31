#include "kvsmain/kvsmain.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "suite/client_list.h"
#include "posix/disk_files.h"
#include "platform/failure.h"
#include "testing/fake_platform.h"
#include "record/record_file.h"
#include "testing/sample_record.h"

namespace kvs::suite {
namespace {

namespace fs = std::filesystem;

// The answers of a new client's information screen, field by field: the names, Enter
// for the other texts and numbers, the filing status, then Enter leaves the screen.
std::string new_client_walk(const std::string& last, const std::string& first, char status) {
  return last + "\r" + first + "\r" + std::string(8, '\r') + status + std::string(9, '\r');
}

Record demo_client() {
  Record r = sample_record();
  r.nj_started = 1;
  r.calc_return_menu = "1";
  set_carried_text(r, "suite_client_id", "DEMO-0001");
  return r;
}

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kvs-main-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the main menu until it ends or hands over; true when it ended by itself.
  bool run(Record& r, const std::string& directory) {
    Platform p = fake.platform();
    try {
      main_menu(p, r, directory);
      return true;
    } catch (const ProgramStarted&) {
    } catch (const ProgramExit&) {
    } catch (const KeysRanOut&) {
    }
    return false;
  }
  bool run(Record& r) { return run(r, "."); }
  // The client saved in the fake files under `name`.
  Record saved(const std::string& name) const {
    return record_from_json(fake.files.bytes_of(name), name);
  }
  std::string row(int n) const { return fake.console.line(n); }
  std::string cells() const { return fake.console.cells(); }

  FakePlatform fake;
  std::string dir;
};

TEST_F(MainMenuTest, ShowsTheClientAndTheChoices) {
  Record r = demo_client();
  r.state_program_name = "KVSALTIN";
  fake.keyboard.type("1");
  run(r);
  // The screen as it was when the key was read: KVSENTRY has been started since.
  EXPECT_EQ(row(1), std::string(27, ' ') + "KVS TAX SUITE - MAIN MENU");
  EXPECT_EQ(row(2), std::string(79, '\xCD'));
  EXPECT_EQ(row(3), "DEMO CLIENT" + std::string(55, ' ') + "123-45-6789");
  EXPECT_EQ(row(4), "Client file: KVDEMO01.JSN");
  EXPECT_EQ(row(6), "     1  New Jersey data entry" + std::string(14, ' ') +
                        "6  Open a client of this folder");
  EXPECT_EQ(row(8),
            "     3  Save the client and quit" + std::string(11, ' ') + "8  Federal figures");
  EXPECT_EQ(row(9), "     4  New client: a copy of this client  9  Save the client and stay");
  EXPECT_EQ(row(10), "     5  New client: an empty return");
  EXPECT_EQ(row(12), "State program left: KVSALTIN (the entry program stopped: the disk is full)");
  EXPECT_EQ(row(20), "Selection (1-9):");
  EXPECT_EQ(fake.console.cell(1, 28).foreground, 15);  // the title in the highlight pair
  EXPECT_EQ(fake.console.cell(6, 6).foreground, 7);
}

TEST_F(MainMenuTest, StartsEntryAndPrintControlWithTheRecord) {
  struct Case {
    const char* key;
    const char* program;
  } cases[] = {{"1", "KVSENTRY"}, {"2", "KVSOUT"}};
  for (const Case& c : cases) {
    FakePlatform fresh;
    Record r = demo_client();
    r.state_program_name = "KVSALTIN";
    r.print_status = 101;
    r.copy_pass = 3;
    fresh.keyboard.type(c.key);
    Platform p = fresh.platform();
    EXPECT_THROW(main_menu(p, r, "."), ProgramStarted);
    ASSERT_EQ(fresh.programs.started, c.program);
    const Record& handed = *fresh.programs.handed_over;
    EXPECT_EQ(handed.item_amounts[1], 68500);
    EXPECT_EQ(carried_text(handed, "suite_client_id"), "DEMO-0001");
    if (std::string(c.key) == "1") {
      EXPECT_EQ(handed.calc_return_menu, "");  // entry starts from its menu 1
      EXPECT_EQ(handed.state_program_name, "");
    } else {
      EXPECT_EQ(handed.print_status, 0);  // a new print run
      EXPECT_EQ(handed.copy_pass, 0);
    }
  }
}

// Save and quit writes the client's file, and the record file then holds the client as
// saved: no later start takes it for unsaved work.
TEST_F(MainMenuTest, SaveAndQuitWritesTheClientFileAndMarksTheRecordFileSaved) {
  Record r = demo_client();
  fake.keyboard.type("3");
  Road road;
  road.record_file = dir + "/KVSRETRN.JSON";
  Platform p = fake.platform();
  main_menu(p, r, ".", "", road);
  const Record file = saved("KVDEMO01.JSN");
  EXPECT_EQ(record_to_json(file), record_to_json(r));
  EXPECT_EQ(carried_text(file, "suite_client_id"), "DEMO-0001");
  EXPECT_EQ(client_file_of(file), "KVDEMO01.JSN");
  EXPECT_EQ(row(22), "Client data saved to KVDEMO01.JSN");
  EXPECT_EQ(record_to_json(load_record(road.record_file)), record_to_json(file));

  // Another client opened next: the record file is saved work, not in the way.
  Record other = demo_client();
  other.client_code = "OTHER1";
  fake.files.add("KVOTHER1.JSN", record_to_json(other));
  std::string notice;
  EXPECT_EQ(open_client(fake.files, "KVOTHER1.JSN", road.record_file, notice).client_code,
            "OTHER1");
  EXPECT_EQ(notice, "");
}

// What the road leaves for after the first screen (the look for a killed save's strays)
// runs once, with that screen sent and no key read yet: the menu does not wait for it.
TEST_F(MainMenuTest, AfterTheFirstScreenRunsOnceBeforeTheFirstKey) {
  Record r = demo_client();
  Road road;
  int runs = 0, flushes_then = -1, reads_then = -1;
  std::string menu_then;
  road.after_first_screen = [&] {
    ++runs;
    flushes_then = fake.console.flushes();
    reads_then = fake.keyboard.reads;
    menu_then = row(20);
  };
  fake.keyboard.type("x92");  // a wrong key, a save that stays, and the print control
  Platform p = fake.platform();
  EXPECT_THROW(main_menu(p, r, ".", "", road), ProgramStarted);
  EXPECT_EQ(runs, 1);
  EXPECT_GE(flushes_then, 1);
  EXPECT_EQ(reads_then, 0);
  EXPECT_EQ(menu_then, "Selection (1-9):");
}

// 9 saves the client as 3 does and stays on the menu with it: a change made after it is
// saved by the next 9, and the record file says the client is saved each time. With no
// client there is nothing to save.
TEST_F(MainMenuTest, SaveAndStayKeepsTheMenu) {
  Record r = demo_client();
  Road road;
  road.record_file = dir + "/KVSRETRN.JSON";
  fake.keyboard.type("92");  // 2, read from the same menu, starts the print control
  Platform p = fake.platform();
  EXPECT_THROW(main_menu(p, r, ".", "", road), ProgramStarted);
  EXPECT_EQ(fake.programs.started, "KVSOUT");
  EXPECT_EQ(row(14), "Client data saved to KVDEMO01.JSN");
  EXPECT_EQ(row(20), "Selection (1-9):");
  EXPECT_EQ(record_to_json(saved("KVDEMO01.JSN")), record_to_json(*fake.programs.handed_over));
  EXPECT_EQ(record_to_json(load_record(road.record_file)), record_to_json(saved("KVDEMO01.JSN")));

  r.client_title = "CHANGED";  // as a screen of the road would change it
  fake.keyboard.type("92");
  EXPECT_THROW(main_menu(p, r, ".", "", road), ProgramStarted);
  EXPECT_EQ(saved("KVDEMO01.JSN").client_title, "CHANGED");
  // 3 still saves and ends.
  fake.keyboard.type("3");
  main_menu(p, r, ".", "", road);
  EXPECT_EQ(row(22), "Client data saved to KVDEMO01.JSN");

  Record none = empty_client();
  fake.keyboard.type("\r93");  // Enter alone at the new client's code: no client
  EXPECT_THROW(main_menu(p, none, ".", "", road), ProgramExit);
  EXPECT_EQ(row(14), "This client has no code yet: make a new client (4 or 5) first");
}

// On a real disk: the saved client is its owner's only. (That the platform's atomic write
// flushes the file before it replaces the old one, and its folder after, is the posix
// layer's own test.)
TEST_F(MainMenuTest, TheSavedClientFileOnDiskIsPrivate) {
  Record r = demo_client();
  save_record(dir + "/KVDEMO01.JSN", r);
  fs::permissions(dir + "/KVDEMO01.JSN", fs::perms::owner_read | fs::perms::owner_write);
  fake.keyboard.type("3");
  DiskFiles disk;
  Platform p{fake.console, fake.keyboard, disk, fake.programs, fake.printer};
  main_menu(p, r, dir);
  EXPECT_EQ(load_record(dir + "/KVDEMO01.JSN").item_amounts[1], 68500);
  EXPECT_EQ((fs::status(dir + "/KVDEMO01.JSN").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(MainMenuTest, ASaveThatFailsLosesNothingAndTheMenuComesBack) {
  for (int error : {code::disk_full, code::permission_denied, code::path_not_found}) {
    FakePlatform fresh;
    Record r = demo_client();
    fresh.files.fail_write("KVDEMO01.JSN", error, 1);
    fresh.keyboard.type("33");  // the second try saves
    Platform p = fresh.platform();
    main_menu(p, r, ".");
    EXPECT_EQ(fresh.files.writes.size(), 2u);
    EXPECT_EQ(record_from_json(fresh.files.bytes_of("KVDEMO01.JSN"), "saved").item_amounts[1],
              68500);
    EXPECT_NE(fresh.console.cells().find("Not saved (" + error_text(error) +
                                         "): nothing is lost, try again"),
              std::string::npos)
        << fresh.console.dump();
  }
  Record r = demo_client();
  fake.files.fail_write("KVDEMO01.JSN", code::disk_full);
  fake.keyboard.type("3");  // then no more keys
  EXPECT_FALSE(run(r));
  // The menu came back: the key that did not come is the end of input, reported at the
  // menu's key; then KVSSTOR saves.
  EXPECT_NE(cells().find("Selection (1-9): An unrecoverable error < 62 > on line < 120 > has "
                         "occured in [KVSMAIN]"),
            std::string::npos)
      << fake.console.dump();
  EXPECT_EQ(fake.programs.started, "KVSSTOR");
  EXPECT_EQ(fake.programs.handed_over->save_return_flag, 0);
  EXPECT_EQ(fake.programs.handed_over->item_amounts[1], 68500);
}

TEST_F(MainMenuTest, AWrongKeyRingsTheBell) {
  Record r = demo_client();
  fake.keyboard.type("x3");
  EXPECT_TRUE(run(r));
  EXPECT_EQ(fake.console.bells(), 1);
  EXPECT_TRUE(fake.files.exists("KVDEMO01.JSN"));
}

TEST_F(MainMenuTest, ARecordWithoutAClientAsksForANewEmptyClient) {
  Record r;
  set_carried_text(r, "left_over", "1");
  fake.keyboard.type("new1\r" + new_client_walk("DOE", "JANE", '2') + "3");
  EXPECT_TRUE(run(r));
  const Record saved = this->saved("KVNEW1.JSN");
  EXPECT_EQ(saved.client_code, "NEW1");
  EXPECT_EQ(saved.client_title, "DOE, JANE");
  EXPECT_EQ(saved.last_name, "DOE");
  EXPECT_EQ(saved.first_name, "JANE");
  EXPECT_EQ(saved.filing_status, 2);
  EXPECT_EQ(saved.nj_started, 0);  // the entry program's first visit
  EXPECT_EQ(saved.firm_record_number, 1);
  EXPECT_EQ(saved.screen_colours, (std::array<Integer, 4>{15, 1, 7, 0}));
  EXPECT_FALSE(carried_text(saved, "left_over"));
}

// A menu with no client (Enter alone at the code question) can always be left, and
// nothing is ever saved under an empty code: no program is started for a client that
// could not be saved, and 3 ends the program.
TEST_F(MainMenuTest, AMenuWithNoClientCanBeLeftAndSavesNothing) {
  Record r = empty_client();
  fake.keyboard.type("\r12");
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(main_menu(p, r, "."), KeysRanOut);
  EXPECT_FALSE(fake.programs.started);
  EXPECT_EQ(row(14), "This client has no code yet: make a new client (4 or 5) first");
  EXPECT_EQ(row(8), "     3  Quit (there is no client to save)" + std::string(2, ' ') +
                        "8  Federal figures");

  FakePlatform quit;
  Record none = empty_client();
  quit.keyboard.type("\r3");
  Platform q = quit.platform();
  try {
    main_menu(q, none, ".");
    ADD_FAILURE() << "the menu went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.message, "no client was opened: nothing to save");
  }
  EXPECT_FALSE(quit.files.exists("KV.JSN"));
  EXPECT_FALSE(quit.programs.started);
}

// A new client says it is not saved yet on every visit to the menu until it is saved,
// the rounds through the entry program included; a saved client says nothing.
TEST_F(MainMenuTest, ANewClientSaysItIsNotSavedUntilItIs) {
  Record r = empty_client();
  fake.keyboard.type("smith01\r" + new_client_walk("SMITH", "ANN", '1') + "1");
  EXPECT_FALSE(run(r));
  ASSERT_EQ(fake.programs.started, "KVSENTRY");
  Record back = *fake.programs.handed_over;  // KVSMAIN started again after the entry round
  FakePlatform again;
  again.files = fake.files;
  again.keyboard.stop_at_end = true;
  Platform p = again.platform();
  EXPECT_THROW(main_menu(p, back, "."), KeysRanOut);
  EXPECT_EQ(again.console.line(14), "New client SMITH01: not saved yet");

  FakePlatform saved;
  saved.files.add("KVSMITH01.JSN", record_to_json(back));
  saved.keyboard.stop_at_end = true;
  Platform q = saved.platform();
  EXPECT_THROW(main_menu(q, back, "."), KeysRanOut);
  EXPECT_EQ(saved.console.line(14), "");
}

TEST_F(MainMenuTest, ANewClientCopiedFromThisOne) {
  Record r = demo_client();
  fake.keyboard.type("4dcopy2\rcopied client\r3");  // d: DEMO01 was never saved
  EXPECT_TRUE(run(r));
  const Record saved = this->saved("KVCOPY2.JSN");
  EXPECT_EQ(saved.client_code, "COPY2");
  EXPECT_EQ(saved.client_title, "COPIED CLIENT");
  EXPECT_EQ(saved.item_amounts[1], 68500);
  EXPECT_EQ(saved.nj_started, 1);
  EXPECT_EQ(carried_text(saved, "suite_client_id"), "DEMO-0001");
  EXPECT_FALSE(fake.files.exists("KVDEMO01.JSN"));
  EXPECT_EQ(client_file_of(saved), "KVCOPY2.JSN");
}

// A refused code is asked for again in place, the refusal under the question: the keys
// typed after it answer the question, never the menu.
TEST_F(MainMenuTest, ARefusedClientCodeIsAskedForAgainInPlace) {
  struct Case {
    const char* keys;
    const char* refusal;
  } cases[] = {
      {"5dother\r", "The client KVOTHER.JSN exists already: open it with 6, or type another code"},
      {"5d../x\r", "A client code is 1 to 8 letters or digits"},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    fresh.files.add("KVOTHER.JSN", record_to_json(demo_client()));
    Record r = demo_client();
    fresh.keyboard.type(c.keys);
    fresh.keyboard.stop_at_end = true;
    Platform p = fresh.platform();
    EXPECT_THROW(main_menu(p, r, "."), KeysRanOut);
    EXPECT_EQ(fresh.console.line(21),
              "New client code (1 to 8 letters or digits, Enter alone goes back):")
        << c.keys;
    EXPECT_EQ(fresh.console.line(22), c.refusal) << c.keys;
    EXPECT_EQ(fresh.console.bells(), 1) << c.keys;

    // What the preparer types next is a code, not a menu choice: "1" and Enter make
    // client 1 (its information screen comes), and no program is started.
    FakePlatform next;
    next.files.add("KVOTHER.JSN", record_to_json(demo_client()));
    Record again = demo_client();
    next.keyboard.type(std::string(c.keys) + "1\r");
    next.keyboard.stop_at_end = true;
    Platform q = next.platform();
    EXPECT_THROW(main_menu(q, again, "."), KeysRanOut);
    EXPECT_FALSE(next.programs.started) << c.keys;
    EXPECT_EQ(next.console.line(1), std::string(22, ' ') + "KVS TAX SUITE - CLIENT INFORMATION");

    // Enter alone goes back to the menu with the client as it was.
    FakePlatform back;
    back.files.add("KVOTHER.JSN", record_to_json(demo_client()));
    Record same = demo_client();
    back.keyboard.type(std::string(c.keys) + "\r3");
    Platform b = back.platform();
    main_menu(b, same, ".");
    EXPECT_EQ(same.client_code, "DEMO01") << c.keys;
  }
}

TEST_F(MainMenuTest, AMissingProgramIsAskedForAgainOrGivenUp) {
  Record r = demo_client();
  fake.programs.set_missing("KVSENTRY", 2);
  fake.keyboard.type("1xy");  // missing twice: a key tries again each time
  run(r);
  EXPECT_EQ(fake.programs.started, "KVSENTRY");
  EXPECT_EQ(fake.programs.attempts.size(), 3u);
  EXPECT_EQ(row(24), "");  // the prompt is taken away before each new try

  FakePlatform gone;
  Record again = demo_client();
  gone.programs.set_missing("KVSENTRY");
  gone.keyboard.type("1");
  gone.keyboard.press(key_escape);
  gone.keyboard.type("3");
  Platform p = gone.platform();
  main_menu(p, again, ".");  // Escape: back to the menu, then saved
  EXPECT_FALSE(gone.programs.started);
  EXPECT_TRUE(gone.files.exists("KVDEMO01.JSN"));
}

TEST_F(MainMenuTest, TheMissingProgramPrompt) {
  Record r = demo_client();
  fake.programs.set_missing("KVSOUT");
  fake.keyboard.type("2");  // no key at the prompt: the end of input is reported there
  EXPECT_FALSE(run(r));
  EXPECT_NE(
      cells().find("THE PROGRAM FILE [KVSOUT] IS NOT FOUND: ANY KEY TRIES AGAIN, ESC GOES BACK"),
      std::string::npos)
      << fake.console.dump();
  EXPECT_NE(cells().find("An unrecoverable error < 62 > on line < 191 >"), std::string::npos);
  EXPECT_EQ(fake.programs.started, "KVSSTOR");
}

// A new client exists only in memory: a start whose record file cannot be written keeps
// it there (the prompt, Escape back to the menu, a later start that works), and with
// nobody to answer it goes to a rescue file.
TEST_F(MainMenuTest, ANewClientIsNotLostWhenTheRecordFileCannotBeWritten) {
  Record r = demo_client();
  fake.programs.fail_record_write("KVSENTRY", code::permission_denied, 1);
  fake.keyboard.type("4DNEW1\r\r1");
  fake.keyboard.press(key_escape);
  fake.keyboard.type("1");
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  try {
    main_menu(p, r, ".");
  } catch (const ProgramStarted&) {
  }
  EXPECT_EQ(fake.programs.attempts, (std::vector<std::string>{"KVSENTRY", "KVSENTRY"}));
  ASSERT_EQ(fake.programs.started, "KVSENTRY");
  EXPECT_EQ(fake.programs.handed_over->client_code, "NEW1");

  FakePlatform alone;
  Record again = demo_client();
  alone.programs.fail_record_write("KVSENTRY", code::path_not_found);
  alone.programs.fail_record_write("KVSSTOR", code::path_not_found);
  alone.keyboard.type("4DNEW2\r\r1");  // then the end of input at the prompt
  Platform q = alone.platform();
  EXPECT_THROW(main_menu(q, again, "."), ProgramExit);
  EXPECT_NE(alone.console.cells().find(
                "ERROR 76 (NO SUCH FOLDER): KVSRETRN.JSON: ANY KEY TRIES AGAIN, ESC GOES BACK"),
            std::string::npos)
      << alone.console.dump();
  ASSERT_TRUE(alone.programs.rescued);
  EXPECT_EQ(alone.programs.rescued->client_code, "NEW2");
  EXPECT_FALSE(alone.programs.started);
}

TEST_F(MainMenuTest, TheQuestionsOfANewClientDoNotShowTheLastMessage) {
  Record r = demo_client();
  fake.keyboard.type("x5d");  // refused by the menu, then a new client
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(main_menu(p, r, dir), KeysRanOut);
  EXPECT_NE(cells().find("New client code"), std::string::npos);
  EXPECT_EQ(row(14), "") << fake.console.dump();
}

// The client screens from the menu: another client opened from the folder's list once
// this one is saved, and figures typed on the Federal screen saved with the client.
TEST_F(MainMenuTest, TheMenuOpensAClientFromTheListAndItsScreens) {
  Record other = demo_client();
  other.client_code = "OTHER";
  other.client_title = "OTHER CLIENT";
  save_record(dir + "/KVOTHER.JSN", other);
  Record r = demo_client();
  fake.keyboard.type("6other\rs81\r45000\r\r3");  // s: DEMO01 saved first
  // The list is the folder's: the files of this test are on disk.
  DiskFiles disk;
  Platform on_disk{fake.console, fake.keyboard, disk, fake.programs, fake.printer};
  main_menu(on_disk, r, dir);
  EXPECT_TRUE(fs::exists(dir + "/KVDEMO01.JSN"));
  EXPECT_EQ(r.client_code, "OTHER");
  EXPECT_EQ(load_record(dir + "/KVOTHER.JSN").federal_totals_a[52], 45000);

  FakePlatform none;  // a client without a code has no screens of its own yet
  Record empty = empty_client();
  none.keyboard.type("\r7");
  none.keyboard.stop_at_end = true;
  Platform p = none.platform();
  EXPECT_THROW(main_menu(p, empty, dir + "/missing"), KeysRanOut);
  EXPECT_EQ(none.console.line(14), "This client has no code yet: make a new client (4 or 5) first");
}

// Opening a client's file: work on that client left unsaved in the record file is
// never thrown away, nor work on another client; saved work is no work in the way.
TEST_F(MainMenuTest, OpeningAClientKeepsWorkThatWasNotSaved) {
  const std::string file = "KVDEMO01.JSN";
  const std::string record = dir + "/KVSRETRN.JSON";
  const Record saved = demo_client();
  FakeFiles files;
  files.add(file, record_to_json(saved));
  Record unsaved = saved;
  unsaved.item_amounts[4] = 777;  // entered, then the terminal was closed
  Record other = saved;
  other.client_code = "OTHER";
  Record other_saved = other;
  other_saved.client_code = "SAVED";
  files.add("KVSAVED.JSN", record_to_json(other_saved));
  Record other_here = other;  // another code under this file's name (edited by hand)
  set_client_file(other_here, file);
  struct Case {
    const char* what;
    std::optional<Record> held;  // the record file; none when there is no file
    const char* raw;             // or these bytes in it
    float dividends;             // what is opened
    bool notice;
    bool refused;
  } cases[] = {
      {"no record file", std::nullopt, nullptr, 0, false, false},
      {"the saved client", saved, nullptr, 0, false, false},
      {"unsaved work", unsaved, nullptr, 777, true, false},
      {"a record without a client", empty_client(), nullptr, 0, false, false},
      {"an unusable record file", std::nullopt, "{not json", 0, false, false},
      {"another client's work", other, nullptr, 0, false, true},
      {"another client under this file's name", other_here, nullptr, 0, false, true},
      {"another client as its file holds it", other_saved, nullptr, 0, false, false},
  };
  for (const Case& c : cases) {
    fs::remove(record);
    if (c.held) save_record(record, *c.held);
    if (c.raw) {
      std::FILE* f = std::fopen(record.c_str(), "w");
      std::fputs(c.raw, f);
      std::fclose(f);
    }
    std::string notice = "stale";
    if (c.refused) {
      try {
        open_client(files, file, record, notice);
        ADD_FAILURE() << c.what;
      } catch (const ClientInUse& e) {
        EXPECT_NE(std::string(e.what()).find("KVOTHER.JSN"), std::string::npos) << e.what();
      }
      EXPECT_EQ(load_record(record).client_code, "OTHER");  // left as it was
      continue;
    }
    const Record opened = open_client(files, file, record, notice);
    EXPECT_EQ(opened.client_code, "DEMO01") << c.what;
    EXPECT_EQ(opened.item_amounts[4], c.dividends) << c.what;
    EXPECT_EQ(opened.item_amounts[1], 68500) << c.what;
    EXPECT_EQ(notice.empty(), !c.notice) << c.what;
    EXPECT_EQ(client_file_of(opened), file) << c.what;
  }
  std::string ignored;
  EXPECT_THROW(open_client(files, "KVNONE.JSN", record, ignored), RecordFileError);
  // The notice is the menu's first message.
  std::string notice;
  save_record(record, unsaved);
  open_client(files, file, record, notice);
  FakePlatform shown;
  Record again = unsaved;
  shown.keyboard.type("1");
  Platform p = shown.platform();
  EXPECT_THROW(main_menu(p, again, ".", notice), ProgramStarted);
  EXPECT_EQ(shown.console.line(14), "Kept from the last time this client was open, not saved yet:");
  EXPECT_EQ(shown.console.line(15), "what changed is not known. 3 saves them");
}

// Dropped changes are dropped: the record file holds the new client at once, and the
// dropped client opens as its file holds it.
TEST_F(MainMenuTest, DroppedChangesAreNotOfferedAgain) {
  Record saved = demo_client();
  set_client_file(saved, "KVDEMO01.JSN");
  fake.files.add("KVDEMO01.JSN", record_to_json(saved));
  Record r = saved;
  r.item_amounts[1] = 99999;  // the change to drop
  Road road;
  road.record_file = dir + "/KVSRETRN.JSON";
  save_record(road.record_file, r);
  fake.keyboard.type("5dNEW1\r" + new_client_walk("A", "B", '1'));
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(main_menu(p, r, ".", "", road), KeysRanOut);
  EXPECT_EQ(load_record(road.record_file).client_code, "NEW1");
  EXPECT_FALSE(fake.files.exists("KVNEW1.JSN"));  // made, not saved
  std::string notice;
  EXPECT_THROW(open_client(fake.files, "KVDEMO01.JSN", road.record_file, notice), ClientInUse);
  // Once the new client is saved too, the dropped one opens as it was saved.
  fake.files.add("KVNEW1.JSN", record_to_json(load_record(road.record_file)));
  const Record opened = open_client(fake.files, "KVDEMO01.JSN", road.record_file, notice);
  EXPECT_EQ(opened.item_amounts[1], 68500);
  EXPECT_EQ(notice, "");
}

// A client is saved to the file it was opened from: a file copied by hand that still
// holds another code is asked about, and no save replaces another client's file.
TEST_F(MainMenuTest, AClientIsSavedToItsOwnFileOnly) {
  Record a = demo_client();
  a.client_code = "A";
  a.item_amounts[1] = 1;
  const std::string original = record_to_json(a);
  struct Case {
    const char* keys;
    bool a_there;          // KVA.JSN holds client A already
    const char* saved_to;  // "" when nothing is saved
    const char* message;
  } cases[] = {
      {"3\r", true, "KVB.JSN", ""}, {"31", true, "KVB.JSN", ""},
      {"321", true, "KVB.JSN", ""},  // (2) is not offered: its key rings the bell
      {"32", false, "KVA.JSN", ""}, {"3\x1b", true, "", ""},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    if (c.a_there) fresh.files.add("KVA.JSN", original);
    Record copy = a;
    copy.item_amounts[1] = 2;
    fresh.files.add("KVB.JSN", record_to_json(copy));
    Road road;
    road.record_file = dir + "/KVSRETRN.JSON";
    std::string notice;
    Record r = open_client(fresh.files, "KVB.JSN", road.record_file, notice);
    fresh.keyboard.type(c.keys);
    fresh.keyboard.stop_at_end = true;
    Platform p = fresh.platform();
    try {
      main_menu(p, r, ".", "", road);
    } catch (const KeysRanOut&) {
    }
    EXPECT_EQ(fresh.console.line(4), "Client file: KVB.JSN (holds client A)") << c.keys;
    if (c.a_there) {
      EXPECT_EQ(fresh.files.bytes_of("KVA.JSN"), original) << c.keys;
    }
    const std::string to = c.saved_to;
    EXPECT_EQ(fresh.files.writes,
              to.empty() ? std::vector<std::string>{} : std::vector<std::string>{to})
        << c.keys;
    if (!to.empty()) {
      EXPECT_EQ(record_from_json(fresh.files.bytes_of(to), to).item_amounts[1], 2) << c.keys;
      EXPECT_EQ(client_file_of(load_record(road.record_file)), to) << c.keys;
    }
    if (*c.message) {
      EXPECT_EQ(fresh.console.line(14), c.message) << fresh.console.dump();
    }
  }

  // The file it was opened from holds another client by now: not saved over it.
  Record r = demo_client();
  set_client_file(r, "KVDEMO01.JSN");
  Record stranger = demo_client();
  stranger.client_code = "ZED";
  fake.files.add("KVDEMO01.JSN", record_to_json(stranger));
  fake.keyboard.type("3");
  fake.keyboard.stop_at_end = true;
  EXPECT_FALSE(run(r));
  EXPECT_TRUE(fake.files.writes.empty());
  EXPECT_EQ(row(14), "KVDEMO01.JSN holds client ZED: not saved over it");
}

// A client code with a PC character above 127 ("\x90" is "É") names no client file: a
// file made elsewhere with one is refused when it is opened, with the reason, before
// anything is written; one held in the record file is not saved under it. A client
// file's name with such bytes round-trips through the record file.
TEST_F(MainMenuTest, AClientCodeThatNamesNoFileIsRefusedWhereItIsRead) {
  Record odd = demo_client();
  odd.client_code =
      "\x90"
      "0";
  const std::string record = dir + "/KVSRETRN.JSON";
  for (const char* code : {"\x90"
                           "0",
                           "A B", "ABCDEFGHI", "A-1"}) {
    SCOPED_TRACE(code);
    FakeFiles files;
    Record r = odd;
    r.client_code = code;
    files.add("KVX.JSN", record_to_json(r));
    std::string notice;
    try {
      open_client(files, "KVX.JSN", record, notice);
      ADD_FAILURE() << "opened";
    } catch (const RecordFileError& e) {
      EXPECT_NE(std::string(e.what()).find("names no client file (a code is 1 to 8 letters or "
                                           "digits)"),
                std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(files.writes.empty());
    EXPECT_FALSE(fs::exists(record));
  }
  {
    FakeFiles files;
    Record lower = demo_client();
    lower.client_code = "demo01";  // lower case names a file as well
    files.add("KVdemo01.JSN", record_to_json(lower));
    std::string notice;
    EXPECT_EQ(open_client(files, "KVdemo01.JSN", record, notice).client_code, "demo01");
  }

  // Held in the record file: 3 saves nothing and says why.
  Record held = odd;
  set_client_file(held, "KVX.JSN");
  fake.keyboard.type("3");
  fake.keyboard.stop_at_end = true;
  EXPECT_FALSE(run(held));
  EXPECT_TRUE(fake.files.writes.empty());
  EXPECT_EQ(row(14),
            "Client code \"\x90"
            "0\" names no file (1 to 8 letters or digits): 4 copies it");

  // From the list: not opened, the client on hand stays.
  save_record(dir + "/KVODD.JSN", odd);
  Record r = demo_client();
  FakePlatform listed;
  listed.keyboard.type("6\rD");  // the only client listed; the one on hand dropped
  listed.keyboard.stop_at_end = true;
  DiskFiles disk;
  Platform on_disk{listed.console, listed.keyboard, disk, listed.programs, listed.printer};
  EXPECT_THROW(main_menu(on_disk, r, dir), KeysRanOut);
  EXPECT_EQ(r.client_code, "DEMO01");
  EXPECT_EQ(listed.console.line(14),
            "Client code \"\x90"
            "0\" names no file (1 to 8 letters or digits)")
      << listed.console.dump();

  // A client file's name with such bytes is written as the record's other texts are, so
  // the record file is UTF-8 and reads back to the same bytes.
  Record named = demo_client();
  set_client_file(named,
                  "KV\x90"
                  "0.JSN");
  const std::string json = record_to_json(named);
  EXPECT_NE(json.find("\"client_file\": \"KV\xc3\x89"
                      "0.JSN\""),
            std::string::npos)
      << json;
  EXPECT_EQ(client_file_of(record_from_json(json, "test")),
            "KV\x90"
            "0.JSN");
}

// A save keeps to the client folder: a client_file from the record that leads out of it
// is passed over for KV<code>.JSN there (said once, when the menu starts), and a name
// that is a link, a FIFO, a device, a folder or a file with no client is never saved
// over: one line names it and nothing is written.
TEST_F(MainMenuTest, ASaveKeepsToTheClientFolder) {
  for (const char* file : {"../KVA.JSN", "/elsewhere/KVA.JSN", "../x.JSN", "/tmp/notes.txt"}) {
    FakePlatform fresh;
    Record r = demo_client();
    r.client_code = "A";
    set_client_file(r, file);
    fresh.keyboard.type("3");
    fresh.keyboard.stop_at_end = true;
    Platform p = fresh.platform();
    main_menu(p, r, ".");
    EXPECT_EQ(fresh.files.writes, std::vector<std::string>{"KVA.JSN"}) << file;
    EXPECT_EQ(client_file_of(r), "KVA.JSN") << file;
  }
  FakePlatform told;
  Record r = demo_client();
  r.client_code = "A";
  set_client_file(r, "../KVA.JSN");
  told.keyboard.stop_at_end = true;
  Platform p = told.platform();
  EXPECT_THROW(main_menu(p, r, "."), KeysRanOut);
  EXPECT_EQ(told.console.line(14),
            "client_file names a file outside this folder; the client is saved as KVA.JSN");

  const struct {
    FileKind kind;
    const char* message;
  } kinds[] = {{FileKind::link, "KVA.JSN is a symbolic link: not saved over it"},
               {FileKind::fifo, "KVA.JSN is a FIFO: not saved over it"},
               {FileKind::device, "KVA.JSN is a device: not saved over it"},
               {FileKind::folder, "KVA.JSN is a folder: not saved over it"}};
  for (const auto& k : kinds) {
    FakePlatform fresh;
    fresh.files.set_kind("KVA.JSN", k.kind);
    Record a = demo_client();
    a.client_code = "A";
    fresh.keyboard.type("3");
    fresh.keyboard.stop_at_end = true;
    Platform q = fresh.platform();
    EXPECT_THROW(main_menu(q, a, "."), KeysRanOut);
    EXPECT_TRUE(fresh.files.writes.empty()) << k.message;
    EXPECT_EQ(fresh.console.line(14), k.message);
  }
  // A text file of the folder named by client_file: Enter at the save-as question does
  // not replace it.
  FakePlatform text;
  text.files.add("notes.txt", "my notes");
  Record a = demo_client();
  a.client_code = "A";
  set_client_file(a, "notes.txt");
  text.keyboard.type("3\r");
  text.keyboard.stop_at_end = true;
  Platform q = text.platform();
  EXPECT_THROW(main_menu(q, a, "."), KeysRanOut);
  EXPECT_TRUE(text.files.writes.empty());
  EXPECT_EQ(text.files.bytes_of("notes.txt"), "my notes");
  EXPECT_EQ(text.console.line(14), "notes.txt holds no client: not saved over it");
}

// The client list shows a link, a FIFO or a folder under a client file's name as what it
// is, and never opens it (a link may lead to a client of another folder).
TEST_F(MainMenuTest, TheClientListShowsWhatIsNoClientFile) {
  fs::create_directory(dir + "/other");
  Record far = demo_client();
  far.client_code = "L";
  save_record(dir + "/other/KVL.JSN", far);
  ASSERT_EQ(symlink("other/KVL.JSN", (dir + "/KVL.JSN").c_str()), 0);
  fs::create_directory(dir + "/KVD.JSN");
  DiskFiles disk;
  const std::vector<ClientEntry> clients = folder_clients(disk, dir, Record{});
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0].code, "D");
  EXPECT_EQ(clients[0].name, "(a folder: not opened)");
  EXPECT_FALSE(clients[0].readable);
  EXPECT_EQ(clients[1].code, "L");
  EXPECT_EQ(clients[1].name, "(a symbolic link: not opened)");
  EXPECT_FALSE(clients[1].readable);

  // The same through the platform's files, which the menu lists the folder with.
  Record a = demo_client();
  a.client_code = "A";
  fake.files.add("KVA.JSN", record_to_json(a));
  fake.files.set_modified("KVA.JSN", "2026-12-31 10:00");
  fake.files.set_kind("KVL.JSN", FileKind::link);
  fake.files.set_kind("KVF.JSN", FileKind::fifo);
  fake.files.add("sub/KVB.JSN", record_to_json(a));  // another folder's
  fake.files.add("NOTES.TXT", "notes");
  const std::vector<ClientEntry> listed = folder_clients(fake.files, ".", Record{});
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].code, "A");
  EXPECT_EQ(listed[0].saved, "2026-12-31 10:00");
  EXPECT_TRUE(listed[0].readable);
  EXPECT_EQ(listed[1].name, "(a FIFO: not opened)");
  EXPECT_EQ(listed[2].name, "(a symbolic link: not opened)");
  EXPECT_EQ(fake.files.reads, std::vector<std::string>{"KVA.JSN"});
}

// The save-as question offers only what can be done: a client's own file that exists
// already is not offered (it would not be saved over), and one that another road holds
// is refused and the question asked again, without it.
TEST_F(MainMenuTest, TheSaveAsQuestionOffersOnlyWhatCanBeDone) {
  Record a = demo_client();
  a.client_code = "A";
  set_client_file(a, "KVB.JSN");
  fake.files.add("KVA.JSN", record_to_json(a));
  fake.keyboard.type("32");
  fake.keyboard.stop_at_end = true;
  Record r = a;
  r.item_amounts[1] = 2;
  EXPECT_FALSE(run(r));
  EXPECT_EQ(row(22), "Save as (1) KVB.JSN, Esc goes back [1]:");
  EXPECT_EQ(row(23), "KVA.JSN exists already: it is not offered");
  EXPECT_EQ(fake.console.bells(), 1);
  EXPECT_TRUE(fake.files.writes.empty());

  FakePlatform held;
  Road road;
  road.claim_client = [](const std::string& file) {
    return file == "KVA.JSN" ? std::string("process 99 on /dev/pts/9") : std::string();
  };
  held.keyboard.type("32");
  held.keyboard.stop_at_end = true;
  Record s = a;
  Platform p = held.platform();
  EXPECT_THROW(main_menu(p, s, ".", "", road), KeysRanOut);
  EXPECT_EQ(held.console.line(22), "Save as (1) KVB.JSN, Esc goes back [1]:");
  EXPECT_EQ(held.console.line(23), "KVA.JSN is open in process 99 on /dev/pts/9");
  EXPECT_TRUE(held.files.writes.empty());
}

// With a code of 8 characters every question still fits in 79 columns.
TEST_F(MainMenuTest, TheSaveQuestionsFitWithALongCode) {
  Record r = demo_client();
  r.client_code = "ABCDEFGH";
  fake.keyboard.type("5");
  fake.keyboard.stop_at_end = true;
  EXPECT_FALSE(run(r));
  EXPECT_EQ(row(21), "Changes to KVABCDEFGH.JSN not saved: (S)ave, (D)rop, Esc goes back [S]:");

  FakePlatform asked;
  Record copy = demo_client();
  copy.client_code = "ABCDEFGH";
  set_client_file(copy, "KVZYXWVUT.JSN");
  asked.keyboard.type("3");
  asked.keyboard.stop_at_end = true;
  Platform p = asked.platform();
  EXPECT_THROW(main_menu(p, copy, "."), KeysRanOut);
  EXPECT_EQ(asked.console.line(21), "The file KVZYXWVUT.JSN holds client ABCDEFGH.");
  EXPECT_EQ(asked.console.line(22),
            "Save as (1) KVZYXWVUT.JSN, (2) KVABCDEFGH.JSN, Esc goes back [1]:");
}

// A new client that another road holds (another window made it a moment ago) is not
// taken on.
TEST_F(MainMenuTest, ANewClientHeldByAnotherRoadIsRefused) {
  Record r = demo_client();
  Road road;
  std::vector<std::string> claimed;
  road.claim_client = [&](const std::string& file) {
    claimed.push_back(file);
    return std::string("process 42 on /dev/pts/9");
  };
  fake.files.add("KVDEMO01.JSN", record_to_json(r));
  fake.keyboard.type("5NEW1\r" + new_client_walk("A", "B", '1'));
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(main_menu(p, r, ".", "", road), KeysRanOut);
  EXPECT_EQ(claimed, std::vector<std::string>{"KVNEW1.JSN"});
  EXPECT_EQ(r.client_code, "DEMO01");
  EXPECT_EQ(row(14), "KVNEW1.JSN is open in process 42 on /dev/pts/9");
}

// A start refused by another road says who holds it and takes another client file.
TEST_F(MainMenuTest, ARefusedStartOffersAnotherClient) {
  fake.keyboard.type("KVOTHER.JSN\r");
  Platform p = fake.platform();
  const std::string why =
      "The client KVDEMO01.JSN is open in process 4242 on /dev/pts/7, a window of its own "
      "that works on it now.";
  EXPECT_EQ(ask_another_client(p, why), "KVOTHER.JSN");
  EXPECT_EQ(row(6),
            "The client KVDEMO01.JSN is open in process 4242 on /dev/pts/7, a window of its");
  EXPECT_EQ(row(7), "own that works on it now.");
  EXPECT_NE(row(20).find("Another client file to open (Enter alone ends): KVOTHER.JSN"),
            std::string::npos);
  FakePlatform keyless;
  Platform q = keyless.platform();
  EXPECT_EQ(ask_another_client(q, why), "");
}

// A new client never takes the place of changes that are not in the client's file
// without the preparer's word.
TEST_F(MainMenuTest, ANewClientAsksAboutChangesThatAreNotSaved) {
  struct Case {
    const char* keys;
    bool saved_first;  // the client's file holds the client already
    bool file_after;   // KVDEMO01.JSN exists at the end
    const char* code;  // the client on hand at the end
  } cases[] = {
      {"5s", false, true, "DEMO01"},       // saved; then no key for the code
      {"5\r", false, true, "DEMO01"},      // Enter: the safe answer, save
      {"5dNEW1\r", false, false, "NEW1"},  // dropped
      {"5", false, false, "DEMO01"},       // Escape (below): back to the menu, not saved
      {"5NEW2\r", true, true, "NEW2"},     // nothing to lose: no question
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    if (c.saved_first) fresh.files.add("KVDEMO01.JSN", record_to_json(demo_client()));
    Record r = demo_client();
    fresh.keyboard.type(c.keys);
    if (std::string(c.keys) == "5") fresh.keyboard.press(key_escape);
    if (std::string(c.keys).size() > 3) fresh.keyboard.type(new_client_walk("A", "B", '1'));
    Platform p = fresh.platform();
    try {
      main_menu(p, r, ".");
    } catch (const ProgramStarted&) {  // the end of the keys: the report, then KVSSTOR
    }
    EXPECT_EQ(fresh.files.exists("KVDEMO01.JSN"), c.file_after) << c.keys;
    EXPECT_EQ(r.client_code, c.code) << c.keys;
    if (c.saved_first) {
      EXPECT_EQ(fresh.console.bells(), 0);  // no question took the N
    }
  }
}

}  // namespace
}  // namespace kvs::suite
