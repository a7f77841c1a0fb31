// The console logic, line input, the data file readers, the key decoder and the fakes.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "failure.h"
#include "fakes.h"
#include "platform.h"
#include "terminal.h"
#include "test_support.h"

namespace kvs {
namespace {

// ---- Console on the fake screen ----

TEST(Console, WriteFillsARowThenWrapsToTheNextOne) {
  FakeConsole c;
  c.locate(3, 79);
  // "a" takes column 79 and "b" column 80. The wrap waits for the next character, which is why the
  // column reads 81 first.
  c.write("ab");
  EXPECT_EQ(c.row(), 3);
  EXPECT_EQ(c.column(), 81);  // full, but not yet moved on
  c.write("c");
  EXPECT_EQ(c.row(), 4);
  EXPECT_EQ(c.column(), 2);
  // Index 78 of the row string is column 79.
  EXPECT_EQ(c.full_line(3).substr(78), "ab");
  EXPECT_EQ(c.line(4), "c");
}

TEST(Console, ControlBytesAreCellsNotActions) {
  FakeConsole c;
  // The length 6 is given because a plain literal would end at the NUL and lose the "x". Six cells
  // from column 1 leave the cursor at column 7.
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
  // The far corner shows that the fill reaches the whole grid in the new background.
  EXPECT_EQ(c.cell(25, 80).background, 1);
  EXPECT_EQ(c.cell(1, 1).foreground, 14);
}

TEST(Console, LocateClampsToTheScreen) {
  struct Case {
    int row, column, want_row, want_column;
  };
  // Zero, negative and too large values are each pulled to the nearest edge. Column 81 is what
  // column() reports after a full row, but it is no place to locate to, so it becomes 80.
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
  c.line_end();
  EXPECT_EQ(c.row(), 25);
  EXPECT_EQ(c.column(), 1);
  EXPECT_EQ(c.line(1), "second");
  EXPECT_EQ(c.line(24), "bottom");
  EXPECT_EQ(c.line(25), "");
  EXPECT_EQ(c.cell(25, 1).background, 4);
  // Column 10 lies past the six letters of "bottom", so this blank cell shows that scrolled rows
  // keep their old colours and only the row coming in takes background 4.
  EXPECT_EQ(c.cell(24, 10).background, 0);
}

TEST(Console, WrapOnTheLastRowScrolls) {
  FakeConsole c;
  c.locate(25, 80);
  // "y" fills the last cell without scrolling. "z" then forces the scroll, which carries "y" up to
  // row 24, and lands in column 1 of row 25.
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
  // The cursor stands at column 3 after "ab", so three blanks fill columns 3 to 5.
  c.tab(6);
  EXPECT_EQ(c.column(), 6);
  EXPECT_EQ(c.cell(1, 4).background, 5);  // blanks were written, not skipped
  c.tab(6);                               // already there: nothing
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.column(), 6);
  c.write("xyz");
  // The cursor is at column 9, past 3, so tab moves to row 2 and writes two blanks there.
  c.tab(3);
  EXPECT_EQ(c.row(), 2);
  EXPECT_EQ(c.column(), 3);
  EXPECT_EQ(c.line(1), "ab   xyz");
}

TEST(Console, TabFromAFullRowStartsTheNextRow) {
  FakeConsole c;
  c.locate(1, 80);
  c.write("x");
  // A full row leaves the column at 81, which counts as past 80 although "x" was written in column
  // 80 itself.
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

// ---- read_line ----

struct LineFixture : ::testing::Test {
  // The test framework builds a new fixture for each test, so the screen starts blank and the key
  // script empty.
  FakeConsole console;
  FakeKeyboard keyboard;
};

TEST_F(LineFixture, EchoesAtTheCursorAndEndsAtEnter) {
  console.locate(21, 10);
  // The four letters after Enter stay in the script for a later read. Four echoed characters from
  // column 10 put the cursor at 14.
  keyboard.type("ab c\rrest");
  EXPECT_EQ(read_line(keyboard, console), "ab c");
  EXPECT_EQ(console.line(21), std::string(9, ' ') + "ab c");
  EXPECT_EQ(console.column(), 14);
  EXPECT_EQ(keyboard.remaining(), 4u);  // nothing read past Enter
}

TEST_F(LineFixture, BackspaceRemovesTheLastCharacterFromTextAndScreen) {
  console.locate(5, 1);
  // The two later Backspaces take "c" and "b", leaving "a" for "X" to follow.
  keyboard.type("\babc\b\bX\r");  // Backspace on an empty line does nothing
  EXPECT_EQ(read_line(keyboard, console), "aX");
  EXPECT_EQ(console.line(5), "aX");
  EXPECT_EQ(console.column(), 3);
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LineFixture, BackspaceGoesBackAcrossAWrappedRow) {
  console.locate(1, 79);
  // "a" and "b" fill row 1 and "c" wraps to row 2. The Backspaces must clear "c", then step back
  // up to column 80 and clear "b", where "x" is then written.
  keyboard.type("abc\b\bx\r");
  EXPECT_EQ(read_line(keyboard, console), "ax");
  EXPECT_EQ(console.full_line(1).substr(78), "ax");
  EXPECT_EQ(console.line(2), "");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 81);
}

TEST_F(LineFixture, KeysBeyondTheLimitRingTheBell) {
  // "d" and "e" are refused with one bell each and leave no trace, so the Backspaces remove "c"
  // and "b" rather than the refused keys.
  keyboard.type("abcde\b\bz\r");
  EXPECT_EQ(read_line(keyboard, console, 3), "az");
  EXPECT_EQ(console.bells(), 2);
  EXPECT_EQ(console.line(1), "az");
}

TEST_F(LineFixture, FunctionKeysAreIgnoredAndControlBytesKept) {
  keyboard.type("a");
  // The F1 code is 315, above the byte range, so it cannot become a character of the line.
  keyboard.press(key_f1);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \x01 escape.
  keyboard.type("\x1b\x01" "b\r");
  EXPECT_EQ(read_line(keyboard, console), "a\x1b\x01" "b");
  EXPECT_EQ(console.line(1), "a\x1b\x01" "b");
}

TEST_F(LineFixture, EndOfInputIsAFailureNotALine) {
  // There is no Enter in the script, so the read after "c" throws and the partial line is not
  // returned.
  keyboard.type("abc");
  EXPECT_EQ(failure_code([&] { read_line(keyboard, console); }), code::input_past_end);
}

// ---- TextFile ----

TEST(TextFile, LinesEndAtCrLfLfOrCr) {
  // After "four" come its own line end, a lone LF and a CR LF, which make two empty lines. The
  // last line counts although no line end follows it.
  TextFile f("one\r\ntwo\nthree\rfour\n\n\r\nlast");
  std::vector<std::string> lines;
  while (!f.at_end()) lines.push_back(f.read_line());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "", "last"}));
  EXPECT_EQ(failure_code([&] { f.read_line(); }), code::input_past_end);
}

