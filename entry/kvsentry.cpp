// KVSENTRY: the start-up with the Federal carry, the error handler, and the program as a
// whole.
#include <initializer_list>
#include <string>
#include <utility>

#include "catalogue.h"
#include "client_files.h"
#include "cp437.h"
#include "menus.h"
#include "messages.h"
#include "numbers.h"
#include "text_file.h"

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
constexpr int clear_answer_place = 1500;  // answers[50] cleared at every start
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
  const std::string head = "RECORD FILE NOT WRITTEN (" +
                           (cause.empty() ? "ERROR " + std::to_string(error)
                                          : std::to_string(error) + ": " + cause) +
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

// Sums of Federal columns, in double precision, unrounded; an infinite sum is an
// overflow rather than a stored value.
double figures(const Record& r, int k) {
  return checked(double(r.federal_figures_a[k]) + double(r.federal_figures_b[k]));
}
double totals(const Record& r, int k) {
  return checked(r.federal_totals_a[k] + r.federal_totals_b[k]);
}

// Federal values added from the left, in double precision, as the carry writes them.
double sum(std::initializer_list<double> values) {
  double total = 0;
  for (double v : values) total = checked(total + v);
  return total;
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

// The medical amount carried: the Federal one plus the three amounts the client
// worksheet holds after its first 50 lines. A missing worksheet (or a client code that
// could name another file) leaves the Federal amount alone; a short one counts what it
// has.
void carry_medical_amounts(Entry& e) {
  Record& r = e.record;
  Double& medical = item_amount(r, 32);
  medical = r.federal_medical;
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
// each item addressed by its number.
void copy_federal_figures(Entry& e) {
  Record& r = e.record;
  auto a = [&r](int item) -> Double& { return item_amount(r, item); };
  const auto& fa = r.federal_figures_a;
  const auto& fb = r.federal_figures_b;

  item_text(r, 6) = r.county_municipality_code;
  if (r.taxpayer_blind == 1) item_text(r, 4) = "Y";
  if (r.spouse_blind == 1) item_text(r, 5) = "Y";
  a(11) = totals(r, 52);
  if (a(11) == 0) a(11) = figures(r, 0);
  if (r.federal_detail_count > 0) {
    a(12) = totals(r, 0);
    a(13) = totals(r, 2);
    a(14) = totals(r, 10);
  } else {
    a(12) = figures(r, 1);
    a(13) = figures(r, 2);
    a(14) = figures(r, 3);
  }
  a(15) = sum({fa[6], fb[6], fa[16], fb[16]});
  // Items 16 and 20 keep a schedule's total when their schedule holds one.
  if (r.figures[48] == 0) a(16) = sum({fa[7], fb[7], fa[8], fb[8], fa[9], fb[9]});
  a(17) = sum({fa[11], fb[11], fa[13], fb[13]});
  a(19) = totals(r, 75);
  if (r.figures[49] == 0) a(20) = totals(r, 74);
  a(21) = figures(r, 20);
  a(22) = figures(r, 5);
  a(23) = totals(r, 76);
  const double rest = sum({fb[38], -double(fa[20]), -double(fb[20]), -double(fa[21]),
                           -double(fb[21])});
  a(26) = sum({r.federal_totals_a[77], r.federal_totals_b[77], fa[38], rest});
  a(33) = figures(r, 35);
  if (totals(r, 73) != 0) a(37) = totals(r, 73);
  if (r.federal_nj_estimates != 0) a(38) = r.federal_nj_estimates;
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

  // A programming error is never recovered from, whatever its code or place.
  if (failure.internal) unrecoverable(e, failure);

  // The record file could not be written at a hand-over: the operator is told and works
  // on. A full disk with a file prefix still goes to the main program first (rule 5).
  if (failure.record_unwritten && failure.place == next_program_place &&
      !(disk_full(failure) && !main_hand_over && !e.record.file_prefix.empty())) {
    record_not_written(e, failure);
    return Recovery::abandon;
  }
  // 1. The next program's file is missing.
  if (failure.code == code::file_not_found && failure.place == next_program_place) {
    not_available(e);
    return Recovery::abandon;
  }
  // 2. A file to be read is missing. Files are read whole, so no channel stays open.
  if (failure.code == code::file_not_found) return Recovery::abandon;
  // 3. A field that cannot be drawn or read. End of input or a hung-up terminal is not
  //    such a field: nobody is there to type the next one, so it goes to the report.
  if (entry_routine_place(failure.place) && failure.code != code::input_past_end)
    return Recovery::abandon;
  if (disk_full(failure)) {
    // The hand-over to KVSMAIN failed on the full disk too: no second attempt.
    if (main_hand_over) {
      not_available(e);
      return Recovery::abandon;
    }
    // 4. Without a file prefix there is no other disk to turn to.
    if (e.record.file_prefix.empty()) return Recovery::abandon;
    // 5. The main program takes over, to let the operator change disks.
    Place here(main_hand_over_place);
    e.record.state_program_name = "KVSALTIN";
    e.next_program = "KVSMAIN";
    e.handing_over_to_main = true;
    start_next_program(e);
    e.handing_over_to_main = false;
    return Recovery::abandon;
  }
  // 6. Anything else.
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
  Entry e(platform, record);
  e.handler = [&e](const Failure& failure) { return handle_failure(e, failure); };

  e.step(start_up_place, [&] { use_normal_colours(e); });
  if (record.calc_return_menu.empty()) {
    e.attempt([&] { federal_carry(e); });
  } else {
    e.current_menu = returned_menu(record.calc_return_menu);
  }
  e.step(clear_answer_place, [&] { record.answers[50] = ""; });
  e.step(first_menu_place, [&] {
    if (e.current_menu == 0) e.current_menu = 1;
    draw_menu(e);
  });
  command_loop(e);
}

}  // namespace kvs::entry
