#include "posix/road_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "posix/folder_open.h"
#include "text/messages.h"

namespace kvs::suite {
namespace {

// The locks taken and not settled yet.
std::vector<RoadLock*>& unsettled() {
  static std::vector<RoadLock*> locks;
  return locks;
}

bool same_file(int fd, const std::string& path, bool follow) {
  struct stat open_file {
  }, named{};
  if (::fstat(fd, &open_file) != 0) return false;
  if ((follow ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named)) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// The descriptor an earlier program of the road handed down for `path` (or, in a
// folder that cannot be written, for `guarded`), or -1: it must be open on that very
// file (a number alone may have been reused since).
int handed_down(const std::string& carrier, const std::string& path, const std::string& guarded) {
  const char* text = std::getenv(carrier.c_str());
  if (!text || !*text) return -1;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (*end != '\0' || number < 0 || number > 1 << 20) return -1;
  const int fd = static_cast<int>(number);
  if (same_file(fd, path, false)) return fd;
  struct stat info {};
  if (!guarded.empty() && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT &&
      same_file(fd, guarded, true))
    return fd;
  return -1;
}

// The lock of this kind that an earlier program of the road handed down, now that this
// road takes another: its descriptor is closed, so that the lock is let go. Only a
// regular file in a lock folder is taken for it (the number comes from the
// environment).
[[gnu::noinline]] void let_go_of_handed_down(const std::string& carrier, int taken) {
  const char* text = std::getenv(carrier.c_str());
  if (!text || !*text) return;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (*end != '\0' || number <= 2 || number > 1 << 20 || number == taken) return;
  const int fd = static_cast<int>(number);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return;
  const std::string where(target, static_cast<std::size_t>(n));
  if (where.find(std::string("/") + lock_folder_name + "/") == std::string::npos) return;
  ::close(fd);
}

// The holder's text as the lock file holds it, every byte that is not printable ASCII
// shown as \xNN: the text comes from a file anyone in the folder may write.
std::string holder_of(int fd) {
  char text[256];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string raw = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
  while (!raw.empty() && (raw.back() == '\n' || raw.back() == ' ')) raw.pop_back();
  std::string holder;
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127 || c == '\\') {
      static const char hex[] = "0123456789abcdef";
      holder +=
          c == '\\' ? std::string("\\\\") : std::string{'\\', 'x', hex[byte >> 4], hex[byte & 15]};
    } else {
      holder += c;
    }
  }
  return holder.empty() ? "another program (starting)" : holder;
}

[[noreturn]] void refuse(const std::string& path, const std::string& what) {
  throw LockProblem("the lock file " + quoted_utf8(path) + " " + what +
                    ": remove it and start again");
}

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a lock file";
  if (S_ISLNK(mode)) return "is a symbolic link, not a lock file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a lock file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a lock file";
  return "is not a regular file";
}

// Whether the folder that holds `path` cannot be written (a read-only mount, or a folder
// this user may not write in).
bool folder_read_only(const std::string& path) {
  const std::string folder = split_path(path).folder;
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 &&
         (errno == EROFS || errno == EACCES || errno == EPERM);
}

