// Small helpers shared by the tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "platform/failure.h"

namespace kvs {

// The code of the failure that `f` raises, 0 when it raises none.
template <typename F>
int failure_code(F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.code;
  }
  return 0;
}

// The whole of a file's bytes ("" when it cannot be read).
inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kvs
