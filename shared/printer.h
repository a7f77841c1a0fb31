// The real printer: a file or device that each print run appends to, or a spooler
// command that receives the bytes on its standard input.
#pragma once

#include <string>

#include "platform.h"

namespace kvs {

// $KVS_PRINTER when set, otherwise "KVSPRINT.PRN" in the current directory.
std::string printer_destination();

class DevicePrinter : public Printer {
 public:
  // A path, or "|command" for a spooler run by /bin/sh. Nothing is opened until the
  // first byte is sent. Every send is written at once (nothing is held back): failure
  // 27 for ENOSPC, 72 for EIO, 57 for any other fault (a destination that cannot be
  // opened, a FIFO that nobody reads, a broken pipe, a spooler that exits non-zero).
  // SIGPIPE is ignored once the printer is used. The spooler gets the signal
  // dispositions this program was started with, and its output and messages go to
  // /dev/null, never to the operator's screen.
  explicit DevicePrinter(std::string destination);
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  void send(std::string_view bytes) override;
  void close() override;

 private:
  void open();
  std::string destination_;
  int fd_ = -1;
  int child_ = -1;  // the spooler's process, while one runs
};

}  // namespace kvs
