// The real terminal on pipes and on a pseudo-terminal, and the disk files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "failure.h"
#include "terminal.h"
#include "test_support.h"

namespace kvs {
namespace {

// Setting the descriptor to -1 makes a second call harmless, so a test may close an end early and
// TearDown still closes the rest. Closing the same number twice could hit a descriptor opened in
// between.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    // A write may take only part of the bytes, so the loop drops what was taken and sends the
    // rest. The assertion returns from this helper alone; the calling test goes on.
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Whatever can be read from a non-blocking descriptor now.
std::string take_available(int fd) {
  std::string bytes;
  char buffer[4096];
  // The loop stops at end of file (0) or when nothing is waiting (-1), so a quiet descriptor gives
  // an empty string. On a blocking descriptor with a writer still open it would hang instead.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

// Sets the scrolling region to rows 1 to 25, and is expected once, ahead of the first flushed
// output.
constexpr std::string_view start_bytes = "\x1b[1;25r";
// Colours reset, scrolling region removed, cursor to the last row, then a new line. An ending
// signal sends only the first two of these.
constexpr std::string_view end_bytes = "\x1b[0m\x1b[r\x1b[25;1H\r\n";

// A terminal whose keyboard is a pipe the test writes to and whose screen is a pipe
// the test reads.
struct PipeTerminal : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(pipe(keys_), 0);
    ASSERT_EQ(pipe(screen_), 0);
    // Only the test's own end is non-blocking, so that screen() can return at once when nothing
    // was drawn.
    fcntl(screen_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (int* fd : {&keys_[0], &keys_[1], &screen_[0], &screen_[1]}) close_fd(*fd);
  }
  void type(std::string_view bytes) { write_bytes(keys_[1], bytes); }
  // This is the only write end, so the terminal reads what was already typed and then meets end of
  // file.
  void end_input() { close_fd(keys_[1]); }
  std::string screen() { return take_available(screen_[0]); }
  void close_screen() { close_fd(screen_[0]); }

  int keys_[2] = {-1, -1};
  int screen_[2] = {-1, -1};
};

// ---- Drawing ----

TEST_F(PipeTerminal, DrawingStepsGiveExactBytes) {
  Terminal t(keys_[0], screen_[1]);
  Console& c = t.console();
  c.set_colours(14, 1);
  c.locate(3, 5);
  // The literal is split because B is a hexadecimal digit: joined, the escape would swallow it and
  // read 0x1bB.
  c.write("A\x1b" "B");  // an escape byte from data shows as its glyph
  // Setting the same colours again must send nothing, so C follows B directly in the expected
  // bytes; only the change to 15 sends a new sequence.
  c.set_colours(14, 1);
  c.write("C");
  c.set_colours(15, 1);
  c.write("D");
  c.flush();
  // Colour 14 is bright yellow, 93 in ANSI, and background 1 is blue, 44. The three bytes after A
  // are the UTF-8 left arrow, the PC glyph for byte 27.
  EXPECT_EQ(screen(), std::string(start_bytes) +
                          "\x1b[0;93;44m\x1b[3;5H"
                          "A\xe2\x86\x90"
                          "BC\x1b[0;97;44mD");

  c.locate(1, 80);
  c.write("ab");  // after column 80 the cursor position is not trusted
  c.bell();
  c.flush();
  EXPECT_EQ(screen(), "\x1b[1;80Ha\x1b[2;1Hb\a");

  // A move with nothing written is still sent by the flush, so that the operator sees the cursor
  // there; the second flush finds it already in place and sends nothing.
  c.locate(10, 10);
  c.flush();
  EXPECT_EQ(screen(), "\x1b[10;10H");
  c.flush();
  EXPECT_EQ(screen(), "");
}

TEST_F(PipeTerminal, ClearAndScrollSetTheirColoursFirst) {
  Terminal t(keys_[0], screen_[1]);
  Console& c = t.console();
  // Nothing has been flushed yet, so this read must come back empty: the expected bytes below
  // still open with start_bytes.
  screen();
  c.clear();
  c.write("x");
  c.locate(25, 3);
  c.set_colours(2, 0);
  // On row 25 a line end has to scroll: the cursor goes to column 1 and ESC D moves the region up.
  // The new colours go out before that, because many terminals fill the fresh row with the current
  // background; column 3 is never visited.
  c.line_end();
  c.write("y");
  c.flush();
  EXPECT_EQ(screen(), std::string(start_bytes) +
                          "\x1b[0;37;40m\x1b[H\x1b[2Jx"
                          "\x1b[0;32;40m\x1b[25;1H\x1b" "Dy");
}

TEST_F(PipeTerminal, AFullRowShowsTheCursorAtColumn80) {
  Terminal t(keys_[0], screen_[1]);
  Console& c = t.console();
  c.locate(1, 79);
  // The two letters fill columns 79 and 80. Terminals differ on where the cursor stands after the
  // last column, so the flush must place it at 80 explicitly.
  c.write("ab");
  c.flush();
  const std::string out = screen();
  EXPECT_TRUE(out.ends_with("ab\x1b[1;80H")) << out;
}

TEST_F(PipeTerminal, ColourNumbersMapToAnsiAndNeverFail) {
  struct Case {
    int foreground, background;
    std::string sgr;
  };
  // PC colours swap red and blue against ANSI: 1 gives 34 and 4 gives 31. Colours 8 to 15 use the
  // bright codes from 90, or 100 for backgrounds. A foreground of 16 to 31 adds blinking, so 20 is
  // 16 + 4 and gives 31 with 5, while 32 wraps to 0. Backgrounds keep their low four bits: 17
  // gives 44 and -3 gives 13, thus 105. Foreground -1 is white without blinking.
  const std::vector<Case> cases = {
      {0, 0, "0;30;40"},     {1, 7, "0;34;47"},      {2, 3, "0;32;46"},
      {4, 5, "0;31;45"},     {6, 6, "0;33;43"},      {8, 15, "0;90;107"},
      {9, 12, "0;94;101"},   {14, 1, "0;93;44"},     {16, 0, "0;30;40;5"},
      {20, 0, "0;31;40;5"},  {31, 17, "0;97;44;5"},  {32, 16, "0;30;40"},
      {-1, -3, "0;97;105"},  {INT_MIN, INT_MAX, "0;30;107"},
  };
  for (const Case& k : cases) {
    {
      Terminal t(keys_[0], screen_[1]);
      t.console().set_colours(k.foreground, k.background);
      t.console().write("x");
      t.console().flush();
      EXPECT_EQ(screen(), std::string(start_bytes) + "\x1b[" + k.sgr + "m\x1b[1;1Hx")
          << k.foreground << "," << k.background;
    }
    // Takes the closing bytes that the destructor has just written, so that the next case compares
    // its own output only.
    screen();
  }
}

TEST_F(PipeTerminal, ControlBytesNeverReachTheTerminalRaw) {
  std::string data;
  for (int b = 0; b < 32; ++b) data += static_cast<char>(b);
  data += '\x7f';
  {
    Terminal t(keys_[0], screen_[1]);
    // Placing and flushing the cursor first leaves only the colour sequence ahead of the data. The
    // 33 glyphs fit in one row, so no cursor move with its own ESC can appear among them.
    t.console().locate(2, 1);
    t.console().flush();
    screen();
    t.console().write(data);
    t.console().flush();
    std::string out = screen();
    const std::string prefix = "\x1b[0;37;40m";  // the cursor is already there
    ASSERT_EQ(out.substr(0, prefix.size()), prefix);
    // The colour sequence holds a genuine ESC and must go before the scan. Bytes from 0x80 up pass
    // the scan, being parts of UTF-8 glyphs.
    out.erase(0, prefix.size());
    EXPECT_EQ(out.substr(0, 4), " \xe2\x98\xba");  // 0 is a blank, 1 the smiling face
    for (char ch : out) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 && b != 0x7f) << "raw byte " << int(b);
    }
  }
}

