// KVSTOTL stand-in, the suite's summary program: the New Jersey results, then the main
// menu.
#pragma once

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

// Place numbers of KVSTOTL's steps.
inline constexpr int results_place = 210;
inline constexpr int results_next_program_place = 290;
inline constexpr int results_prompt_place = 291;
inline constexpr int results_save_place = 299;

// KVSTOTL's screen: shows the New Jersey results of the computed record, the same
// figures as the calculation program's summary screen, and waits for a key (a key that
// cannot be read is a failure for the caller's handler).
void show_results(Platform& platform, Record& record);

// The whole program: the results (show_results), then back to KVSMAIN.
void results_program(Platform& platform, Record& record);

}  // namespace kvs::suite
