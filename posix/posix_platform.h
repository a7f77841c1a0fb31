// The real platform on a POSIX system: the operator's terminal on standard input and
// output, the data files of the current directory, the programs of the program
// directory and the printer. It owns each part for the life of the program, and the
// terminal is put back last, once the others are done.
#pragma once

#include <string>

#include "posix/disk_files.h"
#include "platform/platform.h"
#include "posix/printer.h"
#include "posix/programs.h"
#include "posix/terminal.h"

namespace kvs {

class PosixPlatform {
 public:
  // `record_path` is the record file that a started program receives and that end()
  // keeps the record in.
  explicit PosixPlatform(std::string record_path);
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Platform& platform() { return platform_; }

 private:
  // In this order: made first and put back last.
  Terminal terminal_;
  DiskFiles files_;
  ExecPrograms programs_;
  DevicePrinter printer_;
  Platform platform_;
};

}  // namespace kvs
