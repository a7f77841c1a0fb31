#include "text/fixed_records.h"

#include <limits>

#include "platform/failure.h"

namespace kvs {

long FixedRecords::count() const {
  if (length_ == 0) return 0;
  return static_cast<long>((bytes_.size() + length_ - 1) / length_);
}

std::string FixedRecords::read(long number) const {
  // A record that no file could hold (its start past the largest file offset) is as
  // bad a number as one below 1.
  const long most =
      length_ == 0 ? 0 : std::numeric_limits<long>::max() / static_cast<long>(length_);
  if (number < 1 || number > most) throw Failure(code::bad_record_number);
  if (number > count()) return std::string(length_, ' ');
  const std::size_t start = static_cast<std::size_t>(number - 1) * length_;
  std::string record = bytes_.substr(start, length_);
  record.resize(length_, ' ');
  return record;
}

}  // namespace kvs
