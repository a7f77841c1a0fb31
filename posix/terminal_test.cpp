// The real terminal on pipes and on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Whatever can be read from a non-blocking descriptor now.
std::string take_available(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

constexpr std::string_view start_bytes = "\x1b[1;25r";
constexpr std::string_view end_bytes = "\x1b[0m\x1b[r\x1b[25;1H\r\n";
// On a terminal: the alternate screen entered first, and left at the end.
constexpr std::string_view tty_start_bytes = "\x1b[?1049h\x1b[1;25r";
constexpr std::string_view tty_end_bytes = "\x1b[0m\x1b[r\x1b[?1049l";

// A terminal whose keyboard is a pipe the test writes to and whose screen is a pipe
// the test reads.
struct PipeTerminal : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(pipe(keys_), 0);
    ASSERT_EQ(pipe(screen_), 0);
    fcntl(screen_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (int* fd : {&keys_[0], &keys_[1], &screen_[0], &screen_[1]}) close_fd(*fd);
  }
  void type(std::string_view bytes) { write_bytes(keys_[1], bytes); }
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
  c.write(
      "A\x1b"
      "B");  // an escape byte from data shows as its glyph
  c.set_colours(14, 1);
  c.write("C");
  c.set_colours(15, 1);
  c.write("D");
  c.flush();
  EXPECT_EQ(screen(), std::string(start_bytes) +
                          "\x1b[0;93;44m\x1b[3;5H"
                          "A\xe2\x86\x90"
                          "BC\x1b[0;97;44mD");

  c.locate(1, 80);
  c.write("ab");  // after column 80 the cursor position is not trusted
  c.bell();
  c.flush();
  EXPECT_EQ(screen(), "\x1b[1;80Ha\x1b[2;1Hb\a");

  c.locate(10, 10);
  c.flush();
  EXPECT_EQ(screen(), "\x1b[10;10H");
  c.flush();
  EXPECT_EQ(screen(), "");
}

TEST_F(PipeTerminal, ClearAndScrollSetTheirColoursFirst) {
  Terminal t(keys_[0], screen_[1]);
  Console& c = t.console();
  screen();
  c.clear();
  c.write("x");
  c.locate(25, 3);
  c.set_colours(2, 0);
  c.line_end();
  c.write("y");
  c.flush();
  EXPECT_EQ(screen(), std::string(start_bytes) +
                          "\x1b[0;37;40m\x1b[H\x1b[2Jx"
                          "\x1b[0;32;40m\x1b[25;1H\x1b"
                          "Dy");
}

TEST_F(PipeTerminal, AFullRowShowsTheCursorAtColumn80) {
  Terminal t(keys_[0], screen_[1]);
  Console& c = t.console();
  c.locate(1, 79);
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
  const std::vector<Case> cases = {
      {0, 0, "0;30;40"},     {1, 7, "0;34;47"},
      {2, 3, "0;32;46"},     {4, 5, "0;31;45"},
      {6, 6, "0;33;43"},     {8, 15, "0;90;107"},
      {9, 12, "0;94;101"},   {14, 1, "0;93;44"},
      {16, 0, "0;30;40;5"},  {20, 0, "0;31;40;5"},
      {31, 17, "0;97;44;5"}, {32, 16, "0;30;40"},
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
    screen();
  }
}

TEST_F(PipeTerminal, ControlBytesNeverReachTheTerminalRaw) {
  std::string data;
  for (int b = 0; b < 32; ++b) data += static_cast<char>(b);
  data += '\x7f';
  {
    Terminal t(keys_[0], screen_[1]);
    t.console().locate(2, 1);
    t.console().flush();
    screen();
    t.console().write(data);
    t.console().flush();
    std::string out = screen();
    const std::string prefix = "\x1b[0;37;40m";  // the cursor is already there
    ASSERT_EQ(out.substr(0, prefix.size()), prefix);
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
    t.console().write("z");
  }
  EXPECT_EQ(screen(),
            std::string(start_bytes) + "\x1b[0;37;40m\x1b[5;5Hz" + std::string(end_bytes));
}

