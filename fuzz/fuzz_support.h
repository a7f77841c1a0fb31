// What the fuzz targets share: the check that turns a broken property into a crash the
// fuzzer keeps (and the replay reports), and a reader that draws values from the input.
// The targets build with g++ as plain programs too, so nothing here comes from libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace kvs::fuzz {

// A property the code under test must keep. A broken one aborts: libFuzzer saves the
// input as a crash, and the replay program ends with the failure.
[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition)                                              \
  do {                                                                     \
    if (!(condition)) ::kvs::fuzz::broken(#condition, __FILE__, __LINE__); \
  } while (false)

// The input taken from the front: bytes, fixed-size numbers and lines. Past the end,
// every read gives zeros or an empty text, so a short input is still a whole case.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return bytes_.empty(); }
  std::string_view rest() const { return bytes_; }

  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }

  // `T`'s bytes as they stand in the input (zeros past the end).
  template <typename T>
  T raw() {
    unsigned char buf[sizeof(T)] = {};
    const std::size_t n = bytes_.size() < sizeof(T) ? bytes_.size() : sizeof(T);
    std::memcpy(buf, bytes_.data(), n);
    bytes_.remove_prefix(n);
    T value;
    std::memcpy(&value, buf, sizeof(T));
    return value;
  }

  // The bytes up to the next `end` byte (taken, not returned), or all that is left.
  std::string_view line(char end = '\n') {
    const std::size_t at = bytes_.find(end);
    std::string_view taken = bytes_.substr(0, at);
    bytes_.remove_prefix(at == std::string_view::npos ? bytes_.size() : at + 1);
    return taken;
  }

 private:
  std::string_view bytes_;
};

}  // namespace kvs::fuzz