TEST(TextFile, EmptyFileIsAtItsEnd) {
  TextFile f("");
  EXPECT_TRUE(f.at_end());
  EXPECT_EQ(failure_code([&] { f.read_line(); }), code::input_past_end);
  EXPECT_EQ(failure_code([&] { f.read_number(); }), code::input_past_end);
}

TEST(TextFile, NumbersAreSeparatedByCommasBlanksAndLineEnds) {
  // The empty field between two commas reads as 0, while the blank and comma after 7 together end
  // just one number. The closing CR goes with the 10, otherwise the loop would try to read once
  // more and fail.
  TextFile f("  12, 3.5\r\n-4\t\n\n 7 ,8,,9 10\r");
  std::vector<double> numbers;
  while (!f.at_end()) numbers.push_back(f.read_number());
  EXPECT_EQ(numbers, (std::vector<double>{12, 3.5, -4, 7, 8, 0, 9, 10}));
}

TEST(TextFile, TrailingBlanksAndLineEndsAreNotANumber) {
  // What is left after the 5 holds no number, so the second read must fail rather than give 0.
  TextFile f("5 \r\n  \n ");
  EXPECT_EQ(f.read_number(), 5);
  EXPECT_EQ(failure_code([&] { f.read_number(); }), code::input_past_end);
}

