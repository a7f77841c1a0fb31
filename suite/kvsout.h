// KVSOUT stand-in: the suite's print control. It asks for the print settings, starts
// KVSPRINT, starts it again for each further copy pass a line printer (or a collated
// laser run) needs, and goes back to KVSMAIN.
#pragma once

#include "platform.h"
#include "record.h"

namespace kvs::suite {

// Place numbers of KVSOUT's steps.
inline constexpr int print_settings_place = 310;
inline constexpr int print_question_place = 320;
inline constexpr int print_pass_place = 330;
inline constexpr int print_end_place = 340;
inline constexpr int print_next_program_place = 390;
inline constexpr int print_prompt_place = 391;
inline constexpr int print_save_place = 399;

// print_status while a print run is going on (between KVSOUT and KVSPRINT); the print
// program sets 101 when the run is interrupted with F1.
inline constexpr float print_running = 1;
inline constexpr float print_interrupted = 101;

// How many times KVSPRINT runs for the copies asked: a page printer makes the copies
// of a page itself (one run) unless the copies are collated; a line printer prints one
// copy a run. Slots 71 to 73 of form_copies: the return, NJ-ABC, the vouchers.
int copy_passes(const Record& record);

// The whole program, by print_status: a new print run asks for the settings; a run in
// progress goes on with its next copy pass or ends; an interrupted run says so.
void print_control(Platform& platform, Record& record);

}  // namespace kvs::suite
