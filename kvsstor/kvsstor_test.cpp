#include "kvsstor/kvsstor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <utility>
#include <vector>

#include "suite/client_index.h"
#include "posix/disk_files.h"
#include "testing/fake_platform.h"
#include "record/client_files.h"
#include "record/record_file.h"
#include "record/slots.h"
#include "suite/suite_program.h"

namespace kvs::suite {
namespace {

using namespace slots;

class StandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kvs-standins-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The fake platform with the real disk's files, for what only a disk shows.
  Platform on_disk() { return {fake.console, fake.keyboard, disk, fake.programs, fake.printer}; }

  FakePlatform fake;
  DiskFiles disk;
  std::string dir;
};

TEST_F(StandIns, SavingProgramSavesTheClientFile) {
  Record r;
  r.client_code = "DEMO01";
  r.item_amounts[amount::wages] = 123.5;
  r.save_return_flag = 0;
  Platform p = on_disk();
  store_client(p, r, dir);
  EXPECT_EQ(load_record(dir + "/KVDEMO01.JSN").item_amounts[amount::wages], 123.5);
  // Low on the screen, where the shell's next lines do not scroll it away at once.
  EXPECT_EQ(fake.console.line(24), "KVSSTOR: client data saved to KVDEMO01.JSN");
}

TEST_F(StandIns, SavingProgramFailsLoudly) {
  for (const char* code : {"../x", "a/b"}) {
    Record r;
    r.client_code = code;
    Platform p = on_disk();
    try {
      store_client(p, r, dir);
      ADD_FAILURE() << code;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
  }
  Record r;
  r.client_code = "X";
  Platform p = on_disk();
  EXPECT_THROW(store_client(p, r, dir + "/missing"), ProgramExit);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A record with no client code (a hang-up at a menu with no client) is never saved to
  // a file: it stays in the record file.
  Record none;
  none.item_amounts[1] = 5;
  try {
    store_client(p, none, dir);
    ADD_FAILURE() << "saved";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  ASSERT_TRUE(fake.programs.kept);
  EXPECT_EQ(fake.programs.kept->item_amounts[1], 5);
}

// The client's file is written by the platform's atomic write, the one that flushes the
// file before it replaces the old one and its folder after (the posix layer's test), and
// by no other way.
TEST_F(StandIns, SavingProgramWritesTheClientFileAtomically) {
  Record r;
  r.client_code = "DEMO01";
  FakePlatform fakes;
  Platform p = fakes.platform();
  store_client(p, r, ".");
  store_client(p, r, ".");
  EXPECT_EQ(fakes.files.writes, (std::vector<std::string>{"KVDEMO01.JSN", "KVDEMO01.JSN"}));
  EXPECT_EQ(record_from_json(fakes.files.bytes_of("KVDEMO01.JSN"), "saved").client_code, "DEMO01");
}

// What goes to standard error shows the client's bytes escaped: a control byte in a
// client code or a file prefix must not reach the terminal.
TEST_F(StandIns, SavingProgramEscapesTheClientsBytesInItsMessage) {
  Record r;
  r.client_code = "\x1b]0;x\x07/..";
  Platform p = on_disk();
  try {
    store_client(p, r, dir);
    ADD_FAILURE() << "saved";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.message.find('\x1b'), std::string::npos) << e.message;
    EXPECT_NE(e.message.find(R"("\x1b]0;x\x07/..")"), std::string::npos) << e.message;
  }
  r.client_code = "X";
  try {
    store_client(p, r, dir + "/\x1b[2J\x82");  // the folder does not exist
    ADD_FAILURE() << "saved";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.message.find('\x1b'), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("/\\x1b[2J\xC3\xA9/KVX.JSN (error 76: no such folder)"),
              std::string::npos)
        << e.message;
  }
}