TEST(TextFile, ANumberTakesOneLineEndSoTheNextLineCanBeRead) {
  // CR LF goes as one line end. If only the CR went with the 12, the next read_line() would return
  // an empty line.
  TextFile f("12\r\nJOHN DOE\n7\n\nafter blank");
  EXPECT_EQ(f.read_number(), 12);
  EXPECT_EQ(f.read_line(), "JOHN DOE");
  EXPECT_EQ(f.read_number(), 7);
  EXPECT_EQ(f.read_line(), "");  // only one line end went with the number
  EXPECT_EQ(f.read_line(), "after blank");
}

TEST(TextFile, NumberTextGoesThroughNumericValue) {
  // Digits count up to the first character that does not fit, an exponent is understood, and text
  // without a number gives 0 instead of a failure.
  TextFile f("12AB,1E2,abc\n");
  EXPECT_EQ(f.read_number(), 12);
  EXPECT_EQ(f.read_number(), 100);
  EXPECT_EQ(f.read_number(), 0);
  EXPECT_TRUE(f.at_end());
}

// ---- RecordFile ----

TEST(RecordFile, RecordsAreNumberedFromOneAndTheLastIsPadded) {
  // Ten bytes in records of four make two full records and a partial one, which count() includes.
  RecordFile f("AAAABBBBCC", 4);
  EXPECT_EQ(f.count(), 3);
  EXPECT_EQ(f.read(1), "AAAA");
  EXPECT_EQ(f.read(2), "BBBB");
  EXPECT_EQ(f.read(3), "CC  ");
  EXPECT_EQ(f.read(4), "    ");
  EXPECT_EQ(f.read(1000000000000L), "    ");
  // The third value is the smallest number whose product with the record length 4 no longer fits
  // in a long.
  for (long n : {0L, -1L, std::numeric_limits<long>::max() / 4 + 1, std::numeric_limits<long>::max()})
    EXPECT_EQ(failure_code([&] { f.read(n); }), code::bad_record_number) << n;
}

TEST(RecordFile, ExactAndEmptyFiles) {
  RecordFile exact("AAAABBBB", 4);
  EXPECT_EQ(exact.count(), 2);
  EXPECT_EQ(exact.read(2), "BBBB");
  EXPECT_EQ(exact.read(3), "    ");
  // Having no records does not make record 1 an error: it reads as a full record of blanks.
  RecordFile empty("", 209);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.read(1), std::string(209, ' '));
}

// ---- KeyDecoder ----

std::vector<int> decode_settled(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes);
  // Settling must come after feed(), because feeding new bytes clears the settled state and an
  // unfinished sequence would then be held back.
  d.settle();
  std::vector<int> keys;
  // Key 0 is a real key, so only a negative result ends the loop.
  for (int k; (k = d.next()) >= 0;) keys.push_back(k);
  EXPECT_FALSE(d.pending());
  return keys;
}

