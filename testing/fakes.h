// In-memory stand-ins for the console, the keyboard, the files and the printer, for tests
// that run a whole program in-process.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/platform.h"

namespace kvs {

// An 80 by 25 grid of cells with a cursor and scrolling.
class FakeConsole : public Console {
 public:
  struct Cell {
    unsigned char byte = ' ';
    int foreground = 7;
    int background = 0;
  };

  // Row `row` (1 to 25) as PC bytes, trailing blanks removed.
  std::string line(int row) const;
  // All 80 cells of the row as PC bytes.
  std::string full_line(int row) const;
  // Every cell of the screen in one text, row after row, so that a wrapped line reads as one.
  std::string cells() const;
  const Cell& cell(int row, int column) const;
  // The whole screen, one line per row, trailing blanks removed, for failure output.
  std::string dump() const;
  int bells() const { return bells_; }
  int clears() const { return clears_; }
  int flushes() const { return flushes_; }
  void flush() override { ++flushes_; }
  // The cells are kept, so drawing them again changes nothing; only counted.
  void redraw() override { ++redraws_; }
  int redraws() const { return redraws_; }

 protected:
  void show_clear(int foreground, int background) override;
  void show_cell(int row, int column, unsigned char byte, int foreground, int background) override;
  void show_scroll(int foreground, int background) override;
  void show_bell() override { ++bells_; }

 private:
  std::array<std::array<Cell, columns>, rows> cells_{};
  int bells_ = 0;
  int clears_ = 0;
  int flushes_ = 0;
  int redraws_ = 0;
};

// Plays a script of keys; once the script has run out, every read is failure 62. The
// keys typed count as type-ahead: already there, waiting to be read.
// Thrown by a FakeKeyboard told to stop at the end of its keys: no failure, so no
// handler sees it, and the run ends where it stands for the test to look at the screen.
struct KeysRanOut {};

// As on the real keyboard, Ctrl-L is no key: it redraws the console it is given (the
// fake platform gives its own) and the read goes on.
class FakeKeyboard : public Keyboard {
 public:
  FakeKeyboard() = default;
  explicit FakeKeyboard(Console& screen) : screen_(&screen) {}
  // The console that Ctrl-L redraws.
  void redraw_on(Console& screen) { screen_ = &screen; }
  // What a read does once every key has been read: end of input (failure 62), as a real
  // keyboard does, or, when true, stop the run (KeysRanOut).
  bool stop_at_end = false;
  int reads = 0;  // read_key calls so far

  // Each byte of `text` is one key ("\r" is Enter).
  void type(std::string_view text);
  void press(int key);
  // The keys typed from now on arrive only once every key before them has been read,
  // so that f1_pressed does not see them yet (an answer typed after a pause).
  void pause();
  int read_key() override;
  // True when an F1 is in the type-ahead (up to the first pause): every F1 there is
  // taken (presses since the last look are one), the other keys stay, in their order,
  // for the next reads.
  bool f1_pressed() override;
  // Keys still to be read (pauses not counted).
  std::size_t remaining() const;

 private:
  static constexpr int pause_mark = -1;
  std::deque<int> keys_;
  Console* screen_ = nullptr;
};

// Files held as a map of names to bytes; a chosen name can be made to fail.
class FakeFiles : public Files {
 public:
  void add(std::string name, std::string bytes) { files_[std::move(name)] = std::move(bytes); }
  void remove(const std::string& name) { files_.erase(name); }
  // Reading `name` fails with `code` (61, 67, 70, 57, ...), whether the file is there or
  // not, for the next `times` reads (always, when times is -1). exists() is not changed.
  void fail(const std::string& name, int code, int times = -1);
  // Writing `name` fails with `code` (61 full disk, 70, 76, ...) for the next `times`
  // writes (always, when times is -1); the file is then left as it was.
  void fail_write(const std::string& name, int code, int times = -1);
  bool exists(std::string_view name) override;
  // What a name is: one given a kind by set_kind (a link, a FIFO, ...) is that, which
  // exists() does not count and a write does not replace (75); otherwise a file that
  // is there is regular.
  void set_kind(const std::string& name, FileKind kind) { kinds_[name] = kind; }
  FileKind kind(std::string_view name) override;
  // The names of the folder (those without a "/" for ".", else those under "<folder>/"),
  // files and names given a kind alike; `modified` is what set_modified gave ("" else).
  std::vector<FolderEntry> list(std::string_view folder, std::string_view prefix,
                                std::string_view suffix) override;
  void set_modified(const std::string& name, std::string when) {
    modified_[name] = std::move(when);
  }
  // Kept as write_atomically keeps them (a link is not told from a file here); counted
  // in `writes` too.
  void write_through_links(std::string_view name, std::string_view bytes) override;
  // True for a folder given to set_read_only.
  bool cannot_be_written(std::string_view folder) override;
  void set_read_only(const std::string& folder) { read_only_.push_back(folder); }

