// The platform layer: everything a program does to the outside world goes through
// these interfaces, so that a whole program runs in-process against in-memory fakes.
// Failures are reported by throwing kvs::Failure with their error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvs {

struct Record;  // the return record (record.h)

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

  // Sends what has been drawn on to the screen; failure 57 when the screen cannot be
  // written. The drawing steps above may flush on their way and give the same failure.
  virtual void flush() {}
  // Draws the whole screen again as it stands (every cell in its colours, then the
  // cursor) and sends it, for a terminal whose picture was spoilt or lost: Ctrl-L, or
  // a program continued after a stop. The cursor and colours of the drawing are not
  // changed. Failure 57 as for flush. A screen that cannot be spoilt does nothing.
  virtual void redraw() {}

 protected:
  // What a real screen or the fake does for each drawing step.
  virtual void show_clear(int foreground, int background) = 0;
  virtual void show_cell(int row, int column, unsigned char byte, int foreground,
                         int background) = 0;
  // The cells of one row from `column` on, in one set of colours; the text fits the
  // row. Cell by cell unless the screen has a quicker way.
  virtual void show_run(int row, int column, std::string_view bytes, int foreground,
                        int background);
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
// Every code above 255 is a special key (a function, cursor or editing key): one
// code for the whole sequence the terminal sent, never a character of a text. A
// special key is 256 plus the key's PC scan code; a sequence this system does not name
// is key_other.
inline constexpr int key_backspace = 8;
inline constexpr int key_redraw = 12;  // Ctrl-L: taken by the keyboard, never read
inline constexpr int key_enter = 13;
inline constexpr int key_escape = 27;
inline constexpr int key_back_tab = 0x100 + 15;  // Shift+Tab
inline constexpr int key_f1 = 0x100 + 59;
inline constexpr int key_f2 = 0x100 + 60;
inline constexpr int key_f3 = 0x100 + 61;
inline constexpr int key_f4 = 0x100 + 62;
inline constexpr int key_f5 = 0x100 + 63;
inline constexpr int key_f6 = 0x100 + 64;
inline constexpr int key_f7 = 0x100 + 65;
inline constexpr int key_f8 = 0x100 + 66;
inline constexpr int key_f9 = 0x100 + 67;
inline constexpr int key_f10 = 0x100 + 68;
inline constexpr int key_home = 0x100 + 71;
inline constexpr int key_up = 0x100 + 72;
inline constexpr int key_page_up = 0x100 + 73;
inline constexpr int key_left = 0x100 + 75;
inline constexpr int key_right = 0x100 + 77;
inline constexpr int key_end = 0x100 + 79;
inline constexpr int key_down = 0x100 + 80;
inline constexpr int key_page_down = 0x100 + 81;
inline constexpr int key_insert = 0x100 + 82;
inline constexpr int key_delete = 0x100 + 83;
inline constexpr int key_f11 = 0x100 + 133;
inline constexpr int key_f12 = 0x100 + 134;
inline constexpr int key_other = 0x100 + 255;  // any other complete escape sequence

constexpr bool is_special_key(int key) { return key > 255; }

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // One key, not echoed; only its bytes are taken from the input, so that keys typed
  // ahead reach whichever program reads next. Ctrl-L is no key: it draws the screen again
  // (Console::redraw) and the read goes on waiting. End of input is failure 62, never a key; a
  // terminal that has hung up or a program asked to shut down (SIGHUP, SIGTERM) counts as the end
  // of input from then on, keys typed before it included. A read error is failure 57, and so is a
  // screen that cannot take what was drawn before the read (it is flushed first).
  virtual int read_key() = 0;
  // True once when F1 has been pressed since the last call; never waits. The whole
  // type-ahead is looked through for a complete F1 key, and only the F1 is taken:
  // other keys typed meanwhile stay, in their order, for the next reads (and, at a
  // hand-over, for the next program). Never fails (false at the end of input).
  virtual bool f1_pressed() = 0;
};

// One line typed with echo at the cursor: Backspace removes the last character, Ctrl-U
// clears the line, Enter ends it (and is not part of it), and Escape drops it: the line
// comes back empty, as for Enter alone. Other control keys (codes below 32 and 127)
// and special keys ring the bell and are not taken. At most `max_length` characters
// are taken; a key beyond that rings the bell. Passes on the keyboard's and the
// screen's failures (62, 57).
std::string read_line(Keyboard& keyboard, Console& console, std::size_t max_length = 255);

