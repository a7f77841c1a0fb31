/*
 * Checks the exact text format() gives for a mask and its values. Most tests are tables of mask,
 * values and expected line run through check_all; the failure tests call format directly and look
 * at the code of the Failure it throws. The tests share no state. A field is as wide as its mask
 * characters, with commas, points and backslashes counted, and the expected blanks follow from
 * that.
 */
#include "text/masks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace kvs {
namespace {

struct Case {
  std::string mask;
  std::vector<MaskValue> values;
  std::string expected;
};

void check_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Every row fails from the same EXPECT_EQ below, so the trace is what tells which mask was
    // wrong. The check is not fatal, so later rows still run.
    SCOPED_TRACE("mask \"" + c.mask + "\"");
    EXPECT_EQ(format(c.mask, c.values), c.expected);
  }
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// The comma is a column of its own: "##########," is 11 wide, so -1,234,567 with its 10 characters
// gets one leading blank.
TEST(MasksTest, NumberFieldsLayOutSignsCommasAndDecimals) {
  check_all({
      {"##########,", {0.0}, spaces(10) + "0"},
      {"##########,", {-250.0}, spaces(7) + "-250"},
      {"##########,", {1500.0}, spaces(6) + "1,500"},
      {"###.##", {0.5}, "  0.50"},
      {"###.##", {50.0}, " 50.00"},
      {"#########,", {-1234.0}, "    -1,234"},
      {"##########,", {123.0}, "        123"},
      {"##########,", {123456.0}, "    123,456"},
      {"##########,", {1234567.0}, "  1,234,567"},
      {"##########,", {-1234567.0}, " -1,234,567"},
      {"#######", {1234567.0}, "1234567"},  // no comma flag, no grouping
      {"##", {-0.0}, " 0"},
      {"####.##", {-12.5}, " -12.50"},
  });
}

// "#.##" has four columns. 0.50 fills them; -0.50 would need five, so the zero gives way and
// "-.50" is written rather than a "%" overflow.
TEST(MasksTest, ZeroBeforeThePointOnlyWhenItFits) {
  check_all({
      {"#.##", {-0.5}, "-.50"},
      {"#.##", {0.5}, "0.50"},
      {"##.#", {-0.25}, "-0.3"},
      {"#.#", {-0.05}, "-.1"},
  });
}

TEST(MasksTest, RoundsHalfAwayFromZeroOnTheExactBinaryValue) {
  check_all({
      {"###.##", {0.125}, "  0.13"},  // exactly halfway
      {"###.##", {-0.125}, " -0.13"},
      {"###.##", {0.375}, "  0.38"},
      {"###.##", {0.145}, "  0.14"},  // 0.14499999999999999...
      {"###.##", {1.005}, "  1.00"},  // 1.00499999999999989...
      {"###.##", {2.675}, "  2.67"},  // 2.67499999999999982...
      {"###.##", {0.1451}, "  0.15"},
      {"#.#", {0.25}, "0.3"},
      {"#.#", {0.35}, "0.3"},  // 0.34999999999999997...
      {"##", {0.5}, " 1"},
      {"##", {1.5}, " 2"},
      {"##", {2.5}, " 3"},
      {"##", {-2.5}, "-3"},
      {"##", {9.5}, "10"},
      {"##", {0.49999999999999994}, " 0"},
      {"#################", {4503599627370495.5}, " 4503599627370496"},
      // Many decimals show the exact expansion of the double.
      {"#.####################", {0.1}, "0.10000000000000000555"},
  });
}

// The sign has to be decided after rounding: -0.04 in "#.#" becomes zero first and then prints
// "0.0".
TEST(MasksTest, ValuesThatRoundToZeroHaveNoMinusSign) {
  check_all({
      {"##########,", {-0.4}, spaces(10) + "0"},
      {"###.##", {-0.004}, "  0.00"},
      {"#.#", {-0.04}, "0.0"},
  });
}

// "[#######,]" holds eight columns between the brackets: -123,456 fills them, 1,234,567 needs
// nine. In the last row the text field after the overflow still gets its own three columns.
TEST(MasksTest, TooWideValueIsWrittenWholeAfterPercentAndShiftsTheLine) {
  check_all({
      {"[#######,]", {123456789.0}, "[%123,456,789]"},
      {"[#######,]", {1234567.0}, "[%1,234,567]"},
      {"[#######,]", {-123456.0}, "[-123,456]"},  // exactly fills the field
      {"[#######,]", {-1234567.0}, "[%-1,234,567]"},
      {"###.##|", {1000.0}, "%1000.00|"},
      {"#|\\ \\|", {12.0, "ab"}, "%12|ab |"},
  });
}

TEST(MasksTest, LargeValuesKeepAllTheirDigits) {
  check_all({
      {"##########,", {1e15}, "%1,000,000,000,000,000"},
      {"#", {1e19}, "%10000000000000000000"},
      {"#", {18446744073709551616.0}, "%18446744073709551616"},  // 2^64
      {"#", {-18446744073709551616.0}, "%-18446744073709551616"},
      {"#",
       {1e300},
       "%1000000000000000052504760255204420248704468581108159154915854115511802457"
       "98890819578637137508044786404370444383288387817694252323536043057564479218"
       "47867069828483872009265758037378302337947880900593689532349707999450811190"
       "38967640880074652742780142494579258788820056842838115669472196386865459400"
       "540160"},
  });
  std::string wide = format("##########,", {1e300});
  // One "%", the 301 digits of 1e300, and a comma before each of the 100 full groups of three.
  ASSERT_EQ(wide.size(), 1u + 301u + 100u);
  EXPECT_EQ(wide.substr(0, 9), "%1,000,00");
}

