#include "print/kvsprint.h"

#include <charconv>
#include <cmath>

#include "program/colours.h"
#include "platform/failure.h"
#include "print/firm.h"
#include "print/forms.h"
#include "program/program.h"
#include "program/report.h"
#include "print/sheet.h"

namespace kvs::print {
namespace {

constexpr const char* program_name = "KVSPRINT";

// One print run: the program's working state and its error rules.
class PrintRun {
 public:
  PrintRun(Platform& platform, Record& record)
      : p_(platform),
        r_(record),
        handed_in_(record),
        program_(platform, record, program_name,
                 [this](const Failure& failure) { return handle(failure); }),
        sheet_(
            platform.printer, platform.files, record, firm_, [this] { look_for_interrupt(); },
            [this](const std::function<void()>& body) { program_.attempt(body); }) {}

  void run() {
    // F1 typed while the printer waits for a destination that takes no bytes stops
    // the run, as it does between two steps.
    p_.printer.set_stop_check([this] { return f1_while_waiting(); });
    struct Unset {
      Printer& printer;
      ~Unset() { printer.set_stop_check({}); }
    } unset{p_.printer};
    program_.attempt([&] { print_run(); });
  }

 private:
  void print_run() {
    {
      Place place(startup_place);
      // Started by the print control (a print run, 1, or a preview run, 2, in progress),
      // whose title, rule and client line stay on rows 1 to 3: what this program has
      // to say starts below them.
      if (r_.print_status == 1 || r_.print_status == 2) p_.console.locate(4, 1);
      use_normal_colours(p_.console, r_);  // the error rules are armed from here on
      watching_ = true;                    // and the interrupt key is looked for
    }
    program_.attempt([&] { read_firm_record(); });
    form_loop();
    {
      // F1 pressed during the last step, or in a run with nothing to print, still
      // stops the run: the loop's steps without printer bytes end here.
      Place place(form_loop_place);
      look_for_interrupt();
    }
    next_program_ = next_program_name(r_);
    program_.step(printer_close_place, [&] { p_.printer.close(); });
    program_.hand_over(next_program_, next_program_place);
    // Only a failure that is not "file not found" comes here, after its report.
    end_run("the next program " + next_program_ + " could not be started.");
  }

  void read_firm_record() {
    Place place(firm_record_place);
    firm_ = read_firm_fields(p_.files, r_.firm_record_number);
  }

  void form_loop() {
    const bool forward = r_.page_order == "FORWARD";
    for (loop_ = 1; loop_ <= 20; ++loop_) {
      Place place(form_loop_place);
      const int k = forward ? 70 + loop_ : 91 - loop_;
      const int slot = forward ? loop_ : 21 - loop_;
      const float copies = r_.form_copies[static_cast<std::size_t>(k)];
      if (copies == 0) continue;
      sheet_.set_copies_command(copies_command(r_, copies));
      if (copies < r_.copy_pass) continue;
      form_position_ = loop_;
      print_form(slot);
      form_position_ = 0;
    }
  }

  void print_form(int slot) {
    int place_number = 0;
    void (*form)(Sheet&) = nullptr;
    switch (slot) {
      case 1: place_number = return_form_place, form = print_return; break;
      case 2: place_number = schedules_form_place, form = print_schedules; break;
      case 3: place_number = estimates_form_place, form = print_estimates; break;
      default: return;  // slots 4 to 20 hold no form
    }
    program_.step(place_number, [&] { form(sheet_); });
  }

  // Between two steps: a press of F1 interrupts the run.
  void look_for_interrupt() {
    if (!watching_ || interrupting_) return;
    if (!f1_noted_ && !p_.keyboard.f1_pressed()) return;
    f1_noted_ = false;
    interrupting_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{interrupting_};
    program_.attempt([&] { interrupt(); });
  }

  // Asked by the printer while a send waits: a press of F1 is noted, the printer drops
  // what it could not send, and the interruption follows at the next look.
  bool f1_while_waiting() {
    if (!watching_ || interrupting_) return false;
    if (!f1_noted_) f1_noted_ = p_.keyboard.f1_pressed();
    return f1_noted_;
  }

  void interrupt() {
    {
      Place place(interrupt_send_place);
      sheet_.control(r_.printer_type == "LASER" ? "\x1b"
                                                  "E\r\n"
                                                : "\f");
    }
    {
      Place place(interrupt_close_place);
      sheet_.close_files();
      p_.printer.close();
    }
    watching_ = false;
    r_.print_status = 101;
    r_.copy_pass = 0;
    Place place(interrupt_start_place);
    p_.programs.start("KVSOUT", r_);
  }

  // The error rules, in the order they are tested. The whole run is the outermost
  // routine; a failure that reaches it came from outside every routine of its own.
  Recovery handle(const Failure& failure) {
    if (program_.routines_in_progress() <= 1) return handle_outside_routines(failure);
    return handle_in_routine(failure);
  }

  Recovery handle_in_routine(const Failure& failure) {
    // Programming error: the report, and the run ends.
    if (failure.internal) {
      report(failure);
      end_run("an internal error (" + error_text(failure.code) + ", at place " +
              std::to_string(failure.place) + ") ended the print run.");
    }
    // Image missing: an image file that cannot be opened; the page goes on without it.
    if (failure.place == image_laser_open_place || failure.place == image_current_open_place)
      return recover();
    // Next program missing: its file is not there.
    if (failure.code == code::file_not_found && failure.place == next_program_place) {
      missing_program_screen();
      next_program_ = "KVSOUT";
      return Recovery::retry;
    }
    // Printer fault: out of paper, a media error, or no bytes taken.
    if (printer_fault(failure)) {
      printer_fault_screen();
      step_back();
      return recover();
    }
    // File missing: any other file that is not there.
    if (failure.code == code::file_not_found) return recover();
    // Anything else: the report, and the routine is abandoned.
    report(failure);
    return recover();
  }

