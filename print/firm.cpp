#include "firm.h"

#include <cmath>
#include <limits>

#include "failure.h"

namespace kvs::print {
namespace {

std::string_view field(std::string_view record, std::size_t offset, std::size_t width) {
  if (offset >= record.size()) return {};
  return record.substr(offset, width);
}

}  // namespace

std::string trim_right(std::string_view text) {
  const std::string_view looked_at = text.substr(0, 35);
  std::size_t keep = 1;
  for (std::size_t i = looked_at.size(); i > 0; --i) {
    const char c = looked_at[i - 1];
    if (c != ' ' && c != '\0') {
      keep = i;
      break;
    }
  }
  if (looked_at.empty()) return " ";
  return std::string(looked_at.substr(0, keep));
}

FirmFields firm_fields(std::string_view raw) {
  std::string record(raw.substr(0, firm_record_length));
  record.resize(firm_record_length, ' ');
  FirmFields f;
  f.name = trim_right(field(record, 0, 35));
  f.street = trim_right(field(record, 35, 35));
  f.city_line = trim_right(field(record, 70, 25)) + " " + trim_right(field(record, 95, 10));
  f.zip = trim_right(field(record, 105, 10));
  f.firm_id = std::string(field(record, 115, 10));
  f.preparer_id = std::string(field(record, 125, 11));
  return f;
}

long firm_record_index(float number) {
  const double rounded = std::round(static_cast<double>(number));
  // 2^62: far past any offset a file of 209-byte records can reach, and exact as a
  // double, so the comparison itself cannot overflow.
  constexpr double beyond_any_file = 4611686018427387904.0;
  if (!std::isfinite(rounded) || rounded < 1 || rounded >= beyond_any_file)
    throw Failure(code::bad_record_number);
  return static_cast<long>(rounded);
}

}  // namespace kvs::print