TEST_F(PipeTerminal, AFailedWriteIsADeviceError) {
  Terminal t(keys_[0], screen_[1]);
  ignore_signal(SIGPIPE);  // as in a program that prints (the real platform does this)
  close_screen();          // the reader is gone: EPIPE, and no SIGPIPE kills the test
  t.console().write("x");
  EXPECT_EQ(failure_code([&] { t.console().flush(); }), code::device_io);
  type("k");
  t.console().write("y");
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::device_io);
  EXPECT_NO_THROW(t.suspend());  // the next program must still be started
}  // and the end of the terminal does not throw

// ---- A terminal that shows ASCII only ----

// The screen's PC characters go out as their ASCII look-alikes; a typed byte above 127
// (a character the keyboard's locale cannot send as one byte of ASCII) rings the bell
// and is no key.
TEST_F(PipeTerminal, AnAsciiTerminalGetsAsciiAndItsKeysAboveAsciiRingTheBell) {
  Terminal t(keys_[0], screen_[1], Glyphs::ascii);
  Console& c = t.console();
  c.locate(1, 1);
  c.write(
      "\xc9\xcd\xcd\xbb\xb3\xc4\x82\x1b"
      "A");
  c.flush();
  EXPECT_EQ(screen(), std::string(start_bytes) + "\x1b[0;37;40m\x1b[1;1H+==+|-e<A");
  c.redraw();
  EXPECT_NE(screen().find("+==+|-e<A"), std::string::npos);

  type(
      "a\xc3\xa9"
      "b\xcd\x1b[A");
  EXPECT_EQ(t.keyboard().read_key(), 'a');
  EXPECT_EQ(t.keyboard().read_key(), 'b');
  EXPECT_EQ(t.keyboard().read_key(), key_up);
  EXPECT_EQ(screen(), "\a\a");  // one bell for each character dropped
}

TEST(Locale, TheCodesetOfTheFirstVariableSetDecidesUtf8) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {"C", nullptr, "en_US.UTF-8", false},
      {"", "C", "en_US.UTF-8", false},
      {"", "", "en_US.UTF-8", true},
      {"en_GB.UTF-8", "C", "C", true},
      {nullptr, nullptr, nullptr, true},
  };
  const auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case& k : cases) {
    set("LC_ALL", k.all);
    set("LC_CTYPE", k.ctype);
    set("LANG", k.lang);
    EXPECT_EQ(utf8_locale(), k.utf8) << (k.all ? k.all : "-") << " " << (k.ctype ? k.ctype : "-")
                                     << " " << (k.lang ? k.lang : "-");
  }
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C.UTF-8", 1);
}

// ---- Drawing the screen again ----

// The redraw is the screen as it stands: scrolled rows, colours, and the cursor where
// the program left it; blanks in the commonest background come from the clear.
TEST_F(PipeTerminal, RedrawDrawsTheScreenAsItStands) {
  Terminal t(keys_[0], screen_[1]);
  Console& c = t.console();
  c.set_colours(7, 1);
  c.clear();
  c.write("gone");  // row 1, scrolled off below
  c.locate(2, 78);
  c.write("abc\xcd");  // wraps to row 3
  c.set_colours(14, 1);
  c.locate(25, 1);
  c.write("Z");
  c.line_end();  // the new row 25 is blank in yellow on blue: a blank all the same
  c.set_colours(15, 4);
  c.write("  ");
  c.locate(10, 20);
  c.flush();
  screen();
  c.redraw();
  EXPECT_EQ(screen(),
            "\x1b[1;25r\x1b[0;37;44m\x1b[H\x1b[2J"
            "\x1b[1;78Habc\x1b[2;1H\xe2\x95\x90"
            "\x1b[0;93;44m\x1b[24;1HZ"
            "\x1b[0;97;41m\x1b[25;1H  "
            "\x1b[10;20H");
  c.write("q");  // the drawing goes on from the cursor, in its own colours
  c.flush();
  EXPECT_EQ(screen(), "q");
}

