// Reading a regular file whole, the one way every program reads the files it is given
// (the record file and the data files alike): a FIFO, a device, a directory or a file
// larger than a limit is never read, and opening cannot wait for a writer.
#pragma once

#include <cstddef>
#include <string>

namespace kvs {

// Larger than any file the suite writes by a wide margin (a filled record file is some
// hundred KiB), and small enough that reading one costs little memory and time.
inline constexpr std::size_t regular_file_limit = 8u << 20;  // 8 MiB

struct RegularFile {
  enum Status {
    read,         // `bytes` holds the whole file
    cannot_open,  // the system refused to open or read it; `error` says why (ENOENT, ...)
    not_regular,  // it is there but is a FIFO, a device, a directory or a socket
    too_large,    // it is larger than the limit
  };
  Status status = cannot_open;
  int error = 0;  // the system error number, for cannot_open
  std::string bytes;
};

// The bytes of the file at `path` (a link is followed). The file is opened
// non-blocking and checked through its own descriptor before a byte is read, so a
// name swapped between a check and the read changes nothing.
RegularFile read_regular_file(const std::string& path, std::size_t limit = regular_file_limit);

// The same from a descriptor opened already (it is closed).
RegularFile read_regular_fd(int fd, std::size_t limit = regular_file_limit);

}  // namespace kvs