TEST_F(PipeTerminal, EndOfLifeFlushesAndResetsTheTerminal) {
  {
    Terminal t(keys_[0], screen_[1]);
    t.console().locate(5, 5);
    // The letter is left unflushed on purpose: the destructor has to send it before the reset
    // bytes.
    t.console().write("z");
  }
  EXPECT_EQ(screen(), std::string(start_bytes) + "\x1b[0;37;40m\x1b[5;5Hz" + std::string(end_bytes));
}

TEST_F(PipeTerminal, AFailedWriteIsADeviceError) {
  Terminal t(keys_[0], screen_[1]);
  close_screen();  // the reader is gone: EPIPE, and no SIGPIPE kills the test
  // Writing only collects bytes, so the broken pipe shows at the flush and not here.
  t.console().write("x");
  EXPECT_EQ(failure_code([&] { t.console().flush(); }), code::device_io);
  // With a key already waiting, the failure of read_key can come only from the screen, which it
  // flushes before it reads.
  type("k");
  t.console().write("y");
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::device_io);
  EXPECT_NO_THROW(t.suspend());  // the next program must still be started
}  // and the end of the terminal does not throw

// ---- Keys ----

TEST_F(PipeTerminal, KeysAreDecodedAndEndOfInputIsFailure62) {
  Terminal t(keys_[0], screen_[1]);
  // CR LF makes one Enter, ESC O P makes F1, and the three UTF-8 bytes are the double line, 205 in
  // the PC set. ESC [ A is no known key, so it comes out as three keys. The last ESC is settled by
  // the end of input, which makes ten keys in all.
  type("ab\r\n\x1bOP\xe2\x95\x90\x7f\x1b[A\x1b");
  end_input();
  std::vector<int> keys;
  for (int i = 0; i < 10; ++i) keys.push_back(t.keyboard().read_key());
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', key_enter, key_f1, 205, key_backspace,
                                    key_escape, '[', 'A', key_escape}));
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
  // The end of input is lasting: a repeated read must fail in the same way and not wait.
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
}

