/*
 * Opens a name relative to an already open folder, asking openat2 first and falling back to
 * openat. The first ENOSYS or EPERM clears a flag shared by the whole process, so later calls go
 * straight to the fallback.
 */
#include "posix/folder_open.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "record/client_files.h"

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace kvs {

FolderAndName split_path(const std::string& path) { return {folder_of(path), name_of(path)}; }

int open_beneath(int folder, const std::string& name, int flags, mode_t mode) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
  static bool kernel_has_it = true;
  if (kernel_has_it) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    for (;;) {
      const long fd = ::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EINTR) continue;
      if (errno != ENOSYS && errno != EPERM) return -1;  // EPERM: a filter refused the call
      break;
    }
    kernel_has_it = false;
  }
#endif
  // O_NOFOLLOW guards the last step alone: in "a/b" a link at "a" would be followed, so the
  // fallback refuses the name.
  if (name.find('/') != std::string::npos) {
    errno = EXDEV;
    return -1;
  }
  return ::openat(folder, name.c_str(), flags | O_NOFOLLOW, mode);
}

}  // namespace kvs