// A client file is never written through a link, nor over a FIFO, a device or a folder:
// the save ends loudly naming what is there, the client kept in the record file, and
// nothing outside the folder is touched.
TEST_F(StandIns, SavingProgramNeverWritesThroughALinkOrOverWhatIsNoFile) {
  std::filesystem::create_directory(dir + "/elsewhere");
  const std::string notes = dir + "/elsewhere/notes.txt";
  { std::ofstream(notes) << "notes"; }
  ASSERT_EQ(symlink("elsewhere/notes.txt", (dir + "/KVL.JSN").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/KVF.JSN").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/KVD.JSN");
  { std::ofstream(dir + "/KVT.JSN") << "a text, no client"; }
  const struct {
    const char* code;
    const char* what;
  } cases[] = {{"L", "is a symbolic link"},
               {"F", "is a FIFO"},
               {"D", "is a folder"},
               {"T", "holds no client"}};
  for (const auto& c : cases) {
    Record r;
    r.client_code = c.code;
    Platform p = on_disk();
    try {
      store_client(p, r, dir);
      ADD_FAILURE() << c.code << " saved";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
      EXPECT_NE(e.message.find(std::string("KV") + c.code + ".JSN " + c.what), std::string::npos)
          << e.message;
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/KVL.JSN"));
  std::ifstream in(notes);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "notes");
  EXPECT_TRUE(std::filesystem::is_fifo(dir + "/KVF.JSN"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/KVD.JSN"));
}

// A name from the record that leads out of the folder (client_file, or a file_prefix
// with a folder in it) is passed over for KV<code>.JSN in the folder, and said so.
TEST_F(StandIns, SavingProgramKeepsToTheFolder) {
  std::filesystem::create_directory(dir + "/in");
  for (const char* file : {"../KVA.JSN", "/tmp/KVA.JSN", "../x.JSN"}) {
    Record r;
    r.client_code = "A";
    set_client_file(r, file);
    Platform p = on_disk();
    store_client(p, r, dir + "/in");
    EXPECT_EQ(load_record(dir + "/in/KVA.JSN").client_code, "A") << file;
    EXPECT_FALSE(std::filesystem::exists(dir + "/KVA.JSN")) << file;
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.JSN")) << file;
    EXPECT_EQ(fake.console.line(23),
              "client_file names a file outside this folder; the client is saved as KVA.JSN")
        << file;
    std::filesystem::remove(dir + "/in/KVA.JSN");
  }
  Record r;
  r.client_code = "B";
  r.file_prefix = "../";
  Platform p = on_disk();
  store_client(p, r, dir + "/in");
  EXPECT_TRUE(std::filesystem::exists(dir + "/in/KVB.JSN"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/KVB.JSN"));
}

// A save goes to the file the client was opened from; one that fails (a full disk)
// ends loudly with the client kept in the record file, and a file that holds another
// client is never saved over.
TEST_F(StandIns, SavingProgramKeepsToTheClientsOwnFile) {
  Record r;
  r.client_code = "A";
  r.item_amounts[amount::wages] = 5;
  set_client_file(r, "KVB.JSN");
  Platform p = fake.platform();
  store_client(p, r, ".");
  EXPECT_EQ(fake.files.writes, std::vector<std::string>{"KVB.JSN"});
  EXPECT_EQ(record_from_json(fake.files.bytes_of("KVB.JSN"), "saved").item_amounts[amount::wages],
            5);

  fake.files.fail_write("KVB.JSN", code::disk_full);
  try {
    store_client(p, r, ".");
    ADD_FAILURE() << "saved on a full disk";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.message.find("could not be saved to KVB.JSN (error 61: the disk is full)"),
              std::string::npos)
        << e.message;
  }
  ASSERT_TRUE(fake.programs.kept);
  EXPECT_EQ(fake.programs.kept->item_amounts[amount::wages], 5);

  FakePlatform other;
  Record stranger;
  stranger.client_code = "Z";
  other.files.add("KVB.JSN", record_to_json(stranger));
  Platform q = other.platform();
  try {
    store_client(q, r, ".");
    ADD_FAILURE() << "saved over another client";
  } catch (const ProgramExit& e) {
    EXPECT_NE(e.message.find("KVB.JSN holds client \"Z\""), std::string::npos) << e.message;
  }
  EXPECT_EQ(other.files.writes, std::vector<std::string>{});
  EXPECT_EQ(record_from_json(other.files.bytes_of("KVB.JSN"), "kept").client_code, "Z");
}

}  // namespace
}  // namespace kvs::suite
