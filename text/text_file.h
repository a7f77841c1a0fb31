// A data file read as text: by line or by comma-separated number.
#pragma once

#include <cstddef>
#include <string>

namespace kvs {

// A text file's bytes, read by line or by number.
class TextFile {
 public:
  explicit TextFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // The bytes up to the next line end (CR LF, LF or CR), without it. At the end of
  // the file, failure 62.
  std::string read_line();
  // The next number: leading blanks and line ends are skipped, the number ends at a
  // comma, a line end or a blank; its numeric value. At the end, failure 62; a
  // number beyond a double's range is failure 6.
  double read_number();
  bool at_end() const { return position_ >= bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace kvs
