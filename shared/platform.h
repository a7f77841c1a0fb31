// The platform layer: everything a program does to the outside world goes through
// these interfaces, so that a whole program runs in-process against in-memory fakes.
// Failures are reported by throwing kvs::Failure with their error code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "record.h"

namespace kvs {

// An 80 by 25 colour text screen. Text is PC bytes; every byte is one cell, control
// bytes included (they show as their PC glyphs). Rows and columns count from 1.
// Writing past column 80 goes on at column 1 of the next row; a line end or a wrap
// on row 25 scrolls rows 1 to 25 up by one.
class Console {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  virtual ~Console() = default;

  // Whole screen blank in the current colours, cursor at row 1, column 1.
  void clear();
  // Cursor to a row and column (each clamped to the screen).
  void locate(int row, int column);
  // PC palette numbers 0 to 15; a foreground of 16 to 31 is the colour n - 16
  // blinking; any other value is taken modulo 16.
  void set_colours(int foreground, int background);
  void write(std::string_view pc_text);
  void line_end();
  void write_line(std::string_view pc_text) {
    write(pc_text);
    line_end();
  }
  // Moves on to `column` by writing blanks, first to the next row when the cursor is
  // already past it.
  void tab(int column);
  void bell();

  int row() const { return row_; }
  // Column of the next character; 81 after a write has filled column 80 (the next
  // character then goes to the next row).
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Sends what has been drawn on to the screen.
  virtual void flush() {}

 protected:
  // What a real screen or the fake does for each drawing step.
  virtual void show_clear(int foreground, int background) = 0;
  virtual void show_cell(int row, int column, unsigned char byte, int foreground,
                         int background) = 0;
  virtual void show_scroll(int foreground, int background) = 0;
  virtual void show_bell() = 0;

 private:
  void advance_row();
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
};

// Key codes: bytes of the PC character set 0 to 255, and the special keys above them.
inline constexpr int key_backspace = 8;
inline constexpr int key_enter = 13;
inline constexpr int key_escape = 27;
inline constexpr int key_f1 = 0x100 + 59;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // One key, not echoed. End of input is failure 62, never a key.
  virtual int read_key() = 0;
  // True once when F1 has been pressed since the last call; never waits.
  virtual bool f1_pressed() = 0;
};

// One line typed with echo at the cursor: Backspace removes the last character, Enter
// ends the line (and is not part of it). At most `max_length` characters are taken;
// a key beyond that rings the bell.
std::string read_line(Keyboard& keyboard, Console& console, std::size_t max_length = 255);

// A text file's bytes, read by line or by number.
class TextFile {
 public:
  explicit TextFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // The bytes up to the next line end (CR LF, LF or CR), without it. At the end of
  // the file, failure 62.
  std::string read_line();
  // The next number: leading blanks and line ends are skipped, the number ends at a
  // comma, a line end or a blank; its numeric value. At the end, failure 62.
  double read_number();
  bool at_end() const { return position_ >= bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// A file of fixed-length records, numbered from 1.
class RecordFile {
 public:
  RecordFile(std::string bytes, std::size_t record_length)
      : bytes_(std::move(bytes)), length_(record_length) {}
  // Record n, padded with blanks when the file ends inside it; a record past the end
  // of the file reads as blanks. A number below 1, or one whose record would start
  // past the largest file offset, is failure 63.
  std::string read(long number) const;
  long count() const;

 private:
  std::string bytes_;
  std::size_t length_;
};

// Files in the current directory, only read. Only regular files count; a name that
// holds a NUL byte is not found.
class Files {
 public:
  virtual ~Files() = default;
  virtual bool exists(std::string_view name) = 0;
  // The whole file; failure 53 when it is not there.
  virtual std::string read_all(std::string_view name) = 0;

  TextFile open_text(std::string_view name) { return TextFile(read_all(name)); }
  RecordFile open_records(std::string_view name, std::size_t record_length) {
    return RecordFile(read_all(name), record_length);
  }
};

// Where printer bytes go. Bytes are sent on at once (nothing is held back), so a
// fault is met at the step that caused it: failure 27 when the printer is out of
// paper, 72 for a media error, 57 for any other fault (a destination that cannot be
// opened, a broken pipe, a spooler that failed).
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void send(std::string_view bytes) = 0;
  // Ends the print run: a spooler command is closed and waited for (failure 57 when
  // it exits with a non-zero status). Sending again afterwards opens anew.
  virtual void close() {}
};

// Starting another program of the suite by name.
class Programs {
 public:
  virtual ~Programs() = default;
  // Hands the record to the named program, which takes the place of this one. Comes
  // back only by throwing: failure 53 when there is no such program (nothing else is
  // changed then), or another failure when the record cannot be handed over.
  virtual void start(std::string_view name, const Record& record) = 0;
  // Ends this program without starting another: the record is kept in the record
  // file, the message goes to standard error, and the exit status is `status`.
  // Comes back only by throwing (ProgramExit).
  virtual void end(const Record& record, std::string_view message, int status) = 0;
};

// Thrown to end a program through main with an exit status (the terminal is put
// back as it was on the way out).
struct ProgramExit {
  int status;
  std::string message;  // for standard error once the terminal is back as it was
};

struct Platform {
  Console& console;
  Keyboard& keyboard;
  Files& files;
  Programs& programs;
  Printer& printer;
};

}  // namespace kvs
