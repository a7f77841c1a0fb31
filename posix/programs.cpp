#include "posix/programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "posix/atomic_file.h"
#include "platform/failure.h"
#include "text/messages.h"
#include "record/record_file.h"
#include "record/rescue_file.h"
#include "posix/road_lock.h"
#include "posix/signals.h"
#include "posix/terminal.h"

extern char** environ;

namespace kvs {
namespace {

// A program name is one plain file name of the program directory.
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Record files up to this size are compared with the record before a hand-over; a
// larger one (large values another program carries in it) is written as it is, so
// that its text is never built whole beside the values kept.
constexpr off_t compared_size = 64 * 1024;

// The record file as it stands, open for reading; closed with the object.
struct OpenFile {
  // Never waits: a FIFO put in the record file's place opens at once, and is then no
  // regular file.
  explicit OpenFile(const std::string& path)
      : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

// True when the open file of `size` bytes holds `text` byte for byte, and nothing more.
bool file_holds(int fd, off_t size, std::string_view text) {
  if (static_cast<std::uint64_t>(size) != text.size()) return false;
  char buffer[16384];
  std::size_t at = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 && at == text.size();
    const auto got = static_cast<std::size_t>(n);
    if (got > text.size() - at || std::memcmp(buffer, text.data() + at, got) != 0) return false;
    at += got;
  }
}

}  // namespace

std::string program_directory() {
  if (const char* dir = std::getenv("KVS_PROGRAMS"); dir && *dir) return dir;
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

ExecPrograms::ExecPrograms(Terminal* terminal, std::string record_path, std::string directory)
    : terminal_(terminal), record_path_(std::move(record_path)), directory_(std::move(directory)) {}

const std::string& ExecPrograms::directory() {
  if (directory_.empty()) directory_ = program_directory();
  return directory_;
}

void ExecPrograms::start(std::string_view name, const Record& record) {
  if (!plain_name(name)) throw Failure(code::file_not_found);
  const std::string path = directory() + "/" + std::string(name);
  if (!executable_file(path)) throw Failure(code::file_not_found);
  try {
    hand_on(record);
  } catch (Failure& failure) {
    failure.record_unwritten = true;  // the caller still holds the only copy
    throw;
  }
  const std::string program(name);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  suite::settle_road_locks();  // the next program is handed the road's locks
  if (terminal_) terminal_->suspend();
  // The started program gets the signal dispositions this one was started with (an
  // ignored SIGPIPE of the printer must not reach it); ours come back if it fails. The
  // exec itself puts the caught signals back to their default action.
  prepare_signals_for_exec();
  // After a hang-up the next program (the saving one) must not die of the hang-ups that
  // a closing window still sends: an ignored SIGHUP stays ignored across execve.
  if (terminal_ && terminal_->hung_up()) ::signal(SIGHUP, SIG_IGN);
  ::execve(path.c_str(), argv.data(), environ);
  const int err = errno;
  reinstall_signals();
  if (terminal_) terminal_->resume();
  throw Failure(failure_code_for_errno(err));
}

void ExecPrograms::keep(const Record& record) {
  try {
    save_record_for_next_program(record_path_, record);
  } catch (Failure& failure) {
    failure.record_unwritten = true;
    throw;
  }
}

std::string ExecPrograms::time_of_day() const {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  char text[8] = "";
  if (::localtime_r(&now, &local)) std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

std::string ExecPrograms::date_and_time() const {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  char text[24] = "";
  if (::localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

void ExecPrograms::end(const Record& record, std::string_view message, int status) {
  std::string text(message);
  try {
    save_record(record_path_, record);
    text += " The record is kept in " + printable_utf8(record_path_) + ".";
  } catch (const Failure& failure) {
    std::string rescued;
    int rescue_error = 0;
    try {
      rescued = rescue(record);
    } catch (const Failure& f) {
      rescue_error = f.code;
    }
    text += " " + rescue_note(record_path_, failure.code, rescued, rescue_error);
    if (status == 0) status = 1;
  }
  throw ProgramExit{status, text};
}

void ExecPrograms::hand_on(const Record& record) {
  {
    const OpenFile file(record_path_);
    struct stat st;
    if (file.fd >= 0 && ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size <= compared_size) {
      // A record that the record file holds byte for byte already (the road's lock keeps
      // other roads from it) is handed on as it is: no temporary file, no flush, no
      // rename.
      const std::string text = record_to_json(record);  // failure 6 before the disk is touched
      if (file_holds(file.fd, st.st_size, text)) return;
      const std::string_view pieces[] = {text};
      write_file_atomically_leaving_strays(record_path_, Pieces(pieces));
      return;
    }
  }
  save_record_for_next_program(record_path_, record);
}

std::string ExecPrograms::rescue(const Record& record) { return write_rescue_file(record); }

}  // namespace kvs