TEST_F(PipeTerminal, LoneEscapeAndCrDoNotWaitForMoreInput) {
  Terminal t(keys_[0], screen_[1]);
  // The input stays open here, so no end of file can settle the ESC; the reader must give up
  // waiting for the rest of an F1 by itself.
  type("\x1b");
  EXPECT_EQ(t.keyboard().read_key(), key_escape);
  type("\r");
  EXPECT_EQ(t.keyboard().read_key(), key_enter);
  // An ordinary key afterwards shows that neither the ESC nor the CR left anything behind in the
  // decoder.
  type("q");
  EXPECT_EQ(t.keyboard().read_key(), 'q');
}

TEST_F(PipeTerminal, ReadingAKeyFirstShowsWhatWasDrawn) {
  Terminal t(keys_[0], screen_[1]);
  t.console().write("hi");
  type("k");
  EXPECT_EQ(t.keyboard().read_key(), 'k');
  const std::string out = screen();
  EXPECT_NE(out.find("hi"), std::string::npos) << out;
}

TEST_F(PipeTerminal, F1PressedTakesTheF1AndKeepsOtherKeysInOrder) {
  Terminal t(keys_[0], screen_[1]);
  Keyboard& k = t.keyboard();
  EXPECT_FALSE(k.f1_pressed());  // nothing typed, input still open: no wait
  // Two F1 presses in different encodings stand among ordinary keys. One call removes both and
  // leaves a and b queued ahead of the c typed later.
  type("a\x1bOPb\x1b[11~");
  EXPECT_TRUE(k.f1_pressed());
  EXPECT_FALSE(k.f1_pressed());  // both presses were reported at once
  type("c");
  EXPECT_EQ(k.read_key(), 'a');
  EXPECT_EQ(k.read_key(), 'b');
  EXPECT_EQ(k.read_key(), 'c');
  type("\x1bO");  // half an F1 stays held for the next look
  EXPECT_FALSE(k.f1_pressed());
  type("P");
  EXPECT_TRUE(k.f1_pressed());
}

TEST_F(PipeTerminal, F1PressedAtTheEndOfInput) {
  Terminal t(keys_[0], screen_[1]);
  type("z");
  end_input();
  // Reaching the end of input is no failure for this look ahead; the z it read stays queued, and
  // only a later read_key reports the end.
  EXPECT_FALSE(t.keyboard().f1_pressed());
  EXPECT_EQ(t.keyboard().read_key(), 'z');
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
}

TEST_F(PipeTerminal, AfterAHangUpEveryKeyReadFails) {
  Terminal t(keys_[0], screen_[1]);
  type("abc");
  // The handler has run by the time raise returns, so the hang-up is known before the first read,
  // and the waiting letters must not be delivered.
  raise(SIGHUP);
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::device_io);
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::device_io);
}

// Waits for one byte from the other process; 0 when it is gone.
char hear(int fd) {
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : 0;
}
// The result is ignored because a lost partner shows up in hear, which then returns 0.
void say(int fd, char c) { [[maybe_unused]] ssize_t n = write(fd, &c, 1); }

