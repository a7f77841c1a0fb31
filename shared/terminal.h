// The real platform on a POSIX terminal (or on pipes and files): the console writes
// ANSI sequences in UTF-8 to standard output, the keyboard reads standard input.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform.h"

namespace kvs {

// Turns the bytes that arrive from a terminal into keys: Enter (CR, LF, or CR LF),
// Backspace (BS or DEL), Escape, F1 (ESC O P, ESC [ 1 1 ~, ESC [ [ A), UTF-8 decoded
// to the PC character set. Other escape sequences come through byte by byte.
class KeyDecoder {
 public:
  // Bytes as they arrive.
  void feed(std::string_view bytes);
  // No more bytes will come (or none are waiting now and a partial sequence must be
  // settled): a lone ESC becomes the Escape key.
  void settle();
  // The next complete key, if there is one (-1 when none).
  int next();
  // True when bytes are held that may still become part of a longer key.
  bool pending() const;
  // The first byte held and not yet taken as a key (-1 when none): tells a reader
  // whether an ESC (worth a short wait for the rest of F1) or a CR (worth only a look
  // for an LF already there) is waiting.
  int held_byte() const;

 private:
  std::string buffer_;
  bool settled_ = false;
  std::size_t start_ = 0;  // bytes of buffer_ before this are taken
};

// The operator's terminal for the life of a program: raw keyboard mode, the 80 by 25
// scrolling region, and the modes put back however the program ends (normally, by
// starting another program, by a failure, or by SIGINT, SIGTERM or SIGHUP). After
// SIGHUP every key read fails, so the program goes on to save its record.
class Terminal {
 public:
  // Standard input and output.
  Terminal();
  // Any pair of descriptors (a pseudo-terminal or pipes in tests). Only one Terminal
  // may be alive at a time: the signal handlers serve the latest one.
  Terminal(int input_fd, int output_fd);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Console& console();
  Keyboard& keyboard();

  // Puts the terminal's modes back and flushes the screen, before another program
  // takes over; resume() takes the terminal again when that did not happen. Never
  // throws: a screen that cannot be written is left as it is.
  void suspend();
  void resume();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Files in the current directory.
class DiskFiles : public Files {
 public:
  bool exists(std::string_view name) override;
  std::string read_all(std::string_view name) override;
};

}  // namespace kvs
