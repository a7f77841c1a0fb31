// The real console and keyboard on a POSIX terminal, pipes or files, and the signal
// handlers that put the terminal back.
#include "posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <vector>

#include "text/cp437.h"
#include "platform/failure.h"
#include "posix/key_decoder.h"
#include "posix/road_lock.h"
#include "posix/signals.h"

namespace kvs {
namespace {

// How long an ESC waits for the rest of a sequence before it is the Escape key.
constexpr int escape_wait_milliseconds = 40;

// What the signal handlers need, as plain data set before they are installed.
volatile sig_atomic_t tty_fd = -1;  // the terminal whose modes are saved; -1 for none
volatile sig_atomic_t out_fd = 1;
termios saved_modes{};
// Set by a hang-up or a shutdown (SIGHUP, SIGTERM): key reads fail from then on.
volatile sig_atomic_t stopping = 0;
volatile sig_atomic_t hang_up_seen = 0;  // the stop began with a hang-up
// Set when the program has been continued after a stop: the next key read takes the
// terminal again and draws the whole screen as it stood.
volatile sig_atomic_t continued = 0;
// Set when the window has changed size: the screen is measured and drawn again.
volatile sig_atomic_t resized = 0;
// The screens are on the terminal's alternate screen, which is left when the road ends.
volatile sig_atomic_t on_alternate = 0;

constexpr char reset_bytes[] = "\x1b[0m\x1b[r";  // default colours, whole-screen scrolling
// The alternate screen, entered and left; the shell's screen and cursor come back as
// they were when it was entered.
constexpr char enter_alternate[] = "\x1b[?1049h";
constexpr char leave_alternate[] = "\x1b[?1049l";
constexpr char reset_and_leave[] = "\x1b[0m\x1b[r\x1b[?1049l";
// Set, through exec, for the programs started from one that is on the alternate screen:
// they are on it already, and entering it again would clear it between programs.
constexpr char alternate_variable[] = "KVS_ALT_SCREEN";
// Set, through exec, to the keys read from the input and not taken yet (Keys::ahead()),
// so that they reach the program that comes next, in their order.
constexpr char ahead_variable[] = "KVS_KEYS_AHEAD";
// The most keys the F1 look-ahead holds.
constexpr std::size_t ahead_limit = 4096;

// The signals whose default action ends the program; each ends it with the terminal's
// modes put back (the real-time signals too). SIGHUP and SIGTERM first ask the program
// to stop (see on_stop_signal).
constexpr int ending_signals[] = {
    SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int stop_signals[] = {SIGHUP, SIGTERM};
// The signals that stop the program (a job stopped by the shell, or one in the
// background that used the terminal), and the one that continues it.
constexpr int job_stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// What a stop leaves on the screen: default colours, whole-screen scrolling, and the
// cursor on a fresh line at the bottom for the shell's message; on the alternate
// screen, the shell's own screen back instead, its cursor where the shell left it.
constexpr char stopped_bytes[] = "\x1b[0m\x1b[r\x1b[25;1H\r\n";

// Puts the terminal back with async-signal-safe calls only: the saved modes, then the
// default colours and scrolling, and the shell's screen.
void put_terminal_back_now() {
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &saved_modes);
  const char* bytes = on_alternate ? reset_and_leave : reset_bytes;
  [[maybe_unused]] ssize_t ignored = ::write(out_fd, bytes, std::strlen(bytes));
}

extern "C" void on_ending_signal(int signal_number) {
  put_terminal_back_now();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // Delivered with the default action once the handler returns (a fault such as
  // SIGSEGV comes again from the same instruction).
  raise(signal_number);
}

// A hang-up or a shutdown: the first one makes every key read fail, so the program goes
// on through its report and the save before exit, and nothing entered is lost; the
// modes go back at once in case that road is long. A second one ends the program.
//
// A terminal window that is closed sends its hang-up more than once (the kernel's and
// the shell's to its jobs), so a further hang-up never ends a stop under way: only a
// second shutdown does.
extern "C" void on_stop_signal(int signal_number) {
  if (stopping) {
    if (signal_number != SIGHUP) on_ending_signal(signal_number);
    return;
  }
  const int saved_errno = errno;
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &saved_modes);
  if (signal_number == SIGHUP) hang_up_seen = 1;
  stopping = 1;
  errno = saved_errno;
}

// A stop: the terminal goes back as the shell expects it, and the program stops for
// real with the signal's default action. It carries on from here when continued; the
// key wait then takes the terminal again (a tcsetattr here could reach a terminal that
// the shell has meanwhile taken back). The other job-control signals are held off
// while this runs, so that putting the modes back from the background is allowed.
extern "C" void on_job_stop(int signal_number) {
  const int saved_errno = errno;
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &saved_modes);
  const char* bytes = on_alternate ? reset_and_leave : stopped_bytes;
  [[maybe_unused]] ssize_t ignored = ::write(out_fd, bytes, std::strlen(bytes));
  struct sigaction default_action {
  }, mine{};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, &mine);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);  // stopped until SIGCONT
  ::sigaction(signal_number, &mine, nullptr);
  continued = 1;
  errno = saved_errno;
}

