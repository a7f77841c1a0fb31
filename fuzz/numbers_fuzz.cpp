// The numeric value of a text and the whole-dollar rounding. numeric_value gives a
// finite number or failure 6, and blanks, tabs and line feeds count for nothing
// wherever they stand; round_to_dollars gives a whole number near the single the value
// converts to, or failure 6 exactly when that single would be infinite.
//
// Input: the text; the first eight bytes are also taken as the bits of a double, so
// that every double (NaN, infinities, subnormals) reaches the rounding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "fuzz_support.h"
#include "text/numbers.h"

namespace {

// The value, or NaN for failure 6 (which numeric_value never gives otherwise).
double value_or_overflow(std::string_view text) {
  try {
    const double v = kvs::numeric_value(text);
    FUZZ_CHECK(std::isfinite(v));
    FUZZ_CHECK(!(v == 0 && std::signbit(v)));  // zero is written "0", never "-0"
    return v;
  } catch (const kvs::Failure& failure) {
    FUZZ_CHECK(failure.code == kvs::code::overflow);
    return std::numeric_limits<double>::quiet_NaN();
  }
}

void check_rounding(double x) {
  const bool representable = std::isfinite(x) && std::isfinite(static_cast<float>(x));
  double dollars;
  try {
    dollars = kvs::round_to_dollars(x);
  } catch (const kvs::Failure& failure) {
    FUZZ_CHECK(failure.code == kvs::code::overflow);
    FUZZ_CHECK(!representable);
    return;
  }
  FUZZ_CHECK(representable);
  FUZZ_CHECK(std::isfinite(dollars));
  FUZZ_CHECK(std::floor(dollars) == dollars);
  // Within half a dollar and the cents step of the single (whose own step is at most
  // a millionth of it when it is that large).
  const double single = static_cast<float>(x);
  FUZZ_CHECK(std::fabs(dollars - single) <= 0.51 + std::fabs(single) * 1e-6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = value_or_overflow(text);

  std::string packed;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') packed += c;
  const double packed_value = value_or_overflow(packed);
  FUZZ_CHECK((std::isnan(value) && std::isnan(packed_value)) || value == packed_value);

  if (!std::isnan(value)) check_rounding(value);
  kvs::fuzz::Input input(data, size);
  check_rounding(input.raw<double>());
  return 0;
}
