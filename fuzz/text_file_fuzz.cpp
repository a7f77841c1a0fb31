// The text-file reader with any bytes and any mix of line and number reads. Every read
// takes something or ends with failure 62 at the end, so a file is always read to its
// end in at most one read a byte; a number is finite or failure 6; a line holds no line
// end; and the lines of a file, read one after another, are the file with its line
// ends (CR LF, LF, CR) made one.
//
// Input: one byte whose bits choose line (0) or number (1) reads, in turn from the
// lowest; the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/failure.h"
#include "fuzz_support.h"
#include "text/text_file.h"

namespace {

// Mixed reads until the end. Each read that does not fail takes at least one byte.
void read_mixed(const std::string& bytes, unsigned choices) {
  kvs::TextFile file(bytes);
  std::size_t reads = 0;
  for (unsigned turn = 0;; ++turn) {
    FUZZ_CHECK(reads <= bytes.size());  // no read that takes nothing
    const bool number = (choices >> (turn % 8)) & 1;
    try {
      if (number) {
        const double v = file.read_number();
        FUZZ_CHECK(std::isfinite(v));
      } else {
        const bool was_at_end = file.at_end();
        const std::string line = file.read_line();
        FUZZ_CHECK(!was_at_end);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
      }
    } catch (const kvs::Failure& failure) {
      if (failure.code == kvs::code::input_past_end) {
        FUZZ_CHECK(file.at_end());
        return;
      }
      FUZZ_CHECK(failure.code == kvs::code::overflow && number);
    }
    ++reads;
  }
}

// The file with every line end as one LF.
std::string with_lf_ends(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += bytes[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvs::fuzz::Input input(data, size);
  const unsigned choices = input.byte();
  const std::string bytes(input.rest());
  read_mixed(bytes, choices);

  kvs::TextFile file(bytes);
  std::string lines;
  std::size_t count = 0;
  while (!file.at_end()) {
    lines += file.read_line();
    lines += '\n';
    FUZZ_CHECK(++count <= bytes.size());
  }
  // Each line is given its LF here, the last one too when the file has none.
  std::string expected = with_lf_ends(bytes);
  if (!expected.empty() && expected.back() != '\n') expected += '\n';
  FUZZ_CHECK(lines == expected);
  return 0;
}
