#include "posix/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kvs {

RegularFile read_regular_file(const std::string& path, std::size_t limit) {
  RegularFile out;
  // Non-blocking, so that opening a FIFO cannot wait for a writer; O_NOCTTY, so that a
  // terminal device named here never becomes the program's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  return read_regular_fd(fd, limit);
}

RegularFile read_regular_fd(int fd, std::size_t limit) {
  RegularFile out;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    out.error = errno;
    return out;
  }
  if (!S_ISREG(info.st_mode)) {
    out.status = RegularFile::not_regular;
    return out;
  }
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
    out.status = RegularFile::too_large;
    return out;
  }

  // The file may grow while it is read: never more than the limit is taken.
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) {
        out.status = RegularFile::too_large;
        return out;
      }
      bytes.resize(std::min(limit + 1, have * 2 + 4096));
    }
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n > 0) {
      have += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      out.error = errno;
      return out;
    }
  }
  if (have > limit) {
    out.status = RegularFile::too_large;
    return out;
  }
  bytes.resize(have);
  out.status = RegularFile::read;
  out.bytes = std::move(bytes);
  return out;
}

}  // namespace kvs
