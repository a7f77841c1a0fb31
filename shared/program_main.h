// What every program's main does: read the record file, take the terminal, run the
// program, and put the terminal back however it ends.
#pragma once

#include <functional>
#include <string_view>

#include "platform.h"

namespace kvs {

// Returns the exit status: 0 when `run` returns, the status of a ProgramExit, 2 when
// the record file cannot be used (one line on standard error; nothing is drawn).
int program_main(std::string_view name, const std::function<void(Platform&, Record&)>& run);

}  // namespace kvs
