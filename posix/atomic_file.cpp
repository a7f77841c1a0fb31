#include "posix/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <set>

#include "platform/failure.h"
#include "text/messages.h"

namespace kvs {

SaveCalls& save_calls() {
  static SaveCalls calls{::write, ::fsync, ::linkat, ::rename};
  return calls;
}

namespace {

[[noreturn]] void fail(int err) {
  throw Failure(failure_code_for_errno(err, FileOperation::write));
}

// Holds back every signal that arrives from outside for the life of the object: the
// handled ones (SIGHUP, SIGINT, SIGTERM) would otherwise end the program between the
// creation of a named temporary file and its removal, and the others whose default is
// to end the program would do the same. Those a fault raises (SIGSEGV, ...) are left
// alone, since holding them back cannot work.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&all, s);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// The file a path names once every link on the end of it is followed; a relative link
// is taken from the folder of the link. A link to a file that does not exist yet gives
// the name it would be created under.
std::string resolve_links(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (hops == 40) fail(ELOOP);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) fail(errno);
    if (static_cast<std::size_t>(n) >= sizeof target) fail(ENAMETOOLONG);
    std::string next(target, static_cast<std::size_t>(n));
    if (next.empty()) fail(ENOENT);
    if (next[0] != '/') {
      const auto slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = std::move(next);
  }
}

struct Names {
  std::string directory;  // "." for a bare name
  std::string prefix;     // the directory with its slash, "" for a bare name
  std::string temp_stem;  // ".<name>." ; a temporary file adds "<pid>." and six characters
  std::string own_stem;   // temp_stem + "<this process's id>."
  pid_t self = 0;         // this process's id
};

Names names_of(const std::string& path) {
  const auto slash = path.rfind('/');
  Names n;
  n.prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  n.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary name must fit in a directory entry whatever the file's name.
  n.temp_stem = "." + base.substr(0, 200) + ".";
  n.self = ::getpid();
  n.own_stem = n.temp_stem + std::to_string(n.self) + ".";
  return n;
}

bool write_all(int fd, std::string_view data, int& err) {
  while (!data.empty()) {
    const ssize_t n = save_calls().write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) {  // no progress on a regular file: the disk is full
      err = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes, sets the mode and flushes the open temporary file; the error number, or 0.
int fill(int fd, Pieces bytes, mode_t mode) {
  int err = 0;
  for (std::string_view piece : bytes)
    if (!write_all(fd, piece, err)) return err;
  if (::fchmod(fd, mode) != 0) return errno;
  if (save_calls().fsync(fd) != 0) return errno;
  return 0;
}

std::string random_suffix() {
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                                << 32};
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, ' ');
  for (char& c : s) c = letters[generator() % (sizeof letters - 1)];
  return s;
}

// Whether the system cannot make an unnamed file in that folder (an old kernel, or a
// file system without it), as against a real failure such as a missing folder.
bool unnamed_files_unsupported(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// The unnamed way: the complete, flushed file gets its temporary name only just before
// the rename, which follows at once. False when the system cannot do it this way
// (nothing is left behind then).
bool write_unnamed(const Names& n, const std::string& target, Pieces bytes, mode_t mode) {
#ifdef O_TMPFILE
  const int fd = ::open(n.directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (unnamed_files_unsupported(errno)) return false;
    fail(errno);
  }
  if (const int err = fill(fd, bytes, mode); err != 0) {
    ::close(fd);  // an unnamed file goes with its descriptor
    fail(err);
  }
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 100; ++tries) {
    std::string temp = n.prefix + n.own_stem + random_suffix();
    if (save_calls().linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, temp.c_str(),
                            AT_SYMLINK_FOLLOW) == 0) {
      // Renamed at once: the named file stands only between these two calls, so a
      // program killed meanwhile almost never leaves it behind. The descriptor goes
      // after that; the file was flushed and checked while it was open.
      const int renamed = save_calls().rename(temp.c_str(), target.c_str());
      const int err = errno;
      ::close(fd);
      if (renamed != 0) {
        ::unlink(temp.c_str());
        fail(err);
      }
      return true;
    }
    const int err = errno;
    if (err == EEXIST) continue;
    ::close(fd);
    // Without /proc the file cannot be given a name; the named way still works.
    if (err == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return false;
    fail(err);
  }
  ::close(fd);
  fail(EEXIST);
#else
  (void)n, (void)target, (void)bytes, (void)mode;
  return false;
#endif
}

// The named way: a new file with an unused temporary name, removed on any failure.
std::string write_named(const Names& n, Pieces bytes, mode_t mode) {
  std::string temp = n.prefix + n.own_stem + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail(errno);
  int err = fill(fd, bytes, mode);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    fail(err);
  }
  return temp;
}