// Continued after any stop (SIGSTOP included, which nothing can catch).
extern "C" void on_continue(int) { continued = 1; }

// The window changed size (SIGWINCH).
extern "C" void on_resize(int) { resized = 1; }

// A C++ exception that nothing catches (or a noexcept broken) ends in std::terminate:
// the terminal goes back before the abort.
[[noreturn]] void on_terminate() {
  put_terminal_back_now();
  std::abort();
}

// A stack of its own for the signal handlers, so that a stack overflow (SIGSEGV) still
// puts the terminal back.
void use_signal_stack() {
  static bool done = false;
  if (done) return;
  static char stack_bytes[64 * 1024];
  stack_t stack{};
  stack.ss_sp = stack_bytes;
  stack.ss_size = sizeof stack_bytes;
  done = sigaltstack(&stack, nullptr) == 0;
}

// Writes all the bytes; false on an error other than an interruption.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// The ANSI form of a pair of PC palette numbers.
// In two bytes (the codes go up to 107; a blinking foreground has the top bit of its
// byte set), so that the copy of the screen is small: a cell is three bytes, and the
// terminal's memory fits where the start's reading of the record has just been.
struct Ansi {
  static constexpr unsigned char blink_bit = 0x80;
  unsigned char foreground;
  unsigned char background;
  int foreground_code() const { return foreground & ~blink_bit; }
  bool blink() const { return (foreground & blink_bit) != 0; }
  bool operator==(const Ansi&) const = default;
};

Ansi ansi_colours(int foreground, int background) {
  static constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const bool blink = foreground >= 16 && foreground <= 31;
  const int f = blink ? foreground - 16 : (foreground % 16 + 16) % 16;
  const int b = (background % 16 + 16) % 16;
  return {static_cast<unsigned char>((f < 8 ? 30 : 90) + ansi_of_pc[f % 8] +
                                     (blink ? Ansi::blink_bit : 0)),
          static_cast<unsigned char>((b < 8 ? 40 : 100) + ansi_of_pc[b % 8])};
}

// The console on the terminal. It remembers where the terminal's cursor is and which
// colours it uses, so that a cell costs only its character in the common case, and
// keeps a copy of every cell, so that the whole screen can be drawn again as it stands.
//
// In a window smaller than the screen only a notice of the size it needs is shown:
// the drawing goes on in the copy, and nothing of it is sent until the window is
// large enough again and the whole screen is drawn from the copy. A terminal that
// reports no size (or is no terminal) counts as large enough.
class Screen final : public Console {
 public:
  Screen(int fd, bool ascii) : fd_(fd), ascii_(ascii) {}

