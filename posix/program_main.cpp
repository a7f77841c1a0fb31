#include "posix/program_main.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "posix/holding_files.h"
#include "text/messages.h"
#include "posix/posix_platform.h"
#include "record/record_file.h"
#include "posix/terminal.h"

namespace kvs {
namespace {

// The line for standard error of something that left `run` without being handled.
std::string unhandled(const Failure& failure) {
  return error_text(failure.code) + ", at place " + std::to_string(failure.place) +
         (failure.internal && failure.code != code::internal_error ? " (an internal error)" : "") +
         " could not be handled";
}

}  // namespace

bool refuse_dumb_terminal(std::string_view name) {
  if (!dumb_terminal() || ::isatty(STDOUT_FILENO) != 1) return false;
  const std::string program(name);
  std::fprintf(stderr, "%s: the terminal (TERM=dumb) cannot move its cursor\n", program.c_str());
  return true;
}

bool refuses_dumb_terminal() { return dumb_terminal() && ::isatty(STDOUT_FILENO) == 1; }

bool on_a_terminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

bool read_standard_input(std::string& bytes, std::string& error) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      return false;
    }
  }
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

int program_main(std::string_view name, const std::function<void(Platform&, Record&)>& run) {
  std::optional<Record> none;
  return program_main(name, std::move(none), run);
}

int program_main(std::string_view name, std::optional<Record>&& loaded,
                 const std::function<void(Platform&, Record&)>& run) {
  const std::string program(name);
  // A terminal that cannot move its cursor cannot show a screen: refused before
  // anything is read, drawn or changed. Output to a file or a pipe is no screen, so a
  // script that sets TERM=dumb keeps working.
  if (refuse_dumb_terminal(program)) return 1;
  std::string message;
  int status = 1;
  try {
    const std::string path = record_path();
    // Read straight into `loaded` (no temporary record beside it): each copy of a record
    // is two fresh pages of the stack that a program's start would fault in.
    struct Reading {
      const std::string& path;
      operator Record() const { return load_record(path); }
    };
    try {
      if (!loaded) loaded.emplace(Reading{path});
    } catch (const RecordFileError& error) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
      remove_own_holding_files();
      return 2;
    }
    {
      PosixPlatform posix(path);
      try {
        run(posix.platform(), *loaded);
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
  // The road ends with this program: the pages held for a print run of it go too.
  remove_own_holding_files();
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  return status;
}

}  // namespace kvs