TEST(KeyDecoder, DecodesCompleteInput) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  };
  // Where no longer form fits, one byte is taken and decoding starts again at the next: ESC [ 1 2
  // ~ gives Escape and four plain keys, and the cut-off E2 95 gives both bytes as they are. A
  // complete form is taken whole: E2 95 90 combines to U+2550, which is PC byte 205.
  const std::vector<Case> cases = {
      {"a1 ", {'a', '1', ' '}},
      {"\r", {key_enter}},
      {"\n", {key_enter}},
      {"\r\n", {key_enter}},
      {"\n\r", {key_enter, key_enter}},
      {"\r\r\n", {key_enter, key_enter}},
      {"\b\x7f", {key_backspace, key_backspace}},
      {"\x1bOP", {key_f1}},
      {"\x1b[11~", {key_f1}},
      {"\x1b[[A", {key_f1}},
      {"\x1b", {key_escape}},
      {"\x1b[A", {key_escape, '[', 'A'}},
      {"\x1bx", {key_escape, 'x'}},
      {"\x1b\x1bOP", {key_escape, key_f1}},
      {"\x1b[1", {key_escape, '[', '1'}},  // settled before the sequence was complete
      {"\x1b[12~", {key_escape, '[', '1', '2', '~'}},
      {"\x1bO", {key_escape, 'O'}},
      {std::string("\x03\0", 2), {3, 0}},
      {"\xe2\x95\x90", {205}},        // the double rule
      {"\xc3\xa9", {130}},            // e acute
      {"\xe2\x98\xba", {1}},          // the smiling face glyph
      {"\xe2\x8c\x82", {127}},        // the house glyph is a character, not Backspace
      {"a\xe2\x82\xac" "b", {'a', 'b'}},  // the euro sign has no PC byte: dropped
      {"\xff\xfe", {255, 254}},           // not UTF-8: the PC bytes themselves
      {"\xc3(", {0xc3, '('}},
      {"\xc3", {0xc3}},
      {"\xe2\x95", {0xe2, 0x95}},
      {"\xc0\xaf", {0xc0, 0xaf}},      // overlong
      {"\xed\xa0\x80", {0xed, 0xa0, 0x80}},  // surrogate
      {"\x95", {0x95}},
  };
  for (const Case& c : cases) {
    // All cases share one check, so the trace tells which bytes were being decoded when it fails.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(decode_settled(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfAnF1Sequence) {
  KeyDecoder d;
  EXPECT_EQ(d.next(), -1);
  EXPECT_FALSE(d.pending());
  for (char c : std::string("\x1b[1")) {
    d.feed(std::string(1, c));
    // While waiting, next() leaves the bytes in the buffer, so each turn matches the whole prefix
    // anew and the held byte stays ESC.
    EXPECT_EQ(d.next(), -1);
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(d.held_byte(), 27);
  }
  // The buffer now spells ESC [ 1 1 ~, one of the F1 sequences, and all five bytes go as one key.
  d.feed("1~");
  EXPECT_EQ(d.next(), key_f1);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.held_byte(), -1);
}

TEST(KeyDecoder, SettleTurnsAHeldEscapeIntoEscapeAndLaterBytesDecodeAfresh) {
  KeyDecoder d;
  d.feed("\x1bO");
  EXPECT_EQ(d.next(), -1);
  // Settling only sets a flag. The held bytes come out through next(): ESC first, as a prefix may
  // no longer wait, then "O" as a plain letter.
  d.settle();
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.next(), key_escape);
  EXPECT_EQ(d.next(), 'O');
  d.feed("\x1bO");  // new bytes: a sequence may be pending again
  EXPECT_EQ(d.next(), -1);
  EXPECT_TRUE(d.pending());
  d.feed("P");
  EXPECT_EQ(d.next(), key_f1);
}

TEST(KeyDecoder, CrWaitsForAPossibleLf) {
  KeyDecoder d;
  d.feed("x\r");
  EXPECT_EQ(d.next(), 'x');
  EXPECT_EQ(d.next(), -1);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.held_byte(), '\r');
  // The LF joins the held CR, so the pair gives one Enter and "y" follows directly.
  d.feed("\ny");
  EXPECT_EQ(d.next(), key_enter);
  EXPECT_EQ(d.next(), 'y');
  EXPECT_EQ(d.next(), -1);

  KeyDecoder alone;
  alone.feed("\r");
  // With no LF to come, settling releases the lone CR as Enter.
  alone.settle();
  EXPECT_EQ(alone.next(), key_enter);
  EXPECT_EQ(alone.next(), -1);
}

TEST(KeyDecoder, Utf8SplitAcrossFeeds) {
  KeyDecoder d;
  d.feed("\xe2");
  // pending() examines the front bytes without taking them, so it can answer before next() is
  // called.
  EXPECT_TRUE(d.pending());
  d.feed("\x95");
  EXPECT_EQ(d.next(), -1);
  // This piece ends one character and begins another: 90 completes 205, and C3 is held until A9
  // arrives.
  d.feed("\x90\xc3");
  EXPECT_EQ(d.next(), 205);
  EXPECT_EQ(d.next(), -1);
  d.feed("\xa9");
  EXPECT_EQ(d.next(), 130);
}