  // The whole screen from the copy: cleared in the background most of its blanks
  // have, then each row from its first to its last cell that is not such a blank.
  // What was buffered is in the copy already and goes out with it. The window is
  // measured first: in one too small, the notice is drawn instead.
  void redraw() override {
    resized = 0;
    measure();
    out_.clear();
    forget();
    if (too_small_) {
      draw_notice();
      send();
      return;
    }
    out_ += "\x1b[1;25r";
    const Ansi base = commonest_blank();
    use_ansi(base, true);
    out_ += "\x1b[H\x1b[2J";
    set_cursor(1, 1);
    for (int row = 1; row <= rows; ++row) {
      const auto blank = [&](int column) {
        const Shown& s = shown(row, column);
        return s.byte == ' ' && s.colours.background == base.background;
      };
      int first = 1;
      while (first <= columns && blank(first)) ++first;
      if (first > columns) continue;
      int last = columns;
      while (blank(last)) --last;
      for (int column = first; column <= last; ++column) draw(row, column, shown(row, column));
    }
    place_cursor(row(), std::min(column(), columns));
    send();
  }

  // Sends what is buffered; after a change of the window's size, the whole screen (or
  // the notice) instead. While the window is too small only the copy is kept.
  void flush() override {
    if (resized) return redraw();
    if (too_small_) {
      out_.clear();
      forget();
      send();  // the modes in lead_
      return;
    }
    place_cursor(row(), std::min(column(), columns));
    send();
  }

  // Bytes that go out before anything else is sent, whatever a redraw or a small window
  // drops: the terminal's modes at the start.
  void lead(std::string_view bytes) { lead_ += bytes; }

