#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "kvsmain/client_info.h"
#include "suite/client_list.h"
#include "posix/disk_files.h"
#include "entry/entry.h"
#include "testing/fake_platform.h"
#include "kvsmain/federal_figures.h"
#include "kvsmain/kvsmain.h"
#include "record/record_file.h"
#include "program/record_keeper.h"
#include "record/slots.h"

namespace kvs::suite {
namespace {

using namespace slots;

namespace fs = std::filesystem;

Record sample_client() {
  Record r = empty_client();
  r.client_code = "C1";
  r.last_name = "DOE";
  r.first_name = "JANE";
  r.client_title = "DOE, JANE";
  r.taxpayer_id = "123-45-6789";
  r.filing_status = 2;
  r.spouse_name = "DOE";
  r.dependent_children_a = 1;
  r.dependent_children_b = 1;
  return r;
}

// Runs the information screen of an existing client with `keys`, then Enter to leave.
Record after_info(const std::string& keys, FakePlatform& fake, Record r = sample_client()) {
  fake.keyboard.type(keys + "\r");
  Platform p = fake.platform();
  EXPECT_TRUE(client_information(p, r, false)) << keys;
  return r;
}

TEST(ClientInfoScreen, EachFieldIsStoredByTheRulesOfItsKind) {
  struct Case {
    const char* keys;
    std::function<bool(const Record&)> stored;
  } cases[] = {
      {"1\rSMITH\r",
       [](const Record& r) { return r.last_name == "SMITH" && r.client_title == "SMITH, JANE"; }},
      {"1\r\r", [](const Record& r) { return r.last_name == "DOE"; }},      // Enter keeps
      {"3\r   \r", [](const Record& r) { return r.spouse_name.empty(); }},  // blanks empty it
      {"5\r111-22-3333\r", [](const Record& r) { return r.taxpayer_id == "111-22-3333"; }},
      {"7\r1 MAIN ST\r", [](const Record& r) { return r.street_address == "1 MAIN ST"; }},
      {"8\rTRENTON NJ 08600\r",
       [](const Record& r) { return r.city_state_zip == "TRENTON NJ 08600"; }},
      {"9\r0101\r", [](const Record& r) { return r.county_municipality_code == "0101"; }},
      {"10\r3\r", [](const Record& r) { return r.firm_record_number == 3; }},
      {"11\r4", [](const Record& r) { return r.filing_status == 4; }},
      {"11\r9\r", [](const Record& r) { return r.filing_status == 2; }},  // 9 refused, Enter keeps
      {"12\r60+5\r", [](const Record& r) { return r.taxpayer_age == 65; }},
      {"13\r70\r", [](const Record& r) { return r.spouse_age == 70; }},
      {"14\ry", [](const Record& r) { return r.taxpayer_blind == 1; }},
      {"15\ry15\rn", [](const Record& r) { return r.spouse_blind == 0; }},
      {"16\r3\r",
       [](const Record& r) { return r.dependent_children_a == 3 && r.dependent_children_b == 0; }},
      {"17\r2\r", [](const Record& r) { return r.other_dependents == 2; }},
      {"18\rY", [](const Record& r) { return r.taxpayer_checkoff == "Y"; }},
      {"19\rn19\r ", [](const Record& r) { return r.spouse_checkoff.empty(); }},
      {"12\r1e39\r", [](const Record& r) { return r.taxpayer_age == 0; }},  // too large: kept
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    EXPECT_TRUE(c.stored(after_info(c.keys, fake))) << c.keys << "\n" << fake.console.dump();
  }
  // A title typed apart from the names stays when the names change.
  FakePlatform fake;
  Record titled = sample_client();
  titled.client_title = "THE DOE HOUSEHOLD";
  EXPECT_EQ(after_info("1\rSMITH\r", fake, titled).client_title, "THE DOE HOUSEHOLD");
}

TEST(ClientInfoScreen, TheScreenShowsEveryFieldWithItsNumber) {
  FakePlatform fake;
  Record r = sample_client();
  r.taxpayer_age = 67;
  r.taxpayer_blind = 1;
  r.taxpayer_checkoff = "Y";
  fake.keyboard.type("\r");
  Platform p = fake.platform();
  client_information(p, r, false);
  const FakeConsole& c = fake.console;
  EXPECT_EQ(c.line(1), std::string(22, ' ') + "KVS TAX SUITE - CLIENT INFORMATION");
  EXPECT_EQ(c.line(3), "DOE, JANE" + std::string(57, ' ') + "123-45-6789");
  EXPECT_EQ(c.line(5),
            " 1 Last name            DOE" + std::string(13, ' ') + " 2 First name           JANE");
  EXPECT_EQ(c.line(7),
            " 5 Taxpayer's id number 123-45-6789     "
            " 6 Spouse's id number");
  EXPECT_EQ(c.line(10),
            " 9 County/muni. code" + std::string(20, ' ') + "10 Firm record number   1");
  EXPECT_EQ(c.line(12), "11 Filing status        Married filing jointly");
  EXPECT_EQ(c.line(13),
            "12 Taxpayer's age       67" + std::string(14, ' ') + "13 Spouse's age         0");
  EXPECT_EQ(c.line(14),
            "14 Taxpayer blind       Y" + std::string(15, ' ') + "15 Spouse blind         N");
  EXPECT_EQ(c.line(15),
            "16 Dependent children   2" + std::string(15, ' ') + "17 Other dependents     0");
  EXPECT_EQ(c.line(16), "18 Taxpayer check-off   Y" + std::string(15, ' ') + "19 Spouse check-off");
  EXPECT_EQ(c.line(20), "Field to change (1-19), Enter alone leaves:");
  EXPECT_EQ(c.cell(20, 1).foreground, 15);  // the question in the highlight pair
}

TEST(ClientInfoScreen, TheQuestionRefusesANumberThatNamesNoField) {
  FakePlatform fake;
  Record r = sample_client();
  fake.keyboard.type("20\r");
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(client_information(p, r, false), KeysRanOut);
  EXPECT_EQ(fake.console.line(23), "There is no field 20 on this screen");
  EXPECT_EQ(fake.console.bells(), 1);
}

// The names of the filing statuses are too long for one row: they go on to the next,
// each row within 79 columns, and both rows are cleared once a status is chosen.
TEST(ClientInfoScreen, TheFilingStatusNamesAreShownWholeAndThenCleared) {
  FakePlatform fake;
  Record r = sample_client();
  fake.keyboard.type("11\r");
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(client_information(p, r, false), KeysRanOut);
  EXPECT_EQ(fake.console.line(22),
            "1 Single, 2 Married filing jointly, 3 Married filing separately,");
  EXPECT_EQ(fake.console.line(23), "4 Head of household, 5 Qualifying widow(er)");

  FakePlatform chosen;
  after_info("11\r4", chosen);
  EXPECT_EQ(chosen.console.line(22), "");
  EXPECT_EQ(chosen.console.line(23), "");
}

// A new client is asked every field in turn, and its filing status has no default:
// Enter there is refused until a status is typed, and the screen cannot be left
// without one.
TEST(ClientInfoScreen, ANewClientWalksThroughTheFieldsAndMustChooseAFilingStatus) {
  FakePlatform fake;
  Record r = empty_client();
  r.client_code = "NEW";
  fake.keyboard.type("ROE\rRICHARD\r" + std::string(8, '\r') + "\r\r3" + "50\r\r" + "y\r" +
                     "2\r\r" + "\r\r" + "\r");
  Platform p = fake.platform();
  EXPECT_TRUE(client_information(p, r, true));
  EXPECT_EQ(r.filing_status, 3);
  EXPECT_EQ(fake.console.bells(), 2);  // the two Enters at the status
  EXPECT_EQ(r.client_title, "ROE, RICHARD");
  EXPECT_EQ(r.taxpayer_age, 50);
  EXPECT_EQ(r.taxpayer_blind, 1);
  EXPECT_EQ(r.dependent_children_a, 2);

  // Escape at the status leaves the walk: leaving with Enter asks for it again.
  FakePlatform again;
  Record s = empty_client();
  again.keyboard.type(std::string(10, '\r'));
  again.keyboard.press(key_escape);
  again.keyboard.type("\r1\r");
  Platform q = again.platform();
  EXPECT_TRUE(client_information(q, s, true));
  EXPECT_EQ(s.filing_status, 1);
  EXPECT_NE(again.console.dump().find("Field to change"), std::string::npos);

  // Escape at the field question gives the new client up.
  FakePlatform gone;
  Record t = empty_client();
  gone.keyboard.type(std::string(10, '\r') + "4" + std::string(8, '\r'));
  gone.keyboard.press(key_escape);
  Platform g = gone.platform();
  EXPECT_FALSE(client_information(g, t, true));
}

// Escape at any field of a new client's walk leaves the walk for the field question,
// with the fields typed so far kept; Escape there gives the new client up.
TEST(ClientInfoScreen, EscapeLeavesANewClientsWalkAtOnce) {
  const int fields[] = {2, 10, 11, 14};  // Escape at a text, a count, the choice, a Y/N
  for (const int field : fields) {
    FakePlatform fake;
    Record r = empty_client();
    fake.keyboard.type("SMITH\r");  // field 1
    for (int before = 2; before < field; ++before)
      fake.keyboard.type(before == 11 ? "2" : "\r");  // the status has no default
    fake.keyboard.press(key_escape);
    fake.keyboard.press(key_escape);
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    EXPECT_FALSE(client_information(p, r, true)) << field;
    EXPECT_EQ(r.last_name, "SMITH") << field;
    EXPECT_EQ(fake.console.line(20), "Field to change (1-19), Enter alone leaves:") << field;
  }
  // Left with Enter: the status is asked for, and the client is made with what was typed.
  FakePlatform fake;
  Record r = empty_client();
  fake.keyboard.type("SMITH\r");
  fake.keyboard.press(key_escape);
  fake.keyboard.type(
      "\r"
      "2"
      "\r");
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_TRUE(client_information(p, r, true));
  EXPECT_EQ(r.last_name, "SMITH");
  EXPECT_EQ(r.first_name, "");
  EXPECT_EQ(r.filing_status, 2);
}

// Every figure typed on the Federal screen reaches its New Jersey item through the
// entry program's carry on the client's first visit, whatever the Federal columns held
// before.
TEST(FederalFiguresScreen, TheCarryTakesEveryFigureAsTyped) {
  struct Figure {
    int field;
    double typed;
    int item_slot;
  } figures[] = {
      {1, 52000, 1}, {2, 310, 2},    {3, 120, 3},   {4, 450, 4},    {5, 9000, 5},   {6, 700, 6},
      {7, 12000, 7}, {8, 1500, 9},   {9, 2400, 10}, {10, 800, 11},  {11, 6000, 12}, {12, 3300, 13},
      {13, 275, 16}, {14, 4100, 32}, {15, 900, 33}, {16, 1850, 37}, {17, 1200, 38},
  };
  Record plain = sample_client();
  Record full = sample_client();  // the Federal columns full of other figures
  full.federal_detail_count = 2;
  for (int k = 0; k < 101; ++k) {
    full.federal_figures_a[k] = 10 + k;
    full.federal_figures_b[k] = 1000 + k;
  }
  for (int k = 0; k < 121; ++k) {
    full.federal_totals_a[k] = 20 + k;
    full.federal_totals_b[k] = 2000 + k;
  }
  full.federal_medical = 17;
  for (Record start : {plain, full}) {
    FakePlatform fake;
    std::string keys;
    for (const Figure& f : figures)
      keys += std::to_string(f.field) + "\r" + std::to_string(static_cast<long>(f.typed)) + "\r";
    fake.keyboard.type(keys + "\r");
    Platform p = fake.platform();
    federal_figures(p, start);
    EXPECT_EQ(fake.console.line(5).substr(0, 39), " 1 Wages, salaries, tips         52,000");
    EXPECT_EQ(fake.console.line(13).substr(0, 39), " 9 Rents and royalties            2,400");

    FakePlatform entry_run;  // no keys: the entry program's first menu ends the run
    Platform q = entry_run.platform();
    start.nj_started = 0;
    try {
      entry::run(q, start);
    } catch (const ProgramStarted&) {
    }
    ASSERT_TRUE(entry_run.programs.handed_over);
    const Record& carried = *entry_run.programs.handed_over;
    for (const Figure& f : figures)
      EXPECT_EQ(carried.item_amounts[f.item_slot], f.typed)
          << "field " << f.field << (start.federal_detail_count ? " with full columns" : "");
  }
}

TEST(FederalFiguresScreen, ShowsWhatTheCarryWouldTake) {
  FakePlatform fake;
  Record r = sample_client();
  r.federal_figures_a[0] = 100;  // wages from figure 0 while total 52 is 0
  r.federal_figures_b[0] = 23;
  r.federal_figures_a[6] = 1000;  // business income: figures 6 and 16 of both columns
  r.federal_figures_b[16] = -250;
  r.federal_nj_estimates = 1234567;
  fake.keyboard.type("\r");
  Platform p = fake.platform();
  federal_figures(p, r);
  const FakeConsole& c = fake.console;
  EXPECT_EQ(c.line(1), std::string(24, ' ') + "KVS TAX SUITE - FEDERAL FIGURES");
  EXPECT_EQ(c.line(5).substr(0, 39), " 1 Wages, salaries, tips            123");
  EXPECT_EQ(c.line(9).substr(0, 39), " 5 Business income                  750");
  EXPECT_EQ(c.line(12).substr(40), "17 NJ estimated payments      1,234,567");
}

class ClientListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kvs-list-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }
  void add(const std::string& code, const std::string& title, Single form) {
    Record r = empty_client();
    r.client_code = code;
    r.client_title = title;
    r.nj_form_code = form;
    save_record(dir + "/KV" + code + ".JSN", r);
  }
  std::string dir;
};

