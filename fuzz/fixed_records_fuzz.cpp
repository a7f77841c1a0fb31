// The fixed-record reader with any bytes, any record length and any record number.
// Record n is the n-th slice of the file padded with blanks, a record past the end is
// blanks, and a number below 1 or one whose record would start past the largest file
// offset is failure 63; every record read has the record length.
//
// Input: two bytes of record length (little-endian), eight bytes of record number;
// the rest is the file.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/failure.h"
#include "text/fixed_records.h"
#include "fuzz_support.h"

namespace {

void check_read(const kvs::FixedRecords& file, const std::string& bytes, std::size_t length,
                long number) {
  const long most = length == 0 ? 0 : std::numeric_limits<long>::max() / static_cast<long>(length);
  std::string record;
  try {
    record = file.read(number);
  } catch (const kvs::Failure& failure) {
    FUZZ_CHECK(failure.code == kvs::code::bad_record_number);
    FUZZ_CHECK(number < 1 || number > most);
    return;
  }
  FUZZ_CHECK(number >= 1 && number <= most);
  FUZZ_CHECK(record.size() == length);
  const auto start = static_cast<unsigned long>(number - 1) * length;
  std::string expected = start < bytes.size() ? bytes.substr(start, length) : std::string();
  expected.resize(length, ' ');
  FUZZ_CHECK(record == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvs::fuzz::Input input(data, size);
  const std::size_t length = input.raw<std::uint16_t>();
  const long number = input.raw<long>();
  const std::string bytes(input.rest());
  const kvs::FixedRecords file(bytes, length);

  const long count = file.count();
  FUZZ_CHECK(count >= 0);
  if (length > 0) {
    FUZZ_CHECK(static_cast<std::size_t>(count) * length >= bytes.size());
    FUZZ_CHECK(count == 0 || static_cast<std::size_t>(count - 1) * length < bytes.size());
  }
  constexpr long largest = std::numeric_limits<long>::max();
  constexpr long smallest = std::numeric_limits<long>::min();
  // The numbers on either side of each limit: the first record, the end of the file,
  // and the last record a file offset can reach (a length of 1 reaches them all).
  const long most = length == 0 ? 0 : largest / static_cast<long>(length);
  for (long n : {number, 0L, -1L, 1L, count, count + 1, largest, smallest, most,
                 most < largest ? most + 1 : most}) {
    check_read(file, bytes, length, n);
  }
  return 0;
}