TEST_F(PipeTerminal, AHangUpEndsAKeyReadThatIsWaiting) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a wait that never ends fails the test instead of hanging it
    Terminal t(keys_[0], screen_[1]);
    // Sent only once the Terminal exists, so its SIGHUP handler is in place before the parent
    // sends the signal. The signal may arrive just before the wait or during it; both must end the
    // read.
    say(ready[1], 'r');
    const int result = failure_code([&] { t.keyboard().read_key(); });
    // The failure code travels to the parent as the exit status. Using _exit keeps the child from
    // running the test framework's own ending.
    _exit(result);
  }
  // With the parent's copy of the write end closed, hear returns 0 if the child dies early instead
  // of waiting for ever.
  close(ready[1]);
  ASSERT_EQ(hear(ready[0]), 'r');
  close(ready[0]);
  kill(child, SIGHUP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), code::device_io);
}

// ---- Terminal modes on a pseudo-terminal ----

struct PseudoTerminal : ::testing::Test {
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // A skip here leaves out the test body, but TearDown still runs; descriptors not yet opened
    // are -1 and are passed over.
    if (master_ < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const char* name = ptsname(master_);
    ASSERT_NE(name, nullptr);
    slave_ = open(name, O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);

    // Cooked modes with a few unusual settings, so that a restore that puts back
    // defaults instead of what was there is caught.
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    before_.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    before_.c_iflag |= IXON | ICRNL | INLCR | IGNCR;
    before_.c_cc[VMIN] = 0;
    before_.c_cc[VTIME] = 7;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
    // tcsetattr succeeds when it could make even one of the changes, so the modes are read back
    // and later comparisons use what is really in force.
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);

    ASSERT_EQ(pipe(to_parent_), 0);
    ASSERT_EQ(pipe(to_child_), 0);
  }
  void TearDown() override {
    for (int* fd : {&master_, &slave_, &to_parent_[0], &to_parent_[1], &to_child_[0],
                    &to_child_[1]})
      close_fd(*fd);
  }

  // Modes belong to the terminal device and not to a process, so the parent sees here what the
  // child has set.
  termios modes() {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now;
  }

  void expect_raw() {
    const termios now = modes();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 0);
    // Raw mode concerns the keyboard only; output processing must stay as it was.
    EXPECT_EQ(now.c_oflag, before_.c_oflag);
  }

  void expect_restored() {
    const termios now = modes();
    EXPECT_EQ(now.c_iflag, before_.c_iflag);
    EXPECT_EQ(now.c_oflag, before_.c_oflag);
    EXPECT_EQ(now.c_cflag, before_.c_cflag);
    EXPECT_EQ(now.c_lflag, before_.c_lflag);
    for (int i = 0; i < NCCS; ++i) EXPECT_EQ(now.c_cc[i], before_.c_cc[i]) << "c_cc " << i;
  }

  // Runs `body` in a child on the pseudo-terminal; it talks to the test through
  // `say` and `hear`.
  pid_t start_child(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
      alarm(20);
      // Each side closes the pipe ends it does not use; otherwise it would hold them open itself
      // and never see that the other side is gone.
      close(to_parent_[0]);
      close(to_child_[1]);
      body();
      // Locals of the body, such as its Terminal, are destroyed by now; _exit then skips the
      // fixture's TearDown, which belongs to the parent.
      _exit(0);
    }
    close_fd(to_parent_[1]);
    close_fd(to_child_[0]);
    return child;
  }
  void child_says(char c) { say(to_parent_[1], c); }
  void child_waits() { hear(to_child_[0]); }
  char parent_hears() { return hear(to_parent_[0]); }
  void parent_says() { say(to_child_[1], 'g'); }

  int finish(pid_t child) {
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
  }

  int master_ = -1;
  int slave_ = -1;
  int to_parent_[2] = {-1, -1};
  int to_child_[2] = {-1, -1};
  termios before_{};
};

TEST_F(PseudoTerminal, RawWhileTheTerminalLivesAndRestoredAfter) {
  const pid_t child = start_child([&] {
    {
      Terminal t(slave_, slave_);
      child_says('r');
      child_waits();
    }
    // Said after the inner scope has closed while the child still lives, so the restored modes are
    // the destructor's work and not an effect of the process ending.
    child_says('d');
    child_waits();
  });
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  parent_says();
  ASSERT_EQ(parent_hears(), 'd');
  expect_restored();
  parent_says();
  const int status = finish(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PseudoTerminal, SuspendGivesTheModesBackAndResumeTakesThemAgain) {
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    child_says('r');
    child_waits();
    t.suspend();
    child_says('s');
    child_waits();
    t.resume();
    child_says('r');
    child_waits();
  });
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  parent_says();
  ASSERT_EQ(parent_hears(), 's');
  expect_restored();
  parent_says();
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  parent_says();
  const int status = finish(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expect_restored();
}