TEST_F(ClientListTest, TheFolderListsItsClientFilesInCodeOrder) {
  add("B2", "SECOND", 2);
  add("A1", "FIRST", 1);
  add("C3", "THIRD", 0);
  std::FILE* bad = std::fopen((dir + "/KVBAD.JSN").c_str(), "w");
  std::fputs("{not json", bad);
  std::fclose(bad);
  std::FILE* other = std::fopen((dir + "/NOTES.TXT").c_str(), "w");
  std::fclose(other);
  Record held = load_record(dir + "/KVB2.JSN");
  held.item_amounts[amount::wages] = 500;  // work on B2 that never reached its file
  DiskFiles disk;
  const std::vector<ClientEntry> list = folder_clients(disk, dir, held);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].code, "A1");
  EXPECT_EQ(list[0].name, "FIRST");
  EXPECT_EQ(list[0].form, "NJ-1040");
  EXPECT_FALSE(list[0].unsaved);
  EXPECT_EQ(list[1].code, "B2");
  EXPECT_EQ(list[1].form, "NJ-1040NR");
  EXPECT_TRUE(list[1].unsaved);
  EXPECT_EQ(list[2].code, "BAD");
  EXPECT_FALSE(list[2].readable);
  EXPECT_EQ(list[3].form, "");
  EXPECT_TRUE(std::regex_match(list[0].saved, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")))
      << list[0].saved;
  // The saved client itself is no unsaved work: not when the record file names the file
  // that a file made elsewhere does not name, nor when a change was made and undone (the
  // record file then still holds its account of changes).
  EXPECT_FALSE(folder_clients(disk, dir, load_record(dir + "/KVB2.JSN"))[1].unsaved);
  Record opened = load_record(dir + "/KVB2.JSN");
  set_client_file(opened, "KVB2.JSN");
  set_carried_text(opened, unsaved_changes_key, "10:42;item 11");
  EXPECT_FALSE(folder_clients(disk, dir, opened)[1].unsaved);
}

// Codes of one and of eight characters are listed and shown whole; a copy of a client
// in another file is listed as its own row, and the work the record file holds on the
// client is marked on the one file it was opened from.
TEST_F(ClientListTest, EveryCodeLengthIsListedAndWorkIsMarkedOnItsOwnFile) {
  add("A", "ONE LETTER", 1);
  add("ABCDEFGH", "EIGHT LETTERS", 2);
  add("JONES02", "JONES, AL", 1);
  fs::copy_file(dir + "/KVJONES02.JSN", dir + "/KVJCOPY.JSN");
  Record held = load_record(dir + "/KVJONES02.JSN");
  set_client_file(held, "KVJONES02.JSN");
  held.item_amounts[12] = 275;
  DiskFiles disk;
  const std::vector<ClientEntry> list = folder_clients(disk, dir, held);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].code, "A");
  EXPECT_EQ(list[1].code, "ABCDEFGH");
  EXPECT_EQ(fs::path(list[2].file).filename(), "KVJCOPY.JSN");
  EXPECT_FALSE(list[2].unsaved);
  EXPECT_EQ(fs::path(list[3].file).filename(), "KVJONES02.JSN");
  EXPECT_TRUE(list[3].unsaved);

  FakePlatform fake;
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(choose_client(p, held, list), KeysRanOut);
  EXPECT_EQ(fake.console.line(5).substr(0, 21), "  A        ONE LETTER");
  EXPECT_EQ(fake.console.line(6).substr(0, 24), "  ABCDEFGH EIGHT LETTERS");
  EXPECT_EQ(fake.console.line(6).substr(32, 9), "NJ-1040NR");
  // A file that is not its code's own is named before the client's name.
  EXPECT_EQ(fake.console.line(7).substr(0, 31), "  JONES02  KVJCOPY.JSN: JONES, ");
  EXPECT_EQ(fake.console.line(8).substr(0, 21), "* JONES02  JONES, AL ");
  EXPECT_EQ(fake.console.cell(8, 3).foreground, 15);  // the client on hand is lit
}