  // Asks the terminal for its window's size.
  void measure() {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
      too_small_ = false;
      return;
    }
    window_rows_ = size.ws_row;
    window_columns_ = size.ws_col;
    too_small_ = window_rows_ < rows || window_columns_ < columns;
  }

  bool too_small() const { return too_small_; }

  // Sends what is buffered and then `bytes`, whatever happens.
  void flush_quietly(std::string_view bytes) {
    try {
      flush();
    } catch (...) {
    }
    write_all(fd_, bytes);
  }

  void emit(std::string_view bytes) { out_ += bytes; }

  // Someone else may have drawn: the terminal's cursor and colours are not known.
  void forget() {
    cursor_known_ = false;
    colours_known_ = false;
  }

 protected:
  void show_clear(int foreground, int background) override {
    const Ansi colours = ansi_colours(foreground, background);
    shown_.fill(Shown{' ', colours});
    use_ansi(colours, true);
    out_ += "\x1b[H\x1b[2J";
    set_cursor(1, 1);
  }

  void show_cell(int row, int column, unsigned char byte, int foreground, int background) override {
    const Shown cell{byte, ansi_colours(foreground, background)};
    shown(row, column) = cell;
    draw(row, column, cell);
  }

  // A run costs its colours and its place once, and its printable ASCII bytes go out
  // as they are: the same bytes as cell by cell.
  void show_run(int row, int column, std::string_view bytes, int foreground,
                int background) override {
    if (bytes.empty()) return;
    const Ansi colours = ansi_colours(foreground, background);
    use_ansi(colours, false);
    place_cursor(row, column);
    Shown* cell = &shown(row, column);
    for (std::size_t i = 0; i < bytes.size();) {
      std::size_t plain = i;  // a run of printable ASCII, its own glyphs in any form
      while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7f) ++plain;
      if (plain > i) {
        out_.append(bytes.substr(i, plain - i));
        for (; i < plain; ++i) *cell++ = Shown{static_cast<unsigned char>(bytes[i]), colours};
        continue;
      }
      const auto byte = static_cast<unsigned char>(bytes[i++]);
      *cell++ = Shown{byte, colours};
      if (ascii_)
        out_ += cp437::to_ascii(byte);
      else
        out_ += cp437::glyph_utf8(byte);
    }
    // Terminals differ in what they do after the last column; the next cell moves.
    const int last = column + static_cast<int>(bytes.size()) - 1;
    if (last >= columns)
      cursor_known_ = false;
    else
      set_cursor(row, last + 1);
  }

  void show_scroll(int foreground, int background) override {
    const Ansi colours = ansi_colours(foreground, background);
    std::copy(shown_.begin() + columns, shown_.end(), shown_.begin());
    std::fill(shown_.end() - columns, shown_.end(), Shown{' ', colours});
    use_ansi(colours, true);
    out_ +=
        "\x1b[25;1H\x1b"
        "D";
    set_cursor(rows, 1);
  }

  void show_bell() override { out_ += '\a'; }

 private:
  // Writes lead_ and out_; failure 57 when the screen cannot be written.
  void send() {
    if (!lead_.empty()) {
      out_.insert(0, lead_);
      lead_.clear();
    }
    if (out_.empty()) return;
    const bool written = write_all(fd_, out_);
    out_.clear();
    if (!written) {
      forget();
      throw Failure(code::device_io);
    }
  }

  // The notice of a window too small, in the default colours at the top left, on one
  // line when it fits and on two otherwise, each cut to the window's width.
  void draw_notice() {
    const std::string needs =
        "This screen needs " + std::to_string(columns) + " x " + std::to_string(rows) + ";";
    const std::string has = "the window is " + std::to_string(window_columns_) + " x " +
                            std::to_string(window_rows_) + ".";
    const auto width = static_cast<std::size_t>(window_columns_);
    out_ += "\x1b[0m\x1b[r\x1b[H\x1b[2J";
    if (needs.size() + 1 + has.size() <= width || window_rows_ < 2) {
      out_ += (needs + " " + has).substr(0, width);
    } else {
      out_ += needs.substr(0, width) + "\x1b[2;1H" + has.substr(0, width);
    }
    forget();
  }

  // A number of an escape sequence, in decimal digits.
  void append_number(int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, end);
  }

  void set_cursor(int row, int column) {
    cursor_known_ = true;
    cursor_row_ = row;
    cursor_column_ = column;
  }

  void place_cursor(int row, int column) {
    if (cursor_known_ && row == cursor_row_ && column == cursor_column_) return;
    out_ += "\x1b[";
    append_number(row);
    out_ += ';';
    append_number(column);
    out_ += 'H';
    set_cursor(row, column);
  }

  // What a cell of the screen holds.
  struct Shown {
    unsigned char byte;
    Ansi colours;
  };

  Shown& shown(int row, int column) {
    return shown_[static_cast<std::size_t>((row - 1) * columns + column - 1)];
  }

  void draw(int row, int column, const Shown& cell) {
    use_ansi(cell.colours, false);
    place_cursor(row, column);
    if (ascii_)
      out_ += cp437::to_ascii(cell.byte);
    else
      out_ += cp437::glyph_utf8(cell.byte);
    // Terminals differ in what they do after the last column; the next cell moves.
    if (column >= columns)
      cursor_known_ = false;
    else
      set_cursor(row, column + 1);
  }

  // The colours of a blank cell in the background most blanks have (the default ones
  // when there are no blanks); a blank looks the same whatever its foreground.
  Ansi commonest_blank() const {
    const auto index = [](const Ansi& a) {
      return a.background >= 100 ? a.background - 100 + 8 : a.background - 40;
    };
    std::array<int, 16> counts{};
    std::array<Ansi, 16> first{};  // the colours of the first blank on each background
    int best = -1;
    for (const Shown& s : shown_) {
      if (s.byte != ' ') continue;
      const auto i = static_cast<std::size_t>(index(s.colours));
      if (counts[i]++ == 0) first[i] = s.colours;
      if (best < 0 || counts[i] > counts[static_cast<std::size_t>(best)])
        best = static_cast<int>(i);
    }
    return best < 0 ? ansi_colours(7, 0) : first[static_cast<std::size_t>(best)];
  }

  void use_ansi(const Ansi& wanted, bool always) {
    if (!always && colours_known_ && wanted == colours_) return;
    out_ += "\x1b[0;";
    append_number(wanted.foreground_code());
    out_ += ';';
    append_number(wanted.background);
    out_ += wanted.blink() ? ";5m" : "m";
    colours_ = wanted;
    colours_known_ = true;
  }

  int fd_;
  bool ascii_;  // the terminal shows ASCII only
  std::string out_;
  std::string lead_;
  bool too_small_ = false;
  int window_rows_ = 0;
  int window_columns_ = 0;
  bool cursor_known_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool colours_known_ = false;
  Ansi colours_{};
  std::array<Shown, rows* columns> shown_ = blank_screen();

  static std::array<Shown, rows * columns> blank_screen() {
    std::array<Shown, rows * columns> cells;
    cells.fill(Shown{' ', ansi_colours(7, 0)});
    return cells;
  }
};

