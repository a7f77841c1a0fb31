// The rescue file on a real disk: where it goes, its mode, its content, and the program
// start and end that fall back on it when the record file cannot be written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/failure.h"
#include "posix/programs.h"
#include "record/record_file.h"
#include "record/rescue_file.h"
#include "testing/test_dirs.h"

namespace kvs {
namespace {

namespace fs = std::filesystem;

struct Rescue : TempDir {
  Rescue() {
    record.client_code = "C01";
    record.item_amounts[12] = 4321;
    record.answers[1] = "Y";
  }
  Record record;
};

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(Rescue, WritesTheRecordToANewOwnerOnlyFile) {
  const mode_t old_mask = umask(0);  // a careless umask must not open it to others
  const std::string path = write_rescue_file(record, {dir});
  umask(old_mask);
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir));
  const std::string name = fs::path(path).filename().string();
  EXPECT_EQ(name.rfind("KVS-RESCUE-C01-", 0), 0u) << name;
  EXPECT_TRUE(name.ends_with(".json")) << name;
  EXPECT_EQ(mode_of(path), 0600u);
  const Record back = load_record(path);
  EXPECT_EQ(back.item_amounts[12], 4321);
  EXPECT_EQ(record_to_json(back), record_to_json(record));

  // A second rescue never takes the first one's place, even within the same second.
  const std::string second = write_rescue_file(record, {dir});
  EXPECT_NE(second, path);
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Rescue, ClientCodeGivesOnlyItsLettersAndDigitsToTheName) {
  record.client_code = "../A\x1b/B";
  const std::string name = fs::path(write_rescue_file(record, {dir})).filename().string();
  EXPECT_EQ(name.rfind("KVS-RESCUE-AB-", 0), 0u) << name;
  EXPECT_EQ(entries().size(), 1u);  // in the folder itself, nowhere above it
}

TEST_F(Rescue, FallsBackToTheNextFolderAndFailsWhenNoneTakesIt) {
  fs::create_directory(at("second"));
  put("a-file", "x");
  const std::string path = write_rescue_file(record, {at("gone"), at("a-file"), at("second")});
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(at("second")));
  EXPECT_EQ(load_record(path).item_amounts[12], 4321);

  try {
    write_rescue_file(record, {at("gone"), at("also-gone")});
    ADD_FAILURE() << "written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::path_not_found);
  }
}

TEST_F(Rescue, FolderThatCannotBeWrittenIsPassedOver) {
  fs::create_directory(at("locked"));
  fs::create_directory(at("open"));
  chmod(at("locked").c_str(), 0500);
  chmod(at("open").c_str(), 0777);
  const int result = as_ordinary_user(dir, [&] {
    const std::string path = write_rescue_file(record, {at("locked"), at("open")});
    return fs::path(path).parent_path() == fs::path(at("open")) ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(entries(at("locked")).empty());
  EXPECT_EQ(entries(at("open")).size(), 1u);
}

TEST_F(Rescue, FoldersAreHomeThenTheTemporaryFolder) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  const char* tmp = std::getenv("TMPDIR");
  const std::string saved_tmp = tmp ? tmp : "";
  setenv("HOME", "/home/p", 1);
  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(rescue_folders(), (std::vector<std::string>{"/home/p", "/var/tmp", "/tmp"}));
  setenv("HOME", "", 1);
  unsetenv("TMPDIR");
  EXPECT_EQ(rescue_folders(), std::vector<std::string>{"/tmp"});
  if (home)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");
  if (tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);
}

// The program start tells a record file that cannot be written from a missing program,
// and the end puts a record the record file cannot take into a rescue file in $HOME.
TEST_F(Rescue, ProgramStartAndEndWithTheRecordFolderGone) {
  const std::string record_file = at("gone/KVSRETRN.JSON");
  ExecPrograms programs(nullptr, record_file, "/bin");
  try {
    programs.start("KVSNOSUCH", record);
    ADD_FAILURE() << "started";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::file_not_found);
    EXPECT_FALSE(failure.record_unwritten);
  }
  try {
    programs.start("true", record);  // there, but the record cannot be handed over
    ADD_FAILURE() << "started";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::path_not_found);
    EXPECT_TRUE(failure.record_unwritten);
  }

  fs::create_directory(at("home"));
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  setenv("HOME", at("home").c_str(), 1);
  try {
    programs.end(record, "ending.", 0);
    ADD_FAILURE() << "came back";
  } catch (const ProgramExit& exit) {
    EXPECT_NE(exit.status, 0);
    ASSERT_EQ(entries(at("home")).size(), 1u);
    const std::string rescued = at("home") + "/" + *entries(at("home")).begin();
    EXPECT_NE(exit.message.find("could not be written (error 76: no such folder)"),
              std::string::npos)
        << exit.message;
    EXPECT_NE(exit.message.find(rescued), std::string::npos) << exit.message;
    EXPECT_EQ(load_record(rescued).item_amounts[12], 4321);
  }
  if (home)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace kvs
