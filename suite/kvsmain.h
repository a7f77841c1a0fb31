// KVSMAIN stand-in: the suite's main program. It holds one client at a time and offers
// New Jersey data entry (KVSENTRY), printing (KVSOUT), saving the client, and making a
// new client.
#pragma once

#include <stdexcept>
#include <string>

#include "platform.h"
#include "record.h"

namespace kvs::suite {

// Place numbers of KVSMAIN's steps.
inline constexpr int main_menu_place = 110;
inline constexpr int main_key_place = 120;
inline constexpr int new_client_place = 130;
inline constexpr int save_client_place = 140;
inline constexpr int main_next_program_place = 190;
inline constexpr int main_prompt_place = 191;
inline constexpr int main_save_place = 199;

// A client with nothing in it yet but the suite's screen colours and the firm's first
// record: the entry program takes it as a first visit (nj_started 0).
Record empty_client();

// The main menu, until the client is saved (the program then ends) or another program
// is started. The client's file is file_prefix + "KV" + client_code + ".JSN" in
// `directory` (a prefix that begins with "/" is a directory of its own). A record
// without a client code asks for a new empty client first.
void main_menu(Platform& platform, Record& record, const std::string& directory,
               const std::string& notice = "");

// The record "KVSMAIN CLIENT-FILE" starts on: the client's saved file, unless the record
// file holds work on the same client that never reached that file (a session ended by
// a closed terminal, or a save that failed); that work is kept and `notice` says so.
// Work on another client is never overwritten: ClientInUse names its file. A record file
// that cannot be read, or that holds no client, is replaced.
struct ClientInUse : std::runtime_error {
  using std::runtime_error::runtime_error;
};
Record open_client(const std::string& client_file, const std::string& record_file,
                   std::string& notice);

}  // namespace kvs::suite
