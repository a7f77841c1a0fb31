#include "posix/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/failure.h"
#include "posix/programs.h"
#include "posix/signals.h"

namespace kvs {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting send looks whether the operator has stopped the run.
constexpr milliseconds stop_check_interval{50};
// How long a stopped run waits for its destination to take the last bytes (the printer
// reset) and for its spooler to end.
constexpr milliseconds stop_grace_limit{1'000};

// The printer's fault for an operating-system error number of a write.
int printer_code_for_errno(int err) {
  if (err == ENOSPC) return code::out_of_paper;
  if (err == EIO) return code::media_error;
  return code::device_io;
}

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whole milliseconds for poll, rounded up so that a wait never ends just short of its
// limit and spins.
int poll_milliseconds(Clock::duration d) {
  if (d <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<milliseconds>(d).count());
}

}  // namespace

std::string printer_destination() {
  if (const char* d = std::getenv("KVS_PRINTER"); d && *d) return d;
  return "KVSPRINT.PRN";
}

DevicePrinter::DevicePrinter(std::string destination, milliseconds wait_limit)
    : destination_(std::move(destination)), wait_limit_(wait_limit) {}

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
  if (destination_[0] == '|') {
    const std::string command = destination_.substr(1);
    const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
    start_spooler("/bin/sh", const_cast<char* const*>(arguments));
    return;
  }
  if (ends_with(destination_, ".pdf")) {
    // The converter is run directly: the file name comes from outside and must never
    // reach a shell.
    const std::string converter = program_directory() + "/KVSPDF";
    const char* arguments[] = {"KVSPDF", destination_.c_str(), nullptr};
    converter_ = true;
    start_spooler(converter.c_str(), const_cast<char* const*>(arguments));
    return;
  }
  // Opened and written without blocking: a FIFO that nobody reads is a printer that
  // cannot be opened, and a device that stops taking bytes is waited for with the
  // keyboard in view (a regular file never makes a write wait).
  const int fd = ::open(destination_.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) throw Failure(code::device_io);
  fd_ = fd;
}

void DevicePrinter::start_spooler(const char* program, char* const* arguments) {
  converter_message_.clear();
  // The converter's messages come back here, so that a PDF file that was not written
  // can be told with its cause.
  int message_fds[2] = {-1, -1};
  if (converter_ && ::pipe2(message_fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw Failure(code::device_io);
  const auto close_messages = [&] {
    if (message_fds[0] >= 0) ::close(message_fds[0]);
    if (message_fds[1] >= 0) ::close(message_fds[1]);
  };
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    close_messages();
    throw Failure(code::device_io);
  }
  // Only this end waits without blocking; the spooler reads its end as usual.
  const int flags = ::fcntl(pipe_fds[1], F_GETFL);
  if (flags < 0 || ::fcntl(pipe_fds[1], F_SETFL, flags | O_NONBLOCK) < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    close_messages();
    throw Failure(code::device_io);
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    close_messages();
    throw Failure(code::device_io);
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on. The command gets every signal
    // disposition as this program was started with it, and the terminal's handlers
    // are not its own.
    restore_original_signals();
    ::setpgid(0, 0);
    if (::dup2(pipe_fds[0], STDIN_FILENO) < 0) ::_exit(127);
    // The spooler's output and messages must not land on the operator's screen.
    const int null = ::open("/dev/null", O_WRONLY);
    const int messages = message_fds[1] >= 0 ? message_fds[1] : null;
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(messages, STDERR_FILENO) < 0)
      ::_exit(127);
    if (message_fds[1] >= 0) {
      // Blocking again for the converter, as a standard error is.
      const int message_flags = ::fcntl(STDERR_FILENO, F_GETFL);
      if (message_flags >= 0) ::fcntl(STDERR_FILENO, F_SETFL, message_flags & ~O_NONBLOCK);
    }
    // Nothing else of this program's goes with it: a lock that a client's road holds
    // must end with the road, not with a spooler that outlives it.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::execv(program, arguments);
    if (message_fds[1] >= 0) {
      static const char not_started[] = "KVSPDF could not be started from the program folder\n";
      [[maybe_unused]] const ssize_t said =
          ::write(STDERR_FILENO, not_started, sizeof not_started - 1);
    }
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so that it holds before any kill of the group
  if (message_fds[1] >= 0) ::close(message_fds[1]);
  message_fd_ = message_fds[0];
  ::close(pipe_fds[0]);
  fd_ = pipe_fds[1];
  child_ = pid;
}

DevicePrinter::Wait DevicePrinter::wait_for_room(Clock::time_point last_taken,
                                                 Clock::duration limit, bool stoppable) {
  Clock::time_point last_check = Clock::now();
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now - last_taken >= limit) return Wait::timed_out;
    if (stoppable && now - last_check >= stop_check_interval) {
      last_check = now;
      if (stop_requested()) return Wait::stopped;
    }
    Clock::duration slice = last_taken + limit - now;
    if (stoppable) slice = std::min(slice, last_check + stop_check_interval - now);
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, poll_milliseconds(slice));
    // Room, or an error that the write will meet and report.
    if (ready > 0) return Wait::room;
    if (ready < 0 && errno != EINTR) throw Failure(code::device_io);
  }
}

