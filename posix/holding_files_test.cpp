#include "posix/holding_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/test_dirs.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

namespace fs = std::filesystem;

// Holding files in a temporary folder of the test's own ($TMPDIR).
class HoldingFiles : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    const char* was = getenv("TMPDIR");
    tmpdir_before = was ? std::optional<std::string>(was) : std::nullopt;
    setenv("TMPDIR", (dir + "/").c_str(), 1);  // a slash at its end is no matter
    for (const char* v : {"KVSOUT_HOLD", "KVSOUT_PDF", "KVSOUT_PRINTER", "KVS_PRINTER"})
      unsetenv(v);
  }
  void TearDown() override {
    if (tmpdir_before)
      setenv("TMPDIR", tmpdir_before->c_str(), 1);
    else
      unsetenv("TMPDIR");
    for (const char* v : {"KVSOUT_HOLD", "KVSOUT_PDF", "KVSOUT_PRINTER", "KVS_PRINTER"})
      unsetenv(v);
    TempDir::TearDown();
  }

  // A process id that is gone: a child that has ended and been waited for.
  static pid_t gone_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }

  // A holding folder as a road of process `pid` makes it, with its file.
  std::string folder_of(pid_t pid, const std::string& unique = "AbC123") {
    const std::string folder = at("KVSOUT-" + std::to_string(pid) + "-" + unique);
    EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
    put("KVSOUT-" + std::to_string(pid) + "-" + unique + "/KVSOUT.prn", "pages");
    return folder;
  }

  std::optional<std::string> tmpdir_before;
};

TEST_F(HoldingFiles, ANewHoldingFileIsAloneInAPrivateFolderNamedForItsRoad) {
  const std::string file = new_holding_file();
  const std::string folder = fs::path(file).parent_path().string();
  EXPECT_EQ(fs::path(file).filename(), "KVSOUT.prn");
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(dir));
  const std::string name = fs::path(folder).filename().string();
  EXPECT_EQ(name.rfind("KVSOUT-" + std::to_string(getpid()) + "-", 0), 0u) << name;
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_TRUE(own_holding_file(file));

  put(fs::relative(file, dir).string(), "A\r\n\f");
  EXPECT_EQ(read_holding_file(file), "A\r\n\f");
  remove_holding_file(file);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(read_holding_file(file), std::nullopt);
  EXPECT_TRUE(entries().empty());
}

// Only a holding file of this road, in a folder of its own that is no link, is read back
// or removed: never a file that a note merely names.
TEST_F(HoldingFiles, NothingButThisRoadsOwnHoldingFileIsReadOrRemoved) {
  fs::create_directory(at("elsewhere"));
  const std::string others = put("elsewhere/KVSOUT-x.prn", "someone else's");
  const std::string other_road = folder_of(getppid());
  const std::string mine = folder_of(getpid());
  fs::create_directory_symlink(mine, at("KVSOUT-" + std::to_string(getpid()) + "-Link12"));
  const std::string old_style = put("KVSOUT-abcdef.prn", "an old holding file's name");
  chmod(mine.c_str(), 0700);
  const std::string paths[] = {
      others,
      old_style,
      other_road + "/KVSOUT.prn",
      at("KVSOUT-" + std::to_string(getpid()) + "-Link12/KVSOUT.prn"),  // through a link
      mine + "/other.prn",
      mine + "/../KVSOUT-" + std::to_string(getppid()) + "-AbC123/KVSOUT.prn",
      "KVSOUT-" + std::to_string(getpid()) + "-AbC123/KVSOUT.prn",  // not absolute
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(own_holding_file(path));
    EXPECT_EQ(read_holding_file(path), std::nullopt);
    remove_holding_file(path);
    setenv("KVSOUT_HOLD", path.c_str(), 1);
    EXPECT_EQ(take_held_print().file, "");
    EXPECT_EQ(getenv("KVSOUT_HOLD"), nullptr);
  }
  EXPECT_EQ(read_bytes(others), "someone else's");
  EXPECT_EQ(read_bytes(old_style), "an old holding file's name");
  EXPECT_EQ(read_bytes(other_road + "/KVSOUT.prn"), "pages");
  EXPECT_EQ(read_bytes(mine + "/KVSOUT.prn"), "pages");
  EXPECT_TRUE(own_holding_file(mine + "/KVSOUT.prn"));
  EXPECT_EQ(read_holding_file(mine + "/KVSOUT.prn"), "pages");
}

// A new holding file first removes the holding folders of roads that are gone (killed,
// so that nothing of theirs removed them); a road still there keeps its own. The end of
// a road removes every holding folder of its own and nothing else.
TEST_F(HoldingFiles, FoldersOfRoadsThatAreGoneGoWithTheNextAndARoadsOwnWithItsEnd) {
  const std::string dead = folder_of(gone_process());
  const std::string alive = folder_of(getppid());
  const std::string mine = folder_of(getpid());
  const std::string strange = at("KVSOUT-" + std::to_string(gone_process()) + "-toolong1");
  fs::create_directory(strange);
  const std::string made = new_holding_file();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive + "/KVSOUT.prn"));
  EXPECT_TRUE(fs::exists(mine + "/KVSOUT.prn"));
  EXPECT_TRUE(fs::exists(strange));
  EXPECT_TRUE(fs::exists(made));

  remove_own_holding_files();
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_FALSE(fs::exists(fs::path(made).parent_path()));
  EXPECT_TRUE(fs::exists(alive + "/KVSOUT.prn"));
}

// A note in the environment: the printer of the started programs is the holding file,
// and taking the note back sets the printer as it was.
TEST_F(HoldingFiles, ANoteHoldsTheRunAndTakingItSetsThePrinterBack) {
  for (const char* before : {"/dev/lp0", ""}) {
    SCOPED_TRACE(before);
    if (*before) setenv("KVS_PRINTER", before, 1);
    const std::string file = new_holding_file();
    note_held_print({file, "out.pdf"});
    EXPECT_EQ(std::string(getenv("KVS_PRINTER")), file);
    const HeldPrint held = take_held_print();
    EXPECT_EQ(held.file, file);
    EXPECT_EQ(held.pdf, "out.pdf");
    EXPECT_EQ(getenv("KVS_PRINTER") != nullptr, *before != 0);
    if (*before) {
      EXPECT_EQ(std::string(getenv("KVS_PRINTER")), before);
    }
    EXPECT_EQ(take_held_print().file, "");  // taken once
    remove_holding_file(file);
    unsetenv("KVS_PRINTER");
  }
}

}  // namespace
}  // namespace kvs
