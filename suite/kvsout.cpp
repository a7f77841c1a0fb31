#include "kvsout.h"

#include <algorithm>
#include <string>

#include "colours.h"
#include "numbers.h"
#include "printer.h"
#include "suite_program.h"

namespace kvs::suite {
namespace {

constexpr int first_form_slot = 71;  // the return, then NJ-ABC, then the vouchers
constexpr int form_count = 3;
constexpr int most_copies = 9;  // a count is one digit

// A form's copy count as shown and used: a whole number of copies from 0 to 9, whatever
// number the record brings (a fraction is dropped, a negative count is 0, a larger one 9).
int count_of(const Record& r, int slot) {
  return clamped_integer(r.form_copies[slot], 0, most_copies);
}

std::string question(const std::string& label, const std::string& current) {
  std::string line = label + " ";
  if (line.size() < 46) line += std::string(46 - line.size(), '.');
  return line + " [" + current + "]: ";
}

class PrintControl {
 public:
  PrintControl(Platform& p, Record& r)
      : p_(p),
        r_(r),
        program_(p, r, "KVSOUT",
                 {print_next_program_place, print_prompt_place, print_save_place}) {}

  void run() {
    if (r_.print_status == print_interrupted) {
      finish("Printing was interrupted (F1): the rest of the run is given up.");
      return;
    }
    if (r_.print_status == print_running) {
      if (r_.copy_pass >= 1 && r_.copy_pass < copy_passes(r_)) {
        r_.copy_pass += 1;
        start_print_pass();
      } else {
        // The print program tells no fault back (it has shown each one), so the run is
        // only said to have ended, not to have succeeded.
        finish("The print run has ended.", "Printer output: " + printer_destination());
      }
      return;
    }
    bool go = false;
    const Record before = r_;
    program_.step([&] { go = ask_settings(); });
    if (!go) {
      r_ = before;  // the run is given up: the settings stay as they were
      finish("");
      return;
    }
    if (copy_passes(r_) == 0) {
      finish("Nothing to print: every copy count is 0.");
      return;
    }
    r_.print_status = print_running;
    r_.copy_pass = 1;
    start_print_pass();
  }

 private:
  // Shows the pass and starts KVSPRINT; given up at the missing-program prompt, the
  // run ends and the main menu comes back. The screen is drawn afresh with rows 4 to 11
  // empty: the print program writes its printer-fault message over the top rows
  // without clearing them, and the settings questions would show through it.
  void start_print_pass() {
    program_.step([&] {
      Place place(print_pass_place);
      suite_frame(p_.console, r_, "KVS TAX SUITE - PRINT CONTROL");
      const int pass = clamped_integer(r_.copy_pass, 0, most_copies);
      write_row(p_.console, 12,
                "          PRINTING: COPY PASS " + std::to_string(pass) + " OF " +
                    std::to_string(copy_passes(r_)));
      write_row(p_.console, 13, "          Printer output: " + printer_destination());
    });
    program_.hand_over("KVSPRINT", true);
    finish("Printing was given up: KVSPRINT is not there.");
  }

  // Ends the print run: the message (if any, with a second line) until a key, then the
  // main menu.
  void finish(const std::string& message, const std::string& more = "") {
    r_.print_status = 0;
    r_.copy_pass = 0;
    if (!message.empty()) {
      program_.step([&] {
        Place place(print_end_place);
        suite_frame(p_.console, r_, "KVS TAX SUITE - PRINT CONTROL");
        write_row(p_.console, 12, "     " + message);
        if (!more.empty()) write_row(p_.console, 13, "     " + more);
        write_row(p_.console, 20, "     Press any key for the main menu");
        p_.keyboard.read_key();
      });
    }
    program_.hand_over("KVSMAIN");
  }

  // The settings, one question a row; false when Escape gives the run up.
  bool ask_settings() {
    Console& console = p_.console;
    {
      Place place(print_settings_place);
      suite_frame(console, r_, "KVS TAX SUITE - PRINT CONTROL");
      write_row(console, 13, "Printer output: " + printer_destination());
      write_row(console, 23, "Enter keeps the value in brackets; Esc goes back to the main menu");
    }
    Place place(print_question_place);
    // The preparer: the firm file's first record unless the client names another.
    if (!(r_.firm_record_number >= 1)) r_.firm_record_number = 1;
    bool none = true;
    for (int i = 0; i < form_count; ++i) none = none && count_of(r_, first_form_slot + i) == 0;
    if (none) {  // a first print run: the forms the calculation asks for
      r_.form_copies[first_form_slot] = 1;
      r_.form_copies[first_form_slot + 1] = r_.schedule_abc_needed == 1 ? 1 : 0;
      r_.form_copies[first_form_slot + 2] = r_.nj_estimates_needed == 1 ? 1 : 0;
    }
    const std::string labels[form_count] = {
        r_.nj_form_code == 2 ? "Copies of Form NJ-1040NR (0-9)" : "Copies of Form NJ-1040 (0-9)",
        "Copies of Schedules NJ-ABC (0-9)", "Copies of the NJ estimate vouchers (0-9)"};
    for (int i = 0; i < form_count; ++i) {
      const int n = count_of(r_, first_form_slot + i);
      write_row(console, 5 + i, question(labels[i], std::to_string(n)));
      // Enter takes the count shown.
      const int key = ask_key(p_.keyboard, console, '0' + n,
                              [](int k) { return k >= '0' && k <= '9'; });
      if (key == 0) return false;
      r_.form_copies[first_form_slot + i] = static_cast<float>(key - '0');
      console.write(std::to_string(count_of(r_, first_form_slot + i)));
    }
    struct Choice {
      int row;
      const char* label;
      Text Record::*field;
      char first, second;  // the keys
      const char* first_value;
      const char* second_value;
    };
    const Choice choices[] = {
        {9, "Printer: (L)aser or (P)lain line printer", &Record::printer_type, 'L', 'P', "LASER",
         "LINE"},
        {10, "Page order: (F)orward or (R)everse", &Record::page_order, 'F', 'R', "FORWARD",
         "REVERSE"},
        {11, "Collation: (C)ollated or (U)ncollated", &Record::collation, 'C', 'U', "COLLATED",
         "UNCOLLATED"},
    };
    for (const Choice& c : choices) {
      // What the print program makes of the value now: only the exact first value
      // selects it (an empty page order is a reverse one).
      const char current = r_.*c.field == c.first_value ? c.first : c.second;
      write_row(console, c.row, question(c.label, std::string(1, current)));
      const int key = ask_key(p_.keyboard, console, current,
                              [&](int k) { return k == c.first || k == c.second; });
      if (key == 0) return false;
      r_.*c.field = key == c.first ? c.first_value : c.second_value;
      console.write(std::string(1, static_cast<char>(key)));
    }
    return true;
  }

  Platform& p_;
  Record& r_;
  SuiteProgram program_;
};

}  // namespace

int copy_passes(const Record& r) {
  int most = 0;
  for (int i = 0; i < form_count; ++i) most = std::max(most, count_of(r, first_form_slot + i));
  const bool page_printer_copies = r.printer_type == "LASER" && r.collation != "COLLATED";
  return page_printer_copies ? std::min(most, 1) : most;
}

void print_control(Platform& platform, Record& record) { PrintControl(platform, record).run(); }

}  // namespace kvs::suite