// The keyboard on the input descriptor: bytes go through the decoder into keys. Ctrl-L
// draws the screen again and is no key; after a stop and continue the terminal is taken
// again and the screen drawn again before the wait goes on, and so it is after a change
// of the window's size. While the window is too small for the screen no key is read:
// what is typed then is dropped. On a terminal that shows ASCII only, a byte above 127
// rings the bell and is dropped.
class Keys final : public Keyboard {
 public:
  // `come_back` takes the terminal again after a stop.
  Keys(int fd, Screen& screen, bool ascii, std::function<void()> come_back)
      : fd_(fd), screen_(screen), ascii_(ascii), come_back_(std::move(come_back)) {}

  int read_key() override {
    if (stopping) throw Failure(code::input_past_end);
    screen_.flush();
    // What the start left until its screen was out.
    suite::settle_road_locks();
    for (;;) {
      if (stopping) throw Failure(code::input_past_end);
      if (bell_) {
        bell_ = false;
        screen_.bell();
        screen_.flush();
      }
      if (continued) {
        continue_after_stop();
        continue;
      }
      if (resized) {
        screen_.redraw();
        continue;
      }
      if (screen_.too_small()) {
        // Waits for the window to grow; input is taken only to be dropped.
        if (wait_for_input(-1) > 0) drop_some();
        continue;
      }
      int key;
      if (!waiting_.empty()) {
        key = waiting_.front();
        waiting_.pop_front();
      } else {
        key = decoder_.next();
      }
      if (key == key_redraw) {
        screen_.redraw();
        continue;
      }
      if (key >= 0) return key;
      if (ended_) throw Failure(code::input_past_end);
      if (decoder_.pending()) {
        // The rest of an escape sequence comes at once from a terminal, so an ESC
        // alone after a short wait is the Escape key; an LF that belongs to a CR is
        // there already or not at all.
        const int ready =
            wait_for_input(decoder_.held_byte() == '\r' ? 0 : escape_wait_milliseconds);
        if (ready == 0) decoder_.settle();
        if (ready <= 0) continue;
      } else if (wait_for_input(-1) <= 0) {
        continue;
      }
      // One byte at a time, so that no byte past the key taken is read: the keys typed
      // ahead stay in the terminal (or the pipe) for whichever program reads next.
      read_some(true, 1);
    }
  }

  bool f1_pressed() override {
    if (stopping) return false;
    try {
      if (continued) continue_after_stop();
      if (resized) screen_.redraw();
    } catch (...) {
      // A screen that cannot be written is met again at the next key read.
    }
    if (screen_.too_small()) {
      for (std::size_t taken = 0; !ended_ && taken < 65536 && wait_for_input(0) > 0;) {
        const ssize_t n = drop_some();
        if (n <= 0) break;
        taken += static_cast<std::size_t>(n);
      }
      return false;
    }
    // The keys read here are kept, in their order, for the next reads and, at a
    // hand-over, for the next program (ahead()); at most ahead_limit of them.
    while (!ended_ && waiting_.size() < ahead_limit && wait_for_input(0) > 0) {
      const ssize_t n = read_some(false, ahead_limit - waiting_.size());
      if (n <= 0) break;
      for (int key; (key = decoder_.next()) >= 0;) waiting_.push_back(key);
    }
    for (int key; (key = decoder_.next()) >= 0;) waiting_.push_back(key);
    const auto f1s = std::remove(waiting_.begin(), waiting_.end(), key_f1);
    const bool pressed = f1s != waiting_.end();
    waiting_.erase(f1s, waiting_.end());
    return pressed;
  }

