// The PC character set and the one UTF-8 decoder.
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace kvs::cp437 {
namespace {

TEST(Utf8, DecodesOnlyTheShortestFormOfACharacter) {
  const struct {
    std::string bytes;
    Utf8Step::Status status;
    char32_t ch;
    std::size_t length;
  } cases[] = {
      {"A", Utf8Step::valid, U'A', 1},
      {"\xC3\xA9", Utf8Step::valid, 0xE9, 2},
      {"\xE2\x95\x90", Utf8Step::valid, 0x2550, 3},
      {"\xF0\x9F\x98\x80", Utf8Step::valid, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", Utf8Step::valid, 0x10FFFF, 4},
      {"\xC0\xAF", Utf8Step::invalid, 0, 1},          // overlong "/"
      {"\xC1\xBF", Utf8Step::invalid, 0, 1},          // overlong
      {"\xE0\x80\xAE", Utf8Step::invalid, 0, 1},      // overlong "."
      {"\xF0\x8F\xBF\xBF", Utf8Step::invalid, 0, 1},  // overlong
      {"\xED\xA0\x80", Utf8Step::invalid, 0, 1},      // surrogate U+D800
      {"\xF4\x90\x80\x80", Utf8Step::invalid, 0, 1},  // past U+10FFFF
      {"\xF5\x80\x80\x80", Utf8Step::invalid, 0, 1},
      {"\x80", Utf8Step::invalid, 0, 1},  // stray continuation
      {"\xC3"
       "A",
       Utf8Step::invalid, 0, 1},
      {"\xE2\x95", Utf8Step::incomplete, 0, 2},
      {"\xF0", Utf8Step::incomplete, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Utf8Step step = decode_utf8(c.bytes);
    EXPECT_EQ(step.status, c.status);
    EXPECT_EQ(step.length, c.length);
    if (c.status == Utf8Step::valid) {
      EXPECT_EQ(step.ch, c.ch);
    }
  }
}

TEST(Utf8, TextInThePcCharacterSetRoundTripsAndNoOverlongFormIsTaken) {
  std::string every;
  // Getting all 256 bytes back also shows that no two bytes share a Unicode character, since
  // from_utf8 could return just one of them.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_EQ(from_utf8(to_utf8(every)), every);
  EXPECT_EQ(from_utf8("\xC0\xAF\xE0\x80\xAE\xE0\x80\xAE"), std::nullopt);  // never "/.."
  EXPECT_EQ(from_utf8("\xED\xA0\x80"), std::nullopt);
  EXPECT_EQ(from_utf8("\xE2\x82\xAC"), std::nullopt);  // the euro sign is no PC character
  // The text ends inside a character. decode_utf8 calls that incomplete, but a whole text has no
  // more bytes to come, so the result is nothing rather than "ok".
  EXPECT_EQ(from_utf8("ok\xC3"), std::nullopt);
}

// A screen's glyph of every byte, in UTF-8 from the table, decodes to that glyph, and
// a glyph read back is the byte again.
TEST(Utf8, EveryGlyphIsSentAsItsCharacter) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<unsigned char>(b);
    const std::string_view sent = glyph_utf8(byte);
    const Utf8Step step = decode_utf8(sent);
    EXPECT_EQ(step.status, Utf8Step::valid);
    EXPECT_EQ(step.length, sent.size());
    EXPECT_EQ(step.ch, glyph(byte));
    if (b != 0) {
      EXPECT_EQ(from_glyph(step.ch), byte);  // byte 0 shows as a blank
    }
  }
  EXPECT_EQ(glyph_utf8(0xCD), "\xE2\x95\x90");  // a double rule
  EXPECT_EQ(glyph_utf8(1), "\xE2\x98\xBA");     // a smiling face
}

}  // namespace
}  // namespace kvs::cp437

namespace kvs::cp437 {
namespace {

// Every byte has a printable ASCII stand-in, and the box lines read as rules.
TEST(Ascii, EveryByteHasAPrintableLookAlike) {
  for (int b = 0; b < 256; ++b) {
    const char c = to_ascii(static_cast<unsigned char>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7f) << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(c, b);
    }
  }
  struct Case {
    unsigned char byte;
    char ascii;
  };
  for (const Case& k : std::initializer_list<Case>{{0xCD, '='},
                                                   {0xC4, '-'},
                                                   {0xBA, '|'},
                                                   {0xB3, '|'},
                                                   {0xC9, '+'},
                                                   {0xDA, '+'},
                                                   {0xBC, '+'},
                                                   {0xCE, '+'},
                                                   {0xDB, '#'},
                                                   {0x82, 'e'},
                                                   {0x8E, 'A'},
                                                   {0xA4, 'n'},
                                                   {0x00, ' '},
                                                   {0x10, '>'},
                                                   {0x7F, '?'},
                                                   {0xFF, ' '}})
    EXPECT_EQ(to_ascii(k.byte), k.ascii) << int(k.byte);
}

}  // namespace
}  // namespace kvs::cp437