// What was drawn but not yet sent goes out with the redraw, once; a full screen of
// text with box rules stays within about 3 KB.
TEST_F(PipeTerminal, ARedrawOfAFullScreenIsSmall) {
  Terminal t(keys_[0], screen_[1]);
  Console& c = t.console();
  c.set_colours(7, 1);
  c.clear();
  for (int row = 1; row <= Console::rows; ++row) {
    c.locate(row, 1);
    if (row == 1 || row == 13 || row == 20) {
      c.set_colours(15, 1);
      c.write(std::string(79, '\xcd'));
      c.set_colours(7, 1);
    } else {
      std::string text = "Item of the menu number " + std::to_string(row);
      text.resize(64, '.');
      c.write(text + "|" + std::to_string(row + 10) + "|     12,345");
    }
  }
  c.redraw();
  const std::string out = screen();
  EXPECT_LE(out.size(), 3072u) << out.size();
  EXPECT_EQ(out.find("Item of the menu number 2."), out.rfind("Item of the menu number 2."));
  EXPECT_NE(out.find("Item of the menu number 25."), std::string::npos);
}

// ---- Keys ----

TEST_F(PipeTerminal, KeysAreDecodedAndEndOfInputIsFailure62) {
  Terminal t(keys_[0], screen_[1]);
  type("ab\r\n\x1bOP\xe2\x95\x90\x7f\x1b[A\x1b");
  end_input();
  std::vector<int> keys;
  for (int i = 0; i < 8; ++i) keys.push_back(t.keyboard().read_key());
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', key_enter, key_f1, 205, key_backspace, key_up,
                                    key_escape}));
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
}

// Ctrl-L is no key: the screen is drawn again and the read goes on, also for a Ctrl-L
// met while looking for F1.
TEST_F(PipeTerminal, CtrlLRedrawsAndIsNotAKey) {
  Terminal t(keys_[0], screen_[1]);
  t.console().locate(4, 2);
  t.console().write("menu");
  type(
      "\x0c"
      "a\x0c");
  EXPECT_EQ(t.keyboard().read_key(), 'a');
  const std::string first = screen();
  EXPECT_NE(first.find("\x1b[2J\x1b[4;2Hmenu"), std::string::npos) << first;
  EXPECT_FALSE(t.keyboard().f1_pressed());
  type("b");
  EXPECT_EQ(t.keyboard().read_key(), 'b');
  const std::string second = screen();
  EXPECT_NE(second.find("\x1b[2J\x1b[4;2Hmenu"), std::string::npos) << second;
}

TEST_F(PipeTerminal, LoneEscapeAndCrDoNotWaitForMoreInput) {
  Terminal t(keys_[0], screen_[1]);
  type("\x1b");
  EXPECT_EQ(t.keyboard().read_key(), key_escape);
  type("\x1b[");  // half a sequence that never ends: Escape and the byte after the wait
  EXPECT_EQ(t.keyboard().read_key(), key_escape);
  EXPECT_EQ(t.keyboard().read_key(), '[');
  type("\x1b[1;5");
  EXPECT_EQ(t.keyboard().read_key(), key_escape);
  type("A\x1b[A");  // what comes after the wait is read afresh
  for (int key : {int{'['}, int{'1'}, int{';'}, int{'5'}, int{'A'}, key_up})
    EXPECT_EQ(t.keyboard().read_key(), key);
  type("\r");
  EXPECT_EQ(t.keyboard().read_key(), key_enter);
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
  EXPECT_FALSE(k.f1_pressed());    // nothing typed, input still open: no wait
  type("a\x1bOPb\x1b[A\x1b[11~");  // an arrow key typed meanwhile stays a key
  EXPECT_TRUE(k.f1_pressed());
  EXPECT_FALSE(k.f1_pressed());  // both presses were reported at once
  type("c");
  EXPECT_EQ(k.read_key(), 'a');
  EXPECT_EQ(k.read_key(), 'b');
  EXPECT_EQ(k.read_key(), key_up);
  EXPECT_EQ(k.read_key(), 'c');
  type("\x1bO");  // half an F1 stays held for the next look
  EXPECT_FALSE(k.f1_pressed());
  type("P");
  EXPECT_TRUE(k.f1_pressed());
}

