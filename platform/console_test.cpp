// The console logic every screen shares, on the fake screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "testing/fakes.h"
#include "platform/platform.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

// The wrap is deferred: filling column 80 leaves the cursor at column 81 of the same row, and only
// the next character moves it on. From column 79, "ab" takes columns 79 and 80; "c" then lands in
// column 1 of row 4, leaving the cursor at column 2.
TEST(Console, WriteFillsARowThenWrapsToTheNextOne) {
  FakeConsole c;
  c.locate(3, 79);
  c.write("ab");
  EXPECT_EQ(c.row(), 3);
  EXPECT_EQ(c.column(), 81);  // full, but not yet moved on
  c.write("c");
  EXPECT_EQ(c.row(), 4);
  EXPECT_EQ(c.column(), 2);
  // Index 78 of the full row is column 79, since columns count from 1.
  EXPECT_EQ(c.full_line(3).substr(78), "ab");
  EXPECT_EQ(c.line(4), "c");
}

TEST(Console, ControlBytesAreCellsNotActions) {
  FakeConsole c;
  // The explicit length of 6 is needed because the text holds a NUL; without it the string would
  // end after four bytes.
  c.write(std::string("\a\r\n\x1b\0x", 6));
  EXPECT_EQ(c.column(), 7);
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.bells(), 0);
  EXPECT_EQ(c.line(1), std::string("\a\r\n\x1b\0x", 6));
}

TEST(Console, CellsCarryTheColoursAsSet) {
  FakeConsole c;
  c.set_colours(30, -2);  // the console keeps the numbers; the screen interprets them
  EXPECT_EQ(c.foreground(), 30);
  EXPECT_EQ(c.background(), -2);
  c.write("x");
  EXPECT_EQ(c.cell(1, 1).foreground, 30);
  EXPECT_EQ(c.cell(1, 1).background, -2);
}

TEST(Console, ClearBlanksInTheCurrentColoursAndHomesTheCursor) {
  FakeConsole c;
  c.write("junk");
  c.locate(10, 10);
  c.set_colours(14, 1);
  c.clear();
  EXPECT_EQ(c.clears(), 1);
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.column(), 1);
  EXPECT_EQ(c.line(1), "");
  // Nothing was ever written at this corner, so its background shows that the clear colours the
  // whole screen, not just the cells in use.
  EXPECT_EQ(c.cell(25, 80).background, 1);
  EXPECT_EQ(c.cell(1, 1).foreground, 14);
}

TEST(Console, LocateClampsToTheScreen) {
  struct Case {
    int row, column, want_row, want_column;
  };
  // Row and column are clamped independently, so {-5, 40} keeps its column. Column 81 becomes 80:
  // the full-row state is reached only by writing, not by locate.
  for (const Case& k : {Case{0, 0, 1, 1}, Case{-5, 40, 1, 40}, Case{30, 90, 25, 80},
                        Case{12, 81, 12, 80}, Case{25, 1, 25, 1}}) {
    FakeConsole c;
    c.locate(k.row, k.column);
    EXPECT_EQ(c.row(), k.want_row) << k.row << "," << k.column;
    EXPECT_EQ(c.column(), k.want_column) << k.row << "," << k.column;
  }
}

TEST(Console, LineEndOnTheLastRowScrollsInTheCurrentColours) {
  FakeConsole c;
  c.write_line("top");
  c.write("second");
  c.locate(25, 1);
  c.write("bottom");
  c.set_colours(7, 4);
  // The cursor is on row 25, so the screen moves up by one: "top" is lost, "second" goes from row
  // 2 to row 1 and "bottom" from row 25 to row 24.
  c.line_end();
  EXPECT_EQ(c.row(), 25);
  EXPECT_EQ(c.column(), 1);
  EXPECT_EQ(c.line(1), "second");
  EXPECT_EQ(c.line(24), "bottom");
  EXPECT_EQ(c.line(25), "");
  EXPECT_EQ(c.cell(25, 1).background, 4);
  // Rows that scroll keep the colours they had; only the fresh bottom row takes background 4.
  EXPECT_EQ(c.cell(24, 10).background, 0);
}

TEST(Console, WrapOnTheLastRowScrolls) {
  FakeConsole c;
  c.locate(25, 80);
  // "y" fills column 80 without scrolling; "z" forces the wrap, which lifts "y" to row 24 before
  // "z" is put on row 25.
  c.write("yz");
  EXPECT_EQ(c.row(), 25);
  EXPECT_EQ(c.column(), 2);
  EXPECT_EQ(c.full_line(24)[79], 'y');
  EXPECT_EQ(c.line(25), "z");
}

TEST(Console, TabWritesBlanksAndMovesToTheNextRowWhenPast) {
  FakeConsole c;
  c.set_colours(2, 5);
  c.write("ab");
  // From column 3 this writes three blanks, in columns 3 to 5.
  c.tab(6);
  EXPECT_EQ(c.column(), 6);
  EXPECT_EQ(c.cell(1, 4).background, 5);  // blanks were written, not skipped
  c.tab(6);                               // already there: nothing
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.column(), 6);
  c.write("xyz");
  // "xyz" left the cursor at column 9, past 3, so the tab goes to row 2 and writes two blanks
  // there.
  c.tab(3);
  EXPECT_EQ(c.row(), 2);
  EXPECT_EQ(c.column(), 3);
  EXPECT_EQ(c.line(1), "ab   xyz");
}

