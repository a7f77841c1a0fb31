#include "kvsmain.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "failure.h"
#include "fake_platform.h"
#include "record_file.h"
#include "record_file_json.h"
#include "save_calls_log.h"

namespace kvs::suite {
namespace {

namespace fs = std::filesystem;

// The answers of a new client's information screen, field by field: the names, Enter
// for the other texts and numbers, the filing status, then Enter leaves the screen.
std::string new_client_walk(const std::string& last, const std::string& first, char status) {
  return last + "\r" + first + "\r" + std::string(8, '\r') + status + std::string(9, '\r');
}

Record demo_client() {
  Record r = empty_client();
  r.client_code = "DEMO01";
  r.client_title = "DEMO CLIENT";
  r.taxpayer_id = "123-45-6789";
  r.nj_started = 1;
  r.filing_status = 2;
  r.item_amounts[1] = 68500;
  r.calc_return_menu = "1";
  set_carried(r, {{"suite_client_id", "DEMO-0001"}});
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
    }
    return false;
  }
  bool run(Record& r) { return run(r, dir); }
  std::string row(int n) const { return fake.console.line(n); }
  // Every cell of the screen in one text, so that a wrapped line reads as one.
  std::string cells() const {
    std::string all;
    for (int i = 1; i <= 25; ++i) all += fake.console.full_line(i);
    return all;
  }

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
  EXPECT_EQ(row(8), "     3  Save the client and quit" + std::string(11, ' ') + "8  Federal figures");
  EXPECT_EQ(row(10), "     5  New client: an empty return");
  EXPECT_EQ(row(12), "State program left: KVSALTIN (the entry program stopped: the disk is full)");
  EXPECT_EQ(row(20), "Selection (1-8):");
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
    EXPECT_THROW(main_menu(p, r, dir), ProgramStarted);
    ASSERT_EQ(fresh.programs.started, c.program);
    const Record& handed = *fresh.programs.handed_over;
    EXPECT_EQ(handed.item_amounts[1], 68500);
    EXPECT_EQ(carried_json(handed)["suite_client_id"], "DEMO-0001");
    if (std::string(c.key) == "1") {
      EXPECT_EQ(handed.calc_return_menu, "");  // entry starts from its menu 1
      EXPECT_EQ(handed.state_program_name, "");
    } else {
      EXPECT_EQ(handed.print_status, 0);  // a new print run
      EXPECT_EQ(handed.copy_pass, 0);
    }
  }
}

