// The real printer: a file or device that each print run appends to, a spooler command
// that receives the bytes on its standard input, or a PDF file made by the converter.
#pragma once

#include <chrono>
#include <string>

#include "platform/platform.h"

namespace kvs {

// $KVS_PRINTER when set, otherwise "KVSPRINT.PRN" in the current directory.
std::string printer_destination();

class DevicePrinter : public Printer {
 public:
  // How long a destination may take no byte before the send (or, for a spooler, the
  // wait for its end) is a printer fault.
  static constexpr std::chrono::milliseconds default_wait_limit{10'000};

  // A path, "|command" for a spooler run by /bin/sh, or a path ending in ".pdf", which
  // runs the converter KVSPDF of the program directory with the path as its one
  // argument (no shell) and the bytes on its standard input. Nothing is opened until the
  // first byte is sent. Every send is written at once (nothing is held back): failure
  // 27 for ENOSPC, 72 for EIO, 57 for any other fault (a destination that cannot be
  // opened, a FIFO that nobody reads, a broken pipe, a spooler that exits non-zero, a
  // destination that takes no byte for `wait_limit`, a spooler that has not ended
  // `wait_limit` after its input was closed; timed_out() tells these two). While a
  // send waits, the stop check is asked about every 50 ms; once it has said true, the
  // later sends (the printer reset) wait at most a second, or the wait limit when
  // shorter, and are dropped when the destination still takes nothing, and close()
  // ends a spooler that has not ended by then, with no fault either way. SIGPIPE is ignored once
  // the printer is used. The spooler gets the signal dispositions this program was started with,
  // runs in a process group of its own (so that a stopped or hung one is ended whole), and its
  // output and messages go to /dev/null, never to the operator's screen; the converter's messages
  // are kept instead, for converter_message().
  explicit DevicePrinter(std::string destination,
                         std::chrono::milliseconds wait_limit = default_wait_limit);
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  void send(std::string_view bytes) override;
  void close() override;
  bool timed_out() override;
  // The last line the converter wrote on its standard error in the run closed last (the
  // cause of a PDF file that was not written, "the disk is full"), without its control
  // characters; "" for none, or for another destination.
  const std::string& converter_message() const { return converter_message_; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Wait { room, stopped, timed_out };

  void open();
  void start_spooler(const char* program, char* const* arguments);
  // Waits until the destination has room, at most until `limit` after it last took a
  // byte; when `stoppable`, the stop check is asked meanwhile.
  Wait wait_for_room(Clock::time_point last_taken, Clock::duration limit, bool stoppable);
  Clock::duration stop_grace() const;
  // The spooler's exit status, once its input is closed; -1 when it had not ended
  // within `limit` and was ended here.
  int wait_for_spooler(Clock::duration limit);
  // Reads what the converter wrote on its standard error, once it has ended.
  void take_converter_message();

  std::string destination_;
  std::chrono::milliseconds wait_limit_;
  int fd_ = -1;
  int child_ = -1;          // the spooler's process, while one runs
  bool converter_ = false;  // the destination is a PDF file, made by the converter
  int message_fd_ = -1;     // the converter's standard error, while it runs
  std::string converter_message_;
  bool stopped_ = false;             // the operator stopped the run during a wait
  bool stalled_after_stop_ = false;  // and the destination took nothing since
  bool timed_out_ = false;
};

}  // namespace kvs
