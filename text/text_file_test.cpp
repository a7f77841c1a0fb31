// The text file reader: lines and numbers.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "text/text_file.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

// After "four", the second line feed and the CR LF each end an empty line. "last" ends with the
// bytes alone, and only the read after it fails.
TEST(TextFile, LinesEndAtCrLfLfOrCr) {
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

// Between the two commas after 8 there is no text, which counts as the number 0 rather than being
// skipped. The final CR is taken along with 10, so the loop stops there instead of failing on one
// more read.
TEST(TextFile, NumbersAreSeparatedByCommasBlanksAndLineEnds) {
  TextFile f("  12, 3.5\r\n-4\t\n\n 7 ,8,,9 10\r");
  std::vector<double> numbers;
  while (!f.at_end()) numbers.push_back(f.read_number());
  EXPECT_EQ(numbers, (std::vector<double>{12, 3.5, -4, 7, 8, 0, 9, 10}));
}

// After 5 and its line end, blanks remain, so at_end() is still false although no number is left;
// the read skips them and then fails.
TEST(TextFile, TrailingBlanksAndLineEndsAreNotANumber) {
  TextFile f("5 \r\n  \n ");
  EXPECT_EQ(f.read_number(), 5);
  EXPECT_EQ(failure_code([&] { f.read_number(); }), code::input_past_end);
}

TEST(TextFile, ANumberTakesOneLineEndSoTheNextLineCanBeRead) {
  TextFile f("12\r\nJOHN DOE\n7\n\nafter blank");
  EXPECT_EQ(f.read_number(), 12);
  EXPECT_EQ(f.read_line(), "JOHN DOE");
  EXPECT_EQ(f.read_number(), 7);
  EXPECT_EQ(f.read_line(), "");  // only one line end went with the number
  EXPECT_EQ(f.read_line(), "after blank");
}

// The number's text runs to the separator, so "12AB" is consumed whole and the next read starts at
// 1E2, not at AB.
TEST(TextFile, NumberTextGoesThroughNumericValue) {
  TextFile f("12AB,1E2,abc\n");
  EXPECT_EQ(f.read_number(), 12);
  EXPECT_EQ(f.read_number(), 100);
  EXPECT_EQ(f.read_number(), 0);
  EXPECT_TRUE(f.at_end());
}

}  // namespace
}  // namespace kvs
