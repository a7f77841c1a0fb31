// KVSSTOR stand-in, the suite's data-saving program: the record to the client's file.
#include <utility>

#include "record/client_files.h"
#include "program/colours.h"
#include "platform/failure.h"
#include "text/messages.h"
#include "record/record_file.h"
#include "program/record_keeper.h"
#include "kvsstor/kvsstor.h"
#include "suite/suite_program.h"

namespace kvs::suite {

void store_client(Platform& p, Record& r, const std::string& directory) {
  Console& console = p.console;
  const std::string name = client_file_of(r);
  // A name from the record that leads out of the folder is passed over, and said so.
  const std::string notice = outside_folder_notice(r);
  std::string failure;
  // The message for standard error shows the client's bytes escaped (a control byte
  // in a client code must not reach the terminal); the screen shows them as cells.
  std::string shown;
  if (r.client_code.empty()) {
    // A record without a client code is never saved to a file: it stays in the record
    // file, so that nothing in it is lost.
    failure = "the record holds no client code, so it was not saved to a client file";
    shown = failure;
  } else if (name.empty()) {
    failure = "the client code \"" + printable(r.client_code) + "\" cannot name a file";
    shown = "the client code \"" + r.client_code + "\" cannot name a file";
  } else {
    const std::string path =
        name[0] == '/' || directory.empty() || directory == "." ? name : directory + "/" + name;
    try {
      // Only a regular file that holds this client is saved over (or a new file made):
      // never a link, a FIFO, a device or a folder, nor another client's file, nor a
      // file with no client in it. The client then stays in the record file.
      std::string other;
      const FileKind kind = p.files.kind(path);
      if (kind == FileKind::regular) {
        try {
          const Record there = record_from_json(p.files.read_client(path), path);
          if (there.client_code != r.client_code) other = there.client_code;
        } catch (const RecordFileError&) {
          failure = printable(path) + " holds no client: the client's data were not saved over it";
          shown = path + " holds no client: not saved over it";
        }
      } else if (kind != FileKind::absent) {
        failure = printable(path) + " " + std::string(kind_text(kind)) +
                  ": the client's data were not saved over it";
        shown = path + " " + std::string(kind_text(kind)) + ": not saved over it";
      }
      if (!other.empty()) {
        failure = printable(path) + " holds client \"" + printable(other) +
                  "\": the client's data were not saved over it";
        shown = path + " holds client \"" + other + "\": not saved over it";
      } else if (failure.empty()) {
        // A saved client has no changes that are not saved.
        Record saved = r;
        clear_unsaved_changes(saved);
        p.files.write_atomically(path, record_to_json(saved));
        r = std::move(saved);
      }
    } catch (const Failure& f) {
      const std::string code = " (" + error_text(f.code) + ")";
      failure = "the client's data could not be saved to " + printable(path) + code;
      shown = "the client's data could not be saved to " + path + code;
    }
  }
  try {
    // On the last row but one: the program ends here and the shell's next lines scroll
    // the screen, so a message at the top would be gone before it is read.
    use_normal_colours(console, r);
    console.clear();
    if (!notice.empty()) write_row(console, 23, notice);
    write_row(console, 24,
              failure.empty() ? "KVSSTOR: client data saved to " + name : "KVSSTOR: " + shown);
  } catch (const Failure&) {
    // The screen may be gone (a hung-up terminal); the save is what matters.
  }
  // The client's data stay in the record file, or in a rescue file when that cannot
  // take them either.
  if (!failure.empty())
    p.programs.end(r, (notice.empty() ? "" : printable(notice) + "; ") + failure + ".", 1);
}

}  // namespace kvs::suite