void DevicePrinter::send(std::string_view bytes) {
  timed_out_ = false;
  // Once the operator has stopped the run, what follows (the printer reset) goes out
  // if the destination takes it soon, and is dropped otherwise.
  if (stopped_ && stalled_after_stop_) return;
  if (fd_ < 0) open();
  const Clock::duration limit = stopped_ ? stop_grace() : Clock::duration(wait_limit_);
  Clock::time_point last_taken = Clock::now();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      last_taken = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      if (stopped_) return;  // nobody is told of a fault in a stopped run
      throw Failure(printer_code_for_errno(errno));
    }
    switch (wait_for_room(last_taken, limit, !stopped_)) {
      case Wait::room: break;
      case Wait::stopped: stopped_ = true; return;  // the rest is dropped
      case Wait::timed_out:
        if (stopped_) {
          stalled_after_stop_ = true;
          return;
        }
        timed_out_ = true;
        throw Failure(code::device_io);
    }
  }
}

Clock::duration DevicePrinter::stop_grace() const {
  return std::min(Clock::duration(wait_limit_), Clock::duration(stop_grace_limit));
}

int DevicePrinter::wait_for_spooler(Clock::duration limit) {
  const pid_t pid = child_;
  child_ = -1;
  // A pidfd tells when the spooler ends without waiting longer than needed; without
  // one, its end is looked for every few milliseconds.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const Clock::time_point deadline = Clock::now() + limit;
  bool ended_here = false;
  int status = 0;
  for (;;) {
    const pid_t waited = ::waitpid(pid, &status, ended_here ? 0 : WNOHANG);
    if (waited == pid) break;
    if (waited < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    if (waited != 0) continue;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      // Ended whole: a shell's command goes with it.
      if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
      ended_here = true;
    } else if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, poll_milliseconds(deadline - now));
    } else {
      const timespec nap{0, 2'000'000};
      ::nanosleep(&nap, nullptr);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended_here ? -1 : status;
}

void DevicePrinter::take_converter_message() {
  if (message_fd_ < 0) return;
  // The converter has ended: what it wrote is all there (a line or two), up to a limit.
  std::string said;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(message_fd_, buffer, sizeof buffer);
    if (n > 0 && said.size() < 8192) {
      said.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(message_fd_);
  message_fd_ = -1;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  const std::size_t start = said.rfind('\n');
  std::string line = start == std::string::npos ? said : said.substr(start + 1);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  converter_message_ = line;
}

void DevicePrinter::close() {
  const bool stopped = stopped_;
  const bool stalled = stalled_after_stop_;
  stopped_ = stalled_after_stop_ = false;
  timed_out_ = false;
  if (fd_ < 0) return;
  // A file system may report a failed write only now.
  const int close_error = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (child_ < 0) {
    if (close_error != 0 && close_error != EINTR && !stopped)
      throw Failure(printer_code_for_errno(close_error));
    return;
  }
  if (stopped) {
    // A stopped run waits only briefly for its spooler, and not at all for one that
    // took nothing since; its end is nobody's fault.
    wait_for_spooler(stalled ? Clock::duration::zero() : stop_grace());
    take_converter_message();
    return;
  }
  const int status = wait_for_spooler(wait_limit_);
  take_converter_message();
  if (status < 0) timed_out_ = true;
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure(code::device_io);
}

bool DevicePrinter::timed_out() {
  const bool was = timed_out_;
  timed_out_ = false;
  return was;
}

}  // namespace kvs
