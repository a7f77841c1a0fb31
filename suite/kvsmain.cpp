#include "kvsmain.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "client_files.h"
#include "client_info.h"
#include "client_list.h"
#include "colours.h"
#include "federal_figures.h"
#include "messages.h"
#include "record_file.h"
#include "suite_program.h"

namespace kvs::suite {
namespace {

constexpr std::string_view menu_lines[] = {
    "     1  New Jersey data entry",
    "     2  Print the New Jersey forms",
    "     3  Save the client and quit",
    "     4  New client: a copy of this client",
    "     5  New client: an empty return",
};
// The client's own screens, beside the first three choices.
constexpr std::string_view client_lines[] = {
    "6  Open a client of this folder",
    "7  Client information",
    "8  Federal figures",
};
constexpr int client_column = 44;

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

class MainMenu {
 public:
  MainMenu(Platform& p, Record& r, std::string directory, std::string notice)
      : p_(p),
        r_(r),
        directory_(std::move(directory)),
        message_(std::move(notice)),
        program_(p, r, "KVSMAIN", {main_next_program_place, main_prompt_place, main_save_place},
                 [this](const Failure& failure, Recovery& recovery) {
                   // A save that fails loses nothing: say so and offer the menu again.
                   if (failure.place != save_client_place) return false;
                   message_ = "The client file could not be saved (error " +
                              std::to_string(failure.code) + "); nothing is lost, try again";
                   recovery = Recovery::abandon;
                   return true;
                 }) {}

