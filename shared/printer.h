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
  // first byte is sent.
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
