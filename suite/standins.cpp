#include "standins.h"

#include "atomic_file.h"
#include "client_files.h"
#include "colours.h"
#include "failure.h"
#include "kvscalcs.h"
#include "masks.h"
#include "messages.h"
#include "record_file.h"
#include "suite_program.h"

namespace kvs::suite {

void show_results(Platform& p, Record& r) {
  // The same lines as the calculation program's summary screen, taken from the same
  // place, so that the two never disagree (a nonresident's NJ-source gross income, the
  // refund). Taken before the screen is drawn: an amount that cannot be shown fails
  // with the previous screen left as it was.
  const std::vector<calc::SummaryLine> lines = calc::summary_lines(r);
  Console& console = p.console;
  // The frame every program of the suite draws: the title, the rule, the client.
  suite_frame(console, r, "KVS TAX SUITE - NEW JERSEY RESULTS");
  write_row(console, 5, "     NJ forms required: " + calc::forms_required(r));
  int row = 7;
  for (const auto& line : lines)
    write_row(console, row++,
              format("     \\                                        \\############,",
                     {line.label, double(line.amount)}));
  write_row(console, 23, "     Press any key for the main menu");
  p.keyboard.read_key();
}

void store_client(Platform& p, Record& r, const std::string& directory) {
  Console& console = p.console;
  const std::string name = client_file_name(r, ".JSN");
  std::string failure;
  // The message for standard error shows the client's bytes escaped (a control byte
  // in a client code must not reach the terminal); the screen shows them as cells.
  std::string shown;
  if (name.empty()) {
    failure = "the client code \"" + printable(r.client_code) + "\" cannot name a file";
    shown = "the client code \"" + r.client_code + "\" cannot name a file";
  } else {
    const std::string path = name[0] == '/' ? name : directory + "/" + name;
    try {
      write_file_atomically(path, record_to_json(r));
    } catch (const Failure& f) {
      const std::string code = " (error " + std::to_string(f.code) + ")";
      failure = "the client's data could not be saved to " + printable(path) + code;
      shown = "the client's data could not be saved to " + path + code;
    }
  }
  try {
    // On the last row but one: the program ends here and the shell's next lines scroll
    // the screen, so a message at the top would be gone before it is read.
    use_normal_colours(console, r);
    console.clear();
    write_row(console, 24,
              failure.empty() ? "KVSSTOR: client data saved to " + name : "KVSSTOR: " + shown);
  } catch (const Failure&) {
    // The screen may be gone (a hung-up terminal); the save is what matters.
  }
  // The client's data stay in the record file, or in a rescue file when that cannot
  // take them either.
  if (!failure.empty()) p.programs.end(r, failure + ".", 1);
}

}  // namespace kvs::suite
