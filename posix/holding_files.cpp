/*
 * Creates, recognises, reads and removes per-process holding folders, and passes a held run from
 * one program to the next through environment variables. Nothing is kept in memory: ownership is
 * worked out anew from the folder's name, its type and its user on each call. Reading and removing
 * by path both go through own_folder, while the sweeps list the temporary folder and pick by
 * process id. note_held_print comes before the next program starts, and take_held_print undoes it
 * there.
 */
#include "posix/holding_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kvs {
namespace {

constexpr char folder_prefix[] = "KVSOUT-";
constexpr char file_name[] = "KVSOUT.prn";
constexpr std::size_t unique_length = 6;  // mkdtemp's XXXXXX

constexpr char hold_variable[] = "KVSOUT_HOLD";
constexpr char pdf_variable[] = "KVSOUT_PDF";
constexpr char printer_variable[] = "KVSOUT_PRINTER";
constexpr char printer_setting[] = "KVS_PRINTER";

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The temporary folder, without a slash at its end.
std::string temporary_folder() {
  std::string folder = variable("TMPDIR");
  // own_folder compares paths as text, so creation and checking must both get the folder's
  // spelling from here; changing TMPDIR in between makes existing files unrecognised.
  if (folder.empty() || folder[0] != '/') folder = "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The process a holding folder's name is for; 0 when the name is no holding folder's.
pid_t process_of(std::string_view name) {
  // For "KVSOUT-4321-AbC123" the prefix is cut off, the dash is found at 4, the 6 characters after
  // it match unique_length, and the result is 4321.
  const std::string_view prefix = folder_prefix;
  if (name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  // At most nine digits, so the number stays below the limit of a 32-bit pid_t.
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
  if (name.size() - dash - 1 != unique_length) return 0;
  pid_t pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  // Without slashes or dots the name is a single path step, which keeps "/../" out of the paths
  // own_folder accepts.
  for (char c : name.substr(dash + 1))
    if (c == '/' || c == '.' || c == '\0') return 0;
  return pid;
}

// Signal 0 delivers nothing and just tests for the process. EPERM means it exists under another
// user, so its folder stays.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the holding folder `name` of the folder open as `parent`: its holding file,
// then the folder itself, when it is a directory of this user and no link.
void remove_folder(int parent, const std::string& name) {
  // The checks and the file's removal go through this one descriptor, so both concern the same
  // directory even if the name is changed meanwhile.
  const int folder =
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  struct stat st {};
  const bool mine = ::fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (mine) ::unlinkat(folder, file_name, 0);
  ::close(folder);
  // Removing a directory fails while it still holds anything else, so a folder with other files in
  // it stays.
  if (mine) ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Removes the holding folders of the temporary folder whose process `which` picks.
template <typename Which>
void remove_folders(Which which) {
  const int parent = ::open(temporary_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  // closedir closes the descriptor it was given, so the listing gets a duplicate and `parent`
  // stays usable for remove_folder.
  const int listed = ::dup(parent);
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    ::close(parent);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    const pid_t pid = process_of(name);
    // Names that are no holding folder's give 0, which must not reach kill: there 0 means the
    // caller's own process group.
    if (pid > 0 && which(pid)) remove_folder(parent, name);
  }
  ::closedir(entries);
  ::close(parent);
}

// The name of a holding file's folder when `path` is one of this road's (the folder
// checked to be a directory of this user, not a link); "" otherwise.
std::string own_folder(const std::string& path) {
  const std::string folder = temporary_folder();
  const std::string head = folder == "/" ? "/" : folder + "/";
  const std::string tail = std::string("/") + file_name;
  // The length test comes first so that head and tail cannot overlap and the middle part is never
  // empty.
  if (path.size() <= head.size() + tail.size() || path.compare(0, head.size(), head) != 0 ||
      path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
    return "";
  const std::string name = path.substr(head.size(), path.size() - head.size() - tail.size());
  if (process_of(name) != ::getpid()) return "";
  struct stat st {};
  if (::lstat((head + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return "";
  return name;
}

}  // namespace

std::string new_holding_file() {
  remove_abandoned_holding_files();
  std::string folder = temporary_folder();
  if (folder != "/") folder += '/';
  folder += folder_prefix + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp writes the unique characters over the X's in place, so `folder` holds the real name
  // afterwards.
  if (::mkdtemp(folder.data()) == nullptr) return "";
  const std::string file = folder + "/" + file_name;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    ::rmdir(folder.c_str());
    return "";
  }
  ::close(fd);
  return file;
}

bool own_holding_file(const std::string& path) { return !own_folder(path).empty(); }

std::optional<std::string> read_holding_file(const std::string& path) {
  if (!own_holding_file(path)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Checked on the open descriptor, so that what is read is the very file that was tested.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      // An interrupted read is tried again; any other error drops the bytes so far, so a caller
      // never takes part of a file for the whole.
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

void remove_holding_file(const std::string& path) {
  const std::string name = own_folder(path);
  if (name.empty()) return;
  const int parent = ::open(temporary_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  // Just the checked name is passed on, and remove_folder repeats the type and user checks on the
  // folder it opens.
  remove_folder(parent, name);
  ::close(parent);
}

void remove_own_holding_files() {
  const pid_t self = ::getpid();
  remove_folders([self](pid_t pid) { return pid == self; });
}

void remove_abandoned_holding_files() {
  remove_folders([](pid_t pid) { return process_gone(pid); });
}

// The printer in use is saved first, because the last step overwrites KVS_PRINTER with the holding
// file's path.
void note_held_print(const HeldPrint& run) {
  if (const char* was = std::getenv(printer_setting))
    ::setenv(printer_variable, was, 1);
  else
    ::unsetenv(printer_variable);
  ::setenv(hold_variable, run.file.c_str(), 1);
  ::setenv(pdf_variable, run.pdf.c_str(), 1);
  ::setenv(printer_setting, run.file.c_str(), 1);
}

HeldPrint take_held_print() {
  // Without a note KVS_PRINTER must stay as it is: the absent KVSOUT_PRINTER would otherwise be
  // read as "was unset" and clear it.
  if (std::getenv(hold_variable) == nullptr) return {};
  HeldPrint run{variable(hold_variable), variable(pdf_variable)};
  if (const char* was = std::getenv(printer_variable))
    ::setenv(printer_setting, was, 1);
  else
    ::unsetenv(printer_setting);
  ::unsetenv(hold_variable);
  ::unsetenv(pdf_variable);
  ::unsetenv(printer_variable);
  // Tested after the environment is restored, so a refused note is used up too and the printer no
  // longer points at its file.
  if (!own_holding_file(run.file)) return {};
  return run;
}

}  // namespace kvs