  // What has been read from the input and not taken as a key yet, as a text for the
  // program that comes next: the keys decoded while looking for F1, as decimal codes
  // separated by commas, then '|' and the bytes not yet decoded in hexadecimal. Empty
  // when nothing is held.
  std::string ahead() const {
    const std::string_view unread = decoder_.unread();
    if (waiting_.empty() && unread.empty()) return "";
    std::string text;
    for (int key : waiting_) {
      if (!text.empty()) text += ',';
      text += std::to_string(key);
    }
    text += '|';
    static constexpr char hex[] = "0123456789abcdef";
    for (char c : unread) {
      const auto byte = static_cast<unsigned char>(c);
      text += hex[byte >> 4];
      text += hex[byte & 15];
    }
    return text;
  }

  // Takes the keys a program before this one read ahead (ahead()), to be read first. A
  // text not of that form is passed over whole.
  void take_ahead(std::string_view text) {
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) return;
    std::deque<int> keys;
    const std::string_view codes = text.substr(0, bar);
    for (std::size_t from = 0; bar > 0;) {
      const std::size_t comma = codes.find(',', from);
      const std::string_view code =
          codes.substr(from, comma == std::string_view::npos ? comma : comma - from);
      if (code.empty() || code.size() > 3) return;
      int key = 0;
      for (char c : code) {
        if (c < '0' || c > '9') return;
        key = key * 10 + (c - '0');
      }
      if (key > key_other) return;
      keys.push_back(key);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    const std::string_view digits = text.substr(bar + 1);
    if (digits.size() % 2 != 0) return;
    std::string bytes;
    const auto value = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int high = value(digits[i]), low = value(digits[i + 1]);
      if (high < 0 || low < 0) return;
      bytes += static_cast<char>(high * 16 + low);
    }
    waiting_.insert(waiting_.begin(), keys.begin(), keys.end());
    decoder_.feed(bytes);
  }

 private:
  // Takes the terminal again and draws the screen as it stood; done again should the
  // program be stopped once more on the way.
  void continue_after_stop() {
    while (continued) {
      continued = 0;
      come_back_();
      screen_.redraw();
    }
  }

  // Waits for input with the hang-up, shutdown and job-control signals let through
  // only during the wait, so that one arriving just before it cannot leave the wait
  // blocked. 1: input (or its end) is there, 0: time is up, -1: interrupted, stopping
  // or continued.
  int wait_for_input(int milliseconds) {
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal_number : stop_signals) sigaddset(&held, signal_number);
    for (int signal_number : job_stop_signals) sigaddset(&held, signal_number);
    sigaddset(&held, SIGCONT);
    sigaddset(&held, SIGWINCH);
    sigprocmask(SIG_BLOCK, &held, &before);
    int result = -1;
    if (!stopping && !continued && !resized) {
      // At the end of input only a signal ends the wait (a window that grows).
      pollfd p{ended_ ? -1 : fd_, POLLIN, 0};
      timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
      result = ppoll(&p, 1, milliseconds < 0 ? nullptr : &limit, &before);
      // Ready, or an error that the read itself will meet and report.
      if (result > 0 || (result < 0 && errno != EINTR)) result = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return result;
  }

  // One read of up to `most` bytes into the decoder. At the end of input a partial
  // sequence is settled. A read error is failure 57 when `failing`, otherwise left for
  // the next key read.
  ssize_t read_some(bool failing, std::size_t most) {
    char bytes[4096];
    const ssize_t n = ::read(fd_, bytes, std::min(most, sizeof bytes));
    if (n > 0) {
      std::string_view taken(bytes, static_cast<std::size_t>(n));
      std::string ascii;
      if (ascii_) {
        // One bell for each character above ASCII: the bytes that go on a UTF-8
        // character are dropped with it.
        for (char c : taken) {
          const auto byte = static_cast<unsigned char>(c);
          if (byte < 0x80) {
            ascii += c;
            continuation_ = 0;
          } else if (byte < 0xc0 && continuation_ > 0) {
            --continuation_;
          } else {
            bell_ = true;
            continuation_ = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : byte >= 0xc0 ? 1 : 0;
          }
        }
        taken = ascii;
      }
      decoder_.feed(taken);
    } else if (n == 0) {
      ended_ = true;
      decoder_.settle();
    } else if (errno != EINTR && errno != EAGAIN && failing) {
      throw Failure(code::device_io);
    }
    return n;
  }

  // One read whose bytes are dropped, while the window is too small; Ctrl-L among them
  // draws the notice again.
  ssize_t drop_some() {
    char bytes[4096];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n == 0) ended_ = true;
    if (n > 0 && std::memchr(bytes, key_redraw, static_cast<std::size_t>(n))) screen_.redraw();
    return n;
  }

  int fd_;
  Screen& screen_;
  bool ascii_;
  bool bell_ = false;     // a byte was dropped that the bell tells of
  int continuation_ = 0;  // bytes still to come of a character dropped on an ASCII terminal
  std::function<void()> come_back_;
  KeyDecoder decoder_;
  std::deque<int> waiting_;  // keys decoded while looking for F1
  bool ended_ = false;
};

}  // namespace