// Both backslashes count as columns, so two spaces between them make four. The last row gives
// explicit lengths because its text starts with a zero byte, which would end a C string.
TEST(MasksTest, TextFieldsArePaddedOrCut) {
  check_all({
      {"\\  \\|", {""}, "    |"},
      {"\\  \\|", {"AB"}, "AB  |"},
      {"\\  \\|", {"ABCD"}, "ABCD|"},
      {"\\  \\|", {"ABCDEFG"}, "ABCD|"},
      {"\\\\|", {"5"}, "5 |"},
      {"\\\\|", {"05"}, "05|"},
      {"\\ \\", {std::string("\0\xDB\xFF\x80", 4)}, std::string("\0\xDB\xFF", 3)},
  });
}

// Where a field ends decides the output: "##,##" is a three-column field and a two-column one, so
// 12 and 34 give " 12" and "34" with nothing between.
TEST(MasksTest, LiteralsAndFieldBoundaries) {
  check_all({
      {"a\\b", {}, "a\\b"},        // lone backslash
      {"\\  x\\", {}, "\\  x\\"},  // spaces then no backslash
      {"x\\", {}, "x\\"},          // backslash at the end
      {"%##.|", {5.0}, "% 5.|"},   // "." not followed by "#" ends the field
      {"##.##.", {1.5}, " 1.50."},
      {".##", {5.0}, ". 5"},             // "." before any "#" is a literal
      {"#,,", {5.0}, " 5,"},             // only one comma belongs to the field
      {"#,.#", {1234.5}, "%1,234.5"},    // comma and point together: 4 columns
      {"##,##", {12.0, 34.0}, " 1234"},  // a "#" after the comma starts a new field
      {"= - x [] ", {}, "= - x [] "},
      {"\\\\ \\", {"ab"}, "ab \\"},  // two backslashes make a field; the rest is literal
  });
}

TEST(MasksTest, SeveralFieldsTakeTheValuesInOrder) {
  check_all({
      {"\\\\|\\  \\|##########,|##########,",
       {"01", "ABCD", 1.0, -2.0},
       "01|ABCD|          1|         -2"},
      {"##|##|##", {1.0, 2.0, 3.0, 4.0}, " 1| 2| 3"},  // extra values are ignored
  });
}

TEST(MasksTest, ProgramLineLayouts) {
  // The entry program's item line: 64-column label, "|", two-column item number,
  // "|", 11-column amount.
  const std::string item_mask = "\\" + spaces(62) + "\\|\\\\|##########,";
  std::string item = format(item_mask, {"WAGES", "05", 45678.0});
  EXPECT_EQ(item, "WAGES" + spaces(59) + "|05|     45,678");
  // 64 + 1 + 2 + 1 + 11 columns.
  EXPECT_EQ(item.size(), 79u);

  // A summary line: 12 literal spaces, a 43-column label, "|", a 12-column amount.
  const std::string summary_mask = spaces(12) + "\\" + spaces(41) + "\\|###########,";
  std::string summary = format(summary_mask, {"Balance due", -1234567.0});
  EXPECT_EQ(summary, spaces(12) + "Balance due" + spaces(32) + "|  -1,234,567");
  // 12 + 43 + 1 + 12 columns, which puts the "|" at index 55.
  EXPECT_EQ(summary.size(), 68u);

  // An empty label keeps the amount in its columns.
  EXPECT_EQ(format(summary_mask, {"", 0.0}).find('|'), 55u);
}

TEST(MasksTest, ValueOfTheWrongKindIsTypeMismatch) {
  const std::vector<std::pair<std::string, std::vector<MaskValue>>> cases = {
      {"##", {std::string("1")}},
      {"\\ \\", {1.0}},
      {"\\\\|##", {"ok", "12"}},  // the first field is fine, the second is not
  };
  for (const auto& [mask, values] : cases) {
    SCOPED_TRACE(mask);
    try {
      format(mask, values);
      // Reached only when format returns normally; without it a missing failure would pass
      // unnoticed.
      ADD_FAILURE() << "no failure raised";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::type_mismatch);
    }
  }
}

TEST(MasksTest, NonFiniteNumberIsOverflow) {
  for (double v :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    try {
      format("##", {v});
      ADD_FAILURE() << "no failure raised for " << v;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::overflow);
    }
  }
}

TEST(MasksTest, LineEndsBeforeTheFirstFieldWithoutValue) {
  check_all({
      {"A\\ \\B##C", {"xyz"}, "AxyzB"},
      {"A\\ \\B##C", {}, "A"},
      {"##|##|", {1.0}, " 1|"},
      {"|\\\\", {}, "|"},
      {"no fields", {}, "no fields"},
  });
}

}  // namespace
}  // namespace kvs