// What a name in a folder is, seen without following a link.
enum class FileKind { absent, regular, link, folder, fifo, device, other };

// How a message names a kind of file that is not a regular one: "is a symbolic link".
std::string_view kind_text(FileKind kind);

// One name of a folder as a listing shows it, a link not followed.
struct FolderEntry {
  std::string name;  // the plain name in the folder
  FileKind kind = FileKind::regular;
  std::uint64_t size = 0;  // of a regular file
  std::string modified;    // when it was last written, "YYYY-MM-DD HH:MM" local time
  // Changes whenever the file does (its inode and status-change time, to the
  // nanosecond): a copy kept of what the file held is still good while this is the same.
  std::string stamp;
};

// Files in the current directory. Only regular files count; a name that holds a NUL
// byte is not found.
class Files {
 public:
  virtual ~Files() = default;
  virtual bool exists(std::string_view name) = 0;
  // What the name is, a link not followed (a name that holds a NUL byte is absent).
  virtual FileKind kind(std::string_view name) {
    return exists(name) ? FileKind::regular : FileKind::absent;
  }
  // Puts `bytes` in place as the client file `name` so that it is always either the old
  // file or the whole new one (write_file_in_place_atomically in atomic_file.h: a link
  // is never followed, only a regular file is replaced, an existing file keeps its
  // permissions, a new one is its owner's only). A failure leaves the old file as it
  // was: 75 when the name is a link, a FIFO, a device or a folder, 76 when the folder is
  // missing, 70 when writing is not allowed, 61 for a full disk, otherwise the code of
  // the system's error.
  virtual void write_atomically(std::string_view name, std::string_view bytes) = 0;
  // The whole file; failure 53 when it is not there (or is no regular file), 75 when
  // it is too large to read whole, otherwise the code of the system's error (70, 76,
  // 67, 64, 57).
  virtual std::string read_all(std::string_view name) = 0;
  // The names of `folder` ("." the current one) that begin with `prefix` and end with
  // `suffix`, in no set order, each with what it is, its size and when it was written;
  // none when the folder cannot be read.
  virtual std::vector<FolderEntry> list(std::string_view folder, std::string_view prefix,
                                        std::string_view suffix) = 0;
  // Puts `bytes` in place as the record file `name`, atomically as write_atomically
  // does but through a link, to the file it names (write_file_atomically in
  // atomic_file.h). The same failures.
  virtual void write_through_links(std::string_view name, std::string_view bytes) = 0;
  // True when files cannot be made in `folder` (a read-only mount, a folder this user
  // may not write in).
  virtual bool cannot_be_written(std::string_view folder) = 0;

  // The road's two locks (road_lock.h): on the folder's record file and on the client.
  // take_road_lock takes the lock file `lock_file` (made when missing, never through a
  // link) for this road, or finds this road holding it already, letting go of the one
  // of that kind held before: `holder` and `problem` empty. Otherwise `holder` says who
  // holds it ("process 1234 on /dev/pts/3"), or `problem` why it cannot be taken (one
  // line naming the file and what to do), and what was held before is kept. In a
  // folder that cannot be written, `guarded` (the file or folder the lock stands for)
  // is locked where there is no lock file, and `read_only` says so.
  enum class RoadLockKind { folder, client };
  struct RoadLockTaken {
    std::string holder;
    std::string problem;
    bool read_only = false;
    bool taken() const { return holder.empty() && problem.empty(); }
  };
  virtual RoadLockTaken take_road_lock(RoadLockKind kind, std::string_view lock_file,
                                       std::string_view guarded) = 0;
  // Lets the lock of that kind go; with `remove_made`, its lock file too when this
  // road made it (a refused start leaves no file).
  virtual void drop_road_lock(RoadLockKind kind, bool remove_made) = 0;

