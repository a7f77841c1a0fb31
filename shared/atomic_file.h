// Writing a file so that it is always either the old file or the whole new one, the way
// the record file and a client's saved file are written.
#pragma once

#include <string>
#include <string_view>

namespace kvs {

// Puts `bytes` in place at `path` atomically. A link at `path` is followed to the file
// it names, which is replaced (the link stays a link). The new bytes go into a
// temporary file in the same folder: on Linux an unnamed one, given a name only once it
// is complete and flushed, so that not even a killed program leaves it behind;
// elsewhere a named ".<name>.<pid>.XXXXXX" that is removed on every failure. It is then
// renamed over the old file. SIGHUP, SIGINT, SIGTERM and the other signals a program
// may end by are held back during the save (and delivered afterwards), so that none
// leaves a temporary file. An existing file's permissions are kept; a new file is
// readable and writable by its owner only.
//
// A failure before the rename is a kvs::Failure with the code of the system error
// (76 when the folder is missing, 70 when writing is not allowed, 61 for a full disk,
// ...), and the old file is then as it was. Once the rename is done the new file is in
// place: a failure to flush the folder after it is only reported on standard error,
// and the save counts as done. After a save, temporary files of the same name left by
// a killed program more than a minute ago are removed.
void write_file_atomically(const std::string& path, std::string_view bytes);

// The same with a named temporary file from the start, as where the system has no
// unnamed files; so that the tests can take that way too.
void write_file_atomically_named(const std::string& path, std::string_view bytes);

}  // namespace kvs
