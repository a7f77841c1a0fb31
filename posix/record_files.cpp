// The record file on disk: where it is, reading it whole, and its atomic write.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "posix/atomic_file.h"
#include "record/record_file.h"
#include "posix/regular_file.h"

namespace kvs {

std::string record_path() {
  const char* env = std::getenv("KVS_RECORD");
  if (env && *env) return env;
  return "KVSRETRN.JSON";
}

namespace {

// The record in `file`, read from `path`, or the RecordFileError that says why it is none.
Record record_in(RegularFile& file, const std::string& path) {
  switch (file.status) {
    case RegularFile::read: break;
    case RegularFile::cannot_open:
      record_file_error(path, "cannot be read: " + std::generic_category().message(file.error));
    case RegularFile::not_regular: record_file_error(path, "is not a regular file");
    case RegularFile::too_large:
      record_file_error(path,
                        "is larger than " + std::to_string(regular_file_limit >> 20) + " MiB");
  }
  return record_from_file_text(std::move(file.bytes), path);
}

}  // namespace

Record load_record(const std::string& path) {
  RegularFile file = read_regular_file(path);
  return record_in(file, path);
}

std::optional<Record> load_record_if_there(const std::string& path) {
  RegularFile file = read_regular_file(path);
  if (file.status == RegularFile::cannot_open && file.error == ENOENT) return std::nullopt;
  return record_in(file, path);
}

void save_record(const std::string& path, const Record& record) {
  record_to_pieces(record, [&](RecordPieces p) { write_file_atomically(path, p); });
}

void save_record_for_next_program(const std::string& path, const Record& record) {
  record_to_pieces(record, [&](RecordPieces p) { write_file_atomically_leaving_strays(path, p); });
}

}  // namespace kvs
