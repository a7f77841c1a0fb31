/*
 * Checks that files exist and reads them whole from the disk, refusing names that hold a NUL byte
 * and turning a failed read into a thrown Failure.
 */
#include "disk_files.h"

#include <sys/stat.h>

#include "failure.h"
#include "regular_file.h"

namespace kvs {
namespace {

// A C string ends at its first NUL, so without this check "A\0B" would be looked up as "A".
bool holds_nul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

}  // namespace

bool DiskFiles::exists(std::string_view name) {
  if (holds_nul(name)) return false;
  struct stat info {};
  return stat(std::string(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string DiskFiles::read_all(std::string_view name) {
  if (holds_nul(name)) throw Failure(code::file_not_found);
  RegularFile file = read_regular_file(std::string(name));
  switch (file.status) {
    case RegularFile::read: return std::move(file.bytes);
    case RegularFile::not_regular: throw Failure(code::file_not_found);
    case RegularFile::too_large: throw Failure(code::path_file_access);
    case RegularFile::cannot_open: break;
  }
  throw Failure(failure_code_for_errno(file.error, FileOperation::open_existing));
}

}  // namespace kvs