// Run once per signal that must end the program. SIGHUP is not among them, since it makes key
// reads fail and lets the program go on.
class EndingSignal : public PseudoTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, RestoresTheModesAndResetsTheScreenThenEnds) {
  const int signal_number = GetParam();
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    t.console().write("s");
    t.console().flush();
    child_says('r');
    t.keyboard().read_key();  // waits for a key that never comes
    // Reached only if the read returns; the parent then sees a normal exit and fails at
    // WIFSIGNALED.
    _exit(3);
  });
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  kill(child, signal_number);
  const int status = finish(child);
  // The child must die of the signal itself and not exit with a code, so that whoever started it
  // can tell what ended it.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), signal_number);
  expect_restored();
  const std::string out = take_available(master_);
  EXPECT_EQ(out, std::string(start_bytes) + "\x1b[0;37;40m\x1b[1;1Hs\x1b[0m\x1b[r");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// ---- Disk files ----

struct Disk : ::testing::Test {
  void SetUp() override {
    // A writable array is needed because mkdtemp puts the chosen name into it.
    char name[] = "/tmp/kvs_disk_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    write_bytes(fd, bytes);
    close(fd);
    return path;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  DiskFiles files;
};

TEST_F(Disk, ReadsARegularFileWhole) {
  // The length is given because the text holds a zero byte; without it the string would end after
  // A.
  const std::string bytes = std::string("A\0B\xff\r\n", 6);
  std::string big;
  // The low byte of i * 7 runs through all 256 values before repeating, so lost, doubled or
  // altered stretches show up in a long file.
  for (int i = 0; i < 300000; ++i) big += static_cast<char>(i * 7);
  put("KVSFIRM.DTA", bytes);
  put("BIG", big);
  put("EMPTY", "");
  EXPECT_TRUE(files.exists(path("KVSFIRM.DTA")));
  EXPECT_EQ(files.read_all(path("KVSFIRM.DTA")), bytes);
  EXPECT_EQ(files.read_all(path("BIG")), big);
  EXPECT_TRUE(files.exists(path("EMPTY")));
  EXPECT_EQ(files.read_all(path("EMPTY")), "");
}

TEST_F(Disk, NamesAreRelativeToTheCurrentDirectory) {
  put("KVSHELPF.HEL", "help");
  // The current directory belongs to the whole process, so the results are collected first and
  // checked once the old one is back.
  const auto was = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  const bool found = files.exists("KVSHELPF.HEL");
  const std::string bytes = files.read_all("KVSHELPF.HEL");
  const bool other_case = files.exists("kvshelpf.hel");
  std::filesystem::current_path(was);
  EXPECT_TRUE(found);
  EXPECT_EQ(bytes, "help");
  EXPECT_FALSE(other_case);
}

TEST_F(Disk, OnlyRegularFilesAreFound) {
  put("REAL", "x");
  ASSERT_EQ(mkdir(path("LASER").c_str(), 0755), 0);
  // Opening a FIFO for reading normally waits for a writer, so it must be turned down without such
  // a wait.
  ASSERT_EQ(mkfifo(path("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink(path("REAL").c_str(), path("LINK").c_str()), 0);
  ASSERT_EQ(symlink(path("LASER").c_str(), path("DIRLINK").c_str()), 0);
  // Cut at its zero byte this would name the existing REAL, so it checks that the whole name
  // counts.
  const std::string with_nul = path("REAL") + std::string(1, '\0') + "x";
  for (const std::string& name : {path("MISSING"), path("LASER"), path("FIFO"),
                                  path("DIRLINK"), with_nul, std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files.exists(name));
    EXPECT_EQ(failure_code([&] { files.read_all(name); }), code::file_not_found);
  }
  EXPECT_TRUE(files.exists(path("LINK")));
  EXPECT_EQ(files.read_all(path("LINK")), "x");
}

TEST_F(Disk, OtherErrorsKeepTheirOwnCodes) {
  put("REAL", "x");
  // REAL is a regular file and cannot contain anything, which is a path error, unlike a missing
  // name in an existing directory.
  EXPECT_FALSE(files.exists(path("REAL/INSIDE")));
  EXPECT_EQ(failure_code([&] { files.read_all(path("REAL/INSIDE")); }), code::path_not_found);
}

}  // namespace
}  // namespace kvs
