// KVSTOTL stand-in, the suite's summary program: the New Jersey results, then the main
// menu.
#include "suite/client_index.h"
#include "program/colours.h"
#include "program/summary.h"
#include "text/masks.h"
#include "kvstotl/kvstotl.h"
#include "suite/suite_program.h"

namespace kvs::suite {

void show_results(Platform& p, Record& r) {
  // The same lines as the calculation program's summary screen, taken from the same
  // place, so that the two never disagree (a nonresident's NJ-source gross income, the
  // refund). Taken before the screen is drawn: an amount that cannot be shown fails
  // with the previous screen left as it was.
  const std::vector<SummaryLine> lines = summary_lines(r);
  Console& console = p.console;
  // The frame every program of the suite draws: the title, the rule, the client.
  suite_frame(console, r, "KVS TAX SUITE - NEW JERSEY RESULTS");
  write_row(console, 5, "     NJ forms required: " + forms_required(r));
  int row = 7;
  for (const auto& line : lines)
    write_row(console, row++,
              format("     \\                                        \\############,",
                     {line.label, double(line.amount)}));
  write_row(console, 23, "     Press any key for the main menu");
  p.keyboard.read_key();
}

void results_program(Platform& p, Record& r) {
  SuiteProgram program(p, r, "KVSTOTL",
                       {results_next_program_place, results_prompt_place, results_save_place});
  program.step([&] {
    Place place(results_place);
    show_results(p, r);
  });
  // The list of the folder's clients tells a return computed since its last change.
  mark_computed(r);
  program.hand_over("KVSMAIN");
}

}  // namespace kvs::suite
