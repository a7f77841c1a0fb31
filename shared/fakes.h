// In-memory stand-ins for the console, the keyboard and the files, for tests that run
// a whole program in-process.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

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
  const Cell& cell(int row, int column) const;
  // The whole screen, one line per row, trailing blanks removed, for failure output.
  std::string dump() const;
  int bells() const { return bells_; }
  int clears() const { return clears_; }
  int flushes() const { return flushes_; }
  void flush() override { ++flushes_; }

 protected:
  void show_clear(int foreground, int background) override;
  void show_cell(int row, int column, unsigned char byte, int foreground,
                 int background) override;
  void show_scroll(int foreground, int background) override;
  void show_bell() override { ++bells_; }

 private:
  std::array<std::array<Cell, columns>, rows> cells_{};
  int bells_ = 0;
  int clears_ = 0;
  int flushes_ = 0;
};

// Plays a script of keys; once the script has run out, every read is failure 62.
class FakeKeyboard : public Keyboard {
 public:
  FakeKeyboard() = default;
  // Each byte of `text` is one key ("\r" is Enter).
  void type(std::string_view text);
  void press(int key);
  int read_key() override;
  // True (and the key taken) when the next key of the script is F1.
  bool f1_pressed() override;
  std::size_t remaining() const { return keys_.size(); }

 private:
  std::deque<int> keys_;
};

// Files held as a map of names to bytes.
class FakeFiles : public Files {
 public:
  void add(std::string name, std::string bytes) { files_[std::move(name)] = std::move(bytes); }
  void remove(const std::string& name) { files_.erase(name); }
  bool exists(std::string_view name) override;
  std::string read_all(std::string_view name) override;

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

// Keeps every byte sent; can be told to fail a chosen write with a chosen code.
class FakePrinter : public Printer {
 public:
  // The n-th send from now (1 is the next one) fails with `code`; the bytes of a failed
  // send are not kept. Later sends succeed again.
  void fail_at(int n, int code) { failures_.push_back({sends_ + n, code}); }
  // Every send from now on fails with `code` (0 stops it).
  void fail_always(int code) { always_ = code; }
  void send(std::string_view bytes) override;
  void close() override { ++closes_; }

  std::string bytes;  // everything sent, in order
  int sends() const { return sends_; }
  int closes() const { return closes_; }

 private:
  struct Planned {
    int send;
    int code;
  };
  std::vector<Planned> failures_;
  int always_ = 0;
  int sends_ = 0;
  int closes_ = 0;
};

}  // namespace kvs
