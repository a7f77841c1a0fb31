// The rescue file on disk: made exclusively, written and flushed through the same
// calls as every other save (save_calls(), so that a test sees its flush).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "posix/atomic_file.h"
#include "platform/failure.h"
#include "record/record_file.h"
#include "record/rescue_file.h"

namespace kvs {
namespace {

// The client code as a safe part of a file name: letters and digits only.
std::string name_part(std::string_view client_code) {
  std::string part;
  for (char c : client_code)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) part += c;
  return part.substr(0, 16);
}

std::string stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "00000000-000000";
  if (::localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Writes `bytes` whole to a file that did not exist; the errno of the step that failed,
// 0 when the file is complete and on disk. A file begun and not finished is removed.
int write_new(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  int err = ::fchmod(fd, 0600) == 0 ? 0 : errno;  // whatever the umask
  for (std::size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = save_calls().write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      err = n < 0 ? errno : EIO;
    else
      done += static_cast<std::size_t>(n);
  }
  if (err == 0 && save_calls().fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    return err;
  }
  // The folder too, so that the new name lasts through a power cut (a folder that cannot
  // be flushed leaves the file as safe as it gets).
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    save_calls().fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace

std::vector<std::string> rescue_folders() {
  std::vector<std::string> folders;
  for (const char* name : {"HOME", "TMPDIR"})
    if (const char* dir = std::getenv(name); dir && *dir) folders.emplace_back(dir);
  folders.emplace_back("/tmp");
  return folders;
}

std::string write_rescue_file(const Record& record, const std::vector<std::string>& folders) {
  const std::string json = record_to_json(record);
  const std::string code = name_part(record.client_code);
  const std::string stem = "KVS-RESCUE-" + (code.empty() ? std::string() : code + "-") + stamp() +
                           "-" + std::to_string(::getpid());
  int err = ENOENT;
  for (const std::string& folder : folders) {
    const std::string base = folder + (folder.ends_with('/') ? "" : "/") + stem;
    // A second rescue of the same second takes the next free number.
    for (int n = 1; n <= 100; ++n) {
      const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
      err = write_new(path, json);
      if (err == 0) return path;
      if (err != EEXIST) break;
    }
  }
  throw Failure(failure_code_for_errno(err, FileOperation::write));
}

}  // namespace kvs
