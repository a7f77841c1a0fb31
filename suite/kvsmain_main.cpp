// KVSMAIN stand-in: the suite's main program. "KVSMAIN CLIENT-FILE" opens a client's
// saved file (or the work on that client left unsaved in the record file); started by
// name (or with no record file yet) it works on the record file, and a record without
// a client asks for a new client first. The road it starts holds the folder's record
// file and the client until its last program ends; a start that finds either held by
// another road says which one, and another client may be opened instead.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "atomic_file.h"
#include "disk_files.h"
#include "failure.h"
#include "kvsmain.h"
#include "messages.h"
#include "posix_platform.h"
#include "program_main.h"
#include "record_file.h"
#include "road_lock.h"

namespace {

// The client file the record file's client is saved to, when the record file holds one.
// The record read is kept in `held`, for the program's start to use rather than read the
// file again.
std::string held_client(const std::string& record_file, std::optional<kvs::Record>& held) {
  held.reset();
  std::error_code error;
  if (!std::filesystem::exists(record_file, error)) return "";
  try {
    held = kvs::load_record(record_file);
    return held->client_code.empty() ? "" : kvs::suite::client_file_of(*held);
  } catch (const kvs::RecordFileError&) {
    return "";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: KVSMAIN [CLIENT-FILE]\n");
    return 2;
  }
  const std::string path = kvs::record_path();
  std::optional<std::string> client_file;
  if (argc == 2) client_file = argv[1];

  // The road's locks: taken here at its start, found held already when an earlier
  // program of the same road started this one.
  kvs::suite::RoadLock folder_lock("KVS_ROAD_RECORD_LOCK");
  kvs::suite::RoadLock client_lock("KVS_ROAD_CLIENT_LOCK");
  std::optional<kvs::Record> held;  // the record file as read while taking the locks
  for (;;) {
    std::string why;
    if (const std::string holder = folder_lock.take(path + ".LCK"); !holder.empty()) {
      why = "The record file " + kvs::printable_utf8(path) + " of this folder is in use by " +
            holder + ": one window at a time works in a folder.";
    } else {
      held.reset();
      const std::string client = client_file ? *client_file : held_client(path, held);
      if (!client.empty()) {
        if (const std::string holder = client_lock.take(kvs::suite::lock_file_for(client));
            !holder.empty())
          why = "The client " + kvs::printable_utf8(client) + " is open in " + holder + ".";
      }
    }
    if (why.empty()) break;
    folder_lock.release();
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
      std::fprintf(stderr, "KVSMAIN: %s\n", why.c_str());
      return 2;
    }
    std::string other;
    try {
      kvs::PosixPlatform posix(path);
      other = kvs::suite::ask_another_client(posix.platform(), why);
    } catch (...) {
      std::fprintf(stderr, "KVSMAIN: %s\n", why.c_str());
      return 2;
    }
    if (other.empty()) {
      std::fprintf(stderr, "KVSMAIN: %s\n", why.c_str());
      return 2;
    }
    client_file = other;
  }

  // The client's file, or an empty record when there is none, becomes the record file
  // that the programs of the suite hand to one another.
  std::string notice;
  try {
    kvs::DiskFiles files;
    std::error_code error;
    if (client_file) {
      held.reset();
      kvs::save_record(path, kvs::suite::open_client(files, *client_file, path, notice));
    } else if (!std::filesystem::exists(path, error)) {
      held.reset();
      kvs::save_record(path, kvs::suite::empty_client());
    } else {  // the saves that hand the record on leave this to the main program's start
      kvs::remove_stray_temporary_files(path);
    }
  } catch (const kvs::RecordFileError& error) {
    std::fprintf(stderr, "KVSMAIN: %s\n", error.what());
    return 2;
  } catch (const kvs::suite::ClientInUse& error) {
    std::fprintf(stderr, "KVSMAIN: %s\n", error.what());
    return 2;
  } catch (const kvs::Failure& failure) {
    std::fprintf(stderr, "KVSMAIN: the record file %s cannot be written (%s)\n",
                 kvs::quoted_utf8(path).c_str(), kvs::error_text(failure.code).c_str());
    return 1;
  }
  kvs::suite::Road road;
  road.record_file = path;
  road.claim_client = [&](const std::string& file) {
    return client_lock.take(kvs::suite::lock_file_for(file));
  };
  return kvs::program_main("KVSMAIN", std::move(held), [&](kvs::Platform& platform, kvs::Record& record) {
    kvs::suite::main_menu(platform, record, ".", notice, road);
    // The menu ends only once the client is saved: the road's last word, on the shell's
    // screen once the program's screen is gone.
    throw kvs::ProgramExit{0, "client data saved to " +
                                  kvs::printable_utf8(kvs::suite::client_file_of(record))};
  });
}