// The process number in the rest of a temporary file's name ("<pid>." and six
// characters), 0 when the rest has the older form of six characters alone, -1 when it is
// no temporary file's.
long temp_owner(std::string_view rest) {
  if (rest.size() == 6) return 0;
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 9 || rest.size() != dot + 7) return -1;
  long pid = 0;
  for (char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9') return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Whether the process that wrote a temporary file is gone, so that its save cannot be
// going on any more.
bool owner_gone(long pid) {
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Temporary files of this file that a killed program left: ".<name>.<pid>." and six more
// characters (or, from older saves, ".<name>." and six), a regular file whose process is
// gone or that has not changed for more than a minute (no live save takes that long
// between creating and renaming).
//
// The folder is read in blocks of entries straight from the system, and the clock is
// asked only once a temporary file is seen: the look runs at every start of the main
// program, and a folder without strays should cost it little more than its reading.
void remove_stale(const Names& n) {
  const int dir = ::open(n.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (dir < 0) return;
  alignas(dirent64) char block[8192];
  std::time_t now = 0;
  for (;;) {
    const ssize_t got = ::getdents64(dir, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name.size() <= n.temp_stem.size() || name.substr(0, n.temp_stem.size()) != n.temp_stem)
        continue;
      const std::string_view rest = name.substr(n.temp_stem.size());
      const long owner = temp_owner(rest);
      if (owner < 0) continue;
      const bool gone = owner_gone(owner);
      struct stat info {};
      if (::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(info.st_mode)) continue;
      if (!gone) {
        if (now == 0) now = std::time(nullptr);
        if (now - info.st_mtime <= 60) continue;
      }
      ::unlinkat(dir, entry->d_name, 0);
    }
  }
  ::close(dir);
}

// Whether this process has yet to look for strays of the file. A stray is left only by a
// save that was killed, so one look per program start finds every one a killed program
// left, and the saves after it stay as cheap as the save itself. A child made by fork is
// a program of its own here.
bool first_save_of(const std::string& target, pid_t self) {
  static pid_t owner = 0;
  static std::set<std::string> looked;
  if (owner != self) {
    owner = self;
    looked.clear();
  }
  return looked.insert(target).second;
}

void write_file(const std::string& path, Pieces bytes, bool unnamed_first, bool clear_strays,
                bool follow_links = true) {
  SignalsHeld held;
  const std::string target = follow_links ? resolve_links(path) : path;
  const Names n = names_of(target);

  mode_t mode = 0600;
  struct stat old {};
  if ((follow_links ? ::stat(target.c_str(), &old) : ::lstat(target.c_str(), &old)) == 0) {
    // Only a regular file is replaced: a link, a FIFO, a device or a folder in its
    // place is left as it is.
    if (!follow_links && !S_ISREG(old.st_mode)) throw Failure(code::path_file_access);
    mode = old.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail(errno);
  }

  if (!unnamed_first || !write_unnamed(n, target, bytes, mode)) {
    const std::string temp = write_named(n, bytes, mode);
    if (save_calls().rename(temp.c_str(), target.c_str()) != 0) {
      const int err = errno;
      ::unlink(temp.c_str());
      fail(err);
    }
  }

  // The new file is in place from here on; the folder's flush makes the new name last
  // through a power cut. Some file systems cannot flush a folder; the rename is then as
  // safe as it gets.
  const int dir = ::open(n.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int err = dir < 0 ? errno : 0;
  if (dir >= 0) {
    if (save_calls().fsync(dir) != 0 && errno != EINVAL && errno != ENOTSUP) err = errno;
    ::close(dir);
  }
  if (err != 0)
    std::fprintf(stderr, "%s: written, but its folder could not be flushed: %s\n",
                 quoted_utf8(target).c_str(), std::strerror(err));
  if (clear_strays && first_save_of(target, n.self)) remove_stale(n);
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view bytes) {
  write_file(path, Pieces(&bytes, 1), true, true);
}

void write_file_atomically(const std::string& path, Pieces bytes) {
  write_file(path, bytes, true, true);
}

void write_file_atomically_named(const std::string& path, std::string_view bytes) {
  write_file(path, Pieces(&bytes, 1), false, true);
}

void write_file_in_place_atomically(const std::string& path, std::string_view bytes) {
  write_file(path, Pieces(&bytes, 1), true, true, false);
}

void write_file_atomically_leaving_strays(const std::string& path, Pieces bytes) {
  write_file(path, bytes, true, false);
}

void remove_stray_temporary_files(const std::string& path) {
  try {
    remove_stale(names_of(resolve_links(path)));
  } catch (const Failure&) {
    // A link that leads nowhere: there is no folder to look in.
  }
}

}  // namespace kvs
