// KVSENTRY: the start-up with the Federal carry, the error handler, and the program as a
// whole.
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "record/catalogue.h"
#include "record/client_files.h"
#include "entry/command_loop.h"
#include "text/cp437.h"
#include "record/federal_carry.h"
#include "entry/menus.h"
#include "text/messages.h"
#include "text/numbers.h"
#include "program/record_keeper.h"
#include "text/text_file.h"

namespace kvs::entry {
namespace {

// Place numbers of the start-up and of the handler's own steps.
constexpr int start_up_place = 1000;
constexpr int carry_question_place = 1100;
constexpr int carry_key_place = 1110;
constexpr int carry_defaults_place = 1200;
constexpr int carry_copies_place = 1210;
constexpr int worksheet_place = 1300;
constexpr int carry_end_place = 1400;
constexpr int clear_answer_place = 1500;  // answer::cleared_at_start, at every start
constexpr int first_menu_place = 1600;
constexpr int not_available_place = 7010;
constexpr int not_available_key_place = 7020;
constexpr int not_available_menu_place = 7030;
constexpr int unwritten_place = 7040;
constexpr int unwritten_key_place = 7050;
constexpr int unwritten_menu_place = 7060;
constexpr int main_hand_over_place = 7100;
constexpr int save_place = 7900;

bool disk_full(const Failure& f) {
  return f.code == code::disk_full || f.code == code::too_many_files;
}

bool entry_routine_place(int place) {
  return place == enter_text_place || place == enter_long_text_place ||
         place == enter_key_answer_place || place == enter_amount_place;
}

// The report, one key, and the save before exit: the record goes to KVSSTOR.
[[noreturn]] void unrecoverable(Entry& e, const Failure& failure) {
  e.next_program = "KVSSTOR";
  e.give_up(failure, save_place);
}

// When the next program cannot be started, the hand-over ends here: the message below
// the wait box, a key, the menu drawn again.
void not_available(Entry& e) {
  {
    Place here(not_available_place);
    e.console().line_end();
    e.console().line_end();
    e.console().line_end();
    use_highlight_colours(e);
    e.console().write_line(
        "             THIS SECTION IS NOT AVAILABLE ON DISK - PRESS ANY KEY             ");
    use_normal_colours(e);
  }
  {
    Place here(not_available_key_place);
    e.keyboard().read_key();
  }
  Place here(not_available_menu_place);
  draw_menu(e);
}

// The line that says the record file could not be written at a hand-over: the error and
// the file (the end of its path when the whole one does not fit), centred in 79 columns.
std::string unwritten_message(int error, const std::string& record_file) {
  // The code with its cause in words, kept short so that the path has room.
  std::string cause(cause_of(error));
  for (char& c : cause)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string head =
      "RECORD FILE NOT WRITTEN (" +
      (cause.empty() ? "ERROR " + std::to_string(error) : std::to_string(error) + ": " + cause) +
      "): ";
  const std::string tail = " - PRESS ANY KEY";
  std::string path = cp437::from_utf8(record_file).value_or(printable_utf8(record_file));
  const std::size_t room = head.size() + tail.size() + 4 < 79 ? 79 - head.size() - tail.size() : 4;
  if (path.size() > room) path = "..." + path.substr(path.size() - (room - 3));
  const std::string text = head + path + tail;
  const std::size_t left = (79 - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(79 - left - text.size(), ' ');
}

// A hand-over whose record file could not be written: the record is still only here, so
// the program stays. The message below the wait box, a key, the menu drawn again; the
// command can be given again once the cause is mended.
void record_not_written(Entry& e, const Failure& failure) {
  {
    Place here(unwritten_place);
    e.console().line_end();
    e.console().line_end();
    e.console().line_end();
    use_highlight_colours(e);
    e.console().write_line(unwritten_message(failure.code, e.platform.programs.record_file()));
    use_normal_colours(e);
  }
  {
    Place here(unwritten_key_place);
    e.keyboard().read_key();
  }
  Place here(unwritten_menu_place);
  draw_menu(e);
}

// A change that the record file could not take as it was typed: the hand-over's message
// on row 24 (below every screen of the program), a key, and the screen as it was. The
// value stays in the record in memory; the next change, or the next hand-over, writes it.
void keep_not_written(Entry& e, const Failure& failure, Keyboard& keys) {
  Console& c = e.console();
  const int row = c.row();
  const int column = c.column();
  const int foreground = c.foreground();
  const int background = c.background();
  c.locate(24, 1);
  use_highlight_colours(e);
  c.write(unwritten_message(failure.code, e.platform.programs.record_file()));
  keys.read_key();
  use_normal_colours(e);
  c.locate(24, 1);
  c.write(blank_line);
  c.set_colours(foreground, background);
  c.locate(row, column);
}

// The next number of the worksheet, 0 when the file has run out of them.
double worksheet_number(TextFile& file) {
  if (file.at_end()) return 0;
  try {
    return file.read_number();
  } catch (const Failure& failure) {
    if (failure.code != code::input_past_end) throw;
    return 0;
  }
}

// The carry's row of the medical amount.
const FederalCarryRow& medical_row() {
  for (const FederalCarryRow& row : federal_carry_rows())
    if (row.rule == CarryRule::medical) return row;
  throw std::logic_error("the Federal carry has no medical row");
}

// The medical amount carried: the Federal one plus the three amounts the client
// worksheet holds after its first 50 lines. A missing worksheet (or a client code that
// could name another file) leaves the Federal amount alone; a short one counts what it
// has.
void carry_medical_amounts(Entry& e) {
  Record& r = e.record;
  Double& medical = item_amount(r, medical_row().item);
  medical = federal_carry_amount(r, medical_row());
  const std::string name = client_file_name(r, ".A");
  if (name.empty() || !e.platform.files.exists(name)) return;
  e.step(worksheet_place, [&] {
    TextFile file = TextFile(e.platform.files.read_all(name));
    for (int i = 0; i < 50 && !file.at_end(); ++i) file.read_line();
    const double v1 = worksheet_number(file);
    const double v2 = worksheet_number(file);
    const double v3 = worksheet_number(file);
    medical = checked(checked(checked(v1 + medical) + v2) + v3);
  });
}

// The Federal figures copied into the items they fill (marked " *" in their prompts),
// by the carry's table; the medical amount follows with the worksheet's. A sum that is
// not finite is an overflow; the record's own fields are taken as they stand.
void copy_federal_figures(Entry& e) {
  Record& r = e.record;
  item_text(r, 6) = r.county_municipality_code;
  if (r.taxpayer_blind == 1) item_text(r, 4) = "Y";
  if (r.spouse_blind == 1) item_text(r, 5) = "Y";
  for (const FederalCarryRow& row : federal_carry_rows()) {
    if (row.rule == CarryRule::medical) continue;
    if (row.kept_by_schedule != 0 && r.figures[row.kept_by_schedule] != 0) continue;
    double amount = federal_carry_amount(r, row);
    if (row.source_count > 0) amount = checked(amount);
    if (row.only_when_not_zero && amount == 0) continue;
    item_amount(r, row.item) = amount;
  }
}

// The menu number a return from the calculation display asks for: "1" to "4" (as a
// number), and menu 1 for anything else.
int returned_menu(const std::string& text) {
  double value = 0;
  try {
    value = numeric_value(text);
  } catch (const Failure&) {
    return 1;  // a number too large for any menu
  }
  return value == 1 || value == 2 || value == 3 || value == 4 ? static_cast<int>(value) : 1;
}

}  // namespace

Recovery handle_failure(Entry& e, const Failure& failure) {
  // A failure now is a failure of the KVSMAIN hand-over when one was under way.
  const bool main_hand_over = std::exchange(e.handing_over_to_main, false);

  // Programming error: never recovered from, whatever its code or place.
  if (failure.internal) unrecoverable(e, failure);

  // Record file not written: at a hand-over the operator is told and works on. A full
  // disk with a file prefix still goes to the main program first (disk change, below).
  if (failure.record_unwritten && failure.place == next_program_place &&
      !(disk_full(failure) && !main_hand_over && !e.record.file_prefix.empty())) {
    record_not_written(e, failure);
    return Recovery::abandon;
  }
  // Next program missing: its file is not there.
  if (failure.code == code::file_not_found && failure.place == next_program_place) {
    not_available(e);
    return Recovery::abandon;
  }
  // File missing: a file to be read is not there. Files are read whole, so no channel
  // stays open.
  if (failure.code == code::file_not_found) return Recovery::abandon;
  // Field unusable: a field that cannot be drawn or read. End of input or a hung-up
  // terminal is not such a field: nobody is there to type the next one, so it goes to
  // the report.
  if (entry_routine_place(failure.place) && failure.code != code::input_past_end)
    return Recovery::abandon;
  if (disk_full(failure)) {
    // Disk still full: the hand-over to KVSMAIN failed on it too, so no second attempt.
    if (main_hand_over) {
      not_available(e);
      return Recovery::abandon;
    }
    // No other disk: without a file prefix there is none to turn to.
    if (e.record.file_prefix.empty()) return Recovery::abandon;
    // Disk change: the main program takes over, to let the operator change disks.
    Place here(main_hand_over_place);
    e.record.state_program_name = "KVSALTIN";
    e.next_program = "KVSMAIN";
    e.handing_over_to_main = true;
    start_next_program(e);
    e.handing_over_to_main = false;
    return Recovery::abandon;
  }
  // Anything else: the report and the save before exit.
  unrecoverable(e, failure);
}

void federal_carry(Entry& e) {
  Record& r = e.record;
  if (r.nj_started != 0) {
    {
      Place here(carry_question_place);
      clear_screen(e);
      e.console().write(
          "Do you want to carry Federal data to (*) designated items in NJ program? (Y/N)");
    }
    Place here(carry_key_place);
    const int key = e.keyboard().read_key();
    if (key == 'N' || key == 'n' || key == '-') {
      r.nj_started = 1;
      return;
    }
  }
  {
    Place here(carry_defaults_place);
    if (r.nj_started == 0) {
      for (int item : {1, 2, 3, 4, 5, 8}) item_text(r, item) = "N";
    }
  }
  {
    Place here(carry_copies_place);
    copy_federal_figures(e);
  }
  carry_medical_amounts(e);
  Place here(carry_end_place);
  for (int item = 50; item <= 53; ++item) {
    if (item_text(r, item).empty()) item_text(r, item) = "N";
  }
  r.nj_started = 1;
}

void run(Platform& platform, Record& record) {
  // Every change is in the record file before the next key is read.
  Entry* entry = nullptr;
  RecordKeeper keeper(platform.keyboard, platform.programs, record,
                      [&entry](const Failure& failure, Keyboard& keys) {
                        if (entry) keep_not_written(*entry, failure, keys);
                      });
  Platform keeping{platform.console, keeper, platform.files, platform.programs, platform.printer};
  Entry e(keeping, record);
  entry = &e;
  keeper.context_item = [&e] { return e.handled_item; };
  e.handler = [&e](const Failure& failure) { return handle_failure(e, failure); };

  e.step(start_up_place, [&] { use_normal_colours(e); });
  if (record.calc_return_menu.empty()) {
    e.attempt([&] { federal_carry(e); });
  } else {
    e.current_menu = returned_menu(record.calc_return_menu);
  }
  e.step(clear_answer_place, [&] { record.answers[slots::answer::cleared_at_start] = ""; });
  e.step(first_menu_place, [&] {
    if (e.current_menu == 0) e.current_menu = 1;
    draw_menu(e);
  });
  command_loop(e);
}

}  // namespace kvs::entry
