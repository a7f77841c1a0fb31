#include "printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "failure.h"
#include "signals.h"

namespace kvs {
namespace {

// The printer's fault for an operating-system error number of a write.
int printer_code_for_errno(int err) {
  if (err == ENOSPC) return code::out_of_paper;
  if (err == EIO) return code::media_error;
  return code::device_io;
}

}  // namespace

std::string printer_destination() {
  if (const char* d = std::getenv("KVS_PRINTER"); d && *d) return d;
  return "KVSPRINT.PRN";
}

DevicePrinter::DevicePrinter(std::string destination) : destination_(std::move(destination)) {}

DevicePrinter::~DevicePrinter() {
  try {
    close();
  } catch (const Failure&) {
    // A print run that ends by starting another program has nobody left to tell.
  }
}

void DevicePrinter::open() {
  // A reader that goes away must be a failed write (EPIPE), not the end of the program.
  // Through the saved dispositions, so that a started program gets SIGPIPE as this one
  // was started with it.
  ignore_signal(SIGPIPE);
  // A program started with SIGCHLD ignored would have its spooler reaped unseen, and
  // every print run would count as failed.
  struct sigaction child_action {};
  if (::sigaction(SIGCHLD, nullptr, &child_action) == 0 && child_action.sa_handler == SIG_IGN)
    use_default_action(SIGCHLD);
  if (destination_.empty() || destination_.find('\0') != std::string::npos)
    throw Failure(code::device_io);
  if (destination_[0] != '|') {
    // Opened without waiting (a FIFO that nobody reads is a printer that cannot be
    // opened, not a hang), then written with waiting as a printer is.
    const int fd = ::open(destination_.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) throw Failure(code::device_io);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      ::close(fd);
      throw Failure(code::device_io);
    }
    fd_ = fd;
    return;
  }
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw Failure(code::device_io);
  const std::string command = destination_.substr(1);
  const char* shell_command = command.c_str();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    throw Failure(code::device_io);
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on. The command gets every signal
    // disposition as this program was started with it, and the terminal's handlers
    // are not its own.
    restore_original_signals();
    if (::dup2(pipe_fds[0], STDIN_FILENO) < 0) ::_exit(127);
    // The spooler's output and messages must not land on the operator's screen.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0)
      ::_exit(127);
    if (null > STDERR_FILENO) ::close(null);
    ::execl("/bin/sh", "sh", "-c", shell_command, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[0]);
  fd_ = pipe_fds[1];
  child_ = pid;
}

void DevicePrinter::send(std::string_view bytes) {
  if (fd_ < 0) open();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(printer_code_for_errno(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DevicePrinter::close() {
  if (fd_ < 0) return;
  // A file system may report a failed write only now.
  const int close_error = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (child_ < 0) {
    if (close_error != 0 && close_error != EINTR)
      throw Failure(printer_code_for_errno(close_error));
    return;
  }
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  child_ = -1;
  if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure(code::device_io);
}

}  // namespace kvs