ClientEntry listed(std::string file, std::string code, std::string name, std::string form,
                   std::string saved, bool unsaved, bool readable) {
  ClientEntry e;
  e.file = std::move(file);
  e.code = std::move(code);
  e.name = std::move(name);
  e.form = std::move(form);
  e.saved = std::move(saved);
  e.unsaved = unsaved;
  e.readable = readable;
  return e;
}

std::vector<ClientEntry> many(int n) {
  std::vector<ClientEntry> list;
  for (int i = 0; i < n; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "C%02d", i);
    list.push_back(listed("/x/KV" + std::string(code) + ".JSN", code, "CLIENT " + std::to_string(i),
                          "NJ-1040", "2024-03-01 10:15", i == 3, i != 5));
  }
  return list;
}

TEST(ClientChooser, AClientIsChosenByItsCodeOrByMovingToIt) {
  struct Case {
    std::vector<int> keys;  // key codes; a text is typed key by key
    int chosen;
    int bells;
  } cases[] = {
      {{key_enter}, 0, 0},
      {{key_down, key_down, key_enter}, 2, 0},
      {{key_down, key_up, key_up, key_enter}, 0, 0},  // the top holds
      {{'c', '1', '2', key_enter}, 12, 0},
      {{'z', 'z', key_enter, 'c', '0', '1', key_enter}, 1, 1},  // refused, asked again
      {{'c', '0', '5', key_enter, key_down, key_enter}, 6, 1},  // a file that cannot be read
      {{key_page_down, key_enter}, 14, 0},
      // 14, 19 (the last), then 5: a file that cannot be read, and no key after it
      {{key_page_down, key_page_down, key_page_up, key_enter}, -2, 1},
      {{key_escape}, -1, 0},
      {{'c', '0', '7', key_backspace, '8', key_enter}, 8, 0},
  };
  const std::vector<ClientEntry> list = many(20);
  for (const Case& c : cases) {
    FakePlatform fake;
    for (int key : c.keys) fake.keyboard.press(key);
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    int chosen = -2;  // still asking when the keys ran out
    try {
      chosen = choose_client(p, sample_client(), list);
    } catch (const KeysRanOut&) {
    }
    EXPECT_EQ(chosen, c.chosen) << fake.console.dump();
    EXPECT_EQ(fake.console.bells(), c.bells) << fake.console.dump();
  }
}

