// KVSENTRY, the data-entry program: its working values and place numbers, its error
// handler, the Federal carry and the whole program. The field routines, the menu
// engine, the menus and the help viewer have headers of their own.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"
#include "program/program.h"
#include "record/record.h"

namespace kvs::entry {

// Place numbers the error handler tests; every other step has a number of its own
// (docs/failures.md lists them all).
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

  // The item last selected on a menu: changes to slots that no item holds (a detail
  // screen's lines) are told as changes to it.
  int handled_item = 0;

  // Set while the error handler hands the record to KVSMAIN after a full disk, so that
  // a failure of that hand-over is not sent through the same rule again.
  bool handing_over_to_main = false;
};

// The program's error handler: the planned recoveries, and the unrecoverable report
// with the save before exit for everything else (which does not return).
Recovery handle_failure(Entry& e, const Failure& failure);

// The Federal carry step of the start-up (the question on later visits, the copies,
// the client worksheet's medical amounts).
void federal_carry(Entry& e);

// The whole program: start-up, the Federal carry, the command loop.
void run(Platform& platform, Record& record);

}  // namespace kvs::entry
