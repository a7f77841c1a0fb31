// KVSOUT stand-in: the suite's print control. It asks for the print settings, starts
// KVSPRINT, starts it again for each further copy pass a line printer (or a collated
// laser run) needs, and goes back to KVSMAIN. A run to a PDF file, and a preview of the
// pages on the screen, print into a holding file first: the PDF is written from it
// once every pass is done, and the preview shows its pages.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

// Place numbers of KVSOUT's steps.
inline constexpr int print_settings_place = 310;
inline constexpr int print_question_place = 320;
inline constexpr int print_pass_place = 330;
inline constexpr int print_end_place = 340;
inline constexpr int print_preview_place = 350;
inline constexpr int print_next_program_place = 390;
inline constexpr int print_prompt_place = 391;
inline constexpr int print_save_place = 399;

// print_status while a print run is going on (between KVSOUT and KVSPRINT), while a
// preview run is; the print program sets 101 when the run is interrupted with F1.
inline constexpr float print_running = 1;
inline constexpr float preview_running = 2;
inline constexpr float print_interrupted = 101;

// How many times KVSPRINT runs for the copies asked: a page printer makes the copies
// of a page itself (one run) unless the copies are collated; a line printer prints one
// copy a run. Slots 71 to 73 of form_copies: the return, NJ-ABC, the vouchers.
int copy_passes(const Record& record);

// A holding file that a run prints into, and what it is for.
struct HeldRun {
  std::string file;  // empty: no run is held
  std::string pdf;   // the PDF file to write from it; empty for a preview
};

// What the print control needs beyond the platform: the printer the print program will
// use, and the holding file it prints into for a PDF file or a preview. The real one
// works on the environment that a started program inherits and on files; tests use
// a fake.
class PrintSpool {
 public:
  virtual ~PrintSpool() = default;
  // The printer as the print program will find it ($KVS_PRINTER, else KVSPRINT.PRN).
  virtual std::string printer() = 0;
  // A new, empty holding file; failure when none can be made.
  virtual std::string new_holding_file() = 0;
  // Points the printer of the programs started from now on at the holding file, with
  // what it is for noted beside it.
  virtual void hold(const HeldRun& run) = 0;
  // The run that an earlier start of this program held, if any; the printer is set
  // back as it was before, and the note taken away.
  virtual HeldRun take_held() = 0;
  // The bytes of a holding file (none when it cannot be read), and its removal.
  virtual std::optional<std::string> read(const std::string& file) = 0;
  virtual void remove(const std::string& file) = 0;
  // Writes the printer bytes as the PDF file `pdf` through the converter; false when
  // that failed, with the converter's last message (its cause) in `why`.
  virtual bool write_pdf(const std::string& pdf, const std::string& bytes, std::string& why) = 0;
};

// The spool of the real programs: the environment and the file system.
PrintSpool& system_spool();

// The whole program, by print_status: a new print run asks for the settings; a run in
// progress goes on with its next copy pass or ends; an interrupted run says so.
void print_control(Platform& platform, Record& record, PrintSpool& spool);
inline void print_control(Platform& platform, Record& record) {
  print_control(platform, record, system_spool());
}

}  // namespace kvs::suite
