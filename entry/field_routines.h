// The entry program's console primitives, its field routines (prompt area rows 20 to
// 23) and its selection line.
#pragma once

#include <string>
#include <string_view>

#include "entry/entry.h"

namespace kvs::entry {

// ---- Console primitives ----
void position_cursor(Entry& e);  // cursor_row (0 taken as 1), cursor_column + 1
void use_highlight_colours(Entry& e);
void use_normal_colours(Entry& e);
void clear_screen(Entry& e);
// Cursor to `row`, column 1, and writes `text` there (a menu or screen line).
void write_at_row(Entry& e, int row, std::string_view text);

// The text of a key as a one-key read gives it: the byte itself, or for a special key
// (an arrow, a function key) the PC's two characters, NUL and the scan code.
std::string key_text(int key);

// ---- Field routines (prompt on row 21) ----
// Each shows `label` and its field, takes the typing, wipes the prompt rows and returns
// the field's new value. `current` is what the field holds: Enter alone (or Escape,
// which drops the typed line) keeps it. A failure inside a text, key or amount field goes
// to the error handler, which gives up a field that cannot be drawn: `current` is then
// returned too. The decimal field is not protected: its failures reach the caller.

// A text of `width` characters (0: to column 78) after "Type label: "; the last `width`
// characters typed count, and a line of spaces clears the text.
std::string enter_text(Entry& e, std::string_view label, int width, std::string current);
// The same with the label on row 21 and the field on row 22 (width 0: 78 characters).
std::string enter_long_text(Entry& e, std::string_view label, int width, std::string current);
// One key: y or + gives "Y", n or - gives "N", a space "", Enter `current`, any other
// key its own text.
std::string enter_key_answer(Entry& e, std::string_view label, std::string current);
// A date typed as MMDDYY, returned as "MM-DD-YY"; a date refused is asked for again and
// is gone (Enter alone then leaves the field empty).
std::string enter_date(Entry& e, std::string_view label, std::string current);
// An amount: numbers joined by + - * / worked left to right, rounded to whole dollars
// (a small positive result is kept as it is).
double enter_amount(Entry& e, std::string_view label, double current);
// A decimal: the numeric value of the line, unrounded.
double enter_decimal(Entry& e, std::string_view label, double current);

// ---- Selection line (row 20) ----
void read_selection(Entry& e);
void show_selection_line(Entry& e);
void flag_invalid_selection(Entry& e);
std::string to_upper_letter(std::string key);

}  // namespace kvs::entry
