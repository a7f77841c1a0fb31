#include "suite/client_list.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "suite/client_index.h"
#include "program/colours.h"
#include "platform/failure.h"
#include "record/client_files.h"
#include "record/record_file.h"
#include "suite/suite_program.h"

namespace kvs::suite {
namespace {

constexpr int header_row = 4;
constexpr int first_row = 5;
constexpr int page_row = 19;
constexpr int question_row = 20;
constexpr int keys_row = 21;
constexpr int folder_keys_row = 22;
constexpr int message_row = 23;
constexpr int details_row = 24;

// Cuts as well as pads, so a long name cannot push the later columns out of line with the heading.
std::string fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The columns of a row: the mark, the code, the name (after the file's name when that
// is not the code's own), the form, whether the return is computed since its last
// change, when and where it was printed, the refund or the balance due, and when the
// file was saved.
constexpr std::size_t name_width = 20;

// A file name cut to `room` characters from the front, so that its end (the part that
// tells two files apart) stays in view.
std::string cut_front(const std::string& name, std::size_t room) {
  return name.size() <= room ? name : "..." + name.substr(name.size() - (room - 3));
}

std::string with_commas(long long n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

std::string right(std::string text, std::size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  return std::string(width - text.size(), ' ') + text;
}

// "R 1,234" for a refund, "D 567" for a balance due.
std::string result_column(const ClientEntry& c) {
  if (!c.has_result) return "";
  const long long dollars = std::llround(c.result < 0 ? -c.result : c.result);
  return (c.result < 0 ? "D " : "R ") + with_commas(dollars);
}

// "01-03 PDF" from "2027-01-03 10:42 PDF forms.pdf", "01-03 PRN" for the printer.
std::string printed_column(const std::string& printed) {
  if (printed.size() < 17) return "";
  const std::string where = printed.substr(17);
  return printed.substr(5, 5) + (where.starts_with("PDF") ? " PDF" : " PRN");
}

// The name of a row: after its file's name where that is not KV<code>.JSN, so that each
// row names the file it opens.
std::string name_column(const ClientEntry& c) {
  const std::string file = name_of(c.file);
  if (!c.readable || file == "KV" + c.code + ".JSN") return c.name;
  return cut_front(file, 14) + ": " + c.name;
}

std::string list_line(const ClientEntry& c, bool marked) {
  return std::string(c.unsaved ? "*" : " ") + (marked ? "+" : " ") +
         fitted(cut_front(c.code, 8), 8) + " " + fitted(name_column(c), name_width) + " " +
         fitted(c.form, 9) + " " + fitted(c.computed, 4) + " " +
         fitted(printed_column(c.printed), 9) + " " + right(result_column(c), 10) + " " +
         (c.saved.size() > 5 ? c.saved.substr(5) : c.saved);
}

// The order of the list: one key each.
enum class Order { code, name, status, date };

// Where a return stands, for the order by status: never computed, changed since it
// was, computed, printed.
int standing(const ClientEntry& c) {
  if (c.computed.empty()) return 0;
  if (c.computed == "no") return 1;
  return c.printed.empty() ? 2 : 3;
}

bool before(const ClientEntry& a, const ClientEntry& b, Order order) {
  switch (order) {
    case Order::name:
      if (a.name != b.name) return a.name < b.name;
      break;
    case Order::status:
      if (standing(a) != standing(b)) return standing(a) < standing(b);
      break;
    case Order::date:
      if (a.saved != b.saved) return a.saved > b.saved;  // the latest first
      break;
    case Order::code: break;
  }
  return a.code != b.code ? a.code < b.code : a.file < b.file;
}

// True when every typed character is found in `search` in one piece: the code, a name,
// or the taxpayer's id number's digits (its last four are enough).
bool found_in(const ClientEntry& c, const std::string& typed) {
  if (typed.empty()) return true;
  if (!c.search.empty()) return c.search.find(typed) != std::string::npos;
  std::string text = c.code + "\n" + c.name;  // an entry made without its search text
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text.find(typed) != std::string::npos;
}

// The row the list lights first: the client on screen, by its file, else by its code.
int row_of(const Record& current, const std::vector<ClientEntry>& clients,
           const std::vector<int>& view) {
  if (current.client_code.empty()) return 0;
  const std::string file = name_of(client_file_of(current));
  for (std::size_t i = 0; i < view.size(); ++i)
    if (name_of(clients[static_cast<std::size_t>(view[i])].file) == file)
      return static_cast<int>(i);
  for (std::size_t i = 0; i < view.size(); ++i)
    if (clients[static_cast<std::size_t>(view[i])].code == current.client_code)
      return static_cast<int>(i);
  return 0;
}

class ClientChooser {
 public:
  ClientChooser(Platform& p, const Record& current, std::vector<ClientEntry>& clients,
                std::string directory, bool folder_keys, std::vector<std::string>* batch = nullptr)
      : p_(p),
        r_(current),
        live_(clients),
        directory_(std::move(directory)),
        folder_keys_(folder_keys),
        batch_(batch) {
    for (const ClientEntry& e : live_) any_unsaved_ = any_unsaved_ || e.unsaved;
    rebuild();
    selected_ = row_of(current, live_, view_);
  }

  int run() {
    draw_screen();
    for (;;) {
      ask();
      const int key = read_code();
      if (key == key_f8) {
        // The marked clients, in the list's order, for the batch print.
        for (const int i : all_) {
          const ClientEntry& e = live_[static_cast<std::size_t>(i)];
          if (marked_.count(e.file)) batch_->push_back(e.file);
        }
        return batch_print_chosen;
      }
      if (key == key_escape) {
        if (!archive_page_) return -1;
        switch_page();  // Escape on the archived clients goes back to the clients
        continue;
      }
      if (archive_page_) {
        refuse("An archived client is brought back (F6) before it is opened");
        continue;
      }
      if (view_.empty()) {
        refuse("There is no client " + typed_ + " in this folder");
        // The question is asked again over the whole list.
        typed_.clear();
        narrow();
        draw_page();
        continue;
      }
      int chosen = view_[static_cast<std::size_t>(selected_)];
      // A code typed whole is that client, wherever the arrows are.
      std::vector<int> holding;
      if (!typed_.empty())
        for (std::size_t i = 0; i < list().size(); ++i)
          if (list()[i].code == typed_) holding.push_back(static_cast<int>(i));
      if (!holding.empty()) {
        chosen = holding.size() == 1 ? holding[0] : which_file(holding);
        if (chosen < 0) {  // the code is asked for again
          typed_.clear();
          narrow();
          draw_page();
          continue;
        }
      }
      if (!list()[static_cast<std::size_t>(chosen)].readable) {
        refuse("The file of " + list()[static_cast<std::size_t>(chosen)].code + " cannot be read");
        typed_.clear();
        narrow();
        draw_page();
        continue;
      }
      return chosen;
    }
  }

 private:
  void draw_screen() {
    suite_frame(
        p_.console, r_,
        archive_page_ ? "KVS TAX SUITE - ARCHIVED CLIENTS" : "KVS TAX SUITE - OPEN A CLIENT");
    write_row(p_.console, header_row,
              "  " + fitted("Code", 8) + " " + fitted("Name", name_width) + " " +
                  fitted("Form", 9) + " Calc Printed   Refund/Due Saved");
    write_row(p_.console, keys_row,
              "Arrows, PgDn, PgUp move  Sort: F2 code F3 name F4 status F5 date  Esc");
    if (folder_keys_)
      write_row(p_.console, folder_keys_row,
                archive_page_ ? "F6 brings the one lit back  F7 or Esc: the clients"
                : batch_      ? "F6 archives the one lit  F7 archived clients  Space marks  "
                                "F8 prints the marked"
                              : "F6 archives the one lit  F7 the archived clients");
    draw_page();
  }

  // The clients, or the archived ones (ARCHIVE/ of the folder, read when first shown).
  void switch_page() {
    archive_page_ = !archive_page_;
    if (archive_page_ && !archived_loaded_) {
      archived_loaded_ = true;
      const std::string archive = in_folder(directory_, archive_folder_name);
      // Only a folder of its own: a link under that name is never followed.
      if (p_.files.kind(archive) == FileKind::folder)
        archived_ = indexed_clients(p_.files, archive);
    }
    typed_.clear();
    rebuild();
    selected_ = 0;
    draw_screen();
    ask();
  }

  // F6: the lit client into ARCHIVE/, or back from it, after a yes-or-no question. The
  // client on hand stays where it is.
  void move_lit() {
    if (view_.empty()) {
      refuse("There is no client lit");
      return;
    }
    const int index = view_[static_cast<std::size_t>(selected_)];
    const ClientEntry entry = list()[static_cast<std::size_t>(index)];
    const std::string name = name_of(entry.file);
    if (!archive_page_ && !r_.client_code.empty() && name_of(client_file_of(r_)) == name) {
      refuse("The client on hand is not archived: open another client first");
      return;
    }
    Console& c = p_.console;
    write_row(c, message_row,
              archive_page_
                  ? "Bring " + name + " back from " + archive_folder_name + "/? (Y/N) [N]: "
                  : "Move " + name + " into " + archive_folder_name + "/? (Y/N) [N]: ");
    const int key = ask_key(p_.keyboard, c, 'N', [](int k) { return k == 'Y' || k == 'N'; });
    write_row(c, message_row, "");
    if (key != 'Y') {
      place_cursor();
      return;
    }
    const std::string why =
        p_.files.move_client(directory_, name, archive_folder_name, archive_page_);
    if (!why.empty()) {
      refuse(name + " is not moved: " + why);
      return;
    }
    ClientEntry moved = entry;
    moved.unsaved = false;
    if (archive_page_) {
      moved.file = in_folder(directory_, name);
      live_.push_back(std::move(moved));
    } else {
      moved.file = in_folder(in_folder(directory_, archive_folder_name), name);
      if (archived_loaded_) archived_.push_back(std::move(moved));
    }
    list().erase(list().begin() + index);
    const int keep = selected_;
    rebuild();
    selected_ = std::min(keep, std::max(0, static_cast<int>(view_.size()) - 1));
    draw_page();
    write_row(c, message_row,
              archive_page_
                  ? name + " is back among the clients"
                  : name + " is in " + archive_folder_name + "/ (F7 shows the archived clients)");
    place_cursor();
  }

  int page() const { return selected_ / clients_per_page; }
  int pages() const {
    return std::max(1, (static_cast<int>(view_.size()) + clients_per_page - 1) / clients_per_page);
  }
  const ClientEntry& at(int n) const {
    return list()[static_cast<std::size_t>(view_[static_cast<std::size_t>(n)])];
  }

  // The list's order and the search anew, for the page shown.
  void rebuild() {
    all_.clear();
    for (std::size_t i = 0; i < list().size(); ++i) all_.push_back(static_cast<int>(i));
    sort_all();
    view_.clear();
    narrow();
  }

  void sort_all() {
    std::stable_sort(all_.begin(), all_.end(), [this](int a, int b) {
      return before(list()[static_cast<std::size_t>(a)], list()[static_cast<std::size_t>(b)],
                    order_);
    });
  }

  // The clients the typed text finds, in the list's order; the one lit stays lit when
  // it is among them.
  void narrow() {
    const int lit = view_.empty() ? -1 : view_[static_cast<std::size_t>(selected_)];
    view_.clear();
    for (const int i : all_)
      if (found_in(list()[static_cast<std::size_t>(i)], typed_)) view_.push_back(i);
    selected_ = 0;
    for (std::size_t i = 0; i < view_.size(); ++i)
      if (view_[i] == lit) selected_ = static_cast<int>(i);
  }

  void draw_page() {
    Console& c = p_.console;
    const int first = page() * clients_per_page;
    for (int i = 0; i < clients_per_page; ++i) {
      const int n = first + i;
      if (n >= static_cast<int>(view_.size())) {
        write_row(c, first_row + i, "");
        continue;
      }
      if (n == selected_) use_highlight_colours(c, r_);
      write_row(c, first_row + i,
                list_line(at(n), !archive_page_ && marked_.count(at(n).file) != 0));
      use_normal_colours(c, r_);
    }
    static constexpr const char* order_names[] = {"code", "name", "status", "date"};
    std::string status = "Page " + std::to_string(page() + 1) + " of " + std::to_string(pages());
    if (!typed_.empty())
      status +=
          ", " + std::to_string(view_.size()) + " of " + std::to_string(list().size()) + " found";
    status += ", by " + std::string(order_names[static_cast<int>(order_)]);
    if (!marked_.empty()) status += ", " + std::to_string(marked_.size()) + " marked (+)";
    if (any_unsaved_)
      status += status.size() <= 24 ? "    * the record file holds work on it not saved yet"
                                    : "    * work not saved yet";
    write_row(c, page_row, status);
    // What the lit row's short columns leave out: where it was printed.
    write_row(c, details_row, view_.empty() ? std::string() : details(at(selected_)));
    place_cursor();
  }

  static std::string details(const ClientEntry& e) {
    std::string text = name_of(e.file);
    if (!e.printed.empty()) {
      std::string where = e.printed.size() > 17 ? e.printed.substr(17) : e.printed;
      if (where.starts_with("PDF ")) where = "PDF file " + where.substr(4);
      text += ": printed " + e.printed.substr(0, 16) + " to " + where;
    } else if (e.readable) {
      text += ": not printed";
    }
    return text.substr(0, 79);
  }

  void place_cursor() {
    p_.console.locate(question_row, static_cast<int>(question.size() + typed_.size()) + 1);
  }

  void ask() {
    use_highlight_colours(p_.console, r_);
    write_row(p_.console, question_row, question + typed_);
    use_normal_colours(p_.console, r_);
    place_cursor();
  }

  void refuse(const std::string& why) {
    p_.console.bell();
    write_row(p_.console, message_row, why);
    place_cursor();
  }

  // More than one file holds the typed code: which one, asked on the message row (by
  // its number, or by moving to it when the files are too many to name there); -1 asks
  // for the code again.
  int which_file(const std::vector<int>& holding) {
    Console& c = p_.console;
    std::string question = "Client " + typed_ + " is in";
    for (std::size_t k = 0; k < holding.size(); ++k)
      question += (k == 0 ? " (" : ", (") + std::to_string(k + 1) + ") " +
                  name_of(list()[static_cast<std::size_t>(holding[k])].file);
    question += ", Esc goes back: ";
    for (std::size_t i = 0; i < view_.size(); ++i)
      if (view_[i] == holding[0]) move_to(static_cast<int>(i));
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
    n = std::clamp(n, 0, std::max(0, static_cast<int>(view_.size()) - 1));
    if (n == selected_) return;
    selected_ = n;
    draw_page();
  }

  // Reads keys until Enter, or Escape with nothing typed (Escape clears what was
  // typed first); a letter or a digit narrows the list to the clients it finds, the
  // arrows and the page keys move, F2 to F5 order the list.
  int read_code() {
    for (;;) {
      int key = p_.keyboard.read_key();
      if (key == key_enter) {
        write_row(p_.console, message_row, "");
        return key;
      }
      if (key == key_escape) {
        write_row(p_.console, message_row, "");
        if (typed_.empty()) return key;
        typed_.clear();
        narrow();
        ask();
        draw_page();
        continue;
      }
      if (key == key_up) {
        move_to(selected_ - 1);
        continue;
      }
      if (key == key_down) {
        move_to(selected_ + 1);
        continue;
      }
      if (key == key_page_down) {
        move_to(selected_ + clients_per_page);
        continue;
      }
      if (key == key_page_up) {
        move_to(selected_ - clients_per_page);
        continue;
      }
      if (folder_keys_ && key == key_f6) {
        move_lit();
        continue;
      }
      if (folder_keys_ && batch_ && !archive_page_ && key == ' ' && !view_.empty()) {
        // Space marks the lit client for a batch print (or takes the mark off) and
        // moves on to the next.
        const std::string& file = at(selected_).file;
        if (!marked_.erase(file)) marked_.insert(file);
        if (selected_ + 1 < static_cast<int>(view_.size())) ++selected_;
        draw_page();
        continue;
      }
      if (folder_keys_ && batch_ && !archive_page_ && key == key_f8) {
        if (marked_.empty()) {
          refuse("Mark the clients to print with Space first");
          continue;
        }
        write_row(p_.console, message_row, "");
        return key;
      }
      if (folder_keys_ && key == key_f7) {
        switch_page();
        continue;
      }
      if (key >= key_f2 && key <= key_f5) {  // the lit client stays lit in the new order
        order_ = static_cast<Order>(key - key_f2);
        sort_all();
        narrow();
        draw_page();
        continue;
      }
      if (key == key_backspace) {
        if (typed_.empty()) continue;
        typed_.pop_back();
        narrow();
        ask();
        draw_page();
        continue;
      }
      if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
      const bool search_key = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ||
                              key == ',' || key == '-' || key == ' ' || key == '&';
      if (!search_key || typed_.size() >= 30) {
        p_.console.bell();
        continue;
      }
      typed_ += static_cast<char>(key);
      p_.console.write(std::string(1, static_cast<char>(key)));
      narrow();
      draw_page();
    }
  }

  static inline const std::string question = "Find a client (code, name or id), Enter opens: ";
  Platform& p_;
  const Record& r_;
  std::vector<ClientEntry>& list() { return archive_page_ ? archived_ : live_; }
  const std::vector<ClientEntry>& list() const { return archive_page_ ? archived_ : live_; }
  std::vector<ClientEntry>& live_;
  std::vector<ClientEntry> archived_;  // the clients of ARCHIVE/, read when first shown
  bool archive_page_ = false;
  bool archived_loaded_ = false;
  std::string directory_;
  bool folder_keys_;                 // the archive and the batch print are offered
  std::set<std::string> marked_;     // the files marked for a batch print (Space)
  std::vector<std::string>* batch_;  // where F8 leaves them
  std::vector<int> all_;             // every client, in the list's order
  std::vector<int> view_;            // those the typed text finds
  Order order_ = Order::code;
  bool any_unsaved_ = false;
  int selected_ = 0;  // in view_
  std::string typed_;
};

}  // namespace

bool holds_unsaved_work(const Record& held, const Record& saved, const std::string& file) {
  return !held.client_code.empty() && held.client_code == saved.client_code &&
         held.file_prefix == saved.file_prefix && name_of(client_file_of(held)) == name_of(file) &&
         !same_client(held, saved);
}

std::vector<ClientEntry> folder_clients(Files& files, const std::string& directory,
                                        const Record& held) {
  std::vector<ClientEntry> clients = indexed_clients(files, directory);
  // Only the file the record file's client is saved to can hold work not saved yet: it
  // alone is read for the mark.
  const std::string held_file = held.client_code.empty() ? "" : name_of(client_file_of(held));
  for (ClientEntry& entry : clients) {
    if (held_file.empty() || !entry.readable || name_of(entry.file) != held_file) continue;
    try {
      entry.unsaved = holds_unsaved_work(
          held, record_from_json(files.read_client(entry.file), entry.file), entry.file);
    } catch (const RecordFileError&) {
    } catch (const Failure&) {
    }
  }
  // In the order of the codes: the order found, then each entry moved once.
  std::vector<std::size_t> order(clients.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&clients](std::size_t x, std::size_t y) {
    const ClientEntry& a = clients[x];
    const ClientEntry& b = clients[y];
    return a.code != b.code ? a.code < b.code : a.file < b.file;
  });
  std::vector<ClientEntry> sorted;
  sorted.reserve(clients.size());
  for (const std::size_t i : order) sorted.push_back(std::move(clients[i]));
  return sorted;
}

int choose_client(Platform& platform, const Record& current,
                  const std::vector<ClientEntry>& clients) {
  if (clients.empty()) return -1;
  std::vector<ClientEntry> shown = clients;
  return ClientChooser(platform, current, shown, ".", false).run();
}

int choose_client(Platform& platform, const Record& current, std::vector<ClientEntry>& clients,
                  const std::string& directory, std::vector<std::string>* batch) {
  return ClientChooser(platform, current, clients, directory, true, batch).run();
}

}  // namespace kvs::suite
