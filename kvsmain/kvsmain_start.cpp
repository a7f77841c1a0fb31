#include "kvsmain/kvsmain_start.h"

#include <utility>

#include "record/client_files.h"
#include "platform/failure.h"
#include "kvsmain/kvsmain.h"
#include "text/messages.h"
#include "record/record_file.h"

namespace kvs::suite {
namespace {

using Kind = Files::RoadLockKind;

// Why the client file `name` of `folder` cannot be opened, or "": it must be a plain name
// and a regular file there (a link is never followed).
std::string refusal_of(Files& files, const std::string& folder, const std::string& name) {
  const std::string path = in_folder(folder, name);
  if (!plain_file_name(name))
    return quoted_utf8(path) + " names no client file (a client file is a file of a folder)";
  const FileKind kind = files.kind(path);
  if (kind == FileKind::regular) return "";
  if (kind == FileKind::absent) return quoted_utf8(path) + " is not there";
  return quoted_utf8(path) + " " + std::string(kind_text(kind)) +
         ": a client file must be a regular file of its folder";
}

// The client file the record file's client is saved to, when the record file holds one;
// the record read is kept in `held`, and the bytes it was read from in `text`.
std::string held_client(Files& files, const StartSettings& s, std::optional<Record>& held,
                        std::string& text) {
  held.reset();
  text.clear();
  if (!s.record_file_there) return "";
  try {
    // Parsed straight into `held`, with no temporary record beside it (fewer fresh
    // pages of the stack at the start).
    struct Reading {
      Files& files;
      const std::string& path;
      std::string& text;
      operator Record() const {
        text = files.read_all(path);
        return record_from_json(text, path);
      }
    };
    held.emplace(Reading{files, s.record_file, text});
    return held->client_code.empty() ? "" : client_file_of(*held);
  } catch (const RecordFileError&) {
  } catch (const Failure&) {
  }
  held.reset();
  text.clear();
  return "";
}

// The client file `client_file` of `folder` becomes the record file's client (what the
// record file kept of it may be kept instead: open_client). Its record is made in a frame
// of its own, so that the start's stack stays shallow when no client file is named.
[[gnu::noinline]] void open_into_record_file(Files& files, const std::string& folder,
                                             const std::string& client_file,
                                             const std::string& path, std::string& notice) {
  Record opened = open_client(files, in_folder(folder, client_file), path, notice);
  set_client_file(opened, client_file);  // a name of the client folder
  files.write_through_links(path, record_to_json(opened));
}

[[gnu::noinline]] void write_empty_client(Files& files, const std::string& path) {
  files.write_through_links(path, record_to_json(empty_client()));
}

// The start, told in `out` (fresh): every way out leaves it there, so that the outcome is
// made once, where start_road returns it, and never copied on the way.
void start_into(StartOutcome& out, Files& files, const StartSettings& s,
                std::optional<std::string> named) {
  const std::string& path = s.record_file;
  const auto refused = [&](const std::string& why, int status = 2) {
    files.drop_road_lock(Kind::client, true);
    files.drop_road_lock(Kind::folder, true);
    out.status = status;
    out.message = why;
    out.held.reset();
  };
  // A terminal that cannot move its cursor is refused before anything is read or written.
  if (s.dumb_terminal) {
    out.status = 1;
    out.message = "the terminal (TERM=dumb) cannot move its cursor";
    return;
  }
  out.folder = s.road_folder.empty() ? "." : s.road_folder;
  std::optional<std::string> client_file;  // a plain name in out.folder
  std::string held_text;                   // the record file's bytes that out.held was read from
  if (named) {
    out.folder = folder_of(*named);
    client_file = name_of(*named);
    if (const std::string why = refusal_of(files, out.folder, *client_file); !why.empty()) {
      out.status = 2;
      out.message = why;
      return;
    }
  }

  for (;;) {
    const Files::RoadLockTaken folder_lock =
        files.take_road_lock(Kind::folder, lock_file_for(path), folder_of(path));
    if (!folder_lock.problem.empty()) return refused(folder_lock.problem);
    // Every client of the folder goes through the same record file: nothing else can be
    // opened here until that road ends.
    if (!folder_lock.holder.empty())
      return refused("The record file " + printable_utf8(path) + " of this folder is in use by " +
                     folder_lock.holder + ": one window at a time works in a folder.");
    std::string client;
    if (client_file) {
      client = in_folder(out.folder, *client_file);
    } else if (const std::string f = held_client(files, s, out.held, held_text); !f.empty()) {
      client = in_folder(out.folder, f);
    }
    if (client.empty()) break;
    const Files::RoadLockTaken client_lock =
        files.take_road_lock(Kind::client, lock_file_for(client), client);
    if (!client_lock.problem.empty()) return refused(client_lock.problem);
    if (client_lock.holder.empty()) break;
    const std::string why =
        "The client " + printable_utf8(client) + " is open in " + client_lock.holder + ".";
    files.drop_road_lock(Kind::folder, true);
    if (!s.on_a_terminal || !s.ask_another) return refused(why);
    const std::string other = s.ask_another(why);
    if (other.empty()) return refused(why);
    out.folder = folder_of(other);
    client_file = name_of(other);
    if (const std::string bad = refusal_of(files, out.folder, *client_file); !bad.empty())
      return refused(bad);
  }

  // The client's file, or an empty record when there is none, becomes the record file
  // that the programs of the suite hand to one another.
  try {
    if (client_file) {
      out.held.reset();
      open_into_record_file(files, out.folder, *client_file, path, out.notice);
    } else if (!s.record_file_there) {
      out.held.reset();
      write_empty_client(files, path);
    } else {  // the saves that hand the record on leave this to the main program's start
      out.clear_strays = true;
      if (out.held) out.notice = held_work_notice(files, *out.held, held_text);
    }
  } catch (const RecordFileError& error) {
    return refused(error.what());
  } catch (const ClientInUse& error) {
    return refused(error.what());
  } catch (const Failure& failure) {
    return refused((files.cannot_be_written(folder_of(path))
                        ? "This folder is read-only: nothing can be saved here; "
                        : "") +
                       std::string("the record file ") + quoted_utf8(path) +
                       " cannot be written (" + error_text(failure.code) + ")",
                   1);
  }
  // Said before anything is typed: whatever is typed here can only go to a rescue file.
  if (files.cannot_be_written(out.folder) || files.cannot_be_written(folder_of(path)))
    out.notice = "This folder is read-only: nothing can be saved here";
}

}  // namespace

StartOutcome start_road(Files& files, const StartSettings& settings,
                        std::optional<std::string> named) {
  StartOutcome out;
  start_into(out, files, settings, std::move(named));
  return out;
}

}  // namespace kvs::suite
