#include "signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

namespace kvs {
namespace {

// Indexed by signal number; a signal counts once changed.
struct Saved {
  bool changed = false;
  struct sigaction original {};
  struct sigaction current {};
};
Saved saved[NSIG];

bool known(int signal_number) { return signal_number > 0 && signal_number < NSIG; }

bool ignored(const struct sigaction& action) { return action.sa_handler == SIG_IGN; }

// The hexadecimal mask that follows `label` in the process status text; false when it
// is not there.
bool status_mask(std::string_view status, std::string_view label, std::uint64_t& mask) {
  const std::size_t at = status.find(label);
  if (at == std::string_view::npos) return false;
  std::size_t i = at + label.size();
  while (i < status.size() && (status[i] == ' ' || status[i] == '\t')) ++i;
  mask = 0;
  int digits = 0;
  for (; i < status.size() && digits < 16; ++i, ++digits) {
    const char c = status[i];
    int value;
    if (c >= '0' && c <= '9') {
      value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value = c - 'A' + 10;
    } else {
      break;
    }
    mask = mask << 4 | static_cast<std::uint64_t>(value);
  }
  return digits > 0;
}

// The ignored and caught sets from /proc/self/status, bit n - 1 for signal n.
bool ignored_and_caught(std::uint64_t& ignored_mask, std::uint64_t& caught_mask) {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char bytes[8192];
  std::size_t length = 0;
  for (ssize_t n; length < sizeof bytes &&
                  (n = ::read(fd, bytes + length, sizeof bytes - length)) != 0;) {
    if (n < 0) {
      ::close(fd);
      return false;
    }
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::string_view status(bytes, length);
  return status_mask(status, "\nSigIgn:", ignored_mask) &&
         status_mask(status, "\nSigCgt:", caught_mask);
}

}  // namespace

void set_signal_action(int signal_number, const struct sigaction& action) {
  if (!known(signal_number)) return;
  Saved& s = saved[signal_number];
  struct sigaction before {};
  if (::sigaction(signal_number, &action, &before) != 0) return;
  if (!s.changed) s.original = before;
  s.current = action;
  s.changed = true;
}

void ignore_signal(int signal_number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  set_signal_action(signal_number, ignore);
}

void use_default_action(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  set_signal_action(signal_number, default_action);
}

struct sigaction original_signal_action(int signal_number) {
  struct sigaction action {};
  if (!known(signal_number)) return action;
  if (saved[signal_number].changed) return saved[signal_number].original;
  ::sigaction(signal_number, nullptr, &action);
  return action;
}

void restore_signal(int signal_number) {
  if (!known(signal_number) || !saved[signal_number].changed) return;
  Saved& s = saved[signal_number];
  ::sigaction(signal_number, &s.original, nullptr);
  s.current = s.original;
}

sigset_t signals_at_default() {
  sigset_t set;
  sigemptyset(&set);
  std::uint64_t ignored_mask = 0, caught_mask = 0;
  if (NSIG - 1 <= 64 && ignored_and_caught(ignored_mask, caught_mask)) {
    for (int n = 1; n < NSIG; ++n)
      if (((ignored_mask | caught_mask) >> (n - 1) & 1) == 0) sigaddset(&set, n);
    return set;
  }
  for (int n = 1; n < NSIG; ++n) {
    struct sigaction now {};
    if (::sigaction(n, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) sigaddset(&set, n);
  }
  return set;
}

void restore_original_signals() {
  for (int n = 1; n < NSIG; ++n)
    if (saved[n].changed) ::sigaction(n, &saved[n].original, nullptr);
}

void prepare_signals_for_exec() {
  for (int n = 1; n < NSIG; ++n)
    if (saved[n].changed && ignored(saved[n].current) != ignored(saved[n].original))
      ::sigaction(n, &saved[n].original, nullptr);
}

void reinstall_signals() {
  for (int n = 1; n < NSIG; ++n)
    if (saved[n].changed) ::sigaction(n, &saved[n].current, nullptr);
}

}  // namespace kvs
