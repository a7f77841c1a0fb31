// KVSMAIN stand-in: the suite's main program. "KVSMAIN CLIENT-FILE" opens a client's
// saved file (or the work on that client left unsaved in the record file); started by
// name (or with no record file yet) it works on the record file, and a record without
// a client asks for a new client first. The road it starts holds the folder's record
// file and the client until its last program ends; a start that finds the client held
// by another road says which one, and another client may be opened instead; one that
// finds the folder's record file held says by whom and ends.
//
// The terminal is checked before anything else, and a start that is refused reads,
// draws and changes nothing: no record file written, no lock file left behind.
#include <cstdio>
#include <optional>
#include <utility>

#include "atomic_file.h"
#include "client_files.h"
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
  if (!kvs::path_exists(record_file)) return "";
  try {
    held = kvs::load_record(record_file);
    return held->client_code.empty() ? "" : kvs::suite::client_file_of(*held);
  } catch (const kvs::RecordFileError&) {
    return "";
  }
}

std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder == "." ? name : folder + "/" + name;
}

// Why the client file named on the command line cannot be opened, or "": it must be a
// plain name in its folder and a regular file there (a link is never followed).
std::string refusal_of(const std::string& folder, const std::string& name) {
  const std::string path = in_folder(folder, name);
  if (!kvs::plain_file_name(name))
    return kvs::quoted_utf8(path) + " names no client file (a client file is a file of a folder)";
  kvs::DiskFiles files;
  const kvs::FileKind kind = files.kind(path);
  if (kind == kvs::FileKind::regular) return "";
  if (kind == kvs::FileKind::absent) return kvs::quoted_utf8(path) + " is not there";
  return kvs::quoted_utf8(path) + " " + std::string(kvs::kind_text(kind)) +
         ": a client file must be a regular file of its folder";
}

// The folder a record file lives in.
std::string folder_of(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: KVSMAIN [CLIENT-FILE]\n");
    return 2;
  }
  // A terminal that cannot move its cursor is refused before anything is read or
  // written (program_main says the same, for the programs that start there).
  if (kvs::refuse_dumb_terminal("KVSMAIN")) return 1;
  const std::string path = kvs::record_path();
  // The client folder: the folder of the client file named, or the road's.
  std::string folder = kvs::suite::road_client_folder();
  std::optional<std::string> client_file;  // a plain name in `folder`
  if (argc == 2) {
    const std::string named = argv[1];
    const auto slash = named.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : named.substr(0, slash);
    client_file = slash == std::string::npos ? named : named.substr(slash + 1);
    if (const std::string why = refusal_of(folder, *client_file); !why.empty()) {
      std::fprintf(stderr, "KVSMAIN: %s\n", why.c_str());
      return 2;
    }
  }

  // The road's locks: taken here at its start, found held already when an earlier
  // program of the same road started this one.
  kvs::suite::RoadLock folder_lock("KVS_ROAD_RECORD_LOCK");
  kvs::suite::RoadLock client_lock("KVS_ROAD_CLIENT_LOCK");
  const auto refused = [&](const std::string& why) {
    client_lock.abandon();
    folder_lock.abandon();
    std::fprintf(stderr, "KVSMAIN: %s\n", why.c_str());
    return 2;
  };
  std::optional<kvs::Record> held;  // the record file as read while taking the locks
  for (;;) {
    std::string why;
    try {
      if (const std::string holder = folder_lock.take(path + ".LCK", folder_of(path));
          !holder.empty()) {
        // Every client of the folder goes through the same record file: nothing else can
        // be opened here until that road ends.
        return refused("The record file " + kvs::printable_utf8(path) +
                       " of this folder is in use by " + holder +
                       ": one window at a time works in a folder.");
      }
      held.reset();
      const std::string client = client_file ? in_folder(folder, *client_file)
                                             : [&] {
                                                 const std::string f = held_client(path, held);
                                                 return f.empty() ? f : in_folder(folder, f);
                                               }();
      if (!client.empty()) {
        if (const std::string holder =
                client_lock.take(kvs::suite::lock_file_for(client), client);
            !holder.empty())
          why = "The client " + kvs::printable_utf8(client) + " is open in " + holder + ".";
      }
    } catch (const kvs::suite::LockProblem& problem) {
      return refused(problem.what());
    }
    if (why.empty()) break;
    folder_lock.abandon();
    if (!kvs::on_a_terminal()) return refused(why);
    std::string other;
    try {
      kvs::PosixPlatform posix(path);
      other = kvs::suite::ask_another_client(posix.platform(), why);
    } catch (...) {
      return refused(why);
    }
    if (other.empty()) return refused(why);
    const auto slash = other.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : other.substr(0, slash);
    client_file = slash == std::string::npos ? other : other.substr(slash + 1);
    if (const std::string bad = refusal_of(folder, *client_file); !bad.empty())
      return refused(bad);
  }
  kvs::suite::set_road_client_folder(folder);

  // The client's file, or an empty record when there is none, becomes the record file
  // that the programs of the suite hand to one another.
  std::string notice;
  try {
    kvs::DiskFiles files;
    if (client_file) {
      held.reset();
      kvs::Record opened =
          kvs::suite::open_client(files, in_folder(folder, *client_file), path, notice);
      kvs::suite::set_client_file(opened, *client_file);  // a name of the client folder
      kvs::save_record(path, opened);
    } else if (!kvs::path_exists(path)) {
      held.reset();
      kvs::save_record(path, kvs::suite::empty_client());
    } else {  // the saves that hand the record on leave this to the main program's start
      kvs::remove_stray_temporary_files(path);
    }
  } catch (const kvs::RecordFileError& error) {
    return refused(error.what());
  } catch (const kvs::suite::ClientInUse& error) {
    return refused(error.what());
  } catch (const kvs::Failure& failure) {
    client_lock.abandon();
    folder_lock.abandon();
    std::fprintf(stderr, "KVSMAIN: %sthe record file %s cannot be written (error %d)\n",
                 kvs::suite::folder_cannot_be_written(folder_of(path))
                     ? "This folder is read-only: nothing can be saved here; "
                     : "",
                 kvs::quoted_utf8(path).c_str(), failure.code);
    return 1;
  }
  // Said before anything is typed: whatever is typed here can only go to a rescue file.
  if (kvs::suite::folder_cannot_be_written(folder) ||
      kvs::suite::folder_cannot_be_written(folder_of(path)))
    notice = "This folder is read-only: nothing can be saved here";
  kvs::suite::Road road;
  road.record_file = path;
  road.claim_client = [&](const std::string& file) {
    try {
      return client_lock.take(kvs::suite::lock_file_for(file), file);
    } catch (const kvs::suite::LockProblem& problem) {
      std::string why = problem.what();
      why[0] = 'T';  // "The lock file ...", a sentence of its own on the menu
      return why;
    }
  };
  return kvs::program_main("KVSMAIN", std::move(held), [&](kvs::Platform& platform, kvs::Record& record) {
    kvs::suite::main_menu(platform, record, folder, notice, road);
    // The menu ends only once the client is saved: the road's last word, on the shell's
    // screen once the program's screen is gone.
    throw kvs::ProgramExit{0, "client data saved to " +
                                  kvs::printable_utf8(kvs::suite::client_file_of(record))};
  });
}
