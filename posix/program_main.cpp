#include "program_main.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "failure.h"
#include "messages.h"
#include "posix_platform.h"
#include "record_file.h"
#include "terminal.h"

namespace kvs {
namespace {

// The line for standard error of something that left `run` without being handled.
std::string unhandled(const Failure& failure) {
  return error_text(failure.code) + ", at place " + std::to_string(failure.place) +
         (failure.internal && failure.code != code::internal_error ? " (an internal error)" : "") +
         " could not be handled";
}

}  // namespace

int program_main(std::string_view name, const std::function<void(Platform&, Record&)>& run) {
  return program_main(name, std::nullopt, run);
}

int program_main(std::string_view name, std::optional<Record> loaded,
                 const std::function<void(Platform&, Record&)>& run) {
  const std::string program(name);
  // A terminal that cannot move its cursor cannot show a screen: refused before
  // anything is read, drawn or changed. Output to a file or a pipe is no screen, so a
  // script that sets TERM=dumb keeps working.
  if (dumb_terminal() && ::isatty(STDOUT_FILENO) == 1) {
    std::fprintf(stderr, "%s: the terminal (TERM=dumb) cannot move its cursor\n", program.c_str());
    return 1;
  }
  std::string message;
  int status = 1;
  try {
    const std::string path = record_path();
    Record record;
    try {
      record = loaded ? std::move(*loaded) : load_record(path);
    } catch (const RecordFileError& error) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
      return 2;
    }
    {
      PosixPlatform posix(path);
      try {
        run(posix.platform(), record);
        status = 0;
      } catch (const ProgramExit& exit) {
        status = exit.status;
        message = exit.message;
      } catch (const Failure& failure) {
        message = unhandled(failure);
      } catch (const std::bad_alloc&) {
        message = error_text(code::out_of_memory);
      } catch (const std::exception& error) {
        message = "internal error: " + printable_utf8(error.what());
      } catch (...) {
        message = "internal error: an unknown exception";
      }
    }  // the terminal is put back here
  } catch (...) {
    // The terminal itself, or the record's path, could not be had: nothing was drawn.
    message = "could not start: out of memory or an internal error";
    status = 1;
  }
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  return status;
}

}  // namespace kvs
