// The last way out for a record that the record file cannot take: a rescue file of its
// own, so that no program ends with what was entered in no file at all.
#pragma once

#include <string>
#include <vector>

#include "record/record.h"

namespace kvs {

// rescue_folders and write_rescue_file are the platform layer's (posix/rescue_write.cpp).
//
// The folders a rescue file is tried in, in order: $HOME (when set and not empty),
// then $TMPDIR (the same), then /tmp.
std::vector<std::string> rescue_folders();

// Writes the record's JSON (the text the record file would get) to a new file
// "KVS-RESCUE-<client code>-<date>-<time>-<pid>.json", created exclusively with mode
// 0600 and flushed to disk, in the first of `folders` that takes it, and returns its
// path. The client code is cut down to its letters and digits in the name. A Failure
// with the code of the last folder's error when none takes it (6 when the record holds
// a value that is not finite).
std::string write_rescue_file(const Record& record,
                              const std::vector<std::string>& folders = rescue_folders());

// The sentence for standard error when the record file `record_file` could not be
// written (error `error`): where the record went instead (`rescue_path`), or, when
// `rescue_path` is empty, that no rescue file could be written either (`rescue_error`).
std::string rescue_note(const std::string& record_file, int error, const std::string& rescue_path,
                        int rescue_error);

}  // namespace kvs
