#include "print/firm.h"

#include <cmath>
#include <limits>

#include "platform/failure.h"
#include "platform/platform.h"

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

FirmFields read_firm_fields(Files& files, float firm_record_number) {
  long number = 0;
  int refused = 0;
  try {
    number = firm_record_index(firm_record_number);
  } catch (const Failure& failure) {
    refused = failure.code;
  }
  // A record that would start past the largest file offset is no record either.
  constexpr long most = std::numeric_limits<long>::max() / static_cast<long>(firm_record_length);
  if (refused == 0 && number > most) refused = code::bad_record_number;

  std::string record;
  if (files.exists(firm_file_name)) {
    try {
      // A file that cannot be read says so before the number is refused.
      record = refused != 0
                   ? files.read_at(firm_file_name, 0, 1)
                   : files.read_at(firm_file_name,
                                   static_cast<std::uint64_t>(number - 1) * firm_record_length,
                                   firm_record_length);
    } catch (const Failure& failure) {
      // Gone since it was looked for: as if it had never been there.
      if (failure.code != code::file_not_found) throw;
      record.clear();
    }
  }
  if (refused != 0) throw Failure(refused);
  return firm_fields(record);
}

}  // namespace kvs::print
