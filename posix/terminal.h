// The real platform on a POSIX terminal (or on pipes and files): the console writes
// ANSI sequences in UTF-8 to standard output, the keyboard reads standard input.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kvs {

// How the screen shows the PC character set: as its Unicode characters in UTF-8, or as
// their nearest ASCII characters (cp437::to_ascii) for a terminal in a locale whose
// character set is not UTF-8, whose keyboard then sends ASCII only.
enum class Glyphs { utf8, ascii };

// True when the locale of characters (LC_ALL, LC_CTYPE, then LANG, the first set) has
// UTF-8 for its character set, and when none of them is set.
bool utf8_locale();

// True when TERM names a terminal that cannot move its cursor, on which no screen can
// be drawn.
bool dumb_terminal();

// The operator's terminal for the life of a program: raw keyboard mode, the 80 by 25
// scrolling region, and the modes put back however the program ends short of SIGKILL:
// normally, by starting another program, by a failure, by std::terminate, or by any
// signal whose default action ends a program (SIGINT, SIGQUIT, SIGSEGV, SIGABRT,
// SIGUSR1, SIGALRM, SIGPIPE while it is not ignored, ...), each of which then still ends
// it. A hang-up or a shutdown (SIGHUP, SIGTERM) does not end it at once: the modes go
// back and every key read fails from then on (failure 62), so the program goes on
// through its report and save before exit; a second such signal ends it. A signal the
// program was started with ignored stays ignored.
//
// On a terminal the screens are drawn on its alternate screen, so that the shell's
// screen is back when the program ends (or is stopped). A program started by another
// (through exec, the variable KVS_ALT_SCREEN=1 telling it so) is on the alternate screen
// already and does not enter it again; the terminal is not switched at a hand-over, only
// when a program ends without starting another.
//
// When the window changes size (SIGWINCH) the whole screen is drawn again. A window
// smaller than 80 by 25 shows only a notice naming the size needed and the size it has;
// the drawing is kept but not sent, and the keys typed are dropped, until the window is
// large enough and the screen comes back as it stands.
class Terminal {
 public:
  // Standard input and output; the locale decides the glyphs.
  Terminal();
  // Any pair of descriptors (a pseudo-terminal or pipes in tests). Only one Terminal
  // may be alive at a time: the signal handlers serve the latest one.
  Terminal(int input_fd, int output_fd, Glyphs glyphs = Glyphs::utf8);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Console& console();
  Keyboard& keyboard();

  // Puts the terminal's modes back and flushes the screen, before another program
  // takes over; resume() takes the terminal again when that did not happen. Never
  // throws: a screen that cannot be written is left as it is. The keyboard reads only
  // the bytes of the keys it takes, but a key's end (an LF after a CR, the rest of an
  // escape sequence) and the F1 look-ahead can read further: what was read and not
  // taken goes to the program started next in the variable KVS_KEYS_AHEAD, which the
  // next Terminal takes (and unsets) to read those keys first.
  void suspend();
  void resume();
  // True once the terminal has hung up: the programs started after that must not be
  // ended by the hang-ups still on their way.
  bool hung_up() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvs
