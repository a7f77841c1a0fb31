// The record file: the return record as one JSON object, the way the programs hand
// the record to one another.
#pragma once

#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>

#include "record.h"

namespace kvs {

// A record file that cannot be used. The message is one line naming the file and the
// field, for standard error.
struct RecordFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The record file's path: $KVS_RECORD when set, otherwise "KVSRETRN.JSON" in the
// current directory.
std::string record_path();

// Reads and checks a record file; RecordFileError when it cannot be used: it is not
// there, is not a regular file (a FIFO, a device, a directory), is larger than 8 MiB,
// is not JSON, gives a field twice or holds a value the field cannot take. The file is
// never changed.
Record load_record(const std::string& path);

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

// A text the record carries for the suite's own programs under `key` (a key that is
// none of the record's fields), in PC bytes as the record's own texts are; nullopt when
// it carries no text there, or one with a character outside the PC character set.
std::optional<std::string> carried_text(const Record& record, std::string_view key);
// Makes the record carry `value` (PC bytes, written as the record's own texts are, so
// that every byte round-trips) as a text under `key`: in the place of what it carried
// there, or after the rest. With nullopt the record carries nothing under `key`.
void set_carried_text(Record& record, std::string_view key, std::optional<std::string> value);

}  // namespace kvs
