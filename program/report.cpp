#include "program/report.h"

#include <string>

#include "text/cp437.h"
#include "text/messages.h"
#include "record/rescue_file.h"

namespace kvs {
namespace {

// A number as the report shows it: one blank before and one after.
std::string spaced(int n) { return " " + std::to_string(n) + " "; }

// A path from outside (UTF-8) as screen bytes.
std::string on_screen(const std::string& path) {
  return cp437::from_utf8(path).value_or(printable_utf8(path));
}

// The record file cannot take the record, so KVSSTOR cannot get it either: it goes to a
// rescue file, named on the screen (with a key to read it by) and on standard error.
[[noreturn]] void rescue_and_end(Platform& platform, Record& record, int error) {
  std::string rescued;
  int rescue_error = 0;
  try {
    rescued = platform.programs.rescue(record);
  } catch (const Failure& failure) {
    rescue_error = failure.code;
  }
  Console& console = platform.console;
  try {
    console.write_line("The record file could not be written (" + error_text(error) + "). " +
                       (rescued.empty() ? "No rescue file could be written either (" +
                                              error_text(rescue_error) + ")."
                                        : std::string("The client's data are saved in")));
    if (!rescued.empty()) console.write_line(on_screen(rescued));
    console.tab(30);
    console.write("** Press any key **");
    platform.keyboard.read_key();
  } catch (const Failure&) {
    // No screen or no key (end of input, a hang-up): standard error still names the file.
  }
  throw ProgramExit{1,
                    "the data-saving program KVSSTOR could not be given the record. " +
                        rescue_note(platform.programs.record_file(), error, rescued, rescue_error)};
}

}  // namespace

bool report_unrecoverable(Platform& platform, const Failure& failure, std::string_view program) {
  Console& console = platform.console;
  try {
    console.write_line("An unrecoverable error <" + spaced(failure.code) + "> on line <" +
                       spaced(failure.place) + "> has occured in [" + std::string(program) + "]");
    console.write_line(
        "Refer to the trouble-shooting appendix in your manual, then contact end-user");
    console.write_line("support if you need further assistance.");
    console.line_end();
    console.tab(30);
    console.write("** Press any key **");
  } catch (const Failure&) {
    // The screen cannot take the report; the save that follows matters more.
  }
  try {
    platform.keyboard.read_key();
  } catch (const Failure&) {
    // No key can be read (end of input, a hung-up terminal): go on to the save.
    return false;
  }
  return true;
}

void save_before_exit(Platform& platform, Record& record, int place) {
  Place here(place);
  try {
    // On a row of its own: the report leaves the cursor after its key prompt.
    if (platform.console.column() != 1) platform.console.line_end();
    platform.console.write_line(
        "The system will now save this clients data before exiting, please wait.");
  } catch (const Failure&) {
  }
  record.save_return_flag = 0;
  int error;
  try {
    platform.programs.start("KVSSTOR", record);
    error = code::file_not_found;  // start() comes back only by throwing
  } catch (const Failure& failure) {
    if (failure.record_unwritten) rescue_and_end(platform, record, failure.code);
    error = failure.code;
  }
  platform.programs.end(
      record, "the data-saving program KVSSTOR could not be started (" + error_text(error) + ").",
      1);
  throw ProgramExit{1, {}};  // end() comes back only by throwing
}

}  // namespace kvs
