// KVSCALCS, the calculation program: computes the return, then shows the summary
// screen and goes back to the entry program, or shows the wait screen and goes on to
// the suite's summary program.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::calc {

// Place numbers of the program's steps (the computation's are in compute.h). The
// report shows them; the handler tests next_program_place.
inline constexpr int wait_screen_place = 2000;
inline constexpr int summary_screen_place = 3000;
inline constexpr int summary_key_place = 3100;
inline constexpr int next_program_place = 9800;
inline constexpr int disk_prompt_place = 9810;
inline constexpr int disk_prompt_key_place = 9820;
inline constexpr int save_place = 9900;

// The whole program. It ends by starting another program; it comes back only by
// throwing (a test's fake program start, or ProgramExit).
void run(Platform& platform, Record& record);

void show_wait_screen(Console& console);
// Draws the summary screen of a computed record, up to its "Press any key" prompt.
void show_summary_screen(Console& console, const Record& record);
void show_disk_prompt(Console& console, const std::string& next_program);

}  // namespace kvs::calc
