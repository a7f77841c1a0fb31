// KVSMAIN's list of the folder's clients: every client file (KV*.JSN) with its code,
// name, form, where its return stands (computed since its last change, printed, the
// refund or the balance due) and when it was last saved, marked where the record file
// holds work on that client that never reached its file. Typing narrows the list to
// the clients it finds; a client is chosen by its code or by moving to it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

// Place numbers of KVSMAIN's client screens.
inline constexpr int client_list_place = 150;
inline constexpr int client_info_place = 160;
inline constexpr int federal_figures_place = 170;

struct ClientEntry {
  std::string file;      // the client file's path
  std::string code;      // the client code (from the file's name when it cannot be read)
  std::string name;      // the client's title
  std::string form;      // "NJ-1040", "NJ-1040NR", or "" before the return is computed
  std::string saved;     // when the file was last written: "YYYY-MM-DD HH:MM", local time
  bool unsaved = false;  // the record file holds work on it that is not in the file
  bool readable = true;  // false: the file is not a record file that can be used
  // Where the return stands.
  std::string computed;  // "yes": computed since its last change, "no": changed since, "" never
  std::string printed;   // "YYYY-MM-DD HH:MM printer" or "... PDF forms.pdf", "" never
  bool has_result = false;
  double result = 0;  // the refund (above 0) or the balance due (below 0)
  // What a search looks in: the code, the names and the taxpayer's id number's digits,
  // in upper case, one a line.
  std::string search;
  std::string stamp;  // the file's stamp when it was read (FolderEntry::stamp)
};

// True when `held`, the record the record file holds, is work on the client saved as
// `saved` in `file` that never reached that file (a copy of the client in another file
// holds none of it).
bool holds_unsaved_work(const Record& held, const Record& saved, const std::string& file);

// The client files of `directory`, in the order of their codes, as `files` lists them
// and the folder's index gives them (client_index.h: only the files changed since the
// index was written are read). `held` is what the record file holds: only the file it
// names is read for the mark of work not saved yet.
std::vector<ClientEntry> folder_clients(Files& files, const std::string& directory,
                                        const Record& held);

// Rows of the list on one page.
inline constexpr int clients_per_page = 14;

// Shows the list (with `current`, the client on hand, in the frame) until one is
// chosen: its index, or -1 for Escape. The client on hand is lit first. Letters and
// digits narrow the list to the clients whose code, names or id number hold them
// (Backspace and Escape widen it again); Enter chooses the client whose whole code was
// typed (which file, when more than one holds it), else the one lit; the arrows move,
// PgDn and PgUp turn the pages, F2 to F5 order the list by code, name, status and date.
// A code that is not in the list, or a file that cannot be read, is refused and the
// question asked again.
int choose_client(Platform& platform, const Record& current,
                  const std::vector<ClientEntry>& clients);
// The same for the clients of `directory`, with its folder keys: F6 moves the lit client
// into the folder's ARCHIVE/ subfolder (or, on the archived clients' page, back) after a
// yes-or-no question, F7 turns to the archived clients and back. `clients` follows
// what was moved; the index is into it.
// With `batch`, Space marks clients and F8 leaves the marked files there and returns
// batch_print_chosen.
inline constexpr const char* archive_folder_name = "ARCHIVE";
inline constexpr int batch_print_chosen = -2;
int choose_client(Platform& platform, const Record& current, std::vector<ClientEntry>& clients,
                  const std::string& directory, std::vector<std::string>* batch = nullptr);

}  // namespace kvs::suite
