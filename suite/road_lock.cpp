#include "road_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kvs::suite {
namespace {

// The descriptor an earlier program of the road handed down for `path`, or -1: it must
// be open on that very file (a number alone may have been reused since).
int handed_down(const std::string& carrier, const std::string& path) {
  const char* text = std::getenv(carrier.c_str());
  if (!text || !*text) return -1;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 1 << 20) return -1;
  struct stat open_file {}, named {};
  if (::fstat(static_cast<int>(fd), &open_file) != 0 || ::stat(path.c_str(), &named) != 0)
    return -1;
  if (open_file.st_dev != named.st_dev || open_file.st_ino != named.st_ino) return -1;
  return static_cast<int>(fd);
}

std::string holder_of(int fd) {
  char text[256];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  for (char& c : holder)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return holder.empty() ? "another program (starting)" : holder;
}

}  // namespace

RoadLock::RoadLock(std::string carrier) : carrier_(std::move(carrier)) {}

RoadLock::~RoadLock() { release(); }

std::string RoadLock::take(const std::string& path) {
  if (fd_ >= 0 && path == path_) return "";
  if (const int fd = handed_down(carrier_, path); fd >= 0 && fd != fd_) {
    // Taking it again through the same open file cannot conflict with itself.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      release();
      fd_ = fd;
      path_ = path;
      ::setenv(carrier_.c_str(), std::to_string(fd).c_str(), 1);
      return "";
    }
  }
  // Not close-on-exec: the lock must go with the road into its next programs.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_NOFOLLOW, 0600);
  if (fd < 0) {
    release();
    path_ = path;
    return "";
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const std::string holder = errno == EWOULDBLOCK ? holder_of(fd) : std::string();
    ::close(fd);
    if (!holder.empty()) return holder;
    release();  // a file system without locks: nothing can be locked there
    path_ = path;
    return "";
  }
  release();
  fd_ = fd;
  path_ = path;
  const std::string me = this_road() + "\n";
  // Written over the old text and then cut to its length: cutting a file with data to
  // nothing first makes some file systems write its old data out, which costs more than
  // the rest of the start.
  if (::pwrite(fd, me.data(), me.size(), 0) == static_cast<ssize_t>(me.size()))
    [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(me.size()));
  ::setenv(carrier_.c_str(), std::to_string(fd).c_str(), 1);
  return "";
}

void RoadLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  ::unsetenv(carrier_.c_str());
}

std::string lock_file_for(const std::string& file) {
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".JSN") == 0)
    return file.substr(0, file.size() - 4) + ".LCK";
  return file + ".LCK";
}

std::string this_road() {
  const char* terminal = ::ttyname(STDIN_FILENO);
  if (!terminal) terminal = ::ttyname(STDOUT_FILENO);
  return "process " + std::to_string(::getpid()) + " on " + (terminal ? terminal : "no terminal");
}

}  // namespace kvs::suite