struct Terminal::Impl {
  Impl(int input_fd, int output_fd, bool ascii)
      : input(input_fd), screen(output_fd, ascii), keys(input_fd, screen, ascii, [this] {
          take_terminal();
          if (alternate) screen.lead(enter_alternate);
        }) {
    is_tty = tcgetattr(input, &saved) == 0;
    saved_modes = saved;
    tty_fd = is_tty ? input : -1;
    out_fd = output_fd;
    stopping = 0;
    hang_up_seen = 0;
    continued = 0;
    resized = 0;
    // Screens go on the alternate screen of a terminal. A program started by one of
    // the suite finds it there already and does not enter it again, so that nothing
    // flashes between programs; whichever program ends the road leaves it.
    alternate = ::isatty(output_fd) == 1;
    on_alternate = alternate;

    // Only the signals at their default action are taken: one the program was started
    // with ignored (a job started in the background, SIGPIPE for the printer) stays so.
    // Each is looked at and taken in one call, with every signal held back meanwhile.
    sigset_t all, before_taking;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_taking);
    taken.reserve(NSIG);
    const auto take_signal = [&](int signal_number, const struct sigaction& action) {
      if (take_signal_at_default(signal_number, action)) taken.push_back(signal_number);
    };
    use_signal_stack();
    struct sigaction ending {};
    ending.sa_handler = on_ending_signal;
    ending.sa_flags = SA_ONSTACK;
    sigemptyset(&ending.sa_mask);
    for (int signal_number : ending_signals) take_signal(signal_number, ending);
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) take_signal(n, ending);
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;  // no SA_RESTART: a blocked wait must see it
    stop.sa_flags = SA_ONSTACK;
    sigemptyset(&stop.sa_mask);
    for (int signal_number : stop_signals) sigaddset(&stop.sa_mask, signal_number);
    for (int signal_number : stop_signals) take_signal(signal_number, stop);
    struct sigaction job_stop {};
    job_stop.sa_handler = on_job_stop;
    job_stop.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&job_stop.sa_mask);
    for (int signal_number : job_stop_signals) sigaddset(&job_stop.sa_mask, signal_number);
    sigaddset(&job_stop.sa_mask, SIGCONT);
    for (int signal_number : job_stop_signals) take_signal(signal_number, job_stop);
    struct sigaction go_on {};
    go_on.sa_handler = on_continue;
    go_on.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&go_on.sa_mask);
    take_signal(SIGCONT, go_on);
    struct sigaction resize {};
    resize.sa_handler = on_resize;
    resize.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&resize.sa_mask);
    take_signal(SIGWINCH, resize);
    sigprocmask(SIG_SETMASK, &before_taking, nullptr);
    old_terminate = std::set_terminate(on_terminate);

    // The keys the program before this one read ahead and did not take come first.
    if (const char* ahead = std::getenv(ahead_variable)) {
      keys.take_ahead(ahead);
      ::unsetenv(ahead_variable);
    }
    take_terminal();
    if (alternate) {
      const char* inherited = std::getenv(alternate_variable);
      if (inherited == nullptr || std::string_view(inherited) != "1") {
        screen.lead(enter_alternate);
        ::setenv(alternate_variable, "1", 1);
      }
    }
    screen.emit("\x1b[1;25r");
    screen.measure();
    if (screen.too_small()) {
      try {
        screen.redraw();  // the notice
      } catch (...) {
        // A screen that cannot be written is met at the first flush or key read.
      }
    }
  }

  // The end of the road: the program ends without handing over to another.
  ~Impl() {
    screen.flush_quietly(alternate ? std::string(reset_bytes) + leave_alternate
                                   : std::string(reset_bytes) + "\x1b[25;1H\r\n");
    give_terminal_back();
    std::set_terminate(old_terminate);
    for (int signal_number : taken) restore_signal(signal_number);
    if (alternate) ::unsetenv(alternate_variable);
    tty_fd = -1;
    continued = 0;
    on_alternate = 0;
  }

  void take_terminal() {
    if (!is_tty || stopping) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input, TCSANOW, &raw);
  }

  void give_terminal_back() {
    if (is_tty) tcsetattr(input, TCSANOW, &saved);
  }

  int input;
  bool is_tty = false;
  bool alternate = false;  // the screens are on the terminal's alternate screen
  termios saved{};
  Screen screen;
  Keys keys;
  std::vector<int> taken;  // the signals this terminal handles
  std::terminate_handler old_terminate = nullptr;
};

