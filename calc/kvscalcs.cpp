#include "calc/kvscalcs.h"

#include "program/colours.h"
#include "calc/compute.h"
#include "platform/failure.h"
#include "text/masks.h"
#include "text/numbers.h"
#include "program/program.h"
#include "program/summary.h"

namespace kvs::calc {
namespace {

const std::string rule(78, '\xCD');
const std::string dot_leader = " " + std::string(69, '.');
constexpr const char* summary_mask =
    "            \\                                         \\|###########,";

// One line of the summary: a label with its dot leader and its amount.
void summary_line(Console& console, const std::string& label, float amount) {
  console.write_line(format(summary_mask, {label + dot_leader, double(amount)}));
}

}  // namespace

void show_wait_screen(Console& console) {
  console.clear();
  for (int i = 0; i < 12; ++i) console.line_end();
  console.locate(13, 32);
  console.write("WAIT I'M WORKING");
}

void show_summary_screen(Console& console, const Record& r) {
  // The lines first: an amount that cannot be shown fails before the screen is cleared.
  const std::vector<SummaryLine> lines = summary_lines(r);
  console.clear();
  console.write_line("                           NEW JERSEY CALCULATIONS");
  console.write(r.client_title);
  console.tab(67);
  console.write_line(r.taxpayer_id);
  console.write_line(rule);
  console.write_line("NJ forms required..: " + forms_required(r));
  for (const auto& line : lines) summary_line(console, line.label, line.amount);
  console.write_line(rule);
  console.tab(27);
  console.write("Press any key when thru");
}

void show_disk_prompt(Console& console, const std::string& next_program) {
  console.clear();
  for (int i = 0; i < 5; ++i) console.line_end();
  console.write_line("Remove the current program disk and insert the program disk containing");
  console.locate(7, 30);
  console.write_line("[" + next_program + "]");
  console.line_end();
  console.locate(9, 22);
  console.write("Press [RETURN] When ready");
}

namespace {

// The program's error rules. `next_program` is the program the hand-over starts.
Recovery handle_failure(Program& program, const std::string& next_program, const Failure& failure) {
  // A programming error is never recovered from, whatever its code or place.
  if (failure.internal) program.give_up(failure, save_place);
  if (failure.code == code::file_not_found && failure.place == next_program_place) {
    program.attempt([&] {
      {
        Place place(disk_prompt_place);
        show_disk_prompt(program.console(), next_program);
      }
      Place place(disk_prompt_key_place);
      program.keyboard().read_key();
    });
    return Recovery::retry;
  }
  // This program opens no file, so there is none to close.
  if (failure.code == code::file_not_found) return Recovery::abandon;
  program.give_up(failure, save_place);
}

}  // namespace

void run(Platform& p, Record& r) {
  std::string next_program;
  Program program(p, r, "KVSCALCS");
  program.handler = [&](const Failure& failure) {
    return handle_failure(program, next_program, failure);
  };

  program.attempt([&] { compute_return(r); });

  next_program = r.calc_return_menu.empty() ? "KVSTOTL" : "KVSENTRY";
  program.attempt([&] {
    if (r.calc_return_menu.empty()) {
      Place place(wait_screen_place);
      use_normal_colours(p.console, r);
      show_wait_screen(p.console);
      return;
    }
    {
      Place place(summary_screen_place);
      use_normal_colours(p.console, r);
      show_summary_screen(p.console, r);
    }
    Place place(summary_key_place);
    p.keyboard.read_key();
  });

  program.hand_over(next_program, next_program_place);
}

}  // namespace kvs::calc
