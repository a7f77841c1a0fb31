#include "suite/client_index.h"

#include <gtest/gtest.h>

#include "suite/client_list.h"
#include "testing/fake_platform.h"
#include "record/client_files.h"
#include "suite/suite_program.h"
#include "record/record_file.h"
#include "record/slots.h"

namespace kvs::suite {
namespace {

using namespace slots;

Record client(const std::string& code, const std::string& last, const std::string& first,
              const std::string& id) {
  Record r = empty_client();
  r.client_code = code;
  r.last_name = last;
  r.first_name = first;
  r.client_title = last + ", " + first;
  r.taxpayer_id = id;
  r.filing_status = 1;
  return r;
}

// A return as the computation leaves it: the form, and a refund or a balance due.
Record computed(Record r, double refund, double due) {
  r.nj_form_code = 1;
  r.item_amounts[amount::overpayment] = refund;
  r.item_amounts[amount::refund] = refund;
  r.item_amounts[amount::balance_due] = due;
  mark_computed(r);
  return r;
}

class ClientIndexTest : public ::testing::Test {
 protected:
  void add(const Record& r) { files.add("KV" + r.client_code + ".JSN", record_to_json(r)); }
  std::vector<ClientEntry> listed(IndexUse& use) { return indexed_clients(files, ".", &use); }
  FakeFiles files;
};

// The index saves reading: a listing reads only the files that changed since the last
// (or that it has no entry for), drops the gone ones, and what it shows is what the
// files hold. An index that cannot be read is rebuilt from the files.
TEST_F(ClientIndexTest, OnlyFilesChangedSinceTheIndexAreRead) {
  for (int i = 0; i < 30; ++i) add(client("C" + std::to_string(i), "LAST", "FIRST", ""));
  IndexUse first;
  EXPECT_EQ(listed(first).size(), 30u);
  EXPECT_EQ(first.files_read, 30);
  EXPECT_TRUE(first.index_written);
  ASSERT_TRUE(files.exists(".kvsindex"));

  IndexUse again;
  EXPECT_EQ(listed(again).size(), 30u);
  EXPECT_EQ(again.files_read, 0);
  EXPECT_FALSE(again.index_written);  // nothing changed: not written either

  Record changed = client("C7", "CHANGED", "NAME", "");
  add(changed);
  files.remove("KVC8.JSN");
  add(client("NEW", "NEWER", "ONE", ""));
  IndexUse after;
  const std::vector<ClientEntry> now = listed(after);
  EXPECT_EQ(after.files_read, 2);  // C7 and NEW
  EXPECT_EQ(now.size(), 30u);
  bool seen = false;
  for (const ClientEntry& e : now) {
    EXPECT_NE(e.code, "C8");
    if (e.code == "C7") {
      seen = true;
      EXPECT_EQ(e.name, "CHANGED, NAME");
    }
  }
  EXPECT_TRUE(seen);

  for (const char* damaged : {"KVSINDEX 1\nKVC1.JSN\tbroken\n", "not an index", ""}) {
    files.add(".kvsindex", damaged);
    IndexUse rebuilt;
    EXPECT_EQ(listed(rebuilt).size(), 30u) << damaged;
    EXPECT_EQ(rebuilt.files_read, 30) << damaged;
  }
}

// The index is kept by the folder's rules: never read or written through a link, and
// not written in a folder that cannot be written; the list is shown all the same.
TEST_F(ClientIndexTest, AnIndexThatIsNoFileOrCannotBeWrittenCostsOnlyTheReading) {
  add(client("A", "ONE", "X", ""));
  files.set_kind(".kvsindex", FileKind::link);
  IndexUse linked;
  EXPECT_EQ(listed(linked).size(), 1u);
  EXPECT_EQ(linked.files_read, 1);
  EXPECT_FALSE(linked.index_written);
  EXPECT_FALSE(files.exists(".kvsindex"));

  FakeFiles read_only;
  read_only.add("KVA.JSN", record_to_json(client("A", "ONE", "X", "")));
  read_only.set_read_only(".");
  IndexUse use;
  EXPECT_EQ(indexed_clients(read_only, ".", &use).size(), 1u);
  EXPECT_FALSE(use.index_written);
  EXPECT_TRUE(read_only.writes.empty());
}

// Where each return stands, from its file, the same through the index: computed since
// its last change or not, printed when and where, the refund or the balance due.
TEST_F(ClientIndexTest, WhereEachReturnStands) {
  add(client("NEVER", "A", "B", ""));
  add(computed(client("DONE", "C", "D", ""), 1234, 0));
  Record changed = computed(client("CHANGED", "E", "F", ""), 0, 567);
  changed.item_amounts[amount::wages] = 100;  // typed after the computation
  add(changed);
  Record printed = computed(client("PRINTED", "G", "H", ""), 0, 89);
  mark_printed(printed, "2027-01-03 10:42", "PDF /tmp/out/KVPRINTED.pdf");
  add(printed);
  for (int pass = 0; pass < 2; ++pass) {  // from the files, then from the index
    IndexUse use;
    std::map<std::string, ClientEntry> by_code;
    for (ClientEntry& e : listed(use)) by_code[e.code] = e;
    EXPECT_EQ(use.files_read, pass == 0 ? 4 : 0);
    EXPECT_EQ(by_code["NEVER"].computed, "");
    EXPECT_FALSE(by_code["NEVER"].has_result);
    EXPECT_EQ(by_code["DONE"].computed, "yes");
    EXPECT_EQ(by_code["DONE"].form, "NJ-1040");
    EXPECT_TRUE(by_code["DONE"].has_result);
    EXPECT_EQ(by_code["DONE"].result, 1234);
    EXPECT_EQ(by_code["CHANGED"].computed, "no");
    EXPECT_EQ(by_code["CHANGED"].result, -567);
    EXPECT_EQ(by_code["PRINTED"].computed, "yes");
    EXPECT_EQ(by_code["PRINTED"].printed, "2027-01-03 10:42 PDF /tmp/out/KVPRINTED.pdf");
  }
}

class ListScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeFiles files;
    const auto add = [&](Record r, const std::string& saved) {
      const std::string name = "KV" + r.client_code + ".JSN";
      files.add(name, record_to_json(r));
      files.set_modified(name, saved);
    };
    add(computed(client("SMITH01", "SMITH", "ANNA", "123-45-6789"), 1500, 0), "2027-01-02 09:00");
    add(client("JONES02", "JONES", "BOB", "987-65-4321"), "2027-01-03 11:00");
    add(computed(client("ADAMS03", "ADAMS", "CARL", "555-11-2222"), 0, 75), "2026-12-30 08:00");
    Record printed = computed(client("BROWN04", "BROWN", "DANA", "444-33-1234"), 10, 0);
    mark_printed(printed, "2027-01-03 10:42", "printer /dev/lp0");
    add(printed, "2027-01-01 10:00");
    list = folder_clients(files, ".", Record{});
  }
  // The codes of the rows shown after the keys, top to bottom.
  std::string rows_after(std::vector<int> keys) {
    FakePlatform fake;
    for (int k : keys) fake.keyboard.press(k);
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    try {
      choose_client(p, empty_client(), list);
    } catch (const KeysRanOut&) {
    }
    std::string codes;
    for (int row = 5; row <= 18; ++row) {
      const std::string line = fake.console.line(row);
      if (line.size() > 2)
        codes += (codes.empty() ? "" : " ") + line.substr(2, line.find(' ', 2) - 2);
    }
    screen = fake.console.dump();
    last_line = fake.console.line(24);
    return codes;
  }
  std::vector<ClientEntry> list;
  std::string screen;
  std::string last_line;
};