  // Moves the regular file `name` of `folder` ("" or "." the current one) into the
  // subfolder `subfolder` of it (made when it is not there), or with `back` from that
  // subfolder into `folder`: never through a link, never over a name that is there, so
  // that nothing is ever lost. The client's lock is taken for the move, so a client
  // that another road holds stays where it is. "" when it was moved, otherwise why not
  // (one line).
  virtual std::string move_client(std::string_view folder, std::string_view name,
                                  std::string_view subfolder, bool back) {
    (void)folder, (void)name, (void)subfolder, (void)back;
    return "files cannot be moved here";
  }

  // The whole client file `name` as read_all gives it, but never through a symbolic
  // link (failure 53 for a link, as for anything that is not a regular file).
  virtual std::string read_client(std::string_view name);
  // Up to `length` bytes of the file from byte `offset`: fewer where the file ends
  // first, none from past its end. Only those bytes are read, whatever the file's size.
  // Failure 53 when it is not there (or is no regular file), otherwise the code of the
  // system's error (70, 76, 67, 64, 57).
  virtual std::string read_at(std::string_view name, std::uint64_t offset, std::size_t length) = 0;
  // True when the file `name` is there and holds just `bytes` (false for a file that
  // cannot be read): a look that needs no room for a copy of the file.
  virtual bool same_bytes(std::string_view name, std::string_view bytes);
};

// Where printer bytes go. Bytes are sent on at once (nothing is held back), so a
// fault is met at the step that caused it: failure 27 when the printer is out of
// paper, 72 for a media error, 57 for any other fault (a destination that cannot be
// opened, a broken pipe, a spooler that failed, a destination that takes no byte for
// a while).
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void send(std::string_view bytes) = 0;
  // Ends the print run: a spooler command is closed and waited for (failure 57 when
  // it exits with a non-zero status; a device that reports an error on closing gives
  // 27, 72 or 57 as a send would). Sending again afterwards opens anew.
  virtual void close() {}
  // True once after a send or close that failed with 57 because the destination took
  // no byte for the printer's wait limit (a printer that stopped, like one out of
  // paper), rather than because it broke; asking clears it.
  virtual bool timed_out() { return false; }

  // How the operator stops a run while a send waits for a destination that takes no
  // bytes: `check` is asked now and then during the wait (it must never wait itself),
  // and once it says true the wait ends and the bytes not yet taken are dropped. Until
  // close(), what is sent then (the printer reset) goes out only when the destination
  // takes it soon, and close() neither waits long for a spooler nor reports its fault.
  // An empty check (the default) lets a send wait until the destination takes its
  // bytes or the wait limit is reached.
  void set_stop_check(std::function<bool()> check) { stop_check_ = std::move(check); }

 protected:
  bool stop_requested() const { return stop_check_ && stop_check_(); }

 private:
  std::function<bool()> stop_check_;
};

// Starting another program of the suite by name.
class Programs {
 public:
  virtual ~Programs() = default;
  // Hands the record to the named program, which takes the place of this one. Comes
  // back only by throwing: failure 53 when there is no such program (nothing else is
  // changed then); when the record cannot be written, 76 (its folder is gone), 70 (not
  // allowed), 61 (disk full) or 6 (a value that overflowed), with record_unwritten set;
  // otherwise the code of the error that kept the program from starting.
  virtual void start(std::string_view name, const Record& record) = 0;
  // Ends this program without starting another: the record is kept in the record
  // file, the message goes to standard error, and the exit status is `status`.
  // Comes back only by throwing (ProgramExit), never with a failure. A record that
  // the record file cannot take goes to a rescue file (rescue below); the message
  // says where it went, and the status is then never 0.
  virtual void end(const Record& record, std::string_view message, int status) = 0;
  // Puts the record in the record file as a hand-over does (atomically, the same
  // writer), while this program goes on holding it: so that a kill or a power cut loses
  // nothing accepted. Failures as for start, with record_unwritten set; the record file
  // is then left as it was.
  virtual void keep(const Record& record) = 0;
  // The time of day on the local clock, as "HH:MM".
  virtual std::string time_of_day() const = 0;
  // The date and time on the local clock, as "YYYY-MM-DD HH:MM".
  virtual std::string date_and_time() const { return time_of_day(); }
  // The record file's path as a message shows it.
  virtual std::string record_file() const = 0;
  // Writes the record to a new rescue file, for when the record file cannot take it,
  // and returns the file's path; a failure when no rescue file can be written either.
  virtual std::string rescue(const Record& record) = 0;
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