  void run() {
    if (r_.client_code.empty()) program_.step([&] { new_client(false); });
    for (;;) {
      program_.step([&] { draw(); });
      int key = 0;
      program_.step([&] {
        Place place(main_key_place);
        key = p_.keyboard.read_key();
      });
      switch (key) {
        case '1':
          r_.calc_return_menu = "";
          r_.state_program_name = "";
          program_.hand_over("KVSENTRY", true);
          break;
        case '2':
          r_.print_status = 0;
          r_.copy_pass = 0;
          program_.hand_over("KVSOUT", true);
          break;
        case '3':
          if (save()) return;
          break;
        case '4':
        case '5':
          if (keep_changes()) program_.step([&] { new_client(key == '4'); });
          break;
        case '6':
          open_from_list();
          break;
        case '7':
        case '8':
          if (r_.client_code.empty()) {
            message_ = "This client has no code yet: make a new client (4 or 5) first";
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
        default:
          p_.console.bell();
          message_ = "INVALID SELECTION, TRY AGAIN PLEASE";
      }
    }
  }

 private:
  std::string path(const Record& r) const {
    const std::string name = client_file_name(r, ".JSN");
    if (name.empty()) return "";
    return name[0] == '/' ? name : directory_ + "/" + name;
  }

  void draw() {
    Place place(main_menu_place);
    Console& console = p_.console;
    suite_frame(console, r_, "KVS TAX SUITE - MAIN MENU");
    console.write("Client file: " +
                  (r_.client_code.empty() ? std::string("(none yet)") : client_file_name(r_, ".JSN")));
    for (int i = 0; i < 5; ++i) write_row(console, 6 + i, menu_lines[i]);
    for (int i = 0; i < 3; ++i) {
      console.locate(6 + i, client_column);
      console.write(client_lines[i]);
    }
    if (!r_.state_program_name.empty()) {
      std::string notice = "State program left: " + r_.state_program_name;
      if (r_.state_program_name == "KVSALTIN")
        notice += " (the entry program stopped: the disk is full)";
      write_row(console, 12, notice);
    }
    if (!message_.empty()) write_row(console, 14, message_);
    message_.clear();
    use_highlight_colours(console, r_);
    write_row(console, 20, "Selection (1-8): ");
    use_normal_colours(console, r_);
  }

  // Saves the client to its file, atomically; true when it is saved.
  bool save() {
    if (r_.client_code.empty()) {
      message_ = "This client has no code yet: make a new client (4 or 5) first";
      return false;
    }
    const std::string file = path(r_);
    if (file.empty()) {
      message_ = "The client code \"" + r_.client_code + "\" cannot name a file";
      return false;
    }
    bool saved = false;
    program_.step([&] {
      Place place(save_client_place);
      save_record(file, r_);
      saved = true;
    });
    if (saved) {
      write_row(p_.console, 22, "Client data saved to " + client_file_name(r_, ".JSN"));
      p_.console.line_end();
    }
    return saved;
  }

  // True when the client's file holds the client as it is now, so that another client
  // can take its place without losing anything.
  bool saved_already() const {
    if (r_.client_code.empty()) return true;
    const std::string file = path(r_);
    if (file.empty()) return true;  // a code that names no file cannot be saved anyway
    try {
      return record_to_json(load_record(file)) == record_to_json(r_);
    } catch (const RecordFileError&) {
      return false;  // not saved yet, or not usable
    } catch (const Failure&) {
      return false;
    }
  }

  // Before a new client takes this one's place: changes not in the client's file are
  // saved or given up as the preparer says. False when the new client is not to be made
  // (Escape, or a save that failed).
  bool keep_changes() {
    if (saved_already()) return true;
    int key = 0;
    program_.step([&] {
      Place place(new_client_place);
      write_row(p_.console, 14, "");
      write_row(p_.console, 21,
                "Changes to " + client_file_name(r_, ".JSN") +
                    " not saved: (S)ave them, (D)rop them, Esc goes back [S]: ");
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
  void new_client(bool copy) {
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
      std::error_code error;
      if (!valid_code(code))
        refusal = "A client code is 1 to 8 letters or digits";
      else if (std::filesystem::exists(path(next), error))
        refusal = "The client " + client_file_name(next, ".JSN") +
                  " exists already: open it with 6, or type another code";
      if (refusal.empty()) break;
      console.bell();
      write_row(console, 22, refusal);
    }
    write_row(console, 22, "");
    if (copy) {
      const std::string title = ask_line(22, "Client's name on the screens (Enter keeps it): ", 60);
      if (!title.empty()) next.client_title = title;
    } else {
      Place info(client_info_place);
      if (!client_information(p_, next, true)) {
        message_ = "No new client made";
        return;
      }
    }
    message_ = "New client " + next.client_code +
               (copy ? " (a copy of " + r_.client_code + ")" : "") + ": not saved yet";
    r_ = std::move(next);
  }

  // Another client of the folder, chosen from the list, takes this one's place once
  // this one's changes are saved or dropped.
  void open_from_list() {
    std::vector<ClientEntry> clients;
    program_.step([&] { clients = folder_clients(directory_, r_); });
    if (clients.empty()) {
      message_ = "There are no client files (KV....JSN) in this folder";
      return;
    }
    int chosen = -1;
    program_.step([&] {
      Place place(client_list_place);
      chosen = choose_client(p_, r_, clients);
    });
    if (chosen < 0) return;
    const ClientEntry& client = clients[static_cast<std::size_t>(chosen)];
    if (!r_.client_code.empty() && path(r_) == client.file) {
      message_ = "The client " + client.code + " is the one on hand";
      return;
    }
    program_.step([&] { draw(); });
    if (!keep_changes()) return;
    try {
      r_ = load_record(client.file);
      message_ = "Client " + client.code + " opened";
    } catch (const RecordFileError&) {
      message_ = "The file of " + client.code + " cannot be read";
    }
  }

  Platform& p_;
  Record& r_;
  std::string directory_;
  std::string message_;
  SuiteProgram program_;
};

}  // namespace

Record empty_client() {
  Record r;
  r.screen_colours = {15, 1, 7, 0};
  r.firm_record_number = 1;  // the preparing firm's first record
  return r;
}

void main_menu(Platform& platform, Record& record, const std::string& directory,
               const std::string& notice) {
  MainMenu(platform, record, directory, notice).run();
}

Record open_client(const std::string& client_file, const std::string& record_file,
                   std::string& notice) {
  notice.clear();
  Record client = load_record(client_file);
  std::error_code error;
  if (!std::filesystem::exists(record_file, error)) return client;
  Record held;
  try {
    held = load_record(record_file);
  } catch (const RecordFileError&) {
    return client;  // nothing in it can be used
  }
  if (held.client_code.empty() || record_to_json(held) == record_to_json(client)) return client;
  if (held.client_code == client.client_code && held.file_prefix == client.file_prefix) {
    notice = "Changes to this client that were not saved last time are kept: 3 saves them";
    return held;
  }
  const std::string file = client_file_name(held, ".JSN");
  const std::string named = printable(file.empty() ? held.client_code : file);
  throw ClientInUse("the record file " + quoted_utf8(record_file) + " holds changes to " +
                    named + " that were not saved: run KVSMAIN " + named +
                    " and save them with 3, or remove the record file to give them up");
}

}  // namespace kvs::suite