TEST(KeyDecoder, LongInputFedInPiecesKeepsOrder) {
  KeyDecoder d;
  std::string expected;
  std::string got;
  for (int i = 0; i < 5000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    expected += c;
    d.feed(std::string(1, c));
    if (i % 3 == 0)
      for (int k; (k = d.next()) >= 0;) got += static_cast<char>(k);
  }
  // The last drain inside the loop is at i = 4998, so the letter fed at 4999 is still waiting
  // here.
  for (int k; (k = d.next()) >= 0;) got += static_cast<char>(k);
  EXPECT_EQ(got, expected);
}

// ---- FakeKeyboard ----

TEST(FakeKeyboard, PlaysTheScriptThenFailsForEver) {
  FakeKeyboard k;
  k.type("a\xcd\r");
  k.press(key_f1);
  EXPECT_EQ(k.remaining(), 4u);
  EXPECT_EQ(k.read_key(), 'a');
  EXPECT_EQ(k.read_key(), 205);  // a byte, never a negative char
  EXPECT_EQ(k.read_key(), key_enter);
  EXPECT_EQ(k.read_key(), key_f1);
  EXPECT_EQ(failure_code([&] { k.read_key(); }), code::input_past_end);
  // The second read shows that the failure lasts once the script has run out.
  EXPECT_EQ(failure_code([&] { k.read_key(); }), code::input_past_end);
}

TEST(FakeKeyboard, F1PressedTakesOnlyAnF1AtTheFront) {
  FakeKeyboard k;
  // An empty script answers false here, where read_key() would fail.
  EXPECT_FALSE(k.f1_pressed());
  k.type("x");
  k.press(key_f1);
  // The F1 behind "x" is not seen, and "x" stays in the script for read_key().
  EXPECT_FALSE(k.f1_pressed());
  EXPECT_EQ(k.read_key(), 'x');
  EXPECT_TRUE(k.f1_pressed());
  EXPECT_FALSE(k.f1_pressed());
  EXPECT_EQ(k.remaining(), 0u);
}

// ---- FakeFiles ----

TEST(FakeFiles, HoldsAddedFilesOnly) {
  FakeFiles files;
  files.add("KVSFIRM.DTA", std::string("ab\0c", 4));
  EXPECT_TRUE(files.exists("KVSFIRM.DTA"));
  // Names must match in case too.
  EXPECT_FALSE(files.exists("kvsfirm.dta"));
  EXPECT_EQ(files.read_all("KVSFIRM.DTA"), std::string("ab\0c", 4));
  EXPECT_EQ(failure_code([&] { files.read_all("KVSHELPF.HEL"); }), code::file_not_found);
  // Four bytes in records of three make one full record and one partial.
  EXPECT_EQ(files.open_records("KVSFIRM.DTA", 3).count(), 2);
  files.remove("KVSFIRM.DTA");
  EXPECT_FALSE(files.exists("KVSFIRM.DTA"));
  // open_text() reads the whole file at once, so a missing file fails here and not at the first
  // line read.
  EXPECT_EQ(failure_code([&] { files.open_text("KVSFIRM.DTA"); }), code::file_not_found);
}

TEST(FakeFiles, ANameWithANulByteIsNotFound) {
  FakeFiles files;
  const std::string odd("A\0B", 3);
  // The file is added under this very name, so the results below come from the NUL rule and not
  // from a missing entry.
  files.add(odd, "x");
  EXPECT_FALSE(files.exists(odd));
  EXPECT_EQ(failure_code([&] { files.read_all(odd); }), code::file_not_found);
}

TEST(FakeConsole, DumpShowsEveryRowTrimmed) {
  FakeConsole c;
  c.write("hello   ");
  c.locate(25, 1);
  c.write("end");
  const std::string dump = c.dump();
  // Rows 2 to 24 are the 23 bare line ends, and the blanks written after "hello" are trimmed.
  EXPECT_EQ(dump, "hello\n" + std::string(23, '\n') + "end\n");
}

}  // namespace
}  // namespace kvs