TEST(ClientChooser, TheListScreenAndItsPages) {
  FakePlatform fake;
  fake.keyboard.press(key_page_down);
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  const std::vector<ClientEntry> list = many(20);
  EXPECT_THROW(choose_client(p, sample_client(), list), KeysRanOut);
  const FakeConsole& c = fake.console;
  EXPECT_EQ(c.line(1), std::string(25, ' ') + "KVS TAX SUITE - OPEN A CLIENT");
  EXPECT_EQ(c.line(4), "  Code     Name                 Form      Calc Printed   Refund/Due Saved");
  EXPECT_EQ(c.line(5),
            "  C14      CLIENT 14            NJ-1040" + std::string(29, ' ') + "03-01 10:15");
  EXPECT_EQ(c.cell(5, 3).foreground, 15);  // the one the Enter would open is lit
  EXPECT_EQ(c.cell(6, 3).foreground, 7);
  EXPECT_EQ(c.line(10),
            "  C19      CLIENT 19            NJ-1040" + std::string(29, ' ') + "03-01 10:15");
  EXPECT_EQ(c.line(11), "");
  EXPECT_EQ(c.line(19), "Page 2 of 2, by code    * the record file holds work on it not saved yet");
  EXPECT_EQ(c.line(20), "Find a client (code, name or id), Enter opens:");
  EXPECT_EQ(c.line(24), "KVC14.JSN: not printed");

  FakePlatform first;
  first.keyboard.stop_at_end = true;
  Platform q = first.platform();
  EXPECT_THROW(choose_client(q, sample_client(), list), KeysRanOut);
  EXPECT_EQ(first.console.line(8).substr(0, 6), "* C03 ");  // unsaved work marked

  // The client on screen is the one lit, on its page.
  FakePlatform on_hand;
  on_hand.keyboard.stop_at_end = true;
  Platform h = on_hand.platform();
  Record current = sample_client();
  current.client_code = "C16";
  set_client_file(current, "KVC16.JSN");
  EXPECT_THROW(choose_client(h, current, list), KeysRanOut);
  EXPECT_EQ(on_hand.console.line(7).substr(0, 6), "  C16 ");
  EXPECT_EQ(on_hand.console.cell(7, 3).foreground, 15);
  EXPECT_EQ(on_hand.console.cell(5, 3).foreground, 7);
  EXPECT_EQ(on_hand.console.line(19).substr(0, 11), "Page 2 of 2");
}

