// KVSENTRY, the data-entry program: its working values, the console primitives and
// field routines every screen asks through (prompt area rows 20 to 23), and the menu
// engine (menu frame, item lines, command loop, hand-over to the next program).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "failure.h"
#include "platform.h"
#include "program.h"
#include "record.h"

namespace kvs::entry {

// Place numbers the error handler tests; every other step has a number of its own
// (the README lists them all).
inline constexpr int enter_text_place = 9022;
inline constexpr int enter_long_text_place = 9032;
inline constexpr int enter_key_answer_place = 9060;
inline constexpr int enter_amount_place = 9110;
inline constexpr int next_program_place = 9951;

// Constant texts of the screens.
inline const std::string blank_line(79, ' ');
inline const std::string dot_leader(75, '.');
inline const std::string rule_line(79, '\xCD');
inline constexpr std::string_view answer_line_mask =
    "\\                                                              \\|\\\\|\\         \\";
inline constexpr std::string_view text_line_mask =
    "\\                            \\|\\\\|\\                                           \\";
inline constexpr std::string_view amount_line_mask =
    "\\                                                              \\|\\\\|##########,";

// The program's working values, on the program's context (the platform, the record, the
// error handler). One Entry lives for the whole run and holds the program's state only:
// the field routines take their label and the field's value as arguments and return the
// new value. run() installs handle_failure as the handler first thing; every routine
// that may be abandoned runs through it (step, attempt).
struct Entry : Program {
  Entry(Platform& platform, Record& record) : Program(platform, record, "KVSENTRY") {}

  int current_menu = 0;
  std::string next_program;
  std::string help_file_name;

  // Where position_cursor puts the cursor.
  int cursor_row = 0;
  int cursor_column = 0;  // counted from 0: screen column cursor_column + 1

  // The selection line.
  std::string command_text;
  double selected_number = 0;
  std::string selection_message;

  // Set while the error handler hands the record to KVSMAIN after a full disk, so that
  // a failure of that hand-over is not sent through the same rule again.
  bool handing_over_to_main = false;
};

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

// ---- Menu engine ----
// Item label followed by the dot leader, for a line's label field.
std::string with_leader(std::string_view label);
std::string item_number_text(int number);
// The three item line layouts, filled.
std::string answer_line(std::string_view label_field, std::string_view number, std::string_view answer);
std::string text_line(std::string_view label_field, std::string_view number, std::string_view text);
std::string amount_line(std::string_view label_field, std::string_view number, double amount);

void menu_frame(Entry& e, std::string_view title);
void screen_title(Entry& e, std::string_view title);
void draw_menu(Entry& e);
// Shows the wait box and starts next_program; comes back only when its file is missing
// (after the not-available message, a key and the menu redrawn).
void start_next_program(Entry& e);

// The program's error handler: the planned recoveries, and the unrecoverable report
// with the save before exit for everything else (which does not return).
Recovery handle_failure(Entry& e, const Failure& failure);

// The help viewer: pages help_file_name + ".HEL" on the screen; nothing when the file
// is missing. The caller redraws its menu.
void help_viewer(Entry& e);

// The Federal carry step of the start-up (the question on later visits, the copies,
// the client worksheet's medical amounts).
void federal_carry(Entry& e);

// The command loop on the selection line; it ends only by starting another program.
void command_loop(Entry& e);

// The whole program: start-up, the Federal carry, the command loop.
void run(Platform& platform, Record& record);

}  // namespace kvs::entry
