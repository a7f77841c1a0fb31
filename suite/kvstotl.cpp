// KVSTOTL stand-in, the suite's summary program: the New Jersey results, then the main
// menu.
#include "colours.h"
#include "masks.h"
#include "standins.h"
#include "suite_program.h"

namespace kvs::suite {

void show_results(Platform& p, Record& r) {
  struct Line {
    const char* label;
    int index;
  };
  const Line lines[] = {
      {"NJ gross income", 0},      {"Deductible exemptions and deductions", 1},
      {"Taxable income", 3},       {"NJ tax", 4},
      {"Credit for tax paid to another state", 6},
      {"Use tax", 7},              {"Total payments", 8},
      {"Overpayment", 9},          {"Balance due", 10},
  };
  Console& console = p.console;
  // The frame every program of the suite draws: the title, the rule, the client.
  suite_frame(console, r, "KVS TAX SUITE - NEW JERSEY RESULTS");
  int row = 5;
  for (const auto& line : lines)
    write_row(console, row++,
              format("     \\                                        \\############,",
                     {std::string(line.label), double(r.state_summary[line.index])}));
  write_row(console, 20, "     Press any key for the main menu");
  p.keyboard.read_key();
}

void results_program(Platform& p, Record& r) {
  SuiteProgram program(p, r, "KVSTOTL",
                       {results_next_program_place, results_prompt_place, results_save_place});
  program.step([&] {
    Place place(results_place);
    show_results(p, r);
  });
  program.hand_over("KVSMAIN");
}

}  // namespace kvs::suite
