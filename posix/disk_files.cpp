/*
 * Lists, reads, compares, writes, locks and moves files through POSIX and Linux calls. A path
 * holding a NUL byte is turned away before it reaches the system. Listing gathers the matching
 * names first and looks them up afterwards, with helper threads when there are many. The
 * whole-file readers turn a RegularFile result into bytes or a Failure, while the range reader and
 * the comparison work on descriptors of their own. The two road locks are objects of the process
 * that outlive a call, so taking and dropping must name the same kind; a move uses a separate lock
 * that lasts only for the call.
 */
#include "posix/disk_files.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "posix/atomic_file.h"
#include "platform/failure.h"
#include "posix/folder_open.h"
#include "posix/regular_file.h"
#include "posix/road_lock.h"

namespace kvs {
namespace {

// The system's calls end a name at its first NUL, so "A\0B" would quietly reach the file "A".
// Callers test the view before making a C string of it.
bool holds_nul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// Gives FileKind::link only for a mode got without following links (lstat, or fstatat with
// AT_SYMLINK_NOFOLLOW); plain stat reports the link's target.
FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISLNK(mode)) return FileKind::link;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  return FileKind::other;
}

// Gives local time as 16 characters for a four-digit year, or an empty string when the time cannot
// be converted.
std::string local_minute(std::time_t when) {
  std::tm local{};
  if (!::localtime_r(&when, &local)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// Each of the files `names` of the folder open on `dir` looked at, no link followed:
// `infos[i]` filled and `looked[i]` set for each that could be. A large folder's files are
// looked at by a few helper threads side by side (the system's look-up of each name is
// most of a client list's time there); the helpers hold back every signal, which stay
// the program's own thread's to take. Where a helper cannot be had, this thread does its
// share.
void look_at_all(int dir, const std::vector<std::string>& names, std::vector<struct stat>& infos,
                 std::vector<char>& looked) {
  // Each index is written by one thread only, so no lock is needed. That holds because `looked` is
  // a vector of char: vector<bool> packs its flags into shared words, and neighbouring writes
  // would race.
  const auto look = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      looked[i] = ::fstatat(dir, names[i].c_str(), &infos[i], AT_SYMLINK_NOFOLLOW) == 0;
  };
  constexpr std::size_t alone = 1024;  // fewer files than this are looked at here alone
  constexpr std::size_t helpers = 3;
  if (names.size() < alone) {
    look(0, names.size());
    return;
  }
  // Rounded up, so that four shares cover all names: 3001 files give 751 each, starting at 0, 751,
  // 1502 and 2253, and the last one is cut to 748.
  const std::size_t share = (names.size() + helpers) / (helpers + 1);
  std::vector<std::thread> started;
  sigset_t all, before;
  sigfillset(&all);
  // A new thread inherits the mask of the one that starts it, so the signals are blocked before
  // the first helper is made; blocking them inside the helper would leave a gap.
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::size_t from = share;  // this thread's share is the first
  // `from` moves on only after a helper has started, so after a failure it still marks the first
  // file nobody has been given.
  for (; started.size() < helpers && from < names.size(); from += share) {
    try {
      started.emplace_back(look, from, std::min(from + share, names.size()));
    } catch (const std::system_error&) {
      break;  // no more threads: the rest is done here
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  look(0, std::min(share, names.size()));
  // What no helper took. When all of them started, `from` is at or past the end and this does
  // nothing.
  look(from, names.size());
  // The helpers write into the caller's vectors by reference, so they must be finished before this
  // returns.
  for (std::thread& helper : started) helper.join();
}

}  // namespace

bool DiskFiles::exists(std::string_view name) {
  if (holds_nul(name)) return false;
  struct stat info {};
  // stat follows links: a link to a regular file exists here, while a dangling one does not.
  return stat(std::string(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FileKind DiskFiles::kind(std::string_view name) {
  if (holds_nul(name) || name.empty()) return FileKind::absent;
  struct stat info {};
  // lstat looks at the name itself, so a dangling link is a link and not absent. A failed look-up
  // of whatever cause counts as absent.
  if (::lstat(std::string(name).c_str(), &info) != 0) return FileKind::absent;
  return kind_of(info.st_mode);
}

std::vector<FolderEntry> DiskFiles::list(std::string_view folder, std::string_view prefix,
                                         std::string_view suffix) {
  std::vector<FolderEntry> entries;
  if (holds_nul(folder)) return entries;
  DIR* dir = ::opendir(folder.empty() ? "." : std::string(folder).c_str());
  if (!dir) return entries;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    // The length test keeps prefix and suffix from sharing characters: with "AB" and "BC" the name
    // "ABC" has 3 characters, fewer than 4, and is passed over.
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    // Copied, because the next readdir may overwrite the entry the view points into.
    names.emplace_back(name);
  }
  std::vector<struct stat> infos(names.size());
  std::vector<char> looked(names.size(), 0);
  // Must come before closedir, which also closes the descriptor the names are looked up on.
  look_at_all(::dirfd(dir), names, infos, looked);
  ::closedir(dir);
  entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A file removed since its name was read cannot be looked at and is left out, not reported as
    // a failure.
    if (!looked[i]) continue;
    const std::string& name = names[i];
    const struct stat& info = infos[i];
    FolderEntry entry;
    entry.name = name;
    entry.kind = kind_of(info.st_mode);
    entry.size = entry.kind == FileKind::regular ? static_cast<std::uint64_t>(info.st_size) : 0;
    entry.modified = local_minute(info.st_mtime);
    entry.stamp = std::to_string(info.st_ino) + "." + std::to_string(info.st_ctim.tv_sec) + "." +
                  std::to_string(info.st_ctim.tv_nsec) + "." + std::to_string(info.st_size);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void DiskFiles::write_atomically(std::string_view name, std::string_view bytes) {
  if (holds_nul(name)) throw Failure(code::path_not_found);
  write_file_in_place_atomically(std::string(name), bytes);
}

void DiskFiles::write_through_links(std::string_view name, std::string_view bytes) {
  if (holds_nul(name)) throw Failure(code::path_not_found);
  write_file_atomically(std::string(name), bytes);
}

bool DiskFiles::cannot_be_written(std::string_view folder) {
  return !holds_nul(folder) &&
         suite::folder_cannot_be_written(folder.empty() ? "." : std::string(folder));
}

namespace {

// Static locals, made at the first call and returned by reference, so a later drop reaches the
// very lock that was taken.
suite::RoadLock& road_lock(Files::RoadLockKind kind) {
  static suite::RoadLock folder("KVS_ROAD_RECORD_LOCK");
  static suite::RoadLock client("KVS_ROAD_CLIENT_LOCK");
  return kind == Files::RoadLockKind::folder ? folder : client;
}

}  // namespace

Files::RoadLockTaken DiskFiles::take_road_lock(RoadLockKind kind, std::string_view lock_file,
                                               std::string_view guarded) {
  RoadLockTaken taken;
  if (holds_nul(lock_file) || holds_nul(guarded)) {
    taken.problem = "the lock file name holds a NUL byte";
    return taken;
  }
  suite::RoadLock& lock = road_lock(kind);
  try {
    // An empty answer means the lock was taken; otherwise it is the text naming who holds it. A
    // LockProblem becomes text as well and does not leave this method.
    taken.holder = lock.take(std::string(lock_file), std::string(guarded));
  } catch (const suite::LockProblem& problem) {
    taken.problem = problem.what();
  }
  taken.read_only = taken.taken() && lock.read_only();
  return taken;
}

void DiskFiles::drop_road_lock(RoadLockKind kind, bool remove_made) {
  if (remove_made)
    road_lock(kind).abandon();
  else
    road_lock(kind).release();
}

// Returns an empty string when the file has moved, otherwise the reason in words for the user.
std::string DiskFiles::move_client(std::string_view folder_name, std::string_view name,
                                   std::string_view subfolder, bool back) {
  // A slash would let the name or the subfolder reach outside the one folder this works in.
  if (holds_nul(folder_name) || holds_nul(name) || holds_nul(subfolder) || name.empty() ||
      name.find('/') != std::string_view::npos || subfolder.find('/') != std::string_view::npos)
    return "the name is not a file of this folder";
  const std::string folder_path = folder_name.empty() ? "." : std::string(folder_name);
  const std::string file(name);
  const std::string sub(subfolder);
  // The client's lock, for the move only: a client another road holds is not moved.
  suite::RoadLock lock("KVS_MOVE_CLIENT_LOCK");
  try {
    // The lock is named after the file's place in the main folder in both directions, so moving
    // out and moving back contend for the same one.
    const std::string holder = lock.take(lock_file_for(folder_path + "/" + file));
    if (!holder.empty()) return "it is open in " + holder;
  } catch (const suite::LockProblem& problem) {
    return problem.what();
  }
  struct Fds {
    int folder = -1, sub = -1;
    ~Fds() {
      if (folder >= 0) ::close(folder);
      if (sub >= 0) ::close(sub);
    }
  } fd;
  // For failures once the lock is held. The message is built before this runs, so abandoning the
  // lock cannot change the errno it reports.
  const auto failed = [&](const std::string& what) {
    lock.abandon();
    return what;
  };
  fd.folder = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd.folder < 0)
    return failed(std::string("the folder cannot be opened: ") + std::strerror(errno));
  fd.sub = open_beneath(fd.folder, sub, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Only a move into the subfolder makes it; when moving back, a missing one is a failure.
  if (fd.sub < 0 && errno == ENOENT && !back) {
    // EEXIST is accepted because another process may have made it meanwhile; the open that follows
    // decides whether it is usable.
    if (::mkdirat(fd.folder, sub.c_str(), 0700) != 0 && errno != EEXIST)
      return failed(sub + "/ cannot be made: " + std::strerror(errno));
    fd.sub = open_beneath(fd.folder, sub, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd.sub < 0) {
    // Kept because the fstatat below may overwrite errno, and the message should give the reason
    // the open failed.
    const int err = errno;
    struct stat info {};
    if (::fstatat(fd.folder, sub.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(info.st_mode))
      return failed(sub + " " + std::string(kind_text(kind_of(info.st_mode))) + ", not a folder");
    return failed(sub + "/ cannot be opened: " + std::strerror(err));
  }
  const int from = back ? fd.sub : fd.folder;
  const int to = back ? fd.folder : fd.sub;
  struct stat info {};
  if (::fstatat(from, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return failed(file + " is not there");
  if (!S_ISREG(info.st_mode))
    return failed(file + " " + std::string(kind_text(kind_of(info.st_mode))) + ": not moved");
  // The check for an existing target and the rename are one step in the kernel; a separate look
  // beforehand would leave time for a file to appear and be overwritten.
  if (::renameat2(from, file.c_str(), to, file.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (err == EEXIST)
      return failed((back ? std::string() : sub + "/") + file +
                    " is there already: nothing is moved");
    return failed(file + " cannot be moved: " + std::strerror(err));
  }
  ::fsync(fd.sub);
  ::fsync(fd.folder);
  lock.abandon();
  return "";
}

namespace {

// A data file's bytes as read, or the failure it gives: 53 when it is no regular file,
// 75 when it is too large to read whole, otherwise the system error's code.
std::string bytes_or_failure(RegularFile file) {
  switch (file.status) {
    // Moved explicitly, since returning a member of a parameter would otherwise copy the whole
    // file.
    case RegularFile::read: return std::move(file.bytes);
    case RegularFile::not_regular: throw Failure(code::file_not_found);
    case RegularFile::too_large: throw Failure(code::path_file_access);
    case RegularFile::cannot_open: break;
  }
  throw Failure(failure_code_for_errno(file.error, FileOperation::open_existing));
}

}  // namespace

std::string DiskFiles::read_all(std::string_view name) {
  if (holds_nul(name)) throw Failure(code::file_not_found);
  RegularFile file = read_regular_file(std::string(name));
  return bytes_or_failure(std::move(file));
}

// Any failure to open or read counts as a difference, so false does not tell whether the file
// exists.
bool DiskFiles::same_bytes(std::string_view name, std::string_view bytes) {
  if (holds_nul(name)) return false;
  // Opened as read_regular_file opens it, and compared a piece at a time.
  const int fd = ::open(std::string(name).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // A different size settles the answer without reading any data.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(bytes.size()))
    return false;
  char piece[4096];
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Reached after a full last piece: 8192 equal bytes take two full reads and a third that gives
    // 0.
    if (n == 0) return bytes.empty();  // the end, where the bytes end too
    const auto got = static_cast<std::size_t>(n);
    // The file may have grown since fstat. Testing the length first keeps memcmp from reading past
    // the end of `bytes`.
    if (got > bytes.size() || std::memcmp(piece, bytes.data(), got) != 0) return false;
    bytes.remove_prefix(got);
    // A piece short of its room is the file's end: the file has no more to give.
    if (got < sizeof piece) return bytes.empty();
  }
}

std::string DiskFiles::read_client(std::string_view name) {
  if (holds_nul(name) || name.empty()) throw Failure(code::file_not_found);
  const FolderAndName where = split_path(std::string(name));
  const int folder = ::open(where.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) throw Failure(failure_code_for_errno(errno, FileOperation::open_existing));
  const int fd = open_beneath(folder, where.name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // Saved before close, which may change errno.
  const int err = errno;
  ::close(folder);
  if (fd < 0) {
    if (err == ELOOP) throw Failure(code::file_not_found);  // a link: no client file
    throw Failure(failure_code_for_errno(err, FileOperation::open_existing));
  }
  RegularFile file = read_regular_fd(fd);
  return bytes_or_failure(std::move(file));
}

std::string DiskFiles::read_at(std::string_view name, std::uint64_t offset, std::size_t length) {
  if (holds_nul(name)) throw Failure(code::file_not_found);
  // Opened as read_regular_file opens: a FIFO cannot make it wait, a terminal never
  // becomes the controlling one.
  const int fd = ::open(std::string(name).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Failure(failure_code_for_errno(errno, FileOperation::open_existing));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    throw Failure(failure_code_for_errno(errno, FileOperation::open_existing));
  if (!S_ISREG(info.st_mode)) throw Failure(code::file_not_found);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Must come before the subtraction below, which would wrap round for an offset past the end.
  if (offset >= size) return {};
  // Compared by subtraction because offset + length could overflow. With size 10, offset 8 and
  // length 5, two bytes are left and length becomes 2.
  if (length > size - offset) length = static_cast<std::size_t>(size - offset);
  std::string bytes(length, '\0');
  std::size_t have = 0;
  // pread may give fewer bytes than asked, so each turn continues at offset + have; an interrupted
  // call is simply repeated.
  while (have < length) {
    const ssize_t n =
        ::pread(fd, bytes.data() + have, length - have, static_cast<off_t>(offset + have));
    if (n > 0) {
      have += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;  // the file was cut short meanwhile
    } else if (errno != EINTR) {
      throw Failure(failure_code_for_errno(errno, FileOperation::open_existing));
    }
  }
  // Drops the zero filling that was not overwritten when the file ended early.
  bytes.resize(have);
  return bytes;
}

}  // namespace kvs
