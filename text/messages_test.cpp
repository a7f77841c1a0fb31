// Text made safe for standard error.
#include "text/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace kvs {
namespace {

TEST(Printable, ControlBytesAreEscapedAndPcCharactersShownAsThemselves) {
  const struct {
    std::string pc;
    std::string shown;
  } cases[] = {
      {"DEMO01", "DEMO01"},
      {"a\x1b[2Jb", R"(a\x1b[2Jb)"},
      {std::string("\0\n\r\x7f", 4), R"(\x00\x0a\x0d\x7f)"},
      {"back\\slash", R"(back\\slash)"},
      {"\"quoted\"", "\"quoted\""},
      {"\x82t\xe9", "\xC3\xA9t\xCE\x98"},  // PC bytes: é, t, Θ
      {"\x9b", "\xC2\xA2"},                // never the C1 control CSI: the PC character ¢
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.pc), c.shown) << c.shown;
}

TEST(Printable, Utf8TextKeepsItsCharactersAndEscapesTheRest) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/tmp/r\xC3\xA9sum\xC3\xA9.json", "/tmp/r\xC3\xA9sum\xC3\xA9.json"},
      {"a\nb", R"(a\x0ab)"},
      {"\xC2\x9B"
       "2J",
       R"(\xc2\x9b2J)"},            // C1 control CSI
      {"\xC0\xAF", R"(\xc0\xaf)"},  // overlong: not a character
      {"\xE2\x82", R"(\xe2\x82)"},  // cut short
      {"x\\y", R"(x\\y)"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable_utf8(c.text), c.shown) << c.shown;
  EXPECT_EQ(quoted_utf8("a\"b\\c\x01"), R"("a\"b\\c\x01")");
}

}  // namespace
}  // namespace kvs
