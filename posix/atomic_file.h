// Writing a file so that it is always either the old file or the whole new one, the way
// the record file and a client's saved file are written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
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
// and the save counts as done. At a program's first save of a file, temporary files of
// the same name left by a killed program are removed (those of a program that is gone,
// and any more than a minute old): only a killed save leaves one, and the next
// program to save the file clears it.
void write_file_atomically(const std::string& path, std::string_view bytes);

// The same for a file of a client folder, which is never written through a link: the
// name itself is replaced, and only when it is a regular file or not there yet. A link,
// a FIFO, a device or a folder of that name is left as it is: Failure 75.
void write_file_in_place_atomically(const std::string& path, std::string_view bytes);

// The same for a file given in pieces, one after the other (so that a large piece kept
// elsewhere need not be copied into one buffer first).
using Pieces = std::span<const std::string_view>;
void write_file_atomically(const std::string& path, Pieces bytes);

// The same without the look for strays: for the save at a hand-over, which is every
// program's first save of the record file and which the next program waits for. The
// strays of the record file are looked for by remove_stray_temporary_files instead,
// at the start of the main program that every round of the suite passes through.
void write_file_atomically_leaving_strays(const std::string& path, Pieces bytes);

// Removes the temporary files of `path` (a link followed) that a killed save left, as a
// program's first save does: those of a program that is gone, and any more than a
// minute old. Nothing is reported: a folder that cannot be read has none to remove.
void remove_stray_temporary_files(const std::string& path);

// The same with a named temporary file from the start, as where the system has no
// unnamed files; so that the tests can take that way too.
void write_file_atomically_named(const std::string& path, std::string_view bytes);

// The system calls through which a save puts its bytes on the disk and makes them last
// through a power cut. Every save makes them through save_calls(), the real ones unless
// one of this layer's own tests has put others in place to watch their order or make one
// of them fail; the programs' tests make a save fail through the fake files instead.
struct SaveCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*linkat)(int from_folder, const char* from, int to_folder, const char* to, int flags);
  int (*rename)(const char* from, const char* to);
};
SaveCalls& save_calls();

}  // namespace kvs
