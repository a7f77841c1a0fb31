/*
 * Loads the record before a terminal exists, so a bad record file is reported on an untouched
 * screen. The platform's parts then live in an inner scope around run, where a ProgramExit or
 * Failure becomes a status and a message. The message is printed after that scope, once the
 * terminal is restored.
 */
#include "program_main.h"

#include <cstdio>
#include <memory>
#include <string>

#include "failure.h"
#include "printer.h"
#include "programs.h"
#include "record_file.h"
#include "terminal.h"

namespace kvs {

int program_main(std::string_view name, const std::function<void(Platform&, Record&)>& run) {
  const std::string program(name);
  const std::string path = record_path();
  Record record;
  try {
    record = load_record(path);
  } catch (const RecordFileError& error) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    return 2;
  }

  int status = 0;
  std::string message;
  {
    // Declared first and so destroyed last: the printer is closed, and its spooler waited for,
    // before the terminal goes.
    Terminal terminal;
    DiskFiles files;
    ExecPrograms programs(&terminal, path, program_directory());
    DevicePrinter printer(printer_destination());
    Platform platform{terminal.console(), terminal.keyboard(), files, programs, printer};
    try {
      run(platform, record);
    } catch (const ProgramExit& exit) {
      status = exit.status;
      message = exit.message;
    } catch (const Failure& failure) {
      status = 1;
      message = "error " + std::to_string(failure.code) + " at place " +
                std::to_string(failure.place) + " could not be handled";
    }
  }  // the terminal is put back here
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  return status;
}

}  // namespace kvs
