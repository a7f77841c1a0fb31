// The numeric rules every program shares: the conversion to single precision, the
// whole-dollar rounding, the numeric value of a text and the whole number a stored
// value stands for.
#pragma once

#include <string_view>

namespace kvs {

// The whole part of a value: toward minus infinity, for negative amounts as well, so
// that -2.7 and 2.7 round alike (to -3 and 3).
double whole_part(double x);

// The value converted to single precision. An out-of-range or non-finite value is an
// arithmetic overflow, failure code 6; nothing infinite is ever stored.
float to_single(double x);

// The value itself, or failure code 6 when it is not finite.
double checked(double x);

// Cents step, in single precision: the value as a single, its whole part plus its
// fraction in whole cents (a tie going to the even cent). A value that is not finite or
// lies beyond a single's range (about 3.4E+38) is failure 6, as for to_single.
float round_to_cents(double x);

// The rounding rule: the cents step, then whole dollars in double precision
// (a fraction of .50 or more goes up). 1605 x 0.019 gives 31, 12.49 gives 12.
// Failure 6 as for round_to_cents: a double beyond a single cannot be rounded.
double round_to_dollars(double x);

// The number a text begins with, 0 when there is none. Blanks, tabs and line feeds are
// ignored wherever they stand; then an optional sign, digits with an optional point
// and fraction, and an optional exponent (E or D, optional sign, digits).
// "1,234" is 1, "12AB" 12, "1 000" 1000. A value too large for a double is failure 6.
double numeric_value(std::string_view text);

// The amount a typed sum stands for: numbers joined by + - * /, worked from left to
// right with no precedence (a multiplication or division by 0, or by nothing, is
// skipped), rounded to whole dollars (a positive amount below a cent is kept as it is
// rather than rounded away). Failure 6 when it overflows.
double typed_amount(std::string_view typed);

// The whole number a stored value stands for when it is used as a count: the fraction
// dropped (toward zero), then held within lo to hi (a value below lo gives lo, one
// above hi gives hi). NaN gives lo. Any value converts safely, however large. lo must
// not be above hi.
int clamped_integer(double value, int lo, int hi);

}  // namespace kvs
