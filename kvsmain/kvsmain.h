// KVSMAIN stand-in: the suite's main program. It holds one client at a time and offers
// New Jersey data entry (KVSENTRY), printing (KVSOUT), saving the client, and making a
// new client. A client is always saved to the file it was opened from or made as, and
// never over a file that holds another client.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "record/client_files.h"
#include "platform/platform.h"
#include "record/record.h"
#include "suite/suite_program.h"

namespace kvs::suite {

// Place numbers of KVSMAIN's steps.
inline constexpr int main_menu_place = 110;
inline constexpr int main_key_place = 120;
inline constexpr int new_client_place = 130;
inline constexpr int save_client_place = 140;
inline constexpr int main_next_program_place = 190;
inline constexpr int main_prompt_place = 191;
inline constexpr int main_save_place = 199;

// What the main menu does beyond its screen, for the road it runs on.
struct Road {
  // The record file: written after every save (so that it says the client is saved)
  // and when a new client takes the place of one whose changes were dropped (so that
  // they are not offered again). Empty: not written.
  std::string record_file;
  // Claims a client file for this road before the menu takes it on: "" when the road
  // holds it now (and no longer the one before), otherwise who holds it ("process 1234
  // on /dev/pts/3"), or, beginning "The lock file", why its lock cannot be taken.
  // Empty: every client is free.
  std::function<std::string(const std::string& client_file)> claim_client;
  // Work that nothing on the first screen waits for (a look for what a killed save left
  // behind): done once that screen is out, before the first key is read, so that the
  // preparer sees the menu first. Empty: nothing.
  std::function<void()> after_first_screen;
};

// The main menu, until the client is saved (the program then ends) or another program
// is started. Client files are read and written through the platform's Files, in
// `directory` ("." or "" for the current one; a file name that begins with "/" is used
// as it is). A record without a client code asks for a new empty client first.
void main_menu(Platform& platform, Record& record, const std::string& directory,
               const std::string& notice = "", const Road& road = {});

// The record "KVSMAIN CLIENT-FILE" starts on: the client's saved file (with the file
// remembered as the one it is saved to), unless the record file holds work on that
// same client file that never reached it (a session ended by a closed terminal, or a
// save that failed); that work is kept and `notice` says so. Work on another client that
// is not in that client's own file is never overwritten: ClientInUse names its file. A
// record file that cannot be read, that holds no client, or that holds a client just as
// its file holds it, is replaced. A client file that cannot be read or used is a
// RecordFileError.
struct ClientInUse : std::runtime_error {
  using std::runtime_error::runtime_error;
};
Record open_client(Files& files, const std::string& client_file, const std::string& record_file,
                   std::string& notice);

// The main menu's notice of work on the client that the record file kept from a run that
// ended without a save: what changed, and when, from the account the record carries.
// `saved_before` tells a client that has a file from a new one.
std::string kept_work_notice(const Record& held, bool saved_before);
// The same for the record file's client when KVSMAIN starts without a client file: "" when
// the client's file holds it just so (any account it carries is then dropped).
// `held_text`, when given, is the record file's text that `held` was read from: a client
// file of the very same bytes (as a save leaves the two) is then known to hold it without
// being read as a record.
std::string held_work_notice(Files& files, Record& held, std::string_view held_text = {});

// The screen of a start refused because another road holds the record file or the
// client: `why` says which and who, and another client file may be typed. The file
// typed, or "" to end.
std::string ask_another_client(Platform& platform, const std::string& why);

}  // namespace kvs::suite
