#include "kvsmain/kvsmain.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "suite/batch_print.h"
#include "record/client_files.h"
#include "kvsmain/client_info.h"
#include "suite/client_list.h"
#include "program/colours.h"
#include "kvsmain/federal_figures.h"
#include "text/messages.h"
#include "record/record_file.h"
#include "program/record_keeper.h"
#include "suite/suite_program.h"

namespace kvs::suite {
namespace {

constexpr std::string_view menu_lines[] = {
    "     1  New Jersey data entry",       "     2  Print the New Jersey forms",
    "     3  Save the client and quit",    "     4  New client: a copy of this client",
    "     5  New client: an empty return",
};
// The client's own screens, beside the first three choices.
constexpr std::string_view client_lines[] = {
    "6  Open a client of this folder",
    "7  Client information",
    "8  Federal figures",
    "9  Save the client and stay",
};
constexpr int client_column = 44;
// Choice 3 while there is no client: the menu is left with nothing to save.
constexpr std::string_view quit_line = "     3  Quit (there is no client to save)";
constexpr std::string_view no_code_message =
    "This client has no code yet: make a new client (4 or 5) first";

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A client code names the client's files, so it is kept to letters and digits.
bool valid_code(const std::string& code) {
  if (code.empty() || code.size() > 8) return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A file name cut to `room` characters from the front, so that its end stays in view.
std::string fit(const std::string& name, std::size_t room) {
  return name.size() <= room ? name : "..." + name.substr(name.size() - (room - 3));
}

// A code read from a client file names the client's files only when it is 1 to 8
// letters or digits (a file made elsewhere may hold lower-case ones).
bool names_a_file(const std::string& code) {
  if (code.empty() || code.size() > 8) return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Why a client whose code names no file is not taken on, for the menu's message row.
std::string names_no_file(const std::string& code) {
  return "Client code \"" + code.substr(0, 8) + "\" names no file (1 to 8 letters or digits)";
}

// The client in a client file's bytes; nullopt when they are no usable record.
std::optional<Record> parse_client(const std::string& bytes, const std::string& name) {
  try {
    return record_from_json(bytes, name);
  } catch (const RecordFileError&) {
    return std::nullopt;
  }
}

class MainMenu {
 public:
  MainMenu(Platform& p, Record& r, std::string directory, std::string notice, const Road& road,
           RecordKeeper& keeper)
      : p_(p),
        r_(r),
        directory_(std::move(directory)),
        message_(outside_folder_notice(r).empty() ? std::move(notice) : outside_folder_notice(r)),
        road_(road),
        keeper_(keeper),
        program_(p, r, "KVSMAIN", {main_next_program_place, main_prompt_place, main_save_place},
                 [this](const Failure& failure, Recovery& recovery) {
                   // A save that fails loses nothing: say so and offer the menu again.
                   if (failure.place != save_client_place) return false;
                   message_ =
                       "Not saved (" + error_text(failure.code) + "): nothing is lost, try again";
                   recovery = Recovery::abandon;
                   return true;
                 }) {}

  // The steps that hold records of their own (a save, a new client, the list of clients)
  // are kept out of run (gnu::noinline), so that the menu is drawn on a shallow stack.
  void run() {
    // A batch print that did not come to its end (a killed road) is not resumed.
    if (batch_of(r_)) set_batch(r_, std::nullopt);
    if (r_.client_code.empty()) program_.step([&] { new_client(false); });
    for (;;) {
      program_.step([&] { draw(); });
      int key = 0;
      program_.step([&] {
        Place place(main_key_place);
        if (!first_screen_out_) {
          first_screen_out_ = true;
          if (road_.after_first_screen) {
            p_.console.flush();
            road_.after_first_screen();
          }
        }
        key = p_.keyboard.read_key();
      });
      switch (key) {
        case '1':
        case '2':
          // The work of a client without a code could never be saved to a file.
          if (r_.client_code.empty()) {
            message_ = no_code_message;
            break;
          }
          if (key == '2') {
            r_.print_status = 0;
            r_.copy_pass = 0;
            program_.hand_over("KVSOUT", true);
            break;
          }
          r_.calc_return_menu = "";
          r_.state_program_name = "";
          program_.hand_over("KVSENTRY", true);
          break;
        case '3':
          // With no client there is nothing to save, and the menu can still be left.
          if (r_.client_code.empty()) throw ProgramExit{0, "no client was opened: nothing to save"};
          if (save()) return;
          break;
        case '9':
          // Saved to its file as 3 saves it, and the menu goes on with the same client.
          if (r_.client_code.empty()) {
            message_ = no_code_message;
            break;
          }
          if (save()) message_ = "Client data saved to " + fit(client_file_of(r_), 50);
          break;
        case '4':
        case '5':
          if (keep_changes()) program_.step([&] { new_client(key == '4'); });
          break;
        case '6': open_from_list(); break;
        case '7':
        case '8':
          if (r_.client_code.empty()) {
            message_ = no_code_message;
            break;
          }
          program_.step([&] {
            if (key == '7') {
              Place place(client_info_place);
              client_information(p_, r_, false);
            } else {
              Place place(federal_figures_place);
              federal_figures(p_, r_);
            }
          });
          break;
        default: p_.console.bell(); message_ = "INVALID SELECTION, TRY AGAIN PLEASE";
      }
    }
  }

 private:
  std::string path_of(const std::string& name) const {
    return !name.empty() && name[0] == '/' ? name : in_folder(directory_, name);
  }
  std::string path(const Record& r) const { return path_of(client_file_of(r)); }

  void draw() {
    Place place(main_menu_place);
    Console& console = p_.console;
    suite_frame(console, r_, "KVS TAX SUITE - MAIN MENU");
    std::string file = "(none yet)";
    if (!r_.client_code.empty()) {
      file = fit(client_file_of(r_), 40);
      // A file that holds another code than its name says is shown so, before a save.
      if (name_of(client_file_of(r_)) != own_client_file(r_))
        file += " (holds client " + r_.client_code + ")";
    }
    console.write("Client file: " + file);
    for (int i = 0; i < 5; ++i)
      write_row(console, 6 + i, i == 2 && r_.client_code.empty() ? quit_line : menu_lines[i]);
    for (int i = 0; i < 4; ++i) {
      console.locate(6 + i, client_column);
      console.write(client_lines[i]);
    }
    if (!r_.state_program_name.empty()) {
      std::string notice = "State program left: " + r_.state_program_name;
      if (r_.state_program_name == "KVSALTIN")
        notice += " (the entry program stopped: the disk is full)";
      write_row(console, 12, notice);
    }
    // A client that has never been saved says so until it is, the entry program's
    // rounds between included.
    if (message_.empty() && !r_.client_code.empty() && !client_file_of(r_).empty() &&
        !file_there(path(r_)))
      message_ = "New client " + r_.client_code + ": not saved yet";
    if (!message_.empty()) {  // a second line, after a line end, goes on the row below
      const std::size_t cut = message_.find('\n');
      write_row(console, 14, message_.substr(0, cut));
      if (cut != std::string::npos) write_row(console, 15, message_.substr(cut + 1));
    }
    message_.clear();
    use_highlight_colours(console, r_);
    write_row(console, 20, "Selection (1-9): ");
    use_normal_colours(console, r_);
  }

  bool file_there(const std::string& file) {
    try {
      return p_.files.exists(file);
    } catch (const Failure&) {
      return true;  // nothing to say about a file that cannot be looked at
    }
  }

  // The client in a file there, or nullopt when there is none or it cannot be used.
  [[gnu::noinline]] std::optional<Record> client_in(const std::string& name) {
    try {
      const std::string file = path_of(name);
      if (!p_.files.exists(file)) return std::nullopt;
      return parse_client(p_.files.read_client(file), name);
    } catch (const Failure&) {
      return std::nullopt;
    }
  }

  // Writes the record file with the client on hand, which is now as its file holds it
  // (or new): nothing in it counts as a change not saved yet. A failure is told on `row`.
  void write_record_file(int row) {
    keeper_.start_over();
    if (road_.record_file.empty()) return;
    try {
      save_record(road_.record_file, r_);
      keeper_.written();
    } catch (const Failure& failure) {
      write_row(p_.console, row,
                "The record file could not be written (" + error_text(failure.code) + ")");
    }
  }

  // "" when this road may take on the client file; otherwise why not.
  std::string claim(const std::string& name) {
    if (!road_.claim_client) return "";
    const std::string holder = road_.claim_client(path_of(name));
    if (holder.empty()) return "";
    // A lock that cannot be taken says so in a sentence of its own.
    if (holder.rfind("The lock file", 0) == 0) return holder;
    return fit(name, 20) + " is open in " + holder;
  }

  // The file a client whose code is not its file's name is saved to: the question, and
  // the answer; "" goes back. Only a file the client can be saved to is offered: its own
  // file only while there is none of that name (and no other road holds it); a choice
  // that is refused asks again, the reason on the row below.
  std::string choose_file(const std::string& opened, const std::string& own) {
    bool own_offered = !p_.files.exists(path_of(own));
    std::string refusal;
    if (!own_offered) refusal = fit(own, 20) + " exists already: it is not offered";
    for (;;) {
      int key = 0;
      program_.step([&] {
        Place place(main_key_place);
        write_row(p_.console, 14, "");
        write_row(p_.console, 21,
                  "The file " + fit(opened, 20) + " holds client " + r_.client_code + ".");
        write_row(p_.console, 23, refusal);
        write_row(p_.console, 22,
                  "Save as (1) " + fit(opened, 20) +
                      (own_offered ? ", (2) " + fit(own, 20) : std::string()) +
                      ", Esc goes back [1]: ");
        key = ask_key(p_.keyboard, p_.console, '1',
                      [&](int k) { return k == '1' || (own_offered && k == '2'); });
      });
      for (int row = 21; row <= 23; ++row) write_row(p_.console, row, "");
      if (key == '1') return opened;
      if (key != '2') return "";
      if (const std::string refused = claim(own); !refused.empty()) {
        p_.console.bell();
        refusal = refused;
        own_offered = false;
        continue;
      }
      return own;
    }
  }

  // Saves the client to its file, atomically; true when it is saved. The record file
  // then says so too.
  [[gnu::noinline]] bool save() {
    if (r_.client_code.empty()) {  // a record without a client is never saved to a file
      message_ = no_code_message;
      return false;
    }
    std::string name = client_file_of(r_);
    if (name.empty()) {
      message_ = "The client code \"" + r_.client_code + "\" cannot name a file";
      return false;
    }
    if (!names_a_file(r_.client_code)) {
      message_ = names_no_file(r_.client_code) + ": 4 copies it";
      return false;
    }
    const std::string own = own_client_file(r_);
    if (!own.empty() && name_of(name) != own) {
      name = choose_file(name, own);
      if (name.empty()) return false;
    }
    // A save replaces only a regular file that holds this client (or makes a new one):
    // never a link, a FIFO, a device or a folder, nor another client's file (one copied
    // by hand, or saved meanwhile), nor a file that holds no client at all.
    if (const FileKind kind = p_.files.kind(path_of(name)); kind != FileKind::absent) {
      if (kind != FileKind::regular) {
        message_ = fit(name, 20) + " " + std::string(kind_text(kind)) + ": not saved over it";
        return false;
      }
      const std::optional<Record> there = client_in(name);
      if (!there) {
        message_ = fit(name, 20) + " holds no client: not saved over it";
        return false;
      }
      if (there->client_code != r_.client_code) {
        message_ = fit(name, 20) + " holds client " + there->client_code + ": not saved over it";
        return false;
      }
    }
    Record saved_as = r_;
    set_client_file(saved_as, name);
    clear_unsaved_changes(saved_as);
    bool saved = false;
    program_.step([&] {
      Place place(save_client_place);
      p_.files.write_atomically(path_of(name), record_to_json(saved_as));
      saved = true;
    });
    if (!saved) return false;
    r_ = std::move(saved_as);
    write_row(p_.console, 22, "Client data saved to " + fit(name, 50));
    write_record_file(23);
    p_.console.line_end();
    return true;
  }

  // True when the client's file holds the client as it is now, so that another client
  // can take its place without losing anything.
  [[gnu::noinline]] bool saved_already() {
    if (r_.client_code.empty()) return true;
    const std::string name = client_file_of(r_);
    if (name.empty()) return true;  // a code that names no file cannot be saved anyway
    const std::optional<Record> there = client_in(name);
    return there && same_client(*there, r_);
  }

  // Before a new client takes this one's place: changes not in the client's file are
  // saved or given up as the preparer says. False when the new client is not to be made
  // (Escape, or a save that failed).
  [[gnu::noinline]] bool keep_changes() {
    if (saved_already()) return true;
    int key = 0;
    program_.step([&] {
      Place place(new_client_place);
      write_row(p_.console, 14, "");
      write_row(p_.console, 21,
                "Changes to " + fit(client_file_of(r_), 20) +
                    " not saved: (S)ave, (D)rop, Esc goes back [S]: ");
      key = ask_key(p_.keyboard, p_.console, 'S', [](int k) { return k == 'S' || k == 'D'; });
    });
    write_row(p_.console, 21, "");
    if (key == 'S') return save();
    return key == 'D';
  }

  // Asks for a line on row `row`; the typed text in upper case.
  std::string ask_line(int row, const std::string& question, std::size_t length) {
    write_row(p_.console, row, question);
    return upper(read_line(p_.keyboard, p_.console, length));
  }

  // A new client from this one (every field kept but the code and, when one is typed,
  // the name) or from an empty return, which goes through the client information first.
  // Nothing is saved yet; an existing client's file is never taken over. A code that is
  // refused is asked for again in place, so that nothing typed after it reaches the menu.
  [[gnu::noinline]] void new_client(bool copy) {
    Place place(new_client_place);
    Console& console = p_.console;
    // The menu's last message would read as the answer to these questions.
    write_row(console, 14, "");
    for (int row = 21; row <= 24; ++row) write_row(console, row, "");
    Record next = copy ? r_ : empty_client();
    for (;;) {
      const std::string code =
          ask_line(21, "New client code (1 to 8 letters or digits, Enter alone goes back): ", 8);
      if (code.empty()) return;
      std::string refusal;
      next.client_code = code;
      set_client_file(next, client_file_name(next, ".JSN"));
      if (!valid_code(code))
        refusal = "A client code is 1 to 8 letters or digits";
      else if (p_.files.exists(path(next)))
        refusal = "The client " + client_file_name(next, ".JSN") +
                  " exists already: open it with 6, or type another code";
      if (refusal.empty()) break;
      console.bell();
      write_row(console, 22, refusal);
    }
    write_row(console, 22, "");
    // From here on the new client is the one on hand, so that each field its walk takes
    // is in the record file before the next key, as every field is; given up, the
    // client before it is back.
    Record before = std::exchange(r_, std::move(next));
    keeper_.start_over();
    const auto give_up = [&](std::string why) {
      r_ = std::move(before);
      keeper_.taken_back();
      message_ = std::move(why);
    };
    if (copy) {
      const std::string title = ask_line(22, "Client's name on the screens (Enter keeps it): ", 60);
      if (!title.empty()) r_.client_title = title;
    } else {
      Place info(client_info_place);
      if (!client_information(p_, r_, true)) {
        give_up("No new client made");
        return;
      }
    }
    // Another window may be making the same client.
    if (const std::string refused = claim(client_file_of(r_)); !refused.empty()) {
      give_up(refused);
      return;
    }
    message_ = "New client " + r_.client_code +
               (copy ? " (a copy of " + before.client_code + ")" : "") + ": not saved yet";
    // The record file now holds the new client: changes dropped from the last one are
    // not offered again.
    write_record_file(15);
  }

  // The clients marked in the list, printed one after the other by the print control,
  // each with its own settings, to the printer or to a PDF file each in a folder asked
  // for once. The client on hand is saved or dropped first, and comes back after.
  void print_batch(const std::vector<std::string>& files) {
    program_.step([&] { draw(); });
    if (!keep_changes()) return;
    Console& console = p_.console;
    int key = 0;
    program_.step([&] {
      Place place(client_list_place);
      write_row(console, 14, "");
      write_row(console, 21,
                "Print " + std::to_string(files.size()) +
                    " clients to (P)rinter or (D) a PDF file each, Esc goes back [D]: ");
      key = ask_key(p_.keyboard, console, 'D', [](int k) { return k == 'P' || k == 'D'; });
    });
    write_row(console, 21, "");
    if (key == 0) return;
    BatchPrint batch;
    batch.folder = directory_.empty() ? "." : directory_;
    batch.home = r_.client_code.empty() ? "" : client_file_of(r_);
    if (key == 'D') {
      std::string folder;
      program_.step([&] {
        Place place(client_list_place);
        write_row(console, 21, "Folder for the PDF files (Enter: this folder): ");
        folder = read_line(p_.keyboard, console, 60);
      });
      write_row(console, 21, "");
      if (folder.empty()) folder = batch.folder;
      if (p_.files.kind(folder) != FileKind::folder) {
        message_ = fit(folder, 40) + " is not a folder: nothing printed";
        return;
      }
      batch.to_pdf = true;
      batch.pdf_folder = folder;
    }
    for (const std::string& file : files) {
      const std::string name = name_of(file);
      if (name.find('\n') != std::string::npos) continue;  // a name the batch cannot carry
      batch.todo.push_back(name);
    }
    set_batch(r_, batch);
    r_.print_status = 0;
    r_.copy_pass = 0;
    program_.hand_over("KVSOUT", true);
    set_batch(r_, std::nullopt);  // the print control is not there: nothing was printed
  }

  // Another client of the folder, chosen from the list, takes this one's place once
  // this one's changes are saved or dropped.
  [[gnu::noinline]] void open_from_list() {
    std::vector<ClientEntry> clients;
    program_.step([&] { clients = folder_clients(p_.files, directory_, r_); });
    // An empty folder still shows its archived clients, so that they can be brought back.
    if (clients.empty() && p_.files.kind(path_of(archive_folder_name)) != FileKind::folder) {
      message_ = "There are no client files (KV....JSN) in this folder";
      return;
    }
    int chosen = -1;
    std::vector<std::string> batch;
    program_.step([&] {
      Place place(client_list_place);
      chosen = choose_client(p_, r_, clients, directory_, &batch);
    });
    if (chosen == batch_print_chosen) return print_batch(batch);
    if (chosen < 0) return;
    const ClientEntry& client = clients[static_cast<std::size_t>(chosen)];
    if (!r_.client_code.empty() && same_path(path(r_), client.file)) {
      message_ = "The client " + client.code + " is the one on hand";
      return;
    }
    program_.step([&] { draw(); });
    if (!keep_changes()) return;
    const std::string name = name_of(client.file);
    Record opened;
    try {
      opened = record_from_json(p_.files.read_client(client.file), client.file);
    } catch (const RecordFileError&) {
      message_ = "The file of " + client.code + " cannot be read";
      return;
    } catch (const Failure&) {
      message_ = "The file of " + client.code + " cannot be read";
      return;
    }
    if (!names_a_file(opened.client_code)) {
      message_ = names_no_file(opened.client_code);
      return;
    }
    // Another window may hold the client; this one keeps the client on hand then.
    if (const std::string refused = claim(name); !refused.empty()) {
      message_ = refused;
      return;
    }
    set_client_file(opened, name);
    r_ = std::move(opened);
    message_ = "Client " + client.code + " opened";
    // The record file holds the client opened from now on.
    write_record_file(15);
  }

  Platform& p_;
  Record& r_;
  std::string directory_;
  std::string message_;
  const Road& road_;
  bool first_screen_out_ = false;  // the road's after_first_screen has had its turn
  RecordKeeper& keeper_;
  SuiteProgram program_;
};

}  // namespace

void main_menu(Platform& platform, Record& record, const std::string& directory,
               const std::string& notice, const Road& road) {
  // Every change is in the record file before the next key is read.
  RecordKeeper keeper(
      platform.keyboard, platform.programs, record, [&](const Failure& failure, Keyboard& keys) {
        record_not_kept(platform.console, record, failure, keys, platform.programs.record_file());
      });
  Platform keeping{platform.console, keeper, platform.files, platform.programs, platform.printer};
  MainMenu(keeping, record, directory, notice, road, keeper).run();
}

std::string kept_work_notice(const Record& held, bool saved_before) {
  std::string what;
  const std::optional<UnsavedChanges> changes = unsaved_changes(held);
  if (changes && !changes->names.empty()) {
    const std::size_t n = changes->names.size();
    bool items = true;
    for (const std::string& name : changes->names) items = items && name.starts_with("item ");
    what = std::to_string(n) + (items ? " item" : " field") + (n == 1 ? "" : "s") + " changed, " +
           (n == 1 ? "at " : "the last at ") + changes->time + " (" + changes->names.back() +
           "). 3 saves " + (n == 1 ? "it" : "them");
  } else {
    what = saved_before ? "what changed is not known. 3 saves them"
                        : "a new client, never saved. 3 saves it";
  }
  return "Kept from the last time this client was open, not saved yet:\n" + what;
}

namespace {

// Whether the client file `name` holds `held` just so (same_client); a file that is no
// usable record is a RecordFileError.
bool holds_client(Files& files, const std::string& name, const Record& held) {
  return same_client(record_from_json(files.read_all(name), name), held);
}

}  // namespace

std::string held_work_notice(Files& files, Record& held, std::string_view held_text) {
  if (held.client_code.empty()) return "";
  const std::string file = client_file_of(held);
  bool saved_before = false;
  if (!file.empty()) {
    try {
      // A file of the very text read is there (the usual start after a save).
      const bool same_text = !held_text.empty() && files.same_bytes(file, held_text);
      saved_before = same_text || files.exists(file);
      if (same_text || (saved_before && holds_client(files, file, held))) {
        clear_unsaved_changes(held);  // an account left in a saved client counts nothing
        return "";
      }
    } catch (const RecordFileError&) {
    } catch (const Failure&) {
    }
  }
  return kept_work_notice(held, saved_before);
}

namespace {

Record read_client(Files& files, const std::string& file) {
  std::string bytes;
  try {
    bytes = files.read_client(file);
  } catch (const Failure& failure) {
    throw RecordFileError(quoted_utf8(file) +
                          (failure.code == code::file_not_found
                               ? std::string(" is not there")
                               : " cannot be read (" + error_text(failure.code) + ")"));
  }
  return record_from_json(bytes, file);
}

}  // namespace

Record open_client(Files& files, const std::string& client_file, const std::string& record_file,
                   std::string& notice) {
  notice.clear();
  Record client = read_client(files, client_file);
  // A code that names no file would make files that cannot be told apart or read back:
  // refused before anything is written. An empty one is a client not made yet.
  if (!client.client_code.empty() && !names_a_file(client.client_code))
    throw RecordFileError(quoted_utf8(client_file) + ": its client code \"" +
                          printable(client.client_code) +
                          "\" names no client file (a code is 1 to 8 letters or digits)");
  set_client_file(client, client_file);
  clear_unsaved_changes(client);  // what a save left in the file counts nothing now
  Record held;
  try {
    std::optional<Record> there = load_record_if_there(record_file);
    if (!there) return client;  // none there: a road's first start
    held = std::move(*there);
  } catch (const RecordFileError&) {
    return client;  // nothing in it can be used
  }
  if (held.client_code.empty() || same_client(held, client)) return client;
  // The record file names its client's file within the client folder, the folder of
  // the file being opened.
  const std::string folder = folder_of(client_file);
  std::string held_file = in_folder(folder, client_file_of(held));
  const bool this_file = !held_file.empty() && same_path(held_file, client_file);
  if (this_file && held.client_code == client.client_code) {
    notice = kept_work_notice(held, true);
    set_client_file(held, client_file);
    return held;
  }
  // Another client's work under this file's name is known by its own code's file.
  if (this_file) held_file = in_folder(folder, client_file_name(held, ".JSN"));
  // Work on another client that its own file holds just so is saved, not lost.
  if (!held_file.empty()) {
    try {
      if (files.exists(held_file) &&
          same_client(record_from_json(files.read_all(held_file), held_file), held))
        return client;
    } catch (const RecordFileError&) {
    } catch (const Failure&) {
    }
  }
  const std::string named = printable(held_file.empty() ? held.client_code : held_file);
  throw ClientInUse("the record file " + quoted_utf8(record_file) + " holds changes to " + named +
                    " that were not saved: run KVSMAIN " + named +
                    " and save them with 3, or remove the record file to give them up");
}

std::string ask_another_client(Platform& p, const std::string& why) {
  const Record plain = empty_client();
  Console& console = p.console;
  suite_frame(console, plain, "KVS TAX SUITE - MAIN MENU");
  // The reason in rows of 79 columns, broken at a blank where one is near.
  std::string rest = why;
  for (int row = 6; !rest.empty() && row <= 9; ++row) {
    std::size_t cut = rest.size() <= 79 ? rest.size() : rest.rfind(' ', 79);
    if (cut == std::string::npos || cut < 40) cut = std::min<std::size_t>(rest.size(), 79);
    write_row(console, row, rest.substr(0, cut));
    rest.erase(0, cut);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  write_row(console, 11, "It can be opened once that road has ended (its save and quit).");
  use_highlight_colours(console, plain);
  write_row(console, 20, "Another client file to open (Enter alone ends): ");
  use_normal_colours(console, plain);
  try {
    return read_line(p.keyboard, console, 60);
  } catch (const Failure&) {
    return "";  // no keyboard: the start ends
  }
}

}  // namespace kvs::suite