bool utf8_locale() {
  // The first of these that is set and not empty names the locale of characters.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return true;  // none set: UTF-8, as terminals are today
  // language_territory.codeset@modifier; the codeset decides, and a name without one
  // ("C", "POSIX", "en_US") has a character set of single bytes.
  std::string_view codeset(name);
  const std::size_t dot = codeset.find('.');
  if (dot == std::string_view::npos) return false;
  codeset.remove_prefix(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string lower;
  for (char c : codeset)
    if (c != '-' && c != '_') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower == "utf8";
}

bool dumb_terminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

Terminal::Terminal()
    : Terminal(STDIN_FILENO, STDOUT_FILENO, utf8_locale() ? Glyphs::utf8 : Glyphs::ascii) {}
Terminal::Terminal(int input_fd, int output_fd, Glyphs glyphs)
    : impl_(std::make_unique<Impl>(input_fd, output_fd, glyphs == Glyphs::ascii)) {}
Terminal::~Terminal() = default;

Console& Terminal::console() { return impl_->screen; }
Keyboard& Terminal::keyboard() { return impl_->keys; }

bool Terminal::hung_up() const { return hang_up_seen != 0; }

void Terminal::suspend() {
  // Never fails: a screen that cannot be written (a hung-up terminal) must not stop
  // the next program, which may be the one that saves the record.
  impl_->screen.flush_quietly({});
  impl_->give_terminal_back();
  // The keys read ahead go on to the program started next.
  try {
    if (const std::string ahead = impl_->keys.ahead(); !ahead.empty())
      ::setenv(ahead_variable, ahead.c_str(), 1);
  } catch (...) {
    // Out of memory: the next program goes on without them.
  }
}

void Terminal::resume() {
  ::unsetenv(ahead_variable);  // no program was started: the keys are still here
  impl_->take_terminal();
  impl_->screen.forget();
}

}  // namespace kvs