  // Out of paper, a media error, or a printer that took no bytes for its wait limit:
  // each of them can be put right at the printer, and the form is printed again.
  bool printer_fault(const Failure& failure) {
    if (failure.code == code::out_of_paper || failure.code == code::media_error) return true;
    return failure.code == code::device_io && p_.printer.timed_out();
  }

  // A failure outside every routine (in the form loop itself): the rules' own steps,
  // then the recovery step has no routine to abandon and fails in its turn.
  Recovery handle_outside_routines(const Failure& failure) {
    if (failure.internal) handle_in_routine(failure);  // does not come back
    if (printer_fault(failure))
      printer_fault_screen();
    else if (failure.code != code::file_not_found)
      report(failure);
    const Failure no_routine(3, recovery_place);
    report(no_routine);
    end_run(error_text(failure.code) + ", at place " + std::to_string(failure.place) +
            ", left no routine to abandon; the print run ended.");
  }

  // The recovery step: the page goes on without its image, the open file is closed, and
  // the innermost routine in progress is abandoned.
  Recovery recover() {
    Place place(recovery_place);
    sheet_.set_missing_file();
    sheet_.close_files();
    return Recovery::abandon;
  }

  // The unrecoverable-error report; when no key can be read the run ends there, for
  // nobody is at the keyboard to answer any later prompt either.
  void report(const Failure& failure) {
    {
      // On a row of its own, after a prompt that left the cursor at its end.
      Place place(report_place);
      if (p_.console.column() != 1) p_.console.line_end();
    }
    if (!report_unrecoverable(p_, failure, program_name))
      end_run(error_text(failure.code) + ", at place " + std::to_string(failure.place) +
              ", was reported, and no key could be read.");
  }

  // Prints the form slot in progress again, once: a second fault in the same form does
  // not step the loop back again.
  void step_back() {
    if (form_position_ == 0 || retried_position_ == form_position_) return;
    retried_position_ = form_position_;
    --loop_;
  }

  void printer_fault_screen() {
    Console& c = p_.console;
    {
      Place place(printer_fault_screen_place);
      use_normal_colours(c, r_);
      c.line_end();
      c.write_line(
          "A printer error has occurred.  This probably signifies that your printer is out");
      c.write_line(
          "of paper,  however, it could represent a  computer/printer communications error");
      c.write_line(
          "with certain printers.  Please check your computer and printer for loose conne-");
      c.write_line("ctions, switching, and paper supply.");
      c.line_end();
      c.tab(25);
      c.write("Press any key to continue");
      c.flush();
    }
    {
      Place place(printer_fault_key_place);
      p_.keyboard.read_key();
    }
    Place place(resuming_box_place);
    c.clear();
    use_highlight_colours(c, r_);
    const std::string blanks(45, ' ');
    c.locate(11, 18);
    c.write(blanks);
    c.locate(12, 18);
    c.write("          I'M NOW RESUMING PRINTING          ");
    c.locate(13, 18);
    c.write(blanks);
    use_normal_colours(c, r_);
    c.flush();
  }

  void missing_program_screen() {
    Console& c = p_.console;
    {
      Place place(missing_program_screen_place);
      use_normal_colours(c, r_);
      c.line_end();
      c.write_line("THE PROGRAM FILE [" + next_program_ +
                   "] IS NOT FOUND, PLEASE UPDATE YOUR SYSTEM WITH THIS");
      c.write_line("FILE AND THEN PROCEED TO PRINT YOUR RETURNS.  CALL END USER SUPPORT FOR HELP");
      c.line_end();
      c.tab(25);
      c.write("Press any key to continue");
      c.flush();
    }
    Place place(missing_program_key_place);
    p_.keyboard.read_key();
  }

  // Ends the program without starting another: one line on standard error, a non-zero
  // exit status, and the record file as it was handed in.
  [[noreturn]] void end_run(const std::string& message) {
    p_.programs.end(handed_in_, message, 1);
    throw ProgramExit{1, message};  // end() comes back only by throwing
  }

  Platform& p_;
  Record& r_;
  const Record handed_in_;
  FirmFields firm_;
  Program program_;
  Sheet sheet_;
  std::string next_program_;
  bool watching_ = false;
  bool interrupting_ = false;
  bool f1_noted_ = false;  // F1 seen while the printer waited, not yet acted on
  int loop_ = 0;
  int form_position_ = 0;     // loop position of the form being printed, 0 between forms
  int retried_position_ = 0;  // the loop position already stepped back for
};

}  // namespace

std::string copies_command(const Record& r, float copies) {
  if (r.printer_type != "LASER") return {};
  if (r.collation == "COLLATED") return "\x1b&l1X";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, std::fabs(copies));
  char digit = '0';
  for (const char* c = text; c != result.ptr; ++c) {
    if (*c >= '0' && *c <= '9') {
      digit = *c;
      break;
    }
  }
  return std::string("\x1b&l") + digit + "X";
}

std::string next_program_name(const Record& r) {
  if (r.page_order != "REVERSE") return "KVSOUT";
  for (int n = 9; n >= 1; --n)
    if (r.form_copies[static_cast<std::size_t>(90 + n)] != 0) return "KVSOUT" + std::to_string(n);
  return "KVSOUT";
}

void run(Platform& platform, Record& record) { PrintRun(platform, record).run(); }

}  // namespace kvs::print
