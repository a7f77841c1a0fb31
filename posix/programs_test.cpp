#include "posix/programs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "posix/atomic_file.h"
#include "platform/failure.h"
#include "record/record_file.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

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
    std::ofstream(dir / "bin" / name) << script;
    ::chmod((dir / "bin" / name).c_str(), mode);
  }

  // start() in a child process, after `in_child` there; gives the child's exit status.
  int start_in_child(const std::string& name, const Record& record,
                     const std::function<void()>& in_child = {}) {
    pid_t pid = fork();
    if (pid == 0) {
      if (in_child) in_child();
      ExecPrograms programs(nullptr, record_path, (dir / "bin").string());
      try {
        programs.start(name, record);
      } catch (const Failure& f) {
        _exit(100 + f.code % 100);
      }
      _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The signals ignored by the program SHOWSIG when a child of this test, with a terminal
  // on pipes, has run `before_start` (given the terminal and the starter) and then started
  // SHOWSIG. The child's exit status goes to `status` (0 when SHOWSIG ran).
  unsigned long long ignored_by_started_program(
      const std::function<void(Terminal&, ExecPrograms&)>& before_start, int& status) {
    const std::string out = (dir / "ignored").string();
    write_program("SHOWSIG", "#!/bin/sh\ngrep SigIgn /proc/$$/status > '" + out + "'\nexit 0\n");
    int keys[2], screen[2];
    if (pipe(keys) != 0 || pipe(screen) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
      Terminal terminal(keys[0], screen[1]);
      ExecPrograms programs(&terminal, record_path, (dir / "bin").string());
      before_start(terminal, programs);
      programs.start("SHOWSIG", Record{});
      _exit(99);
    }
    status = -1;
    waitpid(pid, &status, 0);
    for (int fd : {keys[0], keys[1], screen[0], screen[1]}) close(fd);
    if (!WIFEXITED(status)) return 0;
    status = WEXITSTATUS(status);
    std::ifstream in(out);
    std::string label, mask;
    in >> label >> mask;
    return label == "SigIgn:" ? std::stoull(mask, nullptr, 16) : 0;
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
  for (const char* name : {"KVSTOTL", "NOTEXEC", "ADIR", "../bin/NOTEXEC", "", "kvstotl"}) {
    try {
      programs.start(name, r);
      ADD_FAILURE() << name;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::file_not_found) << name;
    }
  }
  std::ifstream in(record_path);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "old");
}

TEST_F(ProgramStart, NamedProgramTakesOverWithTheRecordAndTheEnvironment) {
  const std::string out = (dir / "seen").string();
  write_program("KVSTOTL", "#!/bin/sh\ncp \"$KVS_TEST_RECORD\" '" + out +
                               "'\n[ \"$KVS_TEST_MARK\" = yes ] || exit 3\nexit 7\n");
  setenv("KVS_TEST_RECORD", record_path.c_str(), 1);
  setenv("KVS_TEST_MARK", "yes", 1);
  Record r;
  r.client_title = "HANDED \xCD OVER";
  r.item_amounts[72] = 470;
  EXPECT_EQ(start_in_child("KVSTOTL", r), 7);
  Record seen = load_record(out);
  EXPECT_EQ(seen.client_title, r.client_title);
  EXPECT_EQ(seen.item_amounts[72], 470);
}

// A record that cannot be written is never taken for a missing program: each cause has
// its own code, and the program is not started.
TEST_F(ProgramStart, RecordThatCannotBeWrittenHasTheCodeOfItsCause) {
  write_program("KVSTOTL", "#!/bin/sh\nexit 0\n");
  std::ofstream(dir / "plain") << "a file, not a folder";
  struct Case {
    fs::path record;
    int code;
  };
  const Case cases[] = {
      {dir / "no" / "record.json", code::path_not_found},     // the folder is gone
      {dir / "plain" / "record.json", code::path_not_found},  // a file on the way
  };
  for (const Case& c : cases) {
    ExecPrograms programs(nullptr, c.record.string(), (dir / "bin").string());
    EXPECT_EQ(failure_code([&] { programs.start("KVSTOTL", Record{}); }), c.code) << c.record;
  }
}

TEST_F(ProgramStart, RecordInAFolderThatMayNotBeWrittenIsPermissionDenied) {
  write_program("KVSTOTL", "#!/bin/sh\nexit 0\n");
  fs::create_directory(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0555);
  ::chmod(dir.c_str(), 0755);
  const pid_t pid = fork();
  if (pid == 0) {
    // Permissions do not hold for the superuser: become somebody else first.
    if (getuid() == 0 && setuid(65534) != 0) _exit(98);
    ExecPrograms programs(nullptr, (dir / "locked" / "record.json").string(),
                          (dir / "bin").string());
    _exit(failure_code([&] { programs.start("KVSTOTL", Record{}); }));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), code::permission_denied);
}

