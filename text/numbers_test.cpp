/*
 * Checks rounding, overflow, text-to-number conversion and clamping, mostly through tables of
 * input and expected result. Rounding results are compared exactly, because the single-precision
 * step is part of the rule and a tolerance would hide its loss.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/failure.h"

namespace kvs {
namespace {

struct Rounding {
  double in;
  double out;
};

// 12.496 becomes 12.50 in the cents step and so reaches 13, while 12.49 stays at 12. For -2.5 the
// whole part is -3 and the fraction .50, which goes up to -2.
TEST(RoundToDollars, CentsStepComesFirst) {
  const Rounding cases[] = {
      {12.49, 12},
      {12.496, 13},
      {12.5, 13},
      {0.004, 0},
      {0, 0},
      {30.49, 30},
      {1605 * 0.019, 31},  // 30.49499.. is 30.495 as a single, then 30.50
      {99.494, 99},
      {99.495, 100},
      {1e6 + 0.5, 1e6 + 1},
      // Whole parts toward minus infinity: negative amounts round like positive ones.
      {-2.7, -3},
      {-2.3, -2},
      {-2.5, -2},
      {-0.004, 0},
      {-12.496, -12},
  };
  for (const auto& c : cases) EXPECT_EQ(round_to_dollars(c.in), c.out) << c.in;
}

TEST(RoundToDollars, SinglePrecisionLimitsWholeDollars) {
  // Above 2^24 a single no longer holds every whole dollar.
  EXPECT_EQ(round_to_dollars(16777217), 16777216);
  // Singles of this size lie 8 apart, and 123456792 is the nearest one.
  EXPECT_EQ(round_to_dollars(123456789.4), 123456792);
}

TEST(RoundToCents, TiesGoToTheEvenCent) {
  EXPECT_EQ(round_to_cents(12.496), 12.5f);
  EXPECT_EQ(round_to_cents(0.125), 0.12f);  // exactly half a cent: to the even cent
  EXPECT_EQ(round_to_cents(0.375), 0.38f);
  EXPECT_EQ(round_to_cents(-1.25), -1.25f);
}

TEST(Overflow, IsFailureSix) {
  // 1e39 is finite as a double but beyond a single, so it fails after the conversion; infinity and
  // NaN are stopped before it.
  for (double x : {1e39, -1e39, 1e300, double(INFINITY), double(NAN)}) {
    try {
      round_to_dollars(x);
      ADD_FAILURE() << x << " did not fail";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::overflow) << x;
    }
  }
  EXPECT_THROW(checked(INFINITY), Failure);
  EXPECT_EQ(checked(DBL_MAX), DBL_MAX);
  EXPECT_EQ(to_single(FLT_MAX), FLT_MAX);
  EXPECT_THROW(to_single(1e39), Failure);
}

// to_single is given no place number; the failure must pick up the one from the Place alive around
// the call.
TEST(Overflow, CarriesThePlaceOfTheStep) {
  Place place(4711);
  try {
    to_single(1e40);
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.place, 4711);
  }
}

struct Value {
  const char* text;
  double value;
};

TEST(NumericValue, LeadingNumberOfAText) {
  const Value cases[] = {
      {"1,234", 1},  {"12AB", 12},   {"1 000", 1000},    {"", 0},        {"abc", 0},
      {" -5", -5},   {"+7", 7},      {"- 3", -3},        {"1.5E2", 150}, {"1.5D2", 150},
      {"2e-1", 0.2}, {"2E", 2},      {"2E+", 2},         {".5", 0.5},    {".", 0},
      {"-", 0},      {"\t1\n2", 12}, {"12.34.5", 12.34}, {"1/", 1},      {"00", 0},
      {"50%", 50},   {"-0", 0},      {"3 . 5", 3.5},     {"1 E 2", 100}, {"x12", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numeric_value(c.text), c.value) << c.text;
  // -0.0 equals 0.0 in the table's comparison, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(numeric_value("-0")));
}

TEST(NumericValue, TooLargeIsOverflow) {
  EXPECT_THROW(numeric_value("1E400"), Failure);
  // Too small is not a failure: the value simply becomes zero.
  EXPECT_EQ(numeric_value("1E-400"), 0);
}

// Values such as 3e9 do not fit an int and must be compared before any conversion. NaN compares
// false with everything and lands on lo, hence 2 for the range 2 to 9.
TEST(ClampedInteger, AnyValueGivesAWholeNumberInRange) {
  struct Case {
    double in;
    int lo, hi, out;
  } cases[] = {
      {3, 0, 9, 3},
      {0, 0, 9, 0},
      {9, 0, 9, 9},
      {12, 0, 9, 9},
      {3e9, 0, 9, 9},
      {1e30, 0, 9, 9},
      {DBL_MAX, 0, 9, 9},
      {INFINITY, 0, 9, 9},
      {-1, 0, 9, 0},
      {-3e9, 0, 9, 0},
      {-DBL_MAX, 0, 9, 0},
      {-INFINITY, 0, 9, 0},
      {-0.0, 0, 9, 0},
      {NAN, 0, 9, 0},
      {NAN, 2, 9, 2},
      {2.5, 0, 9, 2},
      {9.99, 0, 9, 9},
      {0.999, 0, 9, 0},
      {-0.5, 0, 9, 0},
      {-2.5, -9, 9, -2},
      {-9.5, -9, 9, -9},
      {2147483648.0, 0, 2147483647, 2147483647},
      {-2147483649.0, -2147483647 - 1, 0, -2147483647 - 1},
      {FLT_MAX, 1, 4, 4},
      {1.5, 1, 4, 1},
      {0.5, 1, 4, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clamped_integer(c.in, c.lo, c.hi), c.out) << c.in << " in " << c.lo << ".." << c.hi;
}

}  // namespace
}  // namespace kvs