TEST(Console, TabFromAFullRowStartsTheNextRow) {
  FakeConsole c;
  c.locate(1, 80);
  c.write("x");
  // The cursor stands at 81, which counts as past column 80, so even a tab to the last column
  // needs a new row.
  c.tab(80);
  EXPECT_EQ(c.row(), 2);
  EXPECT_EQ(c.column(), 80);
}

TEST(Console, BellRingsWithoutMoving) {
  FakeConsole c;
  c.locate(4, 4);
  c.bell();
  c.bell();
  EXPECT_EQ(c.bells(), 2);
  EXPECT_EQ(c.column(), 4);
  EXPECT_EQ(c.line(4), "");
}

// ---- Line editing ----

// Keys typed at a line starting at a given column of row 21: the line that comes back
// (Escape drops it: empty, as for Enter alone), the bells rung, what the row shows and
// where the cursor stands. Nothing is flushed from within the line: each key's echo
// goes out in one write, with the next read.
TEST(LineEditing, KeysAtATypedLine) {
  constexpr int ctrl_u = 21;
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::size_t max_length;
    int start_column;
    std::string line;
    int bells;
    std::string echo;  // what row 21 shows from the start column on
  };
  // Two limits are worth tracing. With max_length 3, Ctrl-U gives back all three places, so "def"
  // fits and "g" rings the one bell. From column 78 only three cells are left on the row, so "d"
  // has no cell there, yet after Ctrl-U "z" must still appear at column 78 of row 21. Among the
  // control keys, 10 rings the bell too: only 13 is Enter.
  const Case cases[] = {
      {"Escape drops the line and wipes its echo",
       {'1', '2', '0', '0', key_escape},
       255,
       10,
       "",
       0,
       ""},
      {"Escape on an empty line", {key_escape}, 255, 10, "", 0, ""},
      {"Escape after edits",
       {'a', 'b', key_backspace, ctrl_u, 'c', key_escape},
       255,
       10,
       "",
       0,
       ""},
      {"Ctrl-U clears and the line goes on",
       {'a', 'b', ctrl_u, 'c', 'd', key_enter},
       255,
       10,
       "cd",
       0,
       "cd"},
      {"Ctrl-U on an empty line", {ctrl_u, 'x', key_enter}, 255, 10, "x", 0, "x"},
      {"Ctrl-U frees the room taken",
       {'a', 'b', 'c', ctrl_u, 'd', 'e', 'f', 'g', key_enter},
       3,
       10,
       "def",
       1,
       "def"},
      {"Ctrl-U past the end of the echo",
       {'a', 'b', 'c', 'd', ctrl_u, 'z', key_enter},
       255,
       78,
       "z",
       0,
       "z"},
      {"control keys ring the bell",
       {'a', 1, 9, 127, 0, 31, 10, 'b', key_enter},
       255,
       10,
       "ab",
       6,
       "ab"},
      {"Ctrl-L is the keyboard's, never the line's",
       {'a', key_redraw, 'b', key_enter},
       255,
       10,
       "ab",
       0,
       "ab"},
      {"special keys ring the bell",
       {'a', key_f1, key_up, key_delete, key_other, 'b', key_enter},
       255,
       10,
       "ab",
       4,
       "ab"},
      {"PC characters above 127 are taken",
       {'a', 0x82, 0xff, key_enter},
       255,
       10,
       "a\x82\xff",
       0,
       "a\x82\xff"},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    FakeKeyboard keyboard;
    console.locate(21, c.start_column);
    for (int key : c.keys) keyboard.press(key);
    // These four keys wait behind the line as type-ahead; a read that went one key too far would
    // leave fewer than four.
    keyboard.type("rest");
    EXPECT_EQ(read_line(keyboard, console, c.max_length), c.line) << c.what;
    EXPECT_EQ(console.bells(), c.bells) << c.what;
    const std::string indent(static_cast<std::size_t>(c.start_column - 1), ' ');
    // The row is read from column 1, so a start at column 10 puts nine blanks before the echo.
    // With no echo the expected text is empty, because line() leaves off trailing blanks.
    EXPECT_EQ(console.line(21), c.echo.empty() ? "" : indent + c.echo) << c.what;
    EXPECT_EQ(console.row(), 21) << c.what;
    // The cursor must end just after the echo: column 12 for "ab" from column 10, and back at the
    // start column after Escape.
    EXPECT_EQ(console.column(), c.start_column + static_cast<int>(c.echo.size())) << c.what;
    EXPECT_EQ(keyboard.remaining(), 4u) << c.what;  // nothing read past the line's end
    EXPECT_EQ(console.flushes(), 0) << c.what;
  }
}

}  // namespace
}  // namespace kvs
