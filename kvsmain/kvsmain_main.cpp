// KVSMAIN stand-in: the suite's main program. "KVSMAIN CLIENT-FILE" opens a client's
// saved file (or the work on that client left unsaved in the record file); started by
// name (or with no record file yet) it works on the record file, and a record without
// a client asks for a new client first. The road it starts holds the folder's record
// file and the client until its last program ends; a start that finds the client held
// by another road says which one, and another client may be opened instead; one that
// finds the folder's record file held says by whom and ends (kvsmain_start.h).
#include <cstdio>
#include <optional>
#include <utility>

#include "posix/atomic_file.h"
#include "posix/disk_files.h"
#include "kvsmain/kvsmain.h"
#include "kvsmain/kvsmain_start.h"
#include "text/messages.h"
#include "posix/posix_platform.h"
#include "posix/program_main.h"
#include "record/record_file.h"
#include "posix/road_lock.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: KVSMAIN [CLIENT-FILE]\n");
    return 2;
  }
  kvs::suite::StartSettings settings;
  settings.dumb_terminal = kvs::refuses_dumb_terminal();
  settings.record_file = settings.dumb_terminal ? std::string() : kvs::record_path();
  settings.record_file_there = !settings.dumb_terminal && kvs::path_exists(settings.record_file);
  settings.road_folder = kvs::suite::road_client_folder();
  settings.on_a_terminal = kvs::on_a_terminal();
  settings.ask_another = [&](const std::string& why) {
    try {
      kvs::PosixPlatform posix(settings.record_file);
      return kvs::suite::ask_another_client(posix.platform(), why);
    } catch (...) {
      return std::string();
    }
  };
  kvs::DiskFiles files;  // the road's locks are the process's, whichever Files takes them
  kvs::suite::StartOutcome start = kvs::suite::start_road(
      files, settings, argc == 2 ? std::optional<std::string>(argv[1]) : std::nullopt);
  if (start.status >= 0) {
    std::fprintf(stderr, "KVSMAIN: %s\n", start.message.c_str());
    return start.status;
  }
  kvs::suite::set_road_client_folder(start.folder);

  kvs::suite::Road road;
  road.record_file = settings.record_file;
  if (start.clear_strays)
    road.after_first_screen = [&] { kvs::remove_stray_temporary_files(settings.record_file); };
  road.claim_client = [&](const std::string& file) {
    const kvs::Files::RoadLockTaken taken =
        files.take_road_lock(kvs::Files::RoadLockKind::client, kvs::lock_file_for(file), file);
    if (taken.problem.empty()) return taken.holder;
    std::string why = taken.problem;
    why[0] = 'T';  // "The lock file ...", a sentence of its own on the menu
    return why;
  };
  // The menu ends only once the client is saved: the road's last word, on the shell's
  // screen once the program's screen is gone. It is said here rather than thrown to
  // program_main: the first exception a program throws costs it milliseconds (the
  // unwinder sorts the whole program's frame tables first), and this is the road's end.
  std::string last_word;
  const int status = kvs::program_main(
      "KVSMAIN", std::move(start.held), [&](kvs::Platform& platform, kvs::Record& record) {
        kvs::suite::main_menu(platform, record, start.folder, start.notice, road);
        last_word = "client data saved to " + kvs::printable_utf8(kvs::client_file_of(record));
      });
  if (status == 0 && !last_word.empty()) std::fprintf(stderr, "KVSMAIN: %s\n", last_word.c_str());
  return status;
}
