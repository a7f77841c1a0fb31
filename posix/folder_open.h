// Opening a file by a plain name inside a folder without following a symbolic link at
// any step: the kernel's openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS where it
// has it, otherwise openat with O_NOFOLLOW (the name has no slash, so its last step is
// the only one).
#pragma once

#include <sys/types.h>

#include <string>

namespace kvs {

// The folder and the plain name of a path: "." and the path for a name without a slash.
struct FolderAndName {
  std::string folder;
  std::string name;
};
FolderAndName split_path(const std::string& path);

// openat2(folder, name, flags, mode) with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or its
// fallback; a descriptor, or -1 with errno set (ELOOP for a link).
int open_beneath(int folder, const std::string& name, int flags, mode_t mode = 0);

}  // namespace kvs