// The folder of a lock file. The road's locks live in one hidden folder beside the
// files they guard (".kvslocks"), made here when it is not there yet, never through a
// link; `made` says it was made now. -1 with errno set when it cannot be opened or
// made; ENOENT, with `parent_read_only`, when it is missing from a folder that cannot
// be written (nothing can be made there).
int open_lock_folder(const std::string& folder, bool& made, bool& parent_read_only) {
  made = false;
  parent_read_only = false;
  const FolderAndName where = split_path(folder);
  if (where.name != lock_folder_name)
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Mostly it is there: one open, which refuses a link in its place as the open beneath
  // its parent below does (the lock folder is one name of its parent).
  if (const int there = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      there >= 0 || errno != ENOENT)
    return there;
  const int parent = ::open(where.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return -1;
  int fd = open_beneath(parent, where.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (::mkdirat(parent, where.name.c_str(), 0700) == 0) {
      made = true;
    } else if (errno == EROFS || errno == EACCES || errno == EPERM) {
      parent_read_only = true;
      ::close(parent);
      errno = ENOENT;
      return -1;
    }
    fd = open_beneath(parent, where.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  const int err = errno;
  ::close(parent);
  errno = err;
  return fd;
}

}  // namespace

RoadLock::RoadLock(std::string carrier) : carrier_(std::move(carrier)) {}

RoadLock::~RoadLock() { release(); }

void RoadLock::settle() {
  if (std::erase(unsettled(), this) == 0 || fd_ < 0) return;
  if (!read_only_) {
    const std::string me = this_road() + "\n";
    // Written over the old text and then cut to its length: cutting a file with data to
    // nothing first makes some file systems write its old data out, which costs more
    // than the rest of the start.
    // A file no longer than the new text needs no cut.
    if (::pwrite(fd_, me.data(), me.size(), 0) == static_cast<ssize_t>(me.size()) &&
        text_size_ > static_cast<off_t>(me.size())) [[maybe_unused]]
      const int cut = ::ftruncate(fd_, static_cast<off_t>(me.size()));
  }
  ::setenv(carrier_.c_str(), std::to_string(fd_).c_str(), 1);
}

void settle_road_locks() {
  // A copy: each lock settled takes itself off the list.
  for (RoadLock* lock : std::vector<RoadLock*>(unsettled())) lock->settle();
}

std::string RoadLock::take(const std::string& path, const std::string& guarded) {
  if (fd_ >= 0 && path == path_) return "";
  if (const int fd = handed_down(carrier_, path, guarded); fd >= 0 && fd != fd_) {
    // Taking it again through the same open file cannot conflict with itself.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      release();
      fd_ = fd;
      path_ = path;
      read_only_ = folder_read_only(path);
      ::setenv(carrier_.c_str(), std::to_string(fd).c_str(), 1);
      return "";
    }
  }
  const FolderAndName where = split_path(path);
  bool made_folder = false;
  bool no_folder = false;  // the lock folder is missing from a folder that takes no file
  int folder = open_lock_folder(where.folder, made_folder, no_folder);
  if (folder < 0 && !no_folder) {
    const int err = errno;
    struct stat info {};
    if (::lstat(where.folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      const std::string what = S_ISREG(info.st_mode) ? "is a file" : kind_of(info.st_mode);
      refuse(path, "cannot be reached (its folder " + quoted_utf8(where.folder) + " " +
                       what.substr(0, what.find(',')) + ")");
    }
    refuse(path, std::string("cannot be reached (") + std::strerror(err) + ")");
  }
  // A lock folder made for a lock that is not taken after all goes again (only while
  // it is empty: another road's lock file keeps it).
  struct UndoFolder {
    const std::string& folder;
    bool on;
    ~UndoFolder() {
      if (on) ::rmdir(folder.c_str());
    }
  } undo{where.folder, made_folder};
  if (no_folder)
    folder = ::open(split_path(where.folder).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) refuse(path, std::string("cannot be reached (") + std::strerror(errno) + ")");
  // What is there is looked at first, so that a device in the lock file's place is never
  // opened (opening some devices does something).
  if (struct stat there{};
      ::fstatat(folder, where.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(there.st_mode)) {
    ::close(folder);
    refuse(path, kind_of(there.st_mode));
  }
  // Not close-on-exec: the lock must go with the road into its next programs.
  // Non-blocking, so that a FIFO put in its place cannot make the start wait.
  bool made = false;
  bool read_only = false;
  bool on_guarded = false;  // the guarded file or folder is locked, not a lock file
  int fd = -1;
  if (no_folder)
    errno = EROFS;
  else
    fd = open_beneath(folder, where.name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    fd = open_beneath(folder, where.name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_NONBLOCK, 0600);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST)  // made meanwhile by another start
      fd = open_beneath(folder, where.name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  int err = fd < 0 ? errno : 0;
  if (fd < 0 && (err == EROFS || err == EACCES || err == EPERM) &&
      (no_folder || folder_read_only(path))) {
    // Nothing can be saved in this folder; a second road there is refused all the same.
    read_only = true;
    if (no_folder) {
      fd = -1;
      errno = ENOENT;
    } else {
      fd = open_beneath(folder, where.name, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    }
    err = fd < 0 ? errno : 0;
    if (fd < 0 && err == ENOENT) {
      fd = guarded.empty() ? -1 : ::open(guarded.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
      err = fd < 0 ? errno : 0;
      on_guarded = fd >= 0;
      if (fd < 0 && (guarded.empty() || err == ENOENT)) {
        // Nothing there to lock, and nothing that could be saved over: a new client
        // in a folder that takes no file.
        ::close(folder);
        release();
        path_ = path;
        read_only_ = true;
        return "";
      }
    }
  }
  ::close(folder);
  if (fd < 0) {
    struct stat info {};
    if (err == ELOOP || err == EISDIR || err == ENXIO || err == ENODEV ||
        (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
      if (::lstat(path.c_str(), &info) == 0) refuse(path, kind_of(info.st_mode));
    }
    refuse(path, std::string("cannot be opened (") + std::strerror(err) + ")");
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 ||
      (!S_ISREG(info.st_mode) && !(on_guarded && S_ISDIR(info.st_mode)))) {
    const mode_t mode = info.st_mode;
    ::close(fd);
    refuse(path, kind_of(mode));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lock_err = errno;
    if (lock_err == EWOULDBLOCK) {
      // A guarded file holds no holder's text (a client file holds the client), and in a
      // folder that cannot be written the lock file's text is an earlier road's.
      const std::string holder =
          read_only ? "another window (this folder cannot be written)" : holder_of(fd);
      ::close(fd);
      return holder;
    }
    ::close(fd);
    if (made) ::unlink(path.c_str());
    refuse(path, std::string("cannot be locked (") + std::strerror(lock_err) + ")");
  }
  release();
  let_go_of_handed_down(carrier_, fd);
  fd_ = fd;
  path_ = path;
  made_ = made;
  made_folder_ = made_folder;
  undo.on = false;
  read_only_ = read_only;
  text_size_ = info.st_size;
  unsettled().push_back(this);
  return "";
}

void RoadLock::release() {
  std::erase(unsettled(), this);
  read_only_ = false;
  made_ = false;
  made_folder_ = false;
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  ::unsetenv(carrier_.c_str());
}

void RoadLock::abandon() {
  // Removed while still held, so that no other start can have taken it meanwhile.
  const bool made_folder = made_folder_;
  if (fd_ >= 0 && made_ && same_file(fd_, path_, false)) ::unlink(path_.c_str());
  release();
  if (made_folder) ::rmdir(split_path(path_).folder.c_str());  // only while it is empty
}

bool folder_cannot_be_written(const std::string& folder) { return folder_read_only(folder + "/."); }

std::string road_client_folder() {
  const char* folder = std::getenv("KVS_CLIENT_FOLDER");
  return folder && *folder ? folder : ".";
}

void set_road_client_folder(const std::string& folder) {
  if (folder.empty() || folder == ".")
    ::unsetenv("KVS_CLIENT_FOLDER");
  else
    ::setenv("KVS_CLIENT_FOLDER", folder.c_str(), 1);
}

std::string terminal_name(int fd) {
  struct stat open_one {};
  if (::fstat(fd, &open_one) != 0 || !S_ISCHR(open_one.st_mode)) return "";
  constexpr unsigned first_pts_major = 136, last_pts_major = 143;
  const unsigned major_number = major(open_one.st_rdev);
  if (major_number >= first_pts_major && major_number <= last_pts_major) {
    const std::string name = "/dev/pts/" + std::to_string((major_number - first_pts_major) * 256 +
                                                          minor(open_one.st_rdev));
    struct stat named {};
    if (::stat(name.c_str(), &named) == 0 && named.st_dev == open_one.st_dev &&
        named.st_ino == open_one.st_ino)
      return name;
  }
  const char* name = ::ttyname(fd);
  return name ? name : "";
}

std::string this_road() {
  // Named once for each process: naming the terminal takes system calls, and a start
  // takes two locks.
  static pid_t named_for = -1;
  static std::string road;
  const pid_t me = ::getpid();
  if (me == named_for) return road;
  std::string terminal = terminal_name(STDIN_FILENO);
  if (terminal.empty()) terminal = terminal_name(STDOUT_FILENO);
  road = "process " + std::to_string(me) + " on " + (terminal.empty() ? "no terminal" : terminal);
  named_for = me;
  return road;
}

}  // namespace kvs::suite
