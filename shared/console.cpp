// The cursor and colour logic every console shares, and line input with echo. The
// screen itself (real terminal or in-memory grid) only carries out the drawing steps.
#include <algorithm>

#include "platform.h"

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

void Console::write(std::string_view pc_text) {
  for (char c : pc_text) {
    if (column_ > columns) advance_row();
    show_cell(row_, column_, static_cast<unsigned char>(c), foreground_, background_);
    ++column_;
  }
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
  while (column_ < column) write(" ");
}

void Console::bell() { show_bell(); }

std::string read_line(Keyboard& keyboard, Console& console, std::size_t max_length) {
  std::string text;
  for (;;) {
    const int key = keyboard.read_key();
    if (key == key_enter) return text;
    if (key == key_backspace) {
      if (text.empty()) continue;
      text.pop_back();
      // The last character stands just left of the cursor, or at the end of the row
      // above when the line has wrapped.
      int row = console.row();
      int column = console.column() - 1;
      if (column < 1) {
        --row;
        column = Console::columns;
      }
      console.locate(row, column);
      console.write(" ");
      console.locate(row, column);
      continue;
    }
    if (key < 0 || key > 255) continue;  // function keys have no place in a line
    if (text.size() >= max_length) {
      console.bell();
      continue;
    }
    const char byte = static_cast<char>(key);
    text += byte;
    console.write(std::string_view(&byte, 1));
  }
}

}  // namespace kvs
