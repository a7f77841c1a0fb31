#include "posix/printer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/fakes.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

struct PrinterTest : ::testing::Test {
  void SetUp() override {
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
  good.close();
  EXPECT_EQ(read_bytes(path), "page one\r\n\f");

  DevicePrinter failing("|cat >/dev/null; exit 3");
  failing.send("x");
  EXPECT_EQ(failure_code([&] { failing.close(); }), code::device_io);
}

TEST_F(PrinterTest, ASpoolerThatGoesAwayIsADeviceFaultNotTheEnd) {
  DevicePrinter printer("|exit 0");
  // The pipe breaks once the command has gone; a large write meets it for sure.
  const std::string block(1 << 20, 'x');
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
    fcntl(screen[0], F_SETFL, O_NONBLOCK);
    DevicePrinter printer("|cat >/dev/null; echo oops >&2; grep SigIgn /proc/$$/status > '" + path +
                          "'");
    printer.send("x");
    printer.close();
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    if (now.sa_handler != SIG_IGN) _exit(91);  // ignored here, for the printer
    char byte;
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
  EXPECT_EQ(failure_code([&] { printer.send("x"); }), code::device_io);
}

// A process that is still there (a zombie not yet reaped counts as gone).
bool alive(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
  return false;
}

pid_t read_pid(const std::string& path) {
  const std::string text = read_bytes(path);
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// More than any pipe holds, so that a destination that does not read makes a send wait.
const std::string more_than_a_pipe_holds(4 << 20, 'x');

TEST_F(PrinterTest, ADestinationThatTakesNothingIsAPrinterFaultAndAHungSpoolerIsEnded) {
  const std::string pid_file = dir + "/pid";
  DevicePrinter printer("|echo $$ > '" + pid_file + "'; exec sleep 60",
                        std::chrono::milliseconds(200));
  EXPECT_EQ(failure_code([&] { printer.send(more_than_a_pipe_holds); }), code::device_io);
  EXPECT_TRUE(printer.timed_out());
  EXPECT_FALSE(printer.timed_out());  // told once
  const pid_t spooler = read_pid(pid_file);
  ASSERT_GT(spooler, 0);
  EXPECT_TRUE(alive(spooler));
  // Its input closed, it still does not end: ended here, a fault of the same kind.
  EXPECT_EQ(failure_code([&] { printer.close(); }), code::device_io);
  EXPECT_TRUE(printer.timed_out());
  EXPECT_FALSE(alive(spooler));
  if (alive(spooler)) ::kill(spooler, SIGKILL);
}

TEST_F(PrinterTest, ADeviceThatStopsTakingBytesIsAPrinterFault) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // open, never read
  ASSERT_GE(reader, 0);
  DevicePrinter printer(fifo, std::chrono::milliseconds(200));
  EXPECT_EQ(failure_code([&] { printer.send(more_than_a_pipe_holds); }), code::device_io);
  EXPECT_TRUE(printer.timed_out());
  ::close(reader);
}

// Stopped while a send waits: the send ends without a fault, the reset that follows is
// dropped when the spooler still takes nothing, and the hung spooler is ended at once.
TEST_F(PrinterTest, TheStopCheckEndsAWaitingSend) {
  const std::string pid_file = dir + "/pid";
  DevicePrinter printer("|echo $$ > '" + pid_file + "'; exec sleep 60", std::chrono::seconds(30));
  int asked = 0;
  printer.set_stop_check([&] { return ++asked == 2; });
  EXPECT_EQ(failure_code([&] { printer.send(more_than_a_pipe_holds); }), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(failure_code([&] {
              printer.send(
                  "\x1b"
                  "E\r\n");
            }),
            0);
  EXPECT_EQ(asked, 2);  // the reset is not stopped again
  const pid_t spooler = read_pid(pid_file);
  ASSERT_GT(spooler, 0);
  EXPECT_EQ(failure_code([&] { printer.close(); }), 0);
  EXPECT_FALSE(printer.timed_out());
  EXPECT_FALSE(alive(spooler));
  if (alive(spooler)) ::kill(spooler, SIGKILL);

  // The next run opens anew and prints as usual.
  const std::string path = dir + "/after";
  DevicePrinter next("|cat > '" + path + "'");
  next.set_stop_check([] { return true; });  // never asked: nothing waits
  next.send("page\f");
  next.close();
  EXPECT_EQ(read_bytes(path), "page\f");
}

// A name ending in .pdf goes through the converter of the program directory, started
// without a shell with the name as its one argument.
TEST_F(PrinterTest, APdfNameGoesThroughTheConverter) {
  const std::string programs = dir + "/programs";
  ASSERT_EQ(::mkdir(programs.c_str(), 0700), 0);
  const char* saved = std::getenv("KVS_PROGRAMS");
  const std::string saved_programs = saved ? saved : "";
  ::setenv("KVS_PROGRAMS", programs.c_str(), 1);
  const std::string converter = programs + "/KVSPDF";
  const auto write_converter = [&](const std::string& body) {
    std::ofstream(converter) << "#!/bin/sh\n" << body;
    ::chmod(converter.c_str(), 0700);
  };

  write_converter("echo $# > \"$1.count\"; cat > \"$1\"\n");
  // A shell would split this name and run its command; the converter gets it whole.
  const std::string pdf = dir + "/a b;$(echo x)'.pdf";
  DevicePrinter printer(pdf);
  printer.send("page one\f");
  printer.close();
  EXPECT_EQ(read_bytes(pdf), "page one\f");
  EXPECT_EQ(read_bytes(pdf + ".count"), "1\n");

  EXPECT_EQ(printer.converter_message(), "");

  // A converter that fails: its last line on standard error is kept, as the cause.
  write_converter(
      "cat > /dev/null; echo 'a first line' >&2; "
      "printf 'KVSPDF: cannot write out.pdf: the disk is full\\033[2J\\n' >&2; exit 4\n");
  DevicePrinter failing(dir + "/out.pdf");
  failing.send("x");
  EXPECT_EQ(failure_code([&] { failing.close(); }), code::device_io);
  EXPECT_EQ(failing.converter_message(), "KVSPDF: cannot write out.pdf: the disk is full [2J");

  ::unlink(converter.c_str());
  DevicePrinter missing(dir + "/out.pdf");
  const int sent = failure_code([&] { missing.send("x"); });
  EXPECT_EQ(sent != 0 ? sent : failure_code([&] { missing.close(); }), code::device_io);
  EXPECT_EQ(missing.converter_message(), "KVSPDF could not be started from the program folder");

  if (saved)
    ::setenv("KVS_PROGRAMS", saved_programs.c_str(), 1);
  else
    ::unsetenv("KVS_PROGRAMS");
}

TEST(FakePrinter, KeepsBytesAndFailsTheChosenSend) {
  FakePrinter printer;
  printer.fail_at(2, code::out_of_paper);
  printer.send("a");
  EXPECT_EQ(failure_code([&] { printer.send("b"); }), code::out_of_paper);
  printer.send("c");
  EXPECT_EQ(printer.bytes, "ac");
  EXPECT_EQ(printer.sends(), 3);
}

}  // namespace
}  // namespace kvs
