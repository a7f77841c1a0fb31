// The program's main on a pseudo-terminal: however `run` ends, the terminal is put back,
// standard error gets one line and the exit status says how it ended.
#include "posix/program_main.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/failure.h"
#include "record/record_file.h"

namespace kvs {
namespace {

namespace fs = std::filesystem;

std::string take_available(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

struct ProgramMain : ::testing::Test {
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    char name[] = "/tmp/kvs-main-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    record_ = (dir_ / "record.json").string();
    std::ofstream(record_) << record_to_json(Record{});
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs program_main in a child on the pseudo-terminal; the child's wait status, with
  // its standard error in `errors`.
  // `term` is TERM for the program (unset when null); `screen_on_pipe` sends its
  // standard output to a pipe instead of the terminal.
  int run_program(const std::function<void(Platform&, Record&)>& run, const char* term = "xterm",
                  bool screen_on_pipe = false) {
    int err[2];
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
      alarm(20);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      dup2(slave_, STDIN_FILENO);
      dup2(screen_on_pipe ? out[1] : slave_, STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      if (term)
        setenv("TERM", term, 1);
      else
        unsetenv("TERM");
      setenv("KVS_RECORD", record_.c_str(), 1);
      setenv("KVS_PROGRAMS", (dir_ / "bin").c_str(), 1);
      setenv("KVS_PRINTER", (dir_ / "printer").c_str(), 1);
      _exit(program_main("KVSTEST", run));
    }
    close(err[1]);
    close(out[1]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    errors = take_available(err[0]);
    piped = take_available(out[0]);
    close(err[0]);
    close(out[0]);
    return status;
  }

  void expect_restored() {
    termios now{};
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_iflag, before_.c_iflag);
    EXPECT_EQ(now.c_lflag, before_.c_lflag);
    for (int i = 0; i < NCCS; ++i) EXPECT_EQ(now.c_cc[i], before_.c_cc[i]) << "c_cc " << i;
    const std::string out = take_available(master_);
    EXPECT_NE(out.find("\x1b[0m\x1b[r"), std::string::npos) << out;
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  fs::path dir_;
  std::string record_;
  std::string errors;
  std::string piped;  // standard output, when on a pipe
};

// Out of memory in the save before exit, a programming error, anything at all thrown:
// never std::terminate with the terminal left raw.
TEST_F(ProgramMain, AnythingThatLeavesRunEndsWithOneLineAndTheTerminalBack) {
  struct Case {
    std::function<void()> raise;
    std::string line;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "KVSTEST: error 7: out of memory\n"},
      {[] { throw std::logic_error("bad \x1b[2J index"); },
       "KVSTEST: internal error: bad \\x1b[2J index\n"},
      {[] { throw 42; }, "KVSTEST: internal error: an unknown exception\n"},
      {[] {
         Failure failure(code::internal_error, 9900);
         failure.internal = true;
         throw failure;
       },
       "KVSTEST: error 51: an internal error, at place 9900 could not be handled\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const int status = run_program([&](Platform& p, Record&) {
      p.console.write("drawn");
      p.console.flush();
      c.raise();
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(errors, c.line);
    expect_restored();
  }
}

TEST_F(ProgramMain, AProgramExitGivesItsStatusAndMessage) {
  const int status = run_program([](Platform&, Record&) { throw ProgramExit{4, "gone."}; });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(errors, "KVSTEST: gone.\n");
  expect_restored();
}

// A terminal that cannot move its cursor is refused before anything is drawn or its
// modes changed; with the screen on a pipe, or no TERM at all, the program runs.
TEST_F(ProgramMain, ADumbTerminalIsRefusedWhereTheScreenIsATerminal) {
  const auto draw = [](Platform& p, Record&) {
    p.console.write("drawn");
    p.console.flush();
  };
  int status = run_program(draw, "dumb");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(errors, "KVSTEST: the terminal (TERM=dumb) cannot move its cursor\n");
  EXPECT_EQ(take_available(master_), "");
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag, before_.c_lflag);

  status = run_program(draw, "dumb", true);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
  EXPECT_NE(piped.find("drawn"), std::string::npos) << piped;

  status = run_program(draw, nullptr);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
  EXPECT_NE(take_available(master_).find("drawn"), std::string::npos);
}

}  // namespace
}  // namespace kvs
