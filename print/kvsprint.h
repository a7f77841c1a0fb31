// KVSPRINT, the print program: prints the New Jersey forms that the print settings of
// the record ask for, then starts the suite's print control by name.
#pragma once

#include <string>

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::print {

// Place numbers of the program's steps (the pages' and primitives' are in forms.h and
// sheet.h). The report shows them; the error rules test some of them.
inline constexpr int startup_place = 100;
inline constexpr int printer_close_place = 200;
inline constexpr int next_program_place = 210;
inline constexpr int firm_record_place = 300;
inline constexpr int form_loop_place = 1000;
inline constexpr int printer_fault_screen_place = 9110;
inline constexpr int printer_fault_key_place = 9120;
inline constexpr int resuming_box_place = 9130;
inline constexpr int missing_program_screen_place = 9210;
inline constexpr int missing_program_key_place = 9220;
inline constexpr int report_place = 9300;
inline constexpr int interrupt_send_place = 9510;
inline constexpr int interrupt_close_place = 9520;
inline constexpr int interrupt_start_place = 9530;
inline constexpr int recovery_place = 25010;

// The whole program. It ends by starting another program; it comes back only by
// throwing (a test's fake program start, or ProgramExit).
void run(Platform& platform, Record& record);

// The copies command of a form with `copies` copies: empty on a line printer, ESC "&l1X"
// when collated, else ESC "&l", the first digit of the count and "X".
std::string copies_command(const Record& record, float copies);

// The program started at the end of a run: "KVSOUT", or with page order "REVERSE"
// "KVSOUT" and the highest n (9 to 1) whose form_copies[90 + n] is not 0.
std::string next_program_name(const Record& record);

}  // namespace kvs::print