// Keys typed ahead of a hand-over reach the next program: a key takes only its own
// bytes from the input, and what was read beyond them (the byte after a CR, after an
// ESC, the F1 look-ahead) goes with the exec in KVS_KEYS_AHEAD, which the next
// terminal reads first and takes away.
TEST_F(PipeTerminal, KeysTypedAheadOfAHandOverReachTheNextProgram) {
  struct Case {
    const char* typed;      // in one write
    int first;              // the key the first program takes
    bool look_for_f1;       // the first program looks for F1 after its key
    const char* left;       // what the pipe still holds
    std::vector<int> next;  // what the next program reads
  };
  const Case cases[] = {
      {"2V", '2', false, "V", {'V'}},
      {"2\x1b[6~x", '2', false, "\x1b[6~x", {key_page_down, 'x'}},
      {"\r\nV", key_enter, false, "V", {'V'}},
      {"\rV", key_enter, false, "", {'V'}},
      {"\x1bV3", key_escape, false, "3", {'V', '3'}},
      {"2a\x1bOPb\x1b[", '2', true, "", {'a', 'b', key_escape, '['}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    unsetenv("KVS_KEYS_AHEAD");
    type(c.typed);
    {
      Terminal first(keys_[0], screen_[1]);
      EXPECT_EQ(first.keyboard().read_key(), c.first);
      if (c.look_for_f1) {
        EXPECT_TRUE(first.keyboard().f1_pressed());
      }
      first.suspend();  // as before an exec
    }
    // Only the key's own bytes, and at most one byte to end a CR or an ESC, were read
    // from the pipe, unless the program looked for F1.
    fcntl(keys_[0], F_SETFL, O_NONBLOCK);
    const std::string left = take_available(keys_[0]);
    fcntl(keys_[0], F_SETFL, 0);
    EXPECT_EQ(left, c.left);
    type(left);
    end_input();
    Terminal second(keys_[0], screen_[1]);
    EXPECT_EQ(getenv("KVS_KEYS_AHEAD"), nullptr);  // taken, for no later program
    for (int key : c.next) EXPECT_EQ(second.keyboard().read_key(), key);
    EXPECT_EQ(failure_code([&] { second.keyboard().read_key(); }), code::input_past_end);
    screen();
    TearDown();
    SetUp();
  }
  unsetenv("KVS_KEYS_AHEAD");
}

// A start that fails (resume) keeps the keys read ahead here, for this program only.
TEST_F(PipeTerminal, KeysReadAheadStayWhenTheStartFails) {
  unsetenv("KVS_KEYS_AHEAD");
  Terminal t(keys_[0], screen_[1]);
  type("\x1bq");
  EXPECT_EQ(t.keyboard().read_key(), key_escape);
  t.suspend();
  ASSERT_NE(getenv("KVS_KEYS_AHEAD"), nullptr);
  t.resume();
  EXPECT_EQ(getenv("KVS_KEYS_AHEAD"), nullptr);
  EXPECT_EQ(t.keyboard().read_key(), 'q');
}

// A note of keys that is not of the keyboard's own form is passed over whole.
TEST_F(PipeTerminal, AMalformedNoteOfKeysAheadIsPassedOver) {
  for (const char* note : {"97,x|", "97", "97,,98|", "1000|", "|6", "|6g", "97|41"}) {
    SCOPED_TRACE(note);
    setenv("KVS_KEYS_AHEAD", note, 1);
    Terminal t(keys_[0], screen_[1]);
    type("z");
    const int key = t.keyboard().read_key();
    if (std::string_view(note) == "97|41")
      EXPECT_EQ(key, 'a');
    else
      EXPECT_EQ(key, 'z');
  }
  unsetenv("KVS_KEYS_AHEAD");
}

TEST_F(PipeTerminal, F1PressedAtTheEndOfInput) {
  Terminal t(keys_[0], screen_[1]);
  type("z");
  end_input();
  EXPECT_FALSE(t.keyboard().f1_pressed());
  EXPECT_EQ(t.keyboard().read_key(), 'z');
  EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
}

// A hang-up or a shutdown is the end of input: keys typed before it are not read, so
// the program goes on to its report and save at once.
TEST_F(PipeTerminal, AfterAHangUpOrAShutdownEveryKeyReadFails) {
  for (int signal_number : {SIGHUP, SIGTERM}) {
    Terminal t(keys_[0], screen_[1]);
    type("abc");
    raise(signal_number);
    EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
    EXPECT_EQ(failure_code([&] { t.keyboard().read_key(); }), code::input_past_end);
    EXPECT_FALSE(t.keyboard().f1_pressed());
  }
}

// Waits for one byte from the other process; 0 when it is gone.
char hear(int fd) {
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : 0;
}
void say(int fd, char c) { [[maybe_unused]] ssize_t n = write(fd, &c, 1); }

TEST_F(PipeTerminal, AHangUpEndsAKeyReadThatIsWaiting) {
  for (int signal_number : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(20);  // a wait that never ends fails the test instead of hanging it
      Terminal t(keys_[0], screen_[1]);
      say(ready[1], 'r');
      const int result = failure_code([&] { t.keyboard().read_key(); });
      _exit(result);
    }
    close(ready[1]);
    ASSERT_EQ(hear(ready[0]), 'r');
    close(ready[0]);
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), code::input_past_end);
  }
}