// The started program gets the signal dispositions this one was started with: SIGPIPE,
// ignored here for the printer, is not ignored there, and one that was ignored from the
// start stays ignored. When the start fails, this program's own come back.
TEST_F(ProgramStart, SignalDispositionsAreThoseThisProgramWasStartedWith) {
  write_program("BROKEN", "not a program\n");
  signal(SIGUSR2, SIG_IGN);  // as a job started in the background has it
  int status = 0;
  const unsigned long long ignored = ignored_by_started_program(
      [](Terminal&, ExecPrograms& programs) {
        ignore_signal(SIGPIPE);  // a program that prints
        const int code = failure_code([&] { programs.start("BROKEN", Record{}); });
        struct sigaction pipe_now {
        }, int_now{};
        sigaction(SIGPIPE, nullptr, &pipe_now);
        sigaction(SIGINT, nullptr, &int_now);
        if (code == 0 || pipe_now.sa_handler != SIG_IGN || int_now.sa_handler == SIG_DFL) _exit(97);
      },
      status);
  signal(SIGUSR2, SIG_DFL);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
  EXPECT_NE(ignored & (1ull << (SIGUSR2 - 1)), 0u);
}

// After the terminal has hung up, the program started next (the saving one) begins with
// SIGHUP ignored, so the hang-ups a closing window still sends cannot end it.
TEST_F(ProgramStart, AfterAHangUpTheNextProgramIgnoresHangUps) {
  int status = 0;
  const unsigned long long ignored =
      ignored_by_started_program([](Terminal&, ExecPrograms&) { raise(SIGHUP); }, status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(ignored & (1ull << (SIGHUP - 1)), 0u);
}

// A record that the record file holds byte for byte already is handed on without a
// write: no flush (the child would end with 97 at one), and the file, or the one a link
// names, is the same file as before. Every record that differs by a byte is written
// atomically, a new file in the old one's place.
TEST_F(ProgramStart, RecordTheFileHoldsAlreadyIsHandedOnWithoutAWrite) {
  const std::string out = (dir / "seen").string();
  write_program("KVSTOTL", "#!/bin/sh\ncp \"$KVS_TEST_RECORD\" '" + out + "'\nexit 7\n");
  Record r;
  r.client_title = "HANDED \xCD OVER";
  r.item_amounts[72] = 470;
  const std::string text = record_to_json(r);
  const auto no_flush = [] {
    save_calls().fsync = [](int) -> int { _exit(97); };
    save_calls().write = [](int, const void*, std::size_t) -> ssize_t { _exit(97); };
  };
  const auto inode = [](const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  };
  const std::string target = (dir / "target.json").string();
  for (bool through_link : {false, true}) {
    fs::remove(record_path);
    if (through_link) {
      std::ofstream(target, std::ios::binary) << text;
      fs::create_symlink(target, record_path);
    } else {
      std::ofstream(record_path, std::ios::binary) << text;
    }
    setenv("KVS_TEST_RECORD", record_path.c_str(), 1);
    const ino_t before = inode(record_path);
    EXPECT_EQ(start_in_child("KVSTOTL", r, no_flush), 7) << through_link;
    EXPECT_EQ(inode(record_path), before) << through_link;
    EXPECT_EQ(fs::is_symlink(record_path), through_link);
    EXPECT_EQ(read_file(out), text) << through_link;
  }
  fs::remove(record_path);

  struct Case {
    const char* what;
    std::string file;
  };
  std::string one_byte = text;
  one_byte[one_byte.find("470")] = '5';
  std::string other_layout = text;
  other_layout.replace(other_layout.find("\n"), 1, " ");
  const Case cases[] = {
      {"a byte changed", one_byte},
      {"a byte more", text + "\n"},
      {"a byte less", text.substr(0, text.size() - 1)},
      {"the same record in another layout", other_layout},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    std::ofstream(record_path, std::ios::binary | std::ios::trunc) << c.file;
    ::chmod(record_path.c_str(), 0640);
    const ino_t before = inode(record_path);
    EXPECT_EQ(start_in_child("KVSTOTL", r), 7) << c.what;
    EXPECT_NE(inode(record_path), before) << c.what;
    EXPECT_EQ(read_file(record_path), text) << c.what;
    EXPECT_EQ(fs::status(record_path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << c.what;
  }
  // A FIFO in the record file's place is never waited for: it is replaced, as before.
  fs::remove(record_path);
  ASSERT_EQ(::mkfifo(record_path.c_str(), 0600), 0);
  EXPECT_EQ(start_in_child("KVSTOTL", r, [] { ::alarm(10); }), 7);
  EXPECT_TRUE(fs::is_regular_file(record_path));
  EXPECT_EQ(read_file(record_path), text);
  // No record file yet: written, as before.
  fs::remove(record_path);
  EXPECT_EQ(start_in_child("KVSTOTL", r), 7);
  EXPECT_EQ(read_file(record_path), text);
  // A value that overflowed is refused before the file is looked at or touched.
  Record overflowed = r;
  overflowed.item_amounts[3] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(start_in_child("KVSTOTL", overflowed), 100 + code::overflow);
  EXPECT_EQ(read_file(record_path), text);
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
    EXPECT_NE(e.message.find(record_path), std::string::npos);
  }
  EXPECT_EQ(load_record(record_path).item_amounts[1], 12345);
}

TEST(ProgramDirectory, SettingOrTheRunningProgramsOwn) {
  setenv("KVS_PROGRAMS", "/opt/kvs/bin", 1);
  EXPECT_EQ(program_directory(), "/opt/kvs/bin");
  unsetenv("KVS_PROGRAMS");
  EXPECT_EQ(program_directory(), fs::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace kvs
