// What every program's main does: read the record file, take the terminal, run the
// program, and put the terminal back however it ends.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace kvs {

// Runs the program on the real platform (PosixPlatform) and returns the exit status: 1
// at once, with one line on standard error and nothing drawn, when standard output is a
// terminal that TERM names "dumb"; 0
// when `run` returns, the status of a ProgramExit (its message on standard error), 2
// when the record file cannot be used (one line on standard error; nothing is drawn).
// Anything else that leaves `run` (a failure no handler took, running out of memory, a
// programming error, any other exception) ends the program with one line on standard
// error and status 1, the terminal put back first.
int program_main(std::string_view name, const std::function<void(Platform&, Record&)>& run);

// For a main that does more before program_main: true, with the one line on standard
// error, when standard output is a terminal that TERM names "dumb" (program_main
// refuses such a terminal the same way).
bool refuse_dumb_terminal(std::string_view name);
// The same test without the line: standard output is a terminal that TERM names "dumb".
bool refuses_dumb_terminal();
// True when standard input and output are both terminals, so that a screen can ask.
bool on_a_terminal();
// True when something is at `path` (a link followed), whatever it is.
bool path_exists(const std::string& path);
// Everything on standard input, up to its end, for a program that takes its input whole
// (KVSPDF's printer bytes). False, with the system's words for the error in `error`,
// when it cannot be read.
bool read_standard_input(std::string& bytes, std::string& error);
// The same with the record file already read by the caller (when `loaded` holds it), so
// that a start that had to look into the record file does not read it twice. The record
// is worked on where it lies, not copied.
int program_main(std::string_view name, std::optional<Record>&& loaded,
                 const std::function<void(Platform&, Record&)>& run);

}  // namespace kvs
