/*
 * Drives the device printer against real files, FIFOs and shell commands, and checks the in-memory
 * fake at the end. The fixture gives each test its own directory under /tmp. Since a DevicePrinter
 * opens its destination at the first send, faults in opening are provoked by sending a byte, not
 * by constructing. Tests that arrange their own signal dispositions fork first and hand the
 * verdict back as the child's exit status.
 */
#include "printer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fakes.h"
#include "test_support.h"

namespace kvs {
namespace {

struct PrinterTest : ::testing::Test {
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/kvs-printer.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

TEST_F(PrinterTest, AFileIsAppendedToByEachRun) {
  const std::string path = dir + "/out.prn";
  {
    // The end of this scope closes the first run through the destructor; the second printer then
    // opens the same file anew.
    DevicePrinter printer(path);
    printer.send("first\r\n");
  }
  DevicePrinter printer(path);
  printer.send("second\f");
  printer.close();
  EXPECT_EQ(read_bytes(path), "first\r\nsecond\f");
}

TEST_F(PrinterTest, FaultsHaveThePrintersCodes) {
  struct Case {
    std::string destination;
    int code;
  };
  // /dev/full opens normally and fails the write with ENOSPC; the other three already fail in
  // open().
  const Case cases[] = {
      {"/dev/full", code::out_of_paper},
      {dir + "/no/such/dir/out.prn", code::device_io},
      {dir, code::device_io},  // a directory cannot be written
      {"", code::device_io},
  };
  for (const Case& c : cases) {
    DevicePrinter printer(c.destination);
    EXPECT_EQ(failure_code([&] { printer.send("x"); }), c.code) << c.destination;
  }
}

TEST_F(PrinterTest, ASpoolerCommandGetsTheBytesAndItsExitStatusCounts) {
  const std::string path = dir + "/spooled";
  DevicePrinter good("|cat > '" + path + "'");
  good.send("page one\r\n");
  good.send("\f");
  // close() waits for the shell to exit, so the file is complete before it is read.
  good.close();
  EXPECT_EQ(read_bytes(path), "page one\r\n\f");

  // cat drains the input first, so the send succeeds and the status 3 shows only in close().
  DevicePrinter failing("|cat >/dev/null; exit 3");
  failing.send("x");
  EXPECT_EQ(failure_code([&] { failing.close(); }), code::device_io);
}

TEST_F(PrinterTest, ASpoolerThatGoesAwayIsADeviceFaultNotTheEnd) {
  DevicePrinter printer("|exit 0");
  // The pipe breaks once the command has gone; a large write meets it for sure.
  const std::string block(1 << 20, 'x');
  // This variable does not hide the namespace in code::device_io, because a name before :: is
  // never looked up as a variable.
  int code = 0;
  for (int i = 0; i < 8 && code == 0; ++i) code = failure_code([&] { printer.send(block); });
  EXPECT_EQ(code, code::device_io);
}

// The spooler gets the signal dispositions this program was started with (SIGPIPE,
// which the printer ignores, is not ignored there; one ignored from the start stays
// so), and its messages do not reach the operator's screen.
TEST_F(PrinterTest, ASpoolerStartsAsThisProgramWasStartedAndKeepsOffTheScreen) {
  const std::string path = dir + "/ignored";
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGUSR2, SIG_IGN);
    int screen[2];
    if (pipe(screen) != 0 || dup2(screen[1], STDERR_FILENO) < 0) _exit(90);
    // This child keeps a write end open itself, so a blocking read of an empty pipe would never
    // end.
    fcntl(screen[0], F_SETFL, O_NONBLOCK);
    DevicePrinter printer("|cat >/dev/null; echo oops >&2; grep SigIgn /proc/$$/status > '" +
                          path + "'");
    printer.send("x");
    printer.close();
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    if (now.sa_handler != SIG_IGN) _exit(91);  // ignored here, for the printer
    char byte;
    // The spooler has been waited for, so a leaked "oops" would already be in the pipe; an empty
    // pipe makes read give -1, hence status 0.
    _exit(read(screen[0], &byte, 1) > 0 ? 92 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::istringstream in(read_bytes(path));
  std::string label, mask;
  in >> label >> mask;
  ASSERT_EQ(label, "SigIgn:");
  const unsigned long long ignored = std::stoull(mask, nullptr, 16);
  // Signal n is bit n-1 of the mask: where SIGPIPE is 13, its bit is 0x1000.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << mask;
  EXPECT_NE(ignored & (1ull << (SIGUSR2 - 1)), 0u) << mask;
}

// Started with SIGCHLD ignored, the spooler's exit status still counts.
TEST_F(PrinterTest, ASpoolerIsWaitedForEvenWhenChildrenWereIgnored) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGCHLD, SIG_IGN);
    DevicePrinter good("|cat >/dev/null");
    good.send("x");
    // While SIGCHLD is ignored, waitpid finds no child and close() throws, so a 0 here shows that
    // the status was really collected.
    const int good_code = failure_code([&] { good.close(); });
    DevicePrinter failing("|cat >/dev/null; exit 3");
    failing.send("x");
    const int failing_code = failure_code([&] { failing.close(); });
    _exit(good_code == 0 && failing_code == code::device_io ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PrinterTest, AFifoThatNobodyReadsCannotBeOpenedRatherThanHanging) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  DevicePrinter printer(fifo);
  // Without a reader, a non-blocking open for writing fails at once with ENXIO.
  EXPECT_EQ(failure_code([&] { printer.send("x"); }), code::device_io);
}

TEST(FakePrinter, KeepsBytesAndFailsTheChosenSend) {
  FakePrinter printer;
  printer.fail_at(2, code::out_of_paper);
  printer.send("a");
  EXPECT_EQ(failure_code([&] { printer.send("b"); }), code::out_of_paper);
  printer.send("c");
  // The refused "b" leaves no byte behind but still counts as a send.
  EXPECT_EQ(printer.bytes, "ac");
  EXPECT_EQ(printer.sends(), 3);
}

}  // namespace
}  // namespace kvs
