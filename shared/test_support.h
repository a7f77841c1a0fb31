// Small helpers shared by the tests.
#pragma once

#include "failure.h"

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

}  // namespace kvs