TEST_F(MainMenuTest, SaveAndQuitWritesTheClientFile) {
  Record r = demo_client();
  fake.keyboard.type("3");
  EXPECT_TRUE(run(r));
  const Record saved = load_record(dir + "/KVDEMO01.JSN");
  EXPECT_EQ(record_to_json(saved), record_to_json(r));
  EXPECT_EQ(carried_json(saved)["suite_client_id"], "DEMO-0001");
  EXPECT_EQ(row(22), "Client data saved to KVDEMO01.JSN");
  EXPECT_EQ((fs::status(dir + "/KVDEMO01.JSN").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
}

// A saved client lasts through a power cut soon after the save: the file is flushed
// before it replaces the old one, and its folder after.
TEST_F(MainMenuTest, TheSavedClientFileIsFlushedAndSoIsItsFolder) {
  Record r = demo_client();
  save_record(dir + "/KVDEMO01.JSN", r);
  fake.keyboard.type("3");
  SaveCallsLog log;
  EXPECT_TRUE(run(r));
  EXPECT_EQ(log.seen_from(dir + "/KVDEMO01.JSN"), flushed_save(true));
}

TEST_F(MainMenuTest, ASaveThatFailsLosesNothingAndTheMenuComesBack) {
  Record r = demo_client();
  fake.keyboard.type("3");  // then no more keys
  EXPECT_FALSE(run(r, dir + "/missing"));
  EXPECT_NE(cells().find("The client file could not be saved (error 76); nothing is lost, try "
                         "again"),
            std::string::npos)
      << fake.console.dump();
  // The menu came back: the key that did not come is the end of input, reported at the
  // menu's key; then KVSSTOR saves.
  EXPECT_NE(cells().find("Selection (1-8): An unrecoverable error < 62 > on line < 120 > has "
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
  EXPECT_TRUE(fs::exists(dir + "/KVDEMO01.JSN"));
}

TEST_F(MainMenuTest, ARecordWithoutAClientAsksForANewEmptyClient) {
  Record r;
  set_carried(r, {{"left_over", 1}});
  fake.keyboard.type("new1\r" + new_client_walk("DOE", "JANE", '2') + "3");
  EXPECT_TRUE(run(r));
  const Record saved = load_record(dir + "/KVNEW1.JSN");
  EXPECT_EQ(saved.client_code, "NEW1");
  EXPECT_EQ(saved.client_title, "DOE, JANE");
  EXPECT_EQ(saved.last_name, "DOE");
  EXPECT_EQ(saved.first_name, "JANE");
  EXPECT_EQ(saved.filing_status, 2);
  EXPECT_EQ(saved.nj_started, 0);  // the entry program's first visit
  EXPECT_EQ(saved.firm_record_number, 1);
  EXPECT_EQ(saved.screen_colours, (std::array<Integer, 4>{15, 1, 7, 0}));
  EXPECT_FALSE(carried_json(saved).contains("left_over"));
}

TEST_F(MainMenuTest, ANewClientCopiedFromThisOne) {
  Record r = demo_client();
  fake.keyboard.type("4dcopy2\rcopied client\r3");  // d: DEMO01 was never saved
  EXPECT_TRUE(run(r));
  const Record saved = load_record(dir + "/KVCOPY2.JSN");
  EXPECT_EQ(saved.client_code, "COPY2");
  EXPECT_EQ(saved.client_title, "COPIED CLIENT");
  EXPECT_EQ(saved.item_amounts[1], 68500);
  EXPECT_EQ(saved.nj_started, 1);
  EXPECT_EQ(carried_json(saved)["suite_client_id"], "DEMO-0001");
  EXPECT_FALSE(fs::exists(dir + "/KVDEMO01.JSN"));
}

// A refused code is asked for again in place, the refusal under the question: the keys
// typed after it answer the question, never the menu.
TEST_F(MainMenuTest, ARefusedClientCodeIsAskedForAgainInPlace) {
  save_record(dir + "/KVOTHER.JSN", demo_client());
  struct Case {
    const char* keys;
    const char* refusal;
  } cases[] = {
      {"5dother\r", "The client KVOTHER.JSN exists already: open it with 6, or type another code"},
      {"5d../x\r", "A client code is 1 to 8 letters or digits"},
  };
  for (const Case& c : cases) {
    fs::remove(dir + "/KVDEMO01.JSN");  // so that each case is asked about it first
    FakePlatform fresh;
    Record r = demo_client();
    fresh.keyboard.type(c.keys);
    fresh.keyboard.stop_at_end = true;
    Platform p = fresh.platform();
    EXPECT_THROW(main_menu(p, r, dir), KeysRanOut);
    EXPECT_EQ(fresh.console.line(21),
              "New client code (1 to 8 letters or digits, Enter alone goes back):")
        << c.keys;
    EXPECT_EQ(fresh.console.line(22), c.refusal) << c.keys;
    EXPECT_EQ(fresh.console.bells(), 1) << c.keys;

    // What the preparer types next is a code, not a menu choice: "1" and Enter make
    // client 1 (its information screen comes), and no program is started.
    FakePlatform next;
    Record again = demo_client();
    next.keyboard.type(std::string(c.keys) + "1\r");
    next.keyboard.stop_at_end = true;
    Platform q = next.platform();
    EXPECT_THROW(main_menu(q, again, dir), KeysRanOut);
    EXPECT_FALSE(next.programs.started) << c.keys;
    EXPECT_EQ(next.console.line(1), std::string(22, ' ') + "KVS TAX SUITE - CLIENT INFORMATION");

    // Enter alone goes back to the menu with the client as it was.
    FakePlatform back;
    Record same = demo_client();
    back.keyboard.type(std::string(c.keys) + "\r3");
    Platform b = back.platform();
    main_menu(b, same, dir);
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
  main_menu(p, again, dir);  // Escape: back to the menu, then saved
  EXPECT_FALSE(gone.programs.started);
  EXPECT_TRUE(fs::exists(dir + "/KVDEMO01.JSN"));
}

TEST_F(MainMenuTest, TheMissingProgramPrompt) {
  Record r = demo_client();
  fake.programs.set_missing("KVSOUT");
  fake.keyboard.type("2");  // no key at the prompt: the end of input is reported there
  EXPECT_FALSE(run(r));
  EXPECT_NE(cells().find("THE PROGRAM FILE [KVSOUT] IS NOT FOUND: ANY KEY TRIES AGAIN, ESC GOES BACK"),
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
    main_menu(p, r, dir);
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
  EXPECT_THROW(main_menu(q, again, dir), ProgramExit);
  std::string screen;
  for (int i = 1; i <= 25; ++i) screen += alone.console.full_line(i);
  EXPECT_NE(screen.find("ERROR 76 WRITING KVSRETRN.JSON: ANY KEY TRIES AGAIN, ESC GOES BACK"),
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
  EXPECT_TRUE(run(r)) << fake.console.dump();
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
// never thrown away, nor work on another client.
TEST_F(MainMenuTest, OpeningAClientKeepsWorkThatWasNotSaved) {
  const std::string file = dir + "/KVDEMO01.JSN";
  const std::string record = dir + "/KVSRETRN.JSON";
  const Record saved = demo_client();
  save_record(file, saved);
  Record unsaved = saved;
  unsaved.item_amounts[4] = 777;  // entered, then the terminal was closed
  Record other = saved;
  other.client_code = "OTHER";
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
        open_client(file, record, notice);
        ADD_FAILURE() << c.what;
      } catch (const ClientInUse& e) {
        EXPECT_NE(std::string(e.what()).find("KVOTHER.JSN"), std::string::npos) << e.what();
      }
      EXPECT_EQ(load_record(record).client_code, "OTHER");  // left as it was
      continue;
    }
    const Record opened = open_client(file, record, notice);
    EXPECT_EQ(opened.item_amounts[4], c.dividends) << c.what;
    EXPECT_EQ(opened.item_amounts[1], 68500) << c.what;
    EXPECT_EQ(notice.empty(), !c.notice) << c.what;
  }
  // The notice is the menu's first message.
  std::string notice;
  save_record(record, unsaved);
  open_client(file, record, notice);
  FakePlatform shown;
  Record again = unsaved;
  shown.keyboard.type("1");
  Platform p = shown.platform();
  EXPECT_THROW(main_menu(p, again, dir, notice), ProgramStarted);
  EXPECT_EQ(shown.console.line(14),
            "Changes to this client that were not saved last time are kept: 3 saves them");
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
      {"5s", false, true, "DEMO01"},      // saved; then no key for the code
      {"5\r", false, true, "DEMO01"},     // Enter: the safe answer, save
      {"5dNEW1\r", false, false, "NEW1"},  // dropped
      {"5", false, false, "DEMO01"},      // Escape (below): back to the menu, not saved
      {"5NEW2\r", true, true, "NEW2"},     // nothing to lose: no question
  };
  for (const Case& c : cases) {
    fs::remove(dir + "/KVDEMO01.JSN");
    if (c.saved_first) save_record(dir + "/KVDEMO01.JSN", demo_client());
    FakePlatform fresh;
    Record r = demo_client();
    fresh.keyboard.type(c.keys);
    if (std::string(c.keys) == "5") fresh.keyboard.press(key_escape);
    if (std::string(c.keys).size() > 3) fresh.keyboard.type(new_client_walk("A", "B", '1'));
    Platform p = fresh.platform();
    try {
      main_menu(p, r, dir);
    } catch (const ProgramStarted&) {  // the end of the keys: the report, then KVSSTOR
    }
    EXPECT_EQ(fs::exists(dir + "/KVDEMO01.JSN"), c.file_after) << c.keys;
    EXPECT_EQ(r.client_code, c.code) << c.keys;
    if (c.saved_first) {
      EXPECT_EQ(fresh.console.bells(), 0);  // no question took the N
    }
  }
}

}  // namespace
}  // namespace kvs::suite
