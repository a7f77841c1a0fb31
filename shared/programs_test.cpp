/*
 * Checks the starting and ending of programs with small shell scripts in a temporary bin
 * directory. A start that succeeds does not come back, so those tests fork through start_in_child
 * and judge the child's exit status. Refused starts throw Failure and can run in the test process,
 * as can end(), which leaves by throwing ProgramExit.
 */
#include "programs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "failure.h"
#include "record_file.h"

namespace kvs {
namespace {

namespace fs = std::filesystem;

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kvs-programs-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    fs::create_directory(dir / "bin");
    record_path = (dir / "record.json").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  void write_program(const std::string& name, const std::string& script, int mode = 0755) {
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // still open for writing.
    std::ofstream(dir / "bin" / name) << script;
    ::chmod((dir / "bin" / name).c_str(), mode);
  }

  // start() in a child process; gives the child's exit status.
  int start_in_child(const std::string& name, const Record& record) {
    pid_t pid = fork();
    if (pid == 0) {
      ExecPrograms programs(nullptr, record_path, (dir / "bin").string());
      try {
        programs.start(name, record);
      } catch (const Failure& f) {
        // Failures land in 100 to 199, apart from 99 (start returned) and the scripts' own small
        // statuses: code 57 gives 157.
        _exit(100 + f.code % 100);
      }
      _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  std::string record_path;
};

TEST_F(ProgramStart, MissingProgramIsFileNotFoundAndChangesNothing) {
  std::ofstream(record_path) << "old";
  write_program("NOTEXEC", "#!/bin/sh\n", 0644);
  fs::create_directory(dir / "bin" / "ADIR");
  ExecPrograms programs(nullptr, record_path, (dir / "bin").string());
  Record r;
  // KVSTOTL is not written in this test, so it is simply absent. ADIR normally has execute bits,
  // as directories do, so looking at the mode alone would let it through.
  for (const char* name : {"KVSTOTL", "NOTEXEC", "ADIR", "../bin/NOTEXEC", "", "kvstotl"}) {
    try {
      programs.start(name, r);
      ADD_FAILURE() << name;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::file_not_found) << name;
    }
  }
  // "old" is not even JSON, so a record saved before the program was checked would show here.
  std::ifstream in(record_path);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "old");
}

TEST_F(ProgramStart, NamedProgramTakesOverWithTheRecordAndTheEnvironment) {
  const std::string out = (dir / "seen").string();
  // The script copies the record as it found it, then exits 3 if the environment was lost; 7
  // therefore proves that both arrived.
  write_program("KVSTOTL", "#!/bin/sh\ncp \"$KVS_TEST_RECORD\" '" + out +
                               "'\n[ \"$KVS_TEST_MARK\" = yes ] || exit 3\nexit 7\n");
  setenv("KVS_TEST_RECORD", record_path.c_str(), 1);
  setenv("KVS_TEST_MARK", "yes", 1);
  Record r;
  // Byte 0xCD is outside ASCII, so the title survives only if its conversion to UTF-8 and back is
  // exact.
  r.client_title = "HANDED \xCD OVER";
  r.item_amounts[72] = 470;
  EXPECT_EQ(start_in_child("KVSTOTL", r), 7);
  Record seen = load_record(out);
  EXPECT_EQ(seen.client_title, r.client_title);
  EXPECT_EQ(seen.item_amounts[72], 470);
}

TEST_F(ProgramStart, RecordThatCannotBeWrittenIsAFailure) {
  write_program("KVSTOTL", "#!/bin/sh\nexit 0\n");
  // The program exists and can run, so the missing directory "no" is what makes the start fail.
  ExecPrograms programs(nullptr, (dir / "no" / "record.json").string(), (dir / "bin").string());
  try {
    programs.start("KVSTOTL", Record{});
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_NE(f.code, 0);
  }
}

TEST_F(ProgramStart, EndKeepsTheRecordAndGivesTheStatus) {
  ExecPrograms programs(nullptr, record_path, (dir / "bin").string());
  Record r;
  r.save_return_flag = 0;
  r.item_amounts[1] = 12345;
  try {
    programs.end(r, "cannot go on.", 1);
    ADD_FAILURE();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
    // The message has to name the record file, so that the user learns where the work was kept.
    EXPECT_NE(e.message.find(record_path), std::string::npos);
  }
  EXPECT_EQ(load_record(record_path).item_amounts[1], 12345);
}

TEST(ProgramDirectory, SettingOrTheRunningProgramsOwn) {
  setenv("KVS_PROGRAMS", "/opt/kvs/bin", 1);
  EXPECT_EQ(program_directory(), "/opt/kvs/bin");
  unsetenv("KVS_PROGRAMS");
  // On Linux /proc/self/exe links to the running executable, here the test binary itself.
  EXPECT_EQ(program_directory(), fs::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace kvs
