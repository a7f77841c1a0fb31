// A data file of fixed-length records (the firm file, form images).
#pragma once

#include <cstddef>
#include <string>

namespace kvs {

// The records of a data file of fixed-length records (the firm file), numbered from 1.
class FixedRecords {
 public:
  FixedRecords(std::string bytes, std::size_t record_length)
      : bytes_(std::move(bytes)), length_(record_length) {}
  // Record n, padded with blanks when the file ends inside it; a record past the end
  // of the file reads as blanks. A number below 1, or one whose record would start
  // past the largest file offset, is failure 63.
  std::string read(long number) const;
  long count() const;

 private:
  std::string bytes_;
  std::size_t length_;
};

}  // namespace kvs