// ---- Terminal modes on a pseudo-terminal ----

struct PseudoTerminal : ::testing::Test {
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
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
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);

    ASSERT_EQ(pipe(to_parent_), 0);
    ASSERT_EQ(pipe(to_child_), 0);
    unsetenv("KVS_ALT_SCREEN");  // a program of the suite starts no test
  }
  void TearDown() override {
    for (int* fd :
         {&master_, &slave_, &to_parent_[0], &to_parent_[1], &to_child_[0], &to_child_[1]})
      close_fd(*fd);
  }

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
      const rlimit no_core{0, 0};  // the signals that dump core must not leave files
      setrlimit(RLIMIT_CORE, &no_core);
      close(to_parent_[0]);
      close(to_child_[1]);
      body();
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

// Everything sent to the terminal until it holds `text` (or a while has passed).
std::string read_until(int fd, std::string_view text) {
  std::string out;
  for (int tries = 0; tries < 3000 && out.find(text) == std::string::npos; ++tries) {
    out += take_available(fd);
    usleep(1000);
  }
  return out;
}

void set_window(int fd, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ASSERT_EQ(ioctl(fd, TIOCSWINSZ, &size), 0);
}

// ---- The window's size ----

// In a window too small only the notice shows: the drawing is held and the keys typed
// are dropped; once the window is large enough the screen comes back as it stands and
// keys are read again. A change to a larger window draws the screen again too.
TEST_F(PseudoTerminal, AWindowTooSmallShowsANoticeUntilItIsLargeEnough) {
  set_window(master_, 20, 70);
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    t.console().set_colours(14, 1);
    t.console().locate(3, 5);
    t.console().write("HELLO");
    t.console().locate(7, 9);
    t.console().flush();
    child_says('r');
    child_says(static_cast<char>(t.keyboard().read_key()));
    child_says(static_cast<char>(t.keyboard().read_key()));
  });
  ASSERT_EQ(parent_hears(), 'r');
  const std::string notice =
      "\x1b[0m\x1b[r\x1b[H\x1b[2JThis screen needs 80 x 25; the window is 70 x 20.";
  std::string out = read_until(master_, notice);
  EXPECT_EQ(out, std::string("\x1b[?1049h") + notice);
  write_bytes(master_, "x\x1bOP");  // dropped
  usleep(50000);
  EXPECT_EQ(take_available(master_), "");

  set_window(master_, 25, 79);
  kill(child, SIGWINCH);
  EXPECT_EQ(read_until(master_, "79 x 25."), notice.substr(0, notice.size() - 8) + "79 x 25.");

  set_window(master_, 25, 80);
  kill(child, SIGWINCH);
  const std::string screen =
      "\x1b[1;25r\x1b[0;37;40m\x1b[H\x1b[2J\x1b[0;93;44m\x1b[3;5HHELLO\x1b[7;9H";
  EXPECT_EQ(read_until(master_, "HELLO\x1b[7;9H"), screen);
  write_bytes(master_, "k");
  EXPECT_EQ(parent_hears(), 'k');

  set_window(master_, 40, 100);
  kill(child, SIGWINCH);
  EXPECT_EQ(read_until(master_, "HELLO\x1b[7;9H"), screen);
  write_bytes(master_, "m");
  EXPECT_EQ(parent_hears(), 'm');
  const int status = finish(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The notice fits the window: on two lines when one is too narrow, each cut to the
// width.
TEST_F(PseudoTerminal, TheNoticeFitsANarrowWindow) {
  struct Case {
    int rows, columns;
    std::string text;
  };
  const Case cases[] = {
      {10, 30, "This screen needs 80 x 25;\x1b[2;1Hthe window is 30 x 10."},
      {5, 20, "This screen needs 80\x1b[2;1Hthe window is 20 x 5"},
      {1, 30, "This screen needs 80 x 25; the"},
      {30, 60, "This screen needs 80 x 25; the window is 60 x 30."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    set_window(master_, k.rows, k.columns);
    const pid_t child = start_child([&] {
      Terminal t(slave_, slave_);
      child_says('r');
      child_waits();
    });
    ASSERT_EQ(parent_hears(), 'r');
    EXPECT_EQ(read_until(master_, k.text), "\x1b[?1049h\x1b[0m\x1b[r\x1b[H\x1b[2J" + k.text);
    parent_says();
    finish(child);
    TearDown();
    SetUp();
  }
}

// ---- The alternate screen ----

// The first program enters the alternate screen and tells the programs it starts; one
// started so does not enter it again, and a hand-over leaves it alone. Whichever
// program ends the road leaves it, and the shell's screen is back.
TEST_F(PseudoTerminal, TheAlternateScreenIsEnteredOnceAndLeftAtTheEndOfTheRoad) {
  for (bool inherited : {false, true}) {
    SCOPED_TRACE(inherited);
    const pid_t child = start_child([&] {
      if (inherited) setenv("KVS_ALT_SCREEN", "1", 1);
      {
        Terminal t(slave_, slave_);
        t.console().write("s");
        const char* told = getenv("KVS_ALT_SCREEN");
        child_says(told && std::string_view(told) == "1" ? 'y' : 'n');
        child_waits();
        t.suspend();  // as before an exec
        child_says('s');
        child_waits();
        t.resume();  // the exec failed
        t.console().write("t");
      }
      child_says(getenv("KVS_ALT_SCREEN") ? 'y' : 'n');
    });
    EXPECT_EQ(parent_hears(), 'y');
    parent_says();
    ASSERT_EQ(parent_hears(), 's');
    const std::string enter = inherited ? "" : "\x1b[?1049h";
    EXPECT_EQ(take_available(master_),
              enter + std::string(start_bytes) + "\x1b[0;37;40m\x1b[1;1Hs");
    parent_says();
    EXPECT_EQ(parent_hears(), 'n');
    EXPECT_EQ(read_until(master_, tty_end_bytes),
              "\x1b[0;37;40m\x1b[1;2Ht" + std::string(tty_end_bytes));
    finish(child);
    TearDown();
    SetUp();
  }
}

// On a terminal, keys typed ahead of a hand-over stay in the terminal's own buffer
// while the modes go back and forth, for the program that comes next.
TEST_F(PseudoTerminal, KeysTypedAheadStayInTheTerminalForTheNextProgram) {
  const pid_t child = start_child([&] {
    {
      Terminal first(slave_, slave_);
      child_says('r');
      child_says(first.keyboard().read_key() == '2' ? 'y' : 'n');
      first.suspend();  // as before an exec
    }
    Terminal next(slave_, slave_);
    child_says(next.keyboard().read_key() == 'V' ? 'y' : 'n');
    child_says(next.keyboard().read_key() == key_page_down ? 'y' : 'n');
  });
  ASSERT_EQ(parent_hears(), 'r');
  write_bytes(master_, "2V\x1b[6~");
  EXPECT_EQ(parent_hears(), 'y');
  EXPECT_EQ(parent_hears(), 'y');
  EXPECT_EQ(parent_hears(), 'y');
  const int status = finish(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PseudoTerminal, RawWhileTheTerminalLivesAndRestoredAfter) {
  const pid_t child = start_child([&] {
    {
      Terminal t(slave_, slave_);
      child_says('r');
      child_waits();
    }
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

class EndingSignal : public PseudoTerminal, public ::testing::WithParamInterface<int> {};

// Every signal whose default action ends the program still ends it, with the modes and
// the screen's colours and scrolling put back first.
TEST_P(EndingSignal, RestoresTheModesAndResetsTheScreenThenEnds) {
  const int signal_number = GetParam();
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    t.console().write("s");
    t.console().flush();
    child_says('r');
    t.keyboard().read_key();  // waits for a key that never comes
    _exit(3);
  });
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  kill(child, signal_number);
  const int status = finish(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), signal_number);
  expect_restored();
  const std::string out = take_available(master_);
  EXPECT_EQ(out,
            std::string(tty_start_bytes) + "\x1b[0;37;40m\x1b[1;1Hs" + std::string(tty_end_bytes));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                           SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGXCPU, SIGRTMIN + 1),
                         [](const auto& info) {
                           const char* name = sigabbrev_np(info.param);
                           return std::string(name ? name : "RT") + "_" +
                                  std::to_string(info.param);
                         });

// A signal the program was started with ignored (a job in the background) stays ignored.
TEST_F(PseudoTerminal, AnIgnoredSignalStaysIgnored) {
  const pid_t child = start_child([&] {
    signal(SIGQUIT, SIG_IGN);
    Terminal t(slave_, slave_);
    raise(SIGQUIT);
    child_says('r');
    child_waits();
  });
  ASSERT_EQ(parent_hears(), 'r');
  parent_says();
  const int status = finish(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Stopped (kill -TSTP, or a job in the background that used the terminal), the
// terminal gets its modes, colours, scrolling and the shell's screen back and the
// program stops for real; continued, the keyboard is raw again, the screen is drawn
// again as it stood on the alternate screen and the keys typed then are read.
TEST_F(PseudoTerminal, AStopPutsTheTerminalBackAndAContinueTakesItAgain) {
  for (int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(signal_number);
    const pid_t child = start_child([&] {
      setpgid(0, 0);  // a group with its parent outside it: stops are not discarded
      Terminal t(slave_, slave_);
      t.console().set_colours(14, 1);
      t.console().locate(3, 5);
      t.console().write("HELLO");
      t.console().locate(7, 9);
      t.console().flush();
      child_says('r');
      child_says(static_cast<char>(t.keyboard().read_key()));
    });
    ASSERT_EQ(parent_hears(), 'r');
    expect_raw();
    take_available(master_);
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(WSTOPSIG(status), signal_number);
    expect_restored();
    const std::string stopped = take_available(master_);
    EXPECT_EQ(stopped, tty_end_bytes);

    kill(child, SIGCONT);
    const std::string redraw =
        "\x1b[?1049h\x1b[1;25r\x1b[0;37;40m\x1b[H\x1b[2J\x1b[0;93;44m\x1b[3;5HHELLO\x1b[7;9H";
    std::string out;
    for (int tries = 0; tries < 2000 && out.size() < redraw.size(); ++tries) {
      out += take_available(master_);
      usleep(1000);
    }
    EXPECT_EQ(out, redraw);
    expect_raw();
    write_bytes(master_, "k");
    EXPECT_EQ(parent_hears(), 'k');
    status = finish(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expect_restored();
    TearDown();  // a fresh pseudo-terminal for the next signal
    SetUp();
  }
}

// A shutdown is taken like a hang-up: the modes go back, key reads fail from then on
// and the program goes on (to its report and save); a second signal ends it at once.
TEST_F(PseudoTerminal, AShutdownEndsKeyReadsAndASecondOneEndsTheProgram) {
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    child_says('r');
    const int first = failure_code([&] { t.keyboard().read_key(); });
    child_says(static_cast<char>(first));
    const int again = failure_code([&] { t.keyboard().read_key(); });
    child_says(static_cast<char>(again));
    child_waits();  // the second signal comes during this wait
    _exit(3);
  });
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  kill(child, SIGTERM);
  EXPECT_EQ(parent_hears(), code::input_past_end);
  EXPECT_EQ(parent_hears(), code::input_past_end);
  expect_restored();
  kill(child, SIGTERM);
  const int status = finish(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expect_restored();
  const std::string out = take_available(master_);
  EXPECT_TRUE(out.ends_with(tty_end_bytes)) << out;
}

// A closing window hangs up more than once (the kernel, then the shell): the later
// hang-ups never end the stop under way, so the program still gets to its save.
TEST_F(PseudoTerminal, RepeatedHangUpsDoNotEndTheProgram) {
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    if (t.hung_up()) _exit(4);
    child_says('r');
    const int first = failure_code([&] { t.keyboard().read_key(); });
    child_says(static_cast<char>(first));
    // The later hang-ups come during this wait, and interrupt it: wait on.
    char go = 0;
    while (read(to_child_[0], &go, 1) < 0 && errno == EINTR) {
    }
    _exit(t.hung_up() ? 0 : 5);
  });
  // A child that died would otherwise end this test with SIGPIPE at parent_says.
  signal(SIGPIPE, SIG_IGN);
  ASSERT_EQ(parent_hears(), 'r');
  kill(child, SIGHUP);
  EXPECT_EQ(parent_hears(), code::input_past_end);
  kill(child, SIGHUP);
  kill(child, SIGHUP);
  parent_says();
  const int status = finish(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored();
}

// An exception nothing catches ends in std::terminate: the terminal goes back before the
// abort.
TEST_F(PseudoTerminal, TerminatePutsTheTerminalBackBeforeTheAbort) {
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    child_says('r');
    child_waits();
    std::terminate();
  });
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  parent_says();
  const int status = finish(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  expect_restored();
  const std::string out = take_available(master_);
  EXPECT_NE(out.find("\x1b[0m\x1b[r"), std::string::npos) << out;
}

// A fault inside the program (here a stack that runs out) still puts the terminal back.
int run_out_of_stack(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth > 1 << 30 ? frame[0] : run_out_of_stack(depth + 1) + frame[0];
}

TEST_F(PseudoTerminal, AStackOverflowPutsTheTerminalBack) {
  const pid_t child = start_child([&] {
    Terminal t(slave_, slave_);
    child_says('r');
    child_waits();
    _exit(run_out_of_stack(0));
  });
  ASSERT_EQ(parent_hears(), 'r');
  expect_raw();
  parent_says();
  const int status = finish(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  expect_restored();
}

// ---- Signal dispositions ----

// Taken in one call each: a signal at its default action gets the action; an ignored
// one or one caught by someone else keeps its disposition, and a signal of those that
// came while they were held back is dropped or met by its own handler, never by the
// action that stood in for a moment.
TEST(SignalDispositions, OnlyThoseAtTheDefaultActionAreTaken) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static volatile sig_atomic_t own_handler_ran = 0;
    signal(SIGUSR2, SIG_IGN);
    signal(SIGRTMIN + 3, SIG_IGN);
    signal(SIGUSR1, [](int) { own_handler_ran = 1; });
    struct sigaction taking {};
    taking.sa_handler = [](int) { _exit(3); };
    sigemptyset(&taking.sa_mask);
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    raise(SIGUSR2);
    raise(SIGUSR1);
    const bool took_usr2 = take_signal_at_default(SIGUSR2, taking);
    const bool took_usr1 = take_signal_at_default(SIGUSR1, taking);
    const bool took_rt = take_signal_at_default(SIGRTMIN + 3, taking);
    const bool took_int = take_signal_at_default(SIGINT, taking);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    struct sigaction now {};
    sigaction(SIGUSR2, nullptr, &now);
    const bool usr2_ignored = now.sa_handler == SIG_IGN;
    sigaction(SIGRTMIN + 3, nullptr, &now);
    const bool rt_ignored = now.sa_handler == SIG_IGN;
    sigaction(SIGINT, nullptr, &now);
    const bool int_taken = now.sa_handler == taking.sa_handler;
    const bool int_original_default = original_signal_action(SIGINT).sa_handler == SIG_DFL;
    const bool right = !took_usr2 && !took_usr1 && !took_rt && took_int && usr2_ignored &&
                       rt_ignored && int_taken && int_original_default && own_handler_ran == 1;
    _exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kvs