  // The road's locks: another road holds what hold_lock gave it (a take is refused with
  // its holder), a lock file given to lock_problem cannot be taken (that line), and this
  // road takes any other one, making its lock file (with this road's text) when it is
  // not there. In a read-only folder nothing is made and the take says read_only.
  RoadLockTaken take_road_lock(RoadLockKind kind, std::string_view lock_file,
                               std::string_view guarded) override;
  void drop_road_lock(RoadLockKind kind, bool remove_made) override;
  // Moves the file's bytes under the other name; a lock given to hold_lock keeps it.
  std::string move_client(std::string_view folder, std::string_view name,
                          std::string_view subfolder, bool back) override;
  void hold_lock(const std::string& lock_file, std::string holder) {
    others_[lock_file] = std::move(holder);
  }
  void lock_problem(const std::string& lock_file, std::string problem) {
    problems_[lock_file] = std::move(problem);
  }
  // The lock file this road holds of that kind ("" when none).
  std::string held_lock(RoadLockKind kind) const {
    return kind == RoadLockKind::folder ? held_folder_ : held_client_;
  }
  // Keeps the bytes as the file's whole new content.
  void write_atomically(std::string_view name, std::string_view bytes) override;
  std::string read_all(std::string_view name) override;
  // Fails as read_all does (a planned failure counts as one read).
  std::string read_at(std::string_view name, std::uint64_t offset, std::size_t length) override;
  // The bytes of a file that is there (an empty text when it is not), without counting
  // as a read.
  std::string bytes_of(std::string_view name) const;
  std::vector<std::string> reads;   // every name asked to be read, in order
  std::vector<std::string> writes;  // every name written (or tried), in order
  std::vector<std::string> moves;   // every move_client done, "from -> to"
  std::size_t bytes_read = 0;       // bytes handed out by both reads so far

 private:
  std::map<std::string, std::string, std::less<>> files_;
  std::map<std::string, FileKind, std::less<>> kinds_;
  std::map<std::string, std::string, std::less<>> modified_;
  std::vector<std::string> read_only_;
  std::map<std::string, std::string, std::less<>> others_;
  std::map<std::string, std::string, std::less<>> problems_;
  std::string held_folder_, held_client_;
  bool made_folder_ = false, made_client_ = false;
  struct Planned {
    std::string name;
    int code;
    int times;
  };
  std::vector<Planned> failures_;
  std::vector<Planned> write_failures_;
  static void fail_as_planned(std::vector<Planned>& planned_failures, std::string_view name);
};

// Keeps every byte sent; can be told to fail a chosen write with a chosen code.
class FakePrinter : public Printer {
 public:
  // The n-th send from now (1 is the next one) fails with `code`; the bytes of a failed
  // send are not kept. Later sends succeed again.
  void fail_at(int n, int code) { failures_.push_back({sends_ + n, code}); }
  // Every send from now on fails with `code` (0 stops it).
  void fail_always(int code) { always_ = code; }
  // The n-th send from now fails with 57 as a destination that took no byte for the
  // wait limit does (timed_out() then says so).
  void time_out_at(int n) { failures_.push_back({sends_ + n, code::device_io, true}); }
  void send(std::string_view bytes) override;
  void close() override { ++closes_; }
  bool timed_out() override;

  std::string bytes;  // everything sent, in order
  int sends() const { return sends_; }
  int closes() const { return closes_; }

 private:
  struct Planned {
    int send;
    int code;
    bool timed_out = false;
  };
  std::vector<Planned> failures_;
  int always_ = 0;
  bool timed_out_ = false;
  int sends_ = 0;
  int closes_ = 0;
};

}  // namespace kvs
