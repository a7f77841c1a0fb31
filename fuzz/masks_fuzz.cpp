// Print masks with any mask and any values. A value of the wrong kind (13) and a number
// that is not finite (6) are the failures format may raise; anything else, and a line
// that does not begin with the mask's literals, is a fault.
//
// Input: the mask up to the first line feed, then one value a line: "N" and a number
// (as strtod reads it: "1e308", "-0", "nan", "0x1p-1074"), or any other first byte and
// a text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "fuzz_support.h"
#include "text/masks.h"

namespace {

// The decimals of a mask that is one number field and nothing else ("####", "#,###.##"),
// -1 for any other mask.
int lone_number_field(const std::string& mask) {
  std::size_t i = 0;
  while (i < mask.size() && mask[i] == '#') ++i;
  if (i == 0) return -1;
  if (i < mask.size() && mask[i] == ',') ++i;
  if (i == mask.size()) return 0;
  if (mask[i] != '.') return -1;
  const std::size_t point = i++;
  while (i < mask.size() && mask[i] == '#') ++i;
  if (i != mask.size() || i == point + 1) return -1;
  return static_cast<int>(i - point - 1);
}

// A number that fits its field fills it exactly, right-aligned, and reads back as the
// value rounded to the field's decimals.
void check_number_field(const std::string& mask, int decimals, double value,
                        const std::string& line) {
  if (!line.empty() && line[0] == '%') return;  // too wide: written whole, the line grows
  FUZZ_CHECK(line.size() == mask.size());
  std::string digits;
  for (char c : line)
    if (c != ' ' && c != ',') digits += c;
  FUZZ_CHECK(!digits.empty());
  const double shown = std::strtod(digits.c_str(), nullptr);
  const double half_unit = 0.5 * std::pow(10.0, -decimals);
  FUZZ_CHECK(std::fabs(shown - value) <= half_unit * (1 + 1e-9) + std::fabs(value) * 1e-15);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvs::fuzz::Input input(data, size);
  const std::string mask(input.line());
  std::vector<kvs::MaskValue> values;
  while (!input.empty()) {
    const std::string line(input.line());
    if (!line.empty() && line[0] == 'N') {
      values.emplace_back(std::strtod(line.c_str() + 1, nullptr));
    } else {
      values.emplace_back(line.empty() ? std::string() : line.substr(1));
    }
  }

  // Without values the line stops at the first field: what comes before it is copied.
  const std::string literals = kvs::format(mask, {});
  FUZZ_CHECK(mask.compare(0, literals.size(), literals) == 0);

  std::string line;
  try {
    line = kvs::format(mask, values);
  } catch (const kvs::Failure& failure) {
    FUZZ_CHECK(failure.code == kvs::code::overflow || failure.code == kvs::code::type_mismatch);
    return 0;
  }
  FUZZ_CHECK(line.compare(0, literals.size(), literals) == 0);
  // Every field taken: each gives at least its width, and a literal is one byte.
  if (values.size() >= mask.size()) FUZZ_CHECK(line.size() >= mask.size());
  const int decimals = lone_number_field(mask);
  if (decimals >= 0 && values.size() == 1) {
    check_number_field(mask, decimals, std::get<double>(values[0]), line);
  }
  return 0;
}