// Typing narrows the list as it goes, by any part of the code or the names or by the
// taxpayer's id number's digits; Backspace and Escape widen it again.
TEST_F(ListScreenTest, TypingFindsByCodeNameOrId) {
  const struct {
    std::vector<int> keys;
    const char* rows;
  } cases[] = {
      {{}, "ADAMS03 BROWN04 JONES02 SMITH01"},
      {{'s'}, "ADAMS03 JONES02 SMITH01"},
      {{'s', 'm'}, "SMITH01"},
      {{'0', '2'}, "JONES02"},
      {{'b', 'o', 'b'}, "JONES02"},
      {{'4', '3', '2', '1'}, "JONES02"},          // the id's last four digits
      {{'1', '2', '3', '4'}, "BROWN04 SMITH01"},  // any part of an id
      {{'a', 'n', 'n', 'a'}, "SMITH01"},
      {{'z', 'q'}, ""},
      {{'s', 'm', key_backspace}, "ADAMS03 JONES02 SMITH01"},
      {{'s', 'm', key_escape}, "ADAMS03 BROWN04 JONES02 SMITH01"},
  };
  for (const auto& c : cases) EXPECT_EQ(rows_after(c.keys), c.rows) << screen;
  // Enter opens the one the search leaves lit.
  FakePlatform fake;
  fake.keyboard.type("bob\r");
  Platform p = fake.platform();
  const int chosen = choose_client(p, empty_client(), list);
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(list[static_cast<std::size_t>(chosen)].code, "JONES02");
  // Escape with the search empty goes back.
  FakePlatform back;
  back.keyboard.press('s');
  back.keyboard.press(key_escape);
  back.keyboard.press(key_escape);
  Platform q = back.platform();
  EXPECT_EQ(choose_client(q, empty_client(), list), -1);
}

