#include "client_list.h"

#include <algorithm>

#include "colours.h"
#include "disk_files.h"
#include "failure.h"
#include "kvsmain.h"
#include "record_file.h"
#include "suite_program.h"

namespace kvs::suite {
namespace {

constexpr int header_row = 4;
constexpr int first_row = 5;
constexpr int page_row = 19;
constexpr int question_row = 20;
constexpr int keys_row = 21;
constexpr int message_row = 23;

std::string fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string form_name(Single code) {
  if (code == 1) return "NJ-1040";
  if (code == 2) return "NJ-1040NR";
  return "";
}

std::string base_name(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The columns of a row: the mark, the file's name, the code, the name, the form and
// when it was saved.
constexpr std::size_t file_width = 14;  // "KV" + a code of 8 + ".JSN"
constexpr std::size_t name_width = 25;

// A file name in its column; a longer one is cut from the front, so that its end (the
// part that tells two files apart) stays in view.
std::string file_column(const std::string& file) {
  const std::string name = base_name(file);
  return fitted(name.size() <= file_width ? name : "..." + name.substr(name.size() - (file_width - 3)),
                file_width);
}

std::string list_line(const ClientEntry& c) {
  return std::string(c.unsaved ? "*" : " ") + " " + file_column(c.file) + " " +
         fitted(c.code, 8) + " " + fitted(c.name, name_width) + " " + fitted(c.form, 9) + " " +
         c.saved;
}

// The row the list lights first: the client on screen, by its file, else by its code.
int row_of(const Record& current, const std::vector<ClientEntry>& clients) {
  if (current.client_code.empty()) return 0;
  const std::string file = base_name(client_file_of(current));
  for (std::size_t i = 0; i < clients.size(); ++i)
    if (base_name(clients[i].file) == file) return static_cast<int>(i);
  for (std::size_t i = 0; i < clients.size(); ++i)
    if (clients[i].code == current.client_code) return static_cast<int>(i);
  return 0;
}

class ClientChooser {
 public:
  ClientChooser(Platform& p, const Record& current, const std::vector<ClientEntry>& clients)
      : p_(p), r_(current), clients_(clients), selected_(row_of(current, clients)) {}

  int run() {
    suite_frame(p_.console, r_, "KVS TAX SUITE - OPEN A CLIENT");
    write_row(p_.console, header_row,
              "  " + fitted("File", file_width) + " " + fitted("Code", 8) + " " +
                  fitted("Name", name_width) + " " + fitted("Form", 9) + " Last saved");
    write_row(p_.console, keys_row,
              "Up and Down move, PgDn and PgUp turn the page, Esc goes back");
    draw_page();
    for (;;) {
      ask();
      const int key = read_code();
      if (key == key_escape) return -1;
      int chosen = selected_;
      if (!typed_.empty()) {
        std::vector<int> holding;
        for (std::size_t i = 0; i < clients_.size(); ++i)
          if (clients_[i].code == typed_) holding.push_back(static_cast<int>(i));
        if (holding.empty()) {
          refuse("There is no client " + typed_ + " in this folder");
          continue;
        }
        chosen = holding.size() == 1 ? holding[0] : which_file(holding);
        if (chosen < 0) continue;
      }
      if (!clients_[chosen].readable) {
        refuse("The file of " + clients_[chosen].code + " cannot be read");
        continue;
      }
      return chosen;
    }
  }

 private:
  int page() const { return selected_ / clients_per_page; }
  int pages() const {
    return (static_cast<int>(clients_.size()) + clients_per_page - 1) / clients_per_page;
  }

  void draw_page() {
    Console& c = p_.console;
    const int first = page() * clients_per_page;
    for (int i = 0; i < clients_per_page; ++i) {
      const int n = first + i;
      if (n >= static_cast<int>(clients_.size())) {
        write_row(c, first_row + i, "");
        continue;
      }
      if (n == selected_) use_highlight_colours(c, r_);
      write_row(c, first_row + i, list_line(clients_[n]));
      use_normal_colours(c, r_);
    }
    bool any_unsaved = false;
    for (const ClientEntry& e : clients_) any_unsaved = any_unsaved || e.unsaved;
    write_row(c, page_row,
              "Page " + std::to_string(page() + 1) + " of " + std::to_string(pages()) +
                  (any_unsaved ? "    * the record file holds work on it not saved yet" : ""));
  }

  void ask() {
    typed_.clear();
    use_highlight_colours(p_.console, r_);
    write_row(p_.console, question_row, question);
    use_normal_colours(p_.console, r_);
  }

  void refuse(const std::string& why) {
    p_.console.bell();
    write_row(p_.console, message_row, why);
  }

  // More than one file holds the typed code: which one, asked on the message row (by
  // its number, or by moving to it when the files are too many to name there); -1 asks
  // for the code again.
  int which_file(const std::vector<int>& holding) {
    Console& c = p_.console;
    std::string question = "Client " + typed_ + " is in";
    for (std::size_t k = 0; k < holding.size(); ++k)
      question += (k == 0 ? " (" : ", (") + std::to_string(k + 1) + ") " +
                  base_name(clients_[static_cast<std::size_t>(holding[k])].file);
    question += ", Esc goes back: ";
    move_to(holding[0]);
    if (holding.size() > 9 || question.size() > 79) {
      refuse(std::to_string(holding.size()) + " files hold client " + typed_ +
             ": move to the one to open, then Enter alone");
      return -1;
    }
    c.bell();
    write_row(c, message_row, question);
    const int last = static_cast<int>(holding.size());
    const int key = ask_key(p_.keyboard, c, 0, [&](int k) { return k >= '1' && k < '1' + last; });
    write_row(c, message_row, "");
    if (key == 0) return -1;
    return holding[static_cast<std::size_t>(key - '1')];
  }

  void move_to(int n) {
    n = std::clamp(n, 0, static_cast<int>(clients_.size()) - 1);
    if (n == selected_) return;
    selected_ = n;
    draw_page();
    // The cursor goes back to the end of what was typed.
    p_.console.locate(question_row, static_cast<int>(question.size() + typed_.size()) + 1);
  }

  // Reads the typed code until Enter or Escape, which it returns; the arrows and the
  // page keys move the choice meanwhile.
  int read_code() {
    Console& c = p_.console;
    for (;;) {
      int key = p_.keyboard.read_key();
      if (key == key_enter || key == key_escape) {
        write_row(c, message_row, "");
        return key;
      }
      if (key == key_up) { move_to(selected_ - 1); continue; }
      if (key == key_down) { move_to(selected_ + 1); continue; }
      if (key == key_page_down) { move_to(selected_ + clients_per_page); continue; }
      if (key == key_page_up) { move_to(selected_ - clients_per_page); continue; }
      if (key == key_backspace) {
        if (typed_.empty()) continue;
        typed_.pop_back();
        c.locate(question_row, c.column() - 1);
        c.write(" ");
        c.locate(question_row, c.column() - 1);
        continue;
      }
      if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
      const bool code_key = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
      if (!code_key || typed_.size() >= 8) {
        c.bell();
        continue;
      }
      typed_ += static_cast<char>(key);
      c.write(std::string(1, static_cast<char>(key)));
    }
  }

  static inline const std::string question = "Client code (Enter alone opens the one lit): ";
  Platform& p_;
  const Record& r_;
  const std::vector<ClientEntry>& clients_;
  int selected_;
  std::string typed_;
};

}  // namespace

bool holds_unsaved_work(const Record& held, const Record& saved, const std::string& file) {
  return !held.client_code.empty() && held.client_code == saved.client_code &&
         held.file_prefix == saved.file_prefix &&
         base_name(client_file_of(held)) == base_name(file) &&
         record_to_json(held) != record_to_json(saved);
}

std::vector<ClientEntry> folder_clients(Files& files, const std::string& directory,
                                        const Record& held) {
  std::vector<ClientEntry> clients;
  for (const FolderEntry& found : files.list(directory, "KV", ".JSN")) {
    const std::string& name = found.name;
    if (name.size() <= 6) continue;
    ClientEntry entry;
    entry.file = directory.empty() || directory == "." ? name
                 : directory.ends_with('/')          ? directory + name
                                                     : directory + "/" + name;
    entry.code = name.substr(2, name.size() - 6);
    entry.saved = found.modified;
    // A link, a FIFO, a device or a folder under a client file's name is shown as what
    // it is, and is never opened (a link may lead out of the folder).
    if (found.kind != FileKind::regular) {
      entry.readable = false;
      entry.name = found.kind == FileKind::link     ? "(a symbolic link: not opened)"
                   : found.kind == FileKind::folder ? "(a folder: not opened)"
                   : found.kind == FileKind::fifo   ? "(a FIFO: not opened)"
                   : found.kind == FileKind::device ? "(a device: not opened)"
                                                    : "(not a regular file: not opened)";
      clients.push_back(std::move(entry));
      continue;
    }
    try {
      const Record client = record_from_json(files.read_client(entry.file), entry.file);
      if (!client.client_code.empty()) entry.code = client.client_code;
      entry.name = client.client_title;
      entry.form = form_name(client.nj_form_code);
      entry.unsaved = holds_unsaved_work(held, client, entry.file);
    } catch (const RecordFileError&) {
      entry.readable = false;
      entry.name = "(this file cannot be read)";
    } catch (const Failure&) {
      entry.readable = false;
      entry.name = "(this file cannot be read)";
    }
    clients.push_back(std::move(entry));
  }
  std::sort(clients.begin(), clients.end(),
            [](const ClientEntry& a, const ClientEntry& b) {
              return a.code != b.code ? a.code < b.code : a.file < b.file;
            });
  return clients;
}

std::vector<ClientEntry> folder_clients(const std::string& directory, const Record& held) {
  DiskFiles disk;
  return folder_clients(disk, directory, held);
}

int choose_client(Platform& platform, const Record& current,
                  const std::vector<ClientEntry>& clients) {
  if (clients.empty()) return -1;
  return ClientChooser(platform, current, clients).run();
}

}  // namespace kvs::suite