// Two files that hold the same client: each row names its file, the mark is only on the
// file whose work the record file holds, and typing the code asks which file.
TEST(ClientChooser, ACodeThatTwoFilesHoldAsksWhichFile) {
  const std::vector<ClientEntry> list = {
      listed("./KVJCOPY.JSN", "JONES02", "JONES, AL", "NJ-1040", "2024-03-01 10:15", false, true),
      listed("./KVJONES02.JSN", "JONES02", "JONES, AL", "NJ-1040", "2024-03-01 10:15", true, true),
      listed("./KVK1.JSN", "K1", "KAY", "", "2024-03-01 10:15", false, true),
  };
  struct Case {
    std::vector<int> keys;
    int chosen;  // -2: still asking when the keys ran out
  } cases[] = {
      {{'j', 'o', 'n', 'e', 's', '0', '2', key_enter, '2'}, 1},
      {{'j', 'o', 'n', 'e', 's', '0', '2', key_enter, '1'}, 0},
      {{'j', 'o', 'n', 'e', 's', '0', '2', key_enter, '3'}, -2},  // no third file: the bell
      {{'j', 'o', 'n', 'e', 's', '0', '2', key_enter, key_escape, 'k', '1', key_enter}, 2},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    for (int key : c.keys) fake.keyboard.press(key);
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    int chosen = -2;
    try {
      chosen = choose_client(p, empty_client(), list);
    } catch (const KeysRanOut&) {
    }
    EXPECT_EQ(chosen, c.chosen) << fake.console.dump();
    if (chosen == -2) {
      EXPECT_EQ(fake.console.line(23),
                "Client JONES02 is in (1) KVJCOPY.JSN, (2) KVJONES02.JSN, Esc goes back:");
      EXPECT_EQ(fake.console.line(5).substr(0, 30), "  JONES02  KVJCOPY.JSN: JONES,");
      EXPECT_EQ(fake.console.line(6).substr(0, 20), "* JONES02  JONES, AL");
    }
  }
}

}  // namespace
}  // namespace kvs::suite
