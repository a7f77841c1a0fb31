#include "kvsout/kvsout.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "suite/batch_print.h"
#include "suite/client_index.h"
#include "program/colours.h"
#include "record/client_files.h"
#include "kvsout/kvsout_preview.h"
#include "text/messages.h"
#include "text/numbers.h"
#include "text/print_pages.h"
#include "record/record_file.h"
#include "suite/suite_program.h"

namespace kvs::suite {
namespace {

constexpr int first_form_slot = 71;  // the return, then NJ-ABC, then the vouchers
constexpr int form_count = 3;
constexpr int most_copies = 9;  // a count is one digit
constexpr int preview_key = 'V';
constexpr const char* title = "KVS TAX SUITE - PRINT CONTROL";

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

// The cause in a line of the PDF converter's ("KVSPDF: cannot write x.pdf: the disk is
// full" gives "the disk is full"), in ASCII and within a message row.
std::string pdf_cause(std::string line) {
  const std::string own = "KVSPDF: ";
  if (line.compare(0, own.size(), own) == 0) line.erase(0, own.size());
  if (line.compare(0, 13, "cannot write ") == 0) {
    if (const std::size_t cut = line.rfind(": "); cut != std::string::npos) line.erase(0, cut + 2);
  }
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return line.substr(0, widest - 10);
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// `head` and then `name`, within a message row: the end of a long name is kept.
std::string with_name(const std::string& head, const std::string& name) {
  const std::size_t room = widest - 5 - head.size();
  if (name.size() <= room) return head + name;
  return head + "..." + name.substr(name.size() - (room - 3));
}

std::string form_name(const Record& r, int form) {
  switch (form) {
    case 0: return r.nj_form_code == 2 ? "Form NJ-1040NR" : "Form NJ-1040";
    case 1: return "Schedules NJ-ABC";
    default: return "NJ estimate vouchers";
  }
}

// The pages one copy of a form prints: the vouchers print none when the estimates are
// federal ones only.
int pages_of(const Record& r, int form) {
  if (form == 1) return 1;
  if (form == 2 && r.federal_estimate_only == "Y") return 0;
  return 2;
}

std::string plural(int n, const std::string& one, const std::string& more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

// What a run with these settings prints, a row a form, then the pages in all; empty
// when it prints no page. `on_paper`: a page printer makes each page's copies itself,
// so its copies are counted; otherwise what was sent (one set a pass).
std::vector<std::string> printed_forms(const Record& r, bool on_paper, int& pages) {
  std::vector<std::string> rows;
  pages = 0;
  const bool printer_copies = r.printer_type == "LASER" && r.collation != "COLLATED";
  for (int form = 0; form < form_count; ++form) {
    int copies = count_of(r, first_form_slot + form);
    if (copies == 0) continue;
    if (printer_copies && !on_paper) copies = 1;
    std::string row = form_name(r, form) + " ";
    row += std::string(24 - row.size(), '.') + " ";
    const int each = pages_of(r, form);
    if (each == 0) {
      row += "left out: the estimates are federal only";
    } else {
      row += plural(copies, "copy", "copies") + " of " + plural(each, "page", "pages");
      pages += copies * each;
    }
    rows.push_back(row);
  }
  return rows;
}

class PrintControl {
 public:
  PrintControl(Platform& p, Record& r, PrintSpool& spool)
      : p_(p),
        r_(r),
        spool_(spool),
        program_(p, r, "KVSOUT", {print_next_program_place, print_prompt_place, print_save_place}) {
  }

  void run() {
    // The printer as it was before any run of this program held it.
    held_ = spool_.take_held();
    if (std::optional<BatchPrint> batch = batch_of(r_)) {
      batch_ = std::move(*batch);
      run_batch();
      return;
    }
    const bool preview =
        r_.print_status == preview_running || (!held_.file.empty() && held_.pdf.empty());
    if (r_.print_status == print_interrupted) {
      drop_held();
      finish({preview ? "The preview was interrupted (F1)."
                      : "Printing was interrupted (F1): the rest of the run is given up."});
      return;
    }
    if (r_.print_status == print_running || r_.print_status == preview_running) {
      if (r_.copy_pass >= 1 && r_.copy_pass < copy_passes(r_)) {
        r_.copy_pass += 1;
        if (!held_.file.empty()) spool_.hold(held_);
        start_print_pass();
      } else {
        end_of_run(r_.print_status == preview_running);
      }
      return;
    }
    drop_held();
    settings(false);
  }

 private:
  enum class Choice { give_up, print, preview };

  // The questions, then the run they ask for. `keep_counts`: the copy counts are the
  // ones in the record (back from a preview), not the forms the calculation asks for.
  void settings(bool keep_counts) {
    for (;;) {
      Choice choice = Choice::give_up;
      std::string pdf;
      const Record before = r_;
      program_.step([&] { choice = ask_settings(keep_counts, pdf); });
      if (choice == Choice::give_up) {
        r_ = before;  // the run is given up: the settings stay as they were
        finish({});
        return;
      }
      if (copy_passes(r_) == 0) {
        if (choice == Choice::preview) {
          show_preview({});
          keep_counts = true;
          continue;
        }
        finish({"Nothing to print: every copy count is 0."});
        return;
      }
      if (pdf.empty() && choice == Choice::print && ends_with(spool_.printer(), ".pdf"))
        pdf = spool_.printer();
      // Every pass of a run to a PDF file, or of a preview, goes to a holding file; the
      // PDF is written from it once, at the end.
      if (choice == Choice::preview || !pdf.empty()) {
        held_ = {spool_.new_holding_file(), choice == Choice::preview ? "" : pdf};
        if (held_.file.empty()) {
          finish({"No holding file could be made for the pages (the temporary folder).",
                  "Nothing was printed."});
          return;
        }
        spool_.hold(held_);
      }
      r_.print_status = choice == Choice::preview ? preview_running : print_running;
      r_.copy_pass = 1;
      start_print_pass();
      return;
    }
  }

  // Where the run's pages go, as the screens name it.
  std::string destination() {
    if (!held_.file.empty()) return held_.pdf.empty() ? "the screen (a preview)" : held_.pdf;
    return spool_.printer();
  }

  // Shows the pass and starts KVSPRINT; given up at the missing-program prompt, the
  // run ends and the main menu comes back. The screen is drawn afresh with rows 4 to 11
  // empty: the print program writes its messages there, below the title.
  void start_print_pass() {
    const std::string where = destination();
    program_.step([&] {
      Place place(print_pass_place);
      suite_frame(p_.console, r_, title);
      const int pass = clamped_integer(r_.copy_pass, 0, most_copies);
      const std::string what =
          r_.print_status == preview_running ? "MAKING THE PREVIEW" : "PRINTING";
      write_row(p_.console, 12,
                "          " + what + ": COPY PASS " + std::to_string(pass) + " OF " +
                    std::to_string(copy_passes(r_)));
      write_row(p_.console, 13, with_name("          Printer output: ", where));
      p_.console.locate(15, 1);  // a report starts on a row of its own
    });
    program_.hand_over("KVSPRINT", true);
    drop_held();
    finish({"Printing was given up: KVSPRINT is not there."});
  }

  // The last pass is done: what the run printed, where.
  void end_of_run(bool preview) {
    if (held_.file.empty()) {
      if (preview) {
        finish({"The preview's pages are gone: its holding file was not handed on."});
        return;
      }
      // The print program tells no fault back (it has shown each one), so the run is
      // only said to have ended, not to have succeeded.
      int pages = 0;
      std::vector<std::string> rows = printed_forms(r_, true, pages);
      if (pages == 0) {
        finish({"Nothing was printed: the vouchers are left out when the estimates are",
                "federal only, and no other form was asked for."});
        return;
      }
      mark_printed(r_, p_.programs.date_and_time(), "printer " + spool_.printer());
      rows.insert(rows.begin(), {"The print run has ended.",
                                 with_name("Printer output: ", spool_.printer()), ""});
      rows.push_back(plural(pages, "page", "pages") + " in all");
      finish(rows);
      return;
    }
    const HeldRun run = held_;
    const std::optional<std::string> bytes = spool_.read(run.file);
    drop_held();
    if (!bytes) {
      finish({"The pages could not be read back from the holding file.", "Nothing was printed."});
      return;
    }
    const std::vector<pdf::Page> pages = pdf::decode_pages(*bytes, pdf::form_images(p_.files));
    if (preview) {
      r_.print_status = 0;
      r_.copy_pass = 0;
      show_preview(pages);
      settings(true);
      return;
    }
    if (pages.empty()) {
      finish({"Nothing was printed: the print run sent no page.",
              with_name("The PDF file is not written: ", run.pdf)});
      return;
    }
    if (std::string why; !spool_.write_pdf(run.pdf, *bytes, why)) {
      finish({with_name("The PDF file could not be written: ", run.pdf), "Why: " + pdf_cause(why)});
      return;
    }
    mark_printed(r_, p_.programs.date_and_time(), "PDF " + run.pdf);
    int counted = 0;
    std::vector<std::string> rows = printed_forms(r_, false, counted);
    rows.insert(rows.begin(), {"The print run has ended.", with_name("PDF file: ", run.pdf), ""});
    rows.push_back(plural(static_cast<int>(pages.size()), "page", "pages") + " in the file");
    finish(rows);
  }

  void show_preview(const std::vector<pdf::Page>& pages) {
    program_.step([&] {
      Place place(print_preview_place);
      preview_pages(p_, r_, pages);
    });
  }

  // ---- A batch print: the marked clients one after the other ----

  std::string client_path(const std::string& name) const {
    return batch_.folder.empty() || batch_.folder == "." ? name : batch_.folder + "/" + name;
  }

  void run_batch() {
    if (!batch_.now.empty()) {
      // The client's run came back from the print program: its next pass, or its end.
      if (r_.print_status == print_running && r_.copy_pass >= 1 && r_.copy_pass < copy_passes(r_)) {
        r_.copy_pass += 1;
        if (!held_.file.empty()) spool_.hold(held_);
        start_batch_pass();
        return;
      }
      client_printed();
    }
    next_client();
  }

  void done(const std::string& file, const std::string& what) {
    batch_.done.push_back(file + "\t" + what);
  }

  // The end of a client's run: what it printed, and its printed status in its file (the
  // only thing of the file that changes).
  void client_printed() {
    const std::string file = batch_.now;
    batch_.now.clear();
    if (r_.print_status == print_interrupted) {
      drop_held();
      done(file, "interrupted (F1): the batch is stopped");
      for (const std::string& left : batch_.todo) done(left, "not printed: the batch was stopped");
      batch_.todo.clear();
      return;
    }
    std::string what;
    std::string where;
    if (batch_.to_pdf) {
      const HeldRun run = held_;
      const std::optional<std::string> bytes = spool_.read(run.file);
      drop_held();
      if (!bytes) return done(file, "not printed: the pages could not be read back");
      const std::vector<pdf::Page> pages = pdf::decode_pages(*bytes, pdf::form_images(p_.files));
      if (pages.empty()) return done(file, "not printed: the print run sent no page");
      if (std::string why; !spool_.write_pdf(run.pdf, *bytes, why))
        return done(file,
                    "not printed: the PDF file could not be written (" + pdf_cause(why) + ")");
      where = "PDF " + run.pdf;
      what = plural(static_cast<int>(pages.size()), "page", "pages") + " to " + run.pdf;
    } else {
      int pages = 0;
      printed_forms(r_, true, pages);
      if (pages == 0) return done(file, "nothing printed: no form has a page to print");
      where = "printer " + spool_.printer();
      what = plural(pages, "page", "pages") + " to " + spool_.printer();
    }
    std::string forms;  // short names, so that the PDF file's name fits the row
    static constexpr const char* short_names[] = {"", "NJ-ABC", "vouchers"};
    for (int form = 0; form < form_count; ++form)
      if (count_of(r_, first_form_slot + form) > 0)
        forms += (forms.empty() ? "" : ", ") +
                 std::string(form == 0 ? (r_.nj_form_code == 2 ? "NJ-1040NR" : "NJ-1040")
                                       : short_names[form]);
    what = forms + ": " + what;
    try {
      Record saved = record_from_json(p_.files.read_client(client_path(file)), file);
      if (saved.client_code != r_.client_code) {
        what += " (its file holds another client now: not marked printed)";
      } else {
        mark_printed(saved, p_.programs.date_and_time(), where);
        p_.files.write_atomically(client_path(file), record_to_json(saved));
      }
    } catch (const RecordFileError&) {
      what += " (its file cannot be read now: not marked printed)";
    } catch (const Failure& failure) {
      what += " (not marked printed: " + error_text(failure.code) + ")";
    }
    done(file, what);
  }

  // The next client of the batch, or the summary when none is left; F1 typed meanwhile
  // stops the batch between two clients.
  void next_client() {
    for (;;) {
      if (batch_.todo.empty()) return end_batch();
      if (p_.keyboard.f1_pressed()) {
        for (const std::string& left : batch_.todo)
          done(left, "not printed: the batch was stopped (F1)");
        batch_.todo.clear();
        return end_batch();
      }
      const std::string file = batch_.todo.front();
      batch_.todo.erase(batch_.todo.begin());
      // One PDF file named as the printer would take every client's pages in turn, each
      // over the last: such a batch goes to a PDF file each.
      if (!batch_.to_pdf && ends_with(spool_.printer(), ".pdf")) {
        done(file, "not printed: the printer is a PDF file (use D, a PDF each)");
        continue;
      }
      const std::string path = client_path(file);
      // The client is this road's while it prints: not one another window has open.
      const Files::RoadLockTaken lock =
          p_.files.take_road_lock(Files::RoadLockKind::client, lock_file_for(path), path);
      if (!lock.problem.empty()) {
        done(file, "not printed: " + lock.problem);
        continue;
      }
      if (!lock.holder.empty()) {
        done(file, "not printed: it is open in " + lock.holder);
        continue;
      }
      Record client;
      try {
        client = record_from_json(p_.files.read_client(path), file);
      } catch (const RecordFileError&) {
        done(file, "not printed: the file is no client file that can be read");
        continue;
      } catch (const Failure& failure) {
        done(file, "not printed: the file cannot be read (" + error_text(failure.code) + ")");
        continue;
      }
      if (client.nj_form_code != 1 && client.nj_form_code != 2) {
        done(file, "not printed: the return is not computed yet");
        continue;
      }
      if (copy_passes(client) == 0) {
        done(file, "not printed: no form is flagged to print");
        continue;
      }
      batch_.now = file;
      if (batch_.to_pdf) {
        // Named after the client's file (KVA.JSN: KVA.pdf), so that two files that hold
        // one code never write one PDF file.
        const std::string stem = file.ends_with(".JSN") ? file.substr(0, file.size() - 4) : file;
        const std::string pdf =
            (batch_.pdf_folder.empty() || batch_.pdf_folder == "." ? std::string()
                                                                   : batch_.pdf_folder + "/") +
            stem + ".pdf";
        held_ = {spool_.new_holding_file(), pdf};
        if (held_.file.empty()) {
          held_ = {};
          batch_.now.clear();
          done(file, "not printed: no holding file could be made for the pages");
          continue;
        }
        spool_.hold(held_);
      }
      r_ = client;
      r_.print_status = print_running;
      r_.copy_pass = 1;
      start_batch_pass();
      return;
    }
  }

  // A pass of the batch's client; given up at the missing-program prompt, the batch ends.
  void start_batch_pass() {
    set_batch(r_, batch_);
    program_.step([&] {
      Place place(print_pass_place);
      suite_frame(p_.console, r_, title);
      write_row(p_.console, 12,
                "          BATCH PRINT: " + batch_.now + ", COPY PASS " +
                    std::to_string(clamped_integer(r_.copy_pass, 0, most_copies)) + " OF " +
                    std::to_string(copy_passes(r_)));
      write_row(p_.console, 13, with_name("          Printer output: ", destination()));
      write_row(p_.console, 14, "          F1 stops the batch after this client");
      p_.console.locate(15, 1);
    });
    program_.hand_over("KVSPRINT", true);
    drop_held();
    done(batch_.now, "not printed: KVSPRINT is not there");
    batch_.now.clear();
    for (const std::string& left : batch_.todo) done(left, "not printed: KVSPRINT is not there");
    batch_.todo.clear();
    end_batch();
  }

  // What each client of the batch printed, until a key; then the client on hand before
  // the batch comes back, as its file holds it, and the main menu.
  void end_batch() {
    program_.step([&] {
      Place place(print_end_place);
      suite_frame(p_.console, r_, title);
      write_row(p_.console, 4, "     The batch print has ended:");
      int row = 6;
      for (std::size_t i = 0; i < batch_.done.size(); ++i) {
        if (row == 19 && i + 1 < batch_.done.size()) {
          write_row(p_.console, row,
                    "     and " + std::to_string(batch_.done.size() - i) + " more");
          break;
        }
        const std::string& line = batch_.done[i];
        const std::size_t tab = line.find('\t');
        std::string name = line.substr(0, tab);
        name.resize(std::max<std::size_t>(name.size(), 14), ' ');
        write_row(p_.console, row++,
                  ("     " + name + " " + (tab == std::string::npos ? "" : line.substr(tab + 1)))
                      .substr(0, widest));
      }
      write_row(p_.console, 20, "     Press any key for the main menu");
      on_own_row_if_failing(p_.console, [&] { return p_.keyboard.read_key(); });
    });
    Record home = empty_client();
    if (!batch_.home.empty()) {
      const std::string path = client_path(batch_.home);
      const Files::RoadLockTaken lock =
          p_.files.take_road_lock(Files::RoadLockKind::client, lock_file_for(path), path);
      try {
        if (lock.taken()) {
          home = record_from_json(p_.files.read_client(path), batch_.home);
          set_client_file(home, batch_.home);
        }
      } catch (const RecordFileError&) {
      } catch (const Failure&) {
      }
    }
    r_ = home;
    set_batch(r_, std::nullopt);
    r_.print_status = 0;
    r_.copy_pass = 0;
    program_.hand_over("KVSMAIN");
  }

  // The run's holding file is no longer needed: the printer is as before, the file gone.
  void drop_held() {
    spool_.take_held();
    if (!held_.file.empty()) spool_.remove(held_.file);
    held_ = {};
  }

  // Ends the print run: the message rows (if any) until a key, then the main menu.
  void finish(const std::vector<std::string>& message) {
    r_.print_status = 0;
    r_.copy_pass = 0;
    if (!message.empty()) {
      program_.step([&] {
        Place place(print_end_place);
        suite_frame(p_.console, r_, title);
        int row = 12;
        for (const std::string& line : message)
          if (row < 20) write_row(p_.console, row++, line.empty() ? "" : "     " + line);
        write_row(p_.console, 20, "     Press any key for the main menu");
        on_own_row_if_failing(p_.console, [&] { return p_.keyboard.read_key(); });
      });
    }
    program_.hand_over("KVSMAIN");
  }

  // The settings, one question a row. A new run offers one copy of each form the
  // calculation asks for and none of the others; the printer, page order and collation
  // are the record's. V at any question takes the values shown for the rest and asks
  // for the preview. `pdf` is the PDF file chosen as the printer, if one is.
  Choice ask_settings(bool keep_counts, std::string& pdf) {
    Console& console = p_.console;
    {
      Place place(print_settings_place);
      suite_frame(console, r_, title);
      write_row(console, 13, with_name("Printer output: ", spool_.printer()));
      write_row(console, 23,
                "Enter keeps the value in brackets; V shows the pages first; Esc: main menu");
    }
    Place place(print_question_place);
    // The preparer: the firm file's first record unless the client names another.
    if (!(r_.firm_record_number >= 1)) r_.firm_record_number = 1;
    if (!keep_counts) {
      r_.form_copies[first_form_slot] = r_.nj_form_code == 1 || r_.nj_form_code == 2 ? 1 : 0;
      r_.form_copies[first_form_slot + 1] = r_.schedule_abc_needed == 1 ? 1 : 0;
      r_.form_copies[first_form_slot + 2] = r_.nj_estimates_needed == 1 ? 1 : 0;
    }
    bool preview = false;
    // One key for a question, or the value shown once the preview is asked for; 0 for
    // Escape.
    const auto answer = [&](int current, const std::function<bool(int)>& accept) {
      if (preview) return current;
      const int key = on_own_row_if_failing(console, [&] {
        return ask_key(p_.keyboard, console, current,
                       [&](int k) { return k == preview_key || accept(k); });
      });
      if (key != preview_key) return key;
      preview = true;
      return current;
    };
    const std::string labels[form_count] = {
        r_.nj_form_code == 2 ? "Copies of Form NJ-1040NR (0-9)" : "Copies of Form NJ-1040 (0-9)",
        "Copies of Schedules NJ-ABC (0-9)", "Copies of the NJ estimate vouchers (0-9)"};
    for (int i = 0; i < form_count; ++i) {
      const int n = count_of(r_, first_form_slot + i);
      if (!preview) write_row(console, 5 + i, question(labels[i], std::to_string(n)));
      // Enter takes the count shown.
      const int key = answer('0' + n, [](int k) { return k >= '0' && k <= '9'; });
      if (key == 0) return Choice::give_up;
      r_.form_copies[first_form_slot + i] = static_cast<float>(key - '0');
      if (!preview) console.write(std::to_string(count_of(r_, first_form_slot + i)));
    }
    struct Question {
      int row;
      const char* label;
      Text Record::*field;
      char first, second;  // the keys
      const char* first_value;
      const char* second_value;
      char other;  // a third key, 0 for none: a PDF file as the printer
    };
    const Question questions[] = {
        {9, "Printer: (L)aser, (P)lain line or P(D)F file", &Record::printer_type, 'L', 'P',
         "LASER", "LINE", 'D'},
        {10, "Page order: (F)orward or (R)everse", &Record::page_order, 'F', 'R', "FORWARD",
         "REVERSE", 0},
        {11, "Collation: (C)ollated or (U)ncollated", &Record::collation, 'C', 'U', "COLLATED",
         "UNCOLLATED", 0},
    };
    for (const Question& q : questions) {
      // What the print program makes of the value now: only the exact first value
      // selects it (an empty page order is a reverse one).
      const char current = r_.*q.field == q.first_value ? q.first : q.second;
      if (!preview) write_row(console, q.row, question(q.label, std::string(1, current)));
      const int key = answer(current, [&](int k) {
        return k == q.first || k == q.second || (q.other != 0 && k == q.other);
      });
      if (key == 0) return Choice::give_up;
      if (q.other != 0 && key == q.other) {
        // A PDF file of the line printer's pages.
        r_.*q.field = q.second_value;
        console.write(std::string(1, q.other));
        pdf = ask_pdf_name();
        write_row(console, 13, with_name("Printer output: ", pdf));
        continue;
      }
      r_.*q.field = key == q.first ? q.first_value : q.second_value;
      if (!preview) console.write(std::string(1, static_cast<char>(key)));
    }
    return preview ? Choice::preview : Choice::print;
  }

  // The PDF file's name, on row 12: Enter takes the one proposed from the client code.
  std::string ask_pdf_name() {
    const bool plain = !r_.client_code.empty() &&
                       r_.client_code.find_first_of("/\\. ") == std::string::npos &&
                       r_.client_code.size() <= 20;
    const std::string proposed = "KV" + (plain ? r_.client_code : std::string("FORMS")) + ".pdf";
    const std::string head = "PDF file name [" + proposed + "]: ";
    write_row(p_.console, 12, head);
    std::string name = on_own_row_if_failing(
        p_.console, [&] { return read_line(p_.keyboard, p_.console, widest - head.size()); });
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) name = proposed;
    if (!ends_with(name, ".pdf")) name += ".pdf";
    // The row shows the name taken, as the other questions show their answers.
    if (head.size() + name.size() <= widest) write_row(p_.console, 12, head + name);
    return name;
  }

  Platform& p_;
  Record& r_;
  PrintSpool& spool_;
  SuiteProgram program_;
  HeldRun held_;
  BatchPrint batch_;
};

}  // namespace

int copy_passes(const Record& r) {
  int most = 0;
  for (int i = 0; i < form_count; ++i) most = std::max(most, count_of(r, first_form_slot + i));
  const bool page_printer_copies = r.printer_type == "LASER" && r.collation != "COLLATED";
  return page_printer_copies ? std::min(most, 1) : most;
}

void print_control(Platform& platform, Record& record, PrintSpool& spool) {
  PrintControl(platform, record, spool).run();
}

}  // namespace kvs::suite
