// Line input with echo.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "testing/fakes.h"
#include "platform/platform.h"
#include "posix/terminal.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

// ---- read_line ----

struct LineFixture : ::testing::Test {
  FakeConsole console;
  FakeKeyboard keyboard;
};

TEST_F(LineFixture, EchoesAtTheCursorAndEndsAtEnter) {
  console.locate(21, 10);
  keyboard.type("ab c\rrest");
  EXPECT_EQ(read_line(keyboard, console), "ab c");
  EXPECT_EQ(console.line(21), std::string(9, ' ') + "ab c");
  EXPECT_EQ(console.column(), 14);
  EXPECT_EQ(keyboard.remaining(), 4u);  // nothing read past Enter
}

TEST_F(LineFixture, BackspaceRemovesTheLastCharacterFromTextAndScreen) {
  console.locate(5, 1);
  keyboard.type("\babc\b\bX\r");  // Backspace on an empty line does nothing
  EXPECT_EQ(read_line(keyboard, console), "aX");
  EXPECT_EQ(console.line(5), "aX");
  EXPECT_EQ(console.column(), 3);
  EXPECT_EQ(console.bells(), 0);
}

// The echo stops at column 79 (a screen line's last column): what is typed beyond is
// taken but not shown, and Backspace takes back only what was shown.
TEST_F(LineFixture, EchoStopsAtColumn79AndBackspaceTakesBackWhatWasShown) {
  console.locate(1, 78);
  keyboard.type("abc\b\bx\r");
  EXPECT_EQ(read_line(keyboard, console), "ax");
  EXPECT_EQ(console.full_line(1).substr(77), "ax ");
  EXPECT_EQ(console.line(2), "");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 80);
}

TEST_F(LineFixture, KeysBeyondTheLimitRingTheBell) {
  keyboard.type("abcde\b\bz\r");
  EXPECT_EQ(read_line(keyboard, console, 3), "az");
  EXPECT_EQ(console.bells(), 2);
  EXPECT_EQ(console.line(1), "az");
}

TEST_F(LineFixture, EndOfInputIsAFailureNotALine) {
  keyboard.type("abc");
  EXPECT_EQ(failure_code([&] { read_line(keyboard, console); }), code::input_past_end);
}

}  // namespace
}  // namespace kvs
