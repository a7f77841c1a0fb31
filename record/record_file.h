// The record file: the return record as one JSON object, the way the programs hand
// the record to one another.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "record/record.h"

namespace kvs {

// A record file that cannot be used. The message is one line naming the file and the
// field, for standard error.
struct RecordFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The record file on disk. These four are the platform layer's (posix/record_files.cpp):
// the record's own code holds no system call.
//
// The record file's path: $KVS_RECORD when set, otherwise "KVSRETRN.JSON" in the
// current directory.
std::string record_path();

// Reads and checks a record file; RecordFileError when it cannot be used: it is not
// there, is not a regular file (a FIFO, a device, a directory), is larger than 8 MiB,
// is not JSON, gives a field twice or holds a value the field cannot take. The file is
// never changed.
Record load_record(const std::string& path);
// The same, or nullopt when nothing is at `path` (no exception: a road's first start
// finds no record file, and the first exception a program throws costs it milliseconds).
std::optional<Record> load_record_if_there(const std::string& path);

// The same from the text of a record file; `source` names it in the messages.
Record record_from_json(std::string_view text, const std::string& source);

// The text of the record file: the fields in the file's order (keys the module does
// not use carried unchanged), then fields that were missing, in the record's order.
// Failure 6 when the record holds a value that is not finite.
std::string record_to_json(const Record& record);

// Writes the record file with write_file_atomically (atomic_file.h): a link is
// followed, the old file's permissions are kept (a new file is its owner's only), and
// a failure is a kvs::Failure with the code of the system error (76 for a missing
// folder, 70 when writing is not allowed, 61 for a full disk, ...) that leaves the old
// file as it was. A value that overflowed is failure 6, before the disk is touched.
void save_record(const std::string& path, const Record& record);

// The same for the save that hands the record to the next program: the folder is not
// searched for temporary files a killed save left (remove_stray_temporary_files in
// atomic_file.h does that where the suite's rounds begin).
void save_record_for_next_program(const std::string& path, const Record& record);

// The record from the whole text of a record file, which it keeps (what the record
// carries is read from it in place); `source` names the file in the messages.
Record record_from_file_text(std::string text, const std::string& source);
// A RecordFileError naming the file `source`: "record file "<source>": <what>".
[[noreturn]] void record_file_error(const std::string& source, const std::string& what);

// The text of the record file as record_to_json gives it, in pieces one after the other
// (a large carried value is a piece of its own, not copied), handed to `write`. Failure
// 6, before `write` is called, when the record holds a value that is not finite.
using RecordPieces = std::span<const std::string_view>;
void record_to_pieces(const Record& record, const std::function<void(RecordPieces)>& write);

// A text the record carries for the suite's own programs under `key` (a key that is
// none of the record's fields), in PC bytes as the record's own texts are; nullopt when
// it carries no text there, or one with a character outside the PC character set.
std::optional<std::string> carried_text(const Record& record, std::string_view key);
// Makes the record carry `value` (PC bytes, written as the record's own texts are, so
// that every byte round-trips) as a text under `key`: in the place of what it carried
// there, or after the rest. With nullopt the record carries nothing under `key`.
void set_carried_text(Record& record, std::string_view key, std::optional<std::string> value);

}  // namespace kvs