// One key for each order: code, name, status (never computed, changed since, computed,
// printed), the date saved (the latest first); the columns say where each return stands.
TEST_F(ListScreenTest, OneKeySortsAndTheColumnsSayWhereEachReturnStands) {
  EXPECT_EQ(rows_after({key_f3}), "ADAMS03 BROWN04 JONES02 SMITH01");
  EXPECT_EQ(rows_after({key_f4}), "JONES02 ADAMS03 SMITH01 BROWN04");
  EXPECT_EQ(rows_after({key_f5}), "JONES02 SMITH01 BROWN04 ADAMS03");
  EXPECT_EQ(rows_after({key_f5, key_f2}), "ADAMS03 BROWN04 JONES02 SMITH01");
  rows_after({key_f5, 's'});  // a search keeps the order
  EXPECT_NE(screen.find("Page 1 of 1, 3 of 4 found, by date"), std::string::npos) << screen;

  rows_after({});
  EXPECT_NE(screen.find(
                "  ADAMS03  ADAMS, CARL          NJ-1040   yes                  D 75 12-30 08:00"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(
                "  BROWN04  BROWN, DANA          NJ-1040   yes  01-03 PRN       R 10 01-01 10:00"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(
                "  SMITH01  SMITH, ANNA          NJ-1040   yes               R 1,500 01-02 09:00"),
            std::string::npos)
      << screen;
  EXPECT_EQ(last_line, "KVADAMS03.JSN: not printed");
  rows_after({key_down});
  EXPECT_EQ(last_line, "KVBROWN04.JSN: printed 2027-01-03 10:42 to printer /dev/lp0");
}

// F6 moves the lit client into ARCHIVE/ after a yes-or-no question (N keeps it), F7
// shows the archived clients, F6 there brings one back; the client on hand and a client
// another road holds stay where they are, and nothing is deleted.
TEST(ClientArchive, AClientIsArchivedAndBroughtBack) {
  FakePlatform fake;
  for (const char* code : {"A", "B", "C"})
    fake.files.add("KV" + std::string(code) + ".JSN", record_to_json(client(code, code, "X", "")));
  fake.files.hold_lock(".kvslocks/KVC.LCK", "process 7 on /dev/pts/7");
  Record on_hand = client("A", "A", "X", "");
  set_client_file(on_hand, "KVA.JSN");
  std::vector<ClientEntry> list = folder_clients(fake.files, ".", on_hand);
  // A (on hand) is lit: refused. Down to B: N keeps it, Y moves it. Down to C: held.
  for (int key : {key_f6, key_down, key_f6, int{'n'}, key_f6, int{'y'}}) fake.keyboard.press(key);
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  EXPECT_THROW(choose_client(p, on_hand, list, "."), KeysRanOut);
  EXPECT_EQ(fake.files.moves, (std::vector<std::string>{"KVB.JSN -> ARCHIVE/KVB.JSN"}));
  EXPECT_EQ(fake.console.line(23), "KVB.JSN is in ARCHIVE/ (F7 shows the archived clients)");
  EXPECT_EQ(fake.console.line(22), "F6 archives the one lit  F7 the archived clients");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].code, "C");
  EXPECT_EQ(fake.console.bells(), 1);  // the client on hand

  FakePlatform held;
  held.files = fake.files;
  for (int key : {key_down, key_f6, int{'y'}}) held.keyboard.press(key);
  held.keyboard.stop_at_end = true;
  Platform h = held.platform();
  EXPECT_THROW(choose_client(h, on_hand, list, "."), KeysRanOut);
  EXPECT_EQ(held.console.line(23), "KVC.JSN is not moved: it is open in process 7 on /dev/pts/7");
  EXPECT_TRUE(held.files.moves.size() == 1u);

  // The archived clients' page, and B brought back; Enter there opens nothing.
  FakePlatform back;
  back.files = fake.files;
  back.files.set_kind("ARCHIVE", FileKind::folder);
  for (int key : {key_f7, key_enter, key_f6, int{'y'}, key_escape}) back.keyboard.press(key);
  back.keyboard.stop_at_end = true;
  Platform b = back.platform();
  EXPECT_THROW(choose_client(b, on_hand, list, "."), KeysRanOut);
  EXPECT_EQ(back.files.moves.back(), "ARCHIVE/KVB.JSN -> KVB.JSN");
  EXPECT_TRUE(back.files.exists("KVB.JSN"));
  EXPECT_FALSE(back.files.exists("ARCHIVE/KVB.JSN"));
  EXPECT_EQ(back.console.line(1), std::string(25, ' ') + "KVS TAX SUITE - OPEN A CLIENT");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(back.console.line(5).substr(1, 3), " A ");
  EXPECT_EQ(back.console.line(6).substr(0, 4), "  B ");
}

}  // namespace
}  // namespace kvs::suite
