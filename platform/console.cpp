// The cursor and colour logic every console shares, and line input with echo. The
// screen itself (real terminal or in-memory grid) only carries out the drawing steps.
#include <algorithm>
#include <string>

#include "platform/platform.h"

#include "platform/failure.h"

namespace kvs {

void Console::clear() {
  show_clear(foreground_, background_);
  row_ = 1;
  column_ = 1;
}

void Console::locate(int row, int column) {
  row_ = std::clamp(row, 1, rows);
  column_ = std::clamp(column, 1, columns);
}

// Kept as given: the screen decides what a number means, so a caller reading the
// colours back sees what it set.
void Console::set_colours(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

// The text goes out a row's run at a time: what fits from the cursor to the end of the
// row, then the rest from the start of the next.
void Console::write(std::string_view pc_text) {
  while (!pc_text.empty()) {
    if (column_ > columns) advance_row();
    const std::string_view run = pc_text.substr(0, static_cast<std::size_t>(columns - column_ + 1));
    show_run(row_, column_, run, foreground_, background_);
    column_ += static_cast<int>(run.size());
    pc_text.remove_prefix(run.size());
  }
}

void Console::show_run(int row, int column, std::string_view bytes, int foreground,
                       int background) {
  for (char c : bytes)
    show_cell(row, column++, static_cast<unsigned char>(c), foreground, background);
}

void Console::line_end() { advance_row(); }

void Console::advance_row() {
  column_ = 1;
  if (row_ < rows) {
    ++row_;
  } else {
    show_scroll(foreground_, background_);
  }
}

void Console::tab(int column) {
  column = std::clamp(column, 1, columns);
  if (column_ > column) line_end();
  // The blanks up to the column, as one run: they are on the cursor's row.
  static const std::string blanks(columns, ' ');
  if (column_ < column) write(std::string_view(blanks).substr(0, column - column_));
}

void Console::bell() { show_bell(); }

namespace {

constexpr int key_clear_line = 21;  // Ctrl-U

// Control codes other than the line's own editing keys are not characters of a text:
// a name must never hold an invisible byte.
constexpr bool is_control(int key) { return (key >= 0 && key < 32) || key == 127; }

// Wipes the first `shown` characters of the echo, which end just left of the cursor,
// with one write, and leaves the cursor where the echo began.
void wipe_echo(Console& console, std::size_t& shown) {
  if (shown == 0) return;
  const int column = console.column() - static_cast<int>(shown);
  console.locate(console.row(), column);
  console.write(std::string(shown, ' '));
  console.locate(console.row(), column);
  shown = 0;
}

}  // namespace

// The echo stands at the cursor and stops at column 79, the last column of a screen
// line (and of the blank line that wipes a prompt row): a line typed past it is still
// taken whole (up to max_length), but the screen never wraps or scrolls for it, and no
// echo is left in column 80. Each key's echo is one write, sent when the next key is
// awaited. Escape drops the line: its echo is wiped and an empty line comes back, so
// that every caller goes on as for Enter alone and the stored value stays.
std::string read_line(Keyboard& keyboard, Console& console, std::size_t max_length) {
  std::string text;
  std::size_t shown = 0;  // the first `shown` characters of the text stand on the screen
  for (;;) {
    const int key = keyboard.read_key();
    if (key == key_enter) return text;
    if (key == key_escape) {
      wipe_echo(console, shown);
      return "";
    }
    if (key == key_clear_line) {
      wipe_echo(console, shown);
      text.clear();
      continue;
    }
    if (key == key_backspace) {
      if (text.empty()) continue;
      text.pop_back();
      if (text.size() < shown) {
        // The last character shown stands just left of the cursor.
        --shown;
        const int column = console.column() - 1;
        console.locate(console.row(), column);
        console.write(" ");
        console.locate(console.row(), column);
      }
      continue;
    }
    if (key < 0) continue;
    if (is_special_key(key) || is_control(key) || text.size() >= max_length) {
      console.bell();
      continue;
    }
    const char byte = static_cast<char>(key);
    text += byte;
    if (shown + 1 == text.size() && console.column() < Console::columns) {
      console.write(std::string_view(&byte, 1));
      ++shown;
    }
  }
}

}  // namespace kvs

namespace kvs {

std::string Files::read_client(std::string_view name) {
  if (kind(name) != FileKind::regular) throw Failure(code::file_not_found);
  return read_all(name);
}

bool Files::same_bytes(std::string_view name, std::string_view bytes) {
  try {
    return read_all(name) == bytes;
  } catch (const Failure&) {
    return false;
  }
}

std::string_view kind_text(FileKind kind) {
  switch (kind) {
    case FileKind::absent: return "is not there";
    case FileKind::regular: return "is a file";
    case FileKind::link: return "is a symbolic link";
    case FileKind::folder: return "is a folder";
    case FileKind::fifo: return "is a FIFO";
    case FileKind::device: return "is a device";
    case FileKind::other: break;
  }
  return "is not a regular file";
}

}  // namespace kvs
