/*
 * Checks how KeyDecoder turns bytes into key codes, working on byte strings alone with no terminal
 * or clock. Complete input goes through a table and a helper that feeds, settles and drains a
 * fresh decoder. The later decoder tests feed bytes in pieces and ask next(), pending() and
 * held_byte() in between, because what is held back matters as much as the keys that come out. One
 * test needs no decoder: it checks that special key codes stay apart from character codes.
 */
#include "posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "testing/fakes.h"
#include "platform/platform.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

// Settling before the first next() makes an unfinished tail come out as keys instead of staying
// held. The loop stops on a negative value, not on zero, because 0 is a key here: the bytes 03 00
// must give {3, 0}.
std::vector<int> decode_settled(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes);
  d.settle();
  std::vector<int> keys;
  for (int k; (k = d.next()) >= 0;) keys.push_back(k);
  EXPECT_FALSE(d.pending());
  return keys;
}

TEST(KeyDecoder, DecodesCompleteInput) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  };
  // A NUL inside a literal would end the std::string early, so that case passes its length. The
  // euro case is split before "b" because b is a hex digit and would be read as part of \xac.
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
      {"\x1b[P", {key_f1}},
      {"\x1b", {key_escape}},
      {"\x1bx", {key_escape, 'x'}},
      {"\x1b\x1bOP", {key_escape, key_f1}},
      {"\x1b[1", {key_escape, '[', '1'}},  // settled before the sequence was complete
      {"\x1bO", {key_escape, 'O'}},
      {"\x1b[[", {key_escape, '[', '['}},
      // Every complete sequence is one special key, never Escape and printable bytes.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key_up, key_down, key_right, key_left}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {key_up, key_down, key_right, key_left}},
      {"\x1b[1;1A", {key_up}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {key_home, key_end, key_home, key_end, key_home, key_end, key_home, key_end}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key_insert, key_delete, key_page_up, key_page_down}},
      {"\x1bOQ\x1bOR\x1bOS", {key_f2, key_f3, key_f4}},
      {"\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10}},
      {"\x1b[23~\x1b[24~\x1b[Z", {key_f11, key_f12, key_back_tab}},
      {"\x1b[[B\x1b[[E", {key_f2, key_f5}},
      // Sequences with a modifier, private or unknown ones: one key all the same.
      {"\x1b[1;5A\x1b[1;2P\x1b[?1;2c\x1b[200~\x1b[99~\x1b[ q\x1bOM\x1bO2P\x1b[[Z",
       {key_other, key_other, key_other, key_other, key_other, key_other, key_other, key_other,
        key_other}},
      {"\x1b[Ax", {key_up, 'x'}},
      // Not a sequence: a control byte inside, or far too long without a final byte.
      {"\x1b[1\r", {key_escape, '[', '1', key_enter}},
      {"\x1b[" + std::string(40, '1') + "~",
       [] {
         // The 43 bytes must give 43 keys: Escape, '[', forty '1' and '~'. Even the final byte,
         // which would otherwise end a sequence, comes out as itself.
         std::vector<int> keys{key_escape, '['};
         keys.insert(keys.end(), 40, '1');
         keys.push_back('~');
         return keys;
       }()},
      {std::string("\x03\0", 2), {3, 0}},
      {"\xe2\x95\x90", {205}},  // the double rule
      {"\xc3\xa9", {130}},      // e acute
      {"\xe2\x98\xba", {1}},    // the smiling face glyph
      {"\xe2\x8c\x82", {127}},  // the house glyph is a character, not Backspace
      {"a\xe2\x82\xac"
       "b",
       {'a', 'b'}},              // the euro sign has no PC byte: dropped
      {"\xff\xfe", {255, 254}},  // not UTF-8: the PC bytes themselves
      {"\xc3(", {0xc3, '('}},
      {"\xc3", {0xc3}},
      {"\xe2\x95", {0xe2, 0x95}},
      {"\xc0\xaf", {0xc0, 0xaf}},            // overlong
      {"\xed\xa0\x80", {0xed, 0xa0, 0x80}},  // surrogate
      {"\x95", {0x95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(decode_settled(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  for (const std::string sequence : {"\x1b[11~", "\x1bOP", "\x1b[[A", "\x1b[1;5D"}) {
    SCOPED_TRACE(::testing::PrintToString(sequence));
    KeyDecoder d;
    EXPECT_EQ(d.next(), -1);
    EXPECT_FALSE(d.pending());
    // Stops one byte short of the end: of the five bytes of ESC [ 1 1 ~, four are fed here and
    // must give no key.
    for (std::size_t i = 0; i + 1 < sequence.size(); ++i) {
      d.feed(sequence.substr(i, 1));
      EXPECT_EQ(d.next(), -1);
      EXPECT_TRUE(d.pending());
      // Still the ESC, however many bytes came after it: a next() that returns -1 must not use up
      // what is held.
      EXPECT_EQ(d.held_byte(), 27);
    }
    d.feed(sequence.substr(sequence.size() - 1));
    EXPECT_EQ(d.next(), sequence == "\x1b[1;5D" ? key_other : key_f1);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.held_byte(), -1);
  }
}

TEST(KeyDecoder, EveryCodeOfASpecialKeyIsAboveTheCharacters) {
  for (int key :
       {key_back_tab, key_f1, key_f10, key_home, key_up, key_page_up, key_left, key_right, key_end,
        key_down, key_page_down, key_insert, key_delete, key_f11, key_f12, key_other}) {
    EXPECT_TRUE(is_special_key(key)) << key;
  }
  // 0 and 255 are the ends of the byte range. Enter, Backspace and Escape count as characters too,
  // not as special keys.
  for (int key : {0, key_backspace, key_enter, key_escape, int{'A'}, 255})
    EXPECT_FALSE(is_special_key(key)) << key;
}

TEST(KeyDecoder, SettleTurnsAHeldEscapeIntoEscapeAndLaterBytesDecodeAfresh) {
  KeyDecoder d;
  d.feed("\x1bO");
  EXPECT_EQ(d.next(), -1);
  d.settle();
  // Two keys are still to be taken, yet nothing is pending: pending() is about undecided bytes,
  // not unread ones.
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.next(), key_escape);
  EXPECT_EQ(d.next(), 'O');
  // If settling lasted beyond this feed, the second ESC O would come out as Escape and 'O' and the
  // P could no longer complete F1.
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
  // The LF joins the held CR into one Enter, and the y behind it must survive.
  d.feed("\ny");
  EXPECT_EQ(d.next(), key_enter);
  EXPECT_EQ(d.next(), 'y');
  EXPECT_EQ(d.next(), -1);

  KeyDecoder alone;
  alone.feed("\r");
  alone.settle();
  EXPECT_EQ(alone.next(), key_enter);
  EXPECT_EQ(alone.next(), -1);
}

TEST(KeyDecoder, Utf8SplitAcrossFeeds) {
  KeyDecoder d;
  d.feed("\xe2");
  // Asked before any next(), so pending() has to judge the fed bytes by itself.
  EXPECT_TRUE(d.pending());
  d.feed("\x95");
  EXPECT_EQ(d.next(), -1);
  // One feed both ends a character and begins another: 90 completes E2 95 90 (205), while C3 waits
  // for A9.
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
    // Draining after every third letter lets new bytes arrive while earlier ones are still unread.
    if (i % 3 == 0)
      for (int k; (k = d.next()) >= 0;) got += static_cast<char>(k);
  }
  // The last drain above is at i = 4998, so one letter is left for this loop.
  for (int k; (k = d.next()) >= 0;) got += static_cast<char>(k);
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace kvs
