#include "text/text_file.h"

#include <string_view>

#include "platform/failure.h"
#include "text/numbers.h"

namespace kvs {

std::string TextFile::read_line() {
  if (at_end()) throw Failure(code::input_past_end);
  const std::size_t start = position_;
  while (position_ < bytes_.size() && bytes_[position_] != '\r' && bytes_[position_] != '\n')
    ++position_;
  std::string line = bytes_.substr(start, position_ - start);
  if (position_ < bytes_.size()) {
    if (bytes_[position_] == '\r' && position_ + 1 < bytes_.size() && bytes_[position_ + 1] == '\n')
      ++position_;
    ++position_;
  }
  return line;
}

double TextFile::read_number() {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (position_ < bytes_.size() && is_space(bytes_[position_])) ++position_;
  if (at_end()) throw Failure(code::input_past_end);

  const std::size_t start = position_;
  while (position_ < bytes_.size()) {
    const char c = bytes_[position_];
    if (c == ',' || c == '\r' || c == '\n' || c == ' ') break;
    ++position_;
  }
  const std::string_view taken = std::string_view(bytes_).substr(start, position_ - start);

  // One separator belongs to the number: a comma or a line end, so that a line read
  // after the last number of a line starts on the next line.
  while (position_ < bytes_.size() && bytes_[position_] == ' ') ++position_;
  if (position_ < bytes_.size()) {
    const char c = bytes_[position_];
    if (c == ',' || c == '\n') {
      ++position_;
    } else if (c == '\r') {
      ++position_;
      if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
    }
  }
  return numeric_value(taken);
}

}  // namespace kvs
