#include "posix/signals.h"

#include <cstdint>
#include <cstring>

namespace kvs {
namespace {

// A disposition as the kernel keeps it: the handler, the flags and the mask (the
// signals 1 to 64, the only ones the system has, in the mask's first word). Held so
// small, the table of every signal fits in a page or two, which a program's start then
// touches instead of a full struct sigaction (152 bytes) twice for each signal.
struct Disposition {
  void (*handler)(int, siginfo_t*, void*) = nullptr;
  std::uint64_t mask = 0;
  int flags = 0;
};
static_assert(sizeof(sigset_t) >= sizeof(std::uint64_t) && NSIG <= 65,
              "the signal mask's first word holds every signal");

Disposition kept(const struct sigaction& action) {
  Disposition d;
  d.handler = action.sa_sigaction;
  std::memcpy(&d.mask, &action.sa_mask, sizeof d.mask);
  d.flags = action.sa_flags;
  return d;
}

struct sigaction action_of(const Disposition& d) {
  struct sigaction action {};
  action.sa_sigaction = d.handler;
  std::memcpy(&action.sa_mask, &d.mask, sizeof d.mask);
  action.sa_flags = d.flags;
  return action;
}

// Indexed by signal number; a signal counts once changed.
struct Saved {
  bool changed = false;
  Disposition original{};
  Disposition current{};
};
Saved saved[NSIG];

bool known(int signal_number) { return signal_number > 0 && signal_number < NSIG; }

bool ignored(const Disposition& d) { return action_of(d).sa_handler == SIG_IGN; }

}  // namespace

void set_signal_action(int signal_number, const struct sigaction& action) {
  if (!known(signal_number)) return;
  Saved& s = saved[signal_number];
  struct sigaction before {};
  if (::sigaction(signal_number, &action, &before) != 0) return;
  if (!s.changed) s.original = kept(before);
  s.current = kept(action);
  s.changed = true;
}

bool take_signal_at_default(int signal_number, const struct sigaction& action) {
  if (!known(signal_number)) return false;
  Saved& s = saved[signal_number];
  struct sigaction before {};
  if (::sigaction(signal_number, &action, &before) != 0) return false;
  if (before.sa_handler != SIG_DFL) {
    ::sigaction(signal_number, &before, nullptr);
    return false;
  }
  if (!s.changed) s.original = kept(before);
  s.current = kept(action);
  s.changed = true;
  return true;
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
  if (saved[signal_number].changed) return action_of(saved[signal_number].original);
  ::sigaction(signal_number, nullptr, &action);
  return action;
}

void restore_signal(int signal_number) {
  if (!known(signal_number) || !saved[signal_number].changed) return;
  Saved& s = saved[signal_number];
  const struct sigaction original = action_of(s.original);
  ::sigaction(signal_number, &original, nullptr);
  s.current = s.original;
}

void restore_original_signals() {
  for (int n = 1; n < NSIG; ++n) {
    if (!saved[n].changed) continue;
    const struct sigaction original = action_of(saved[n].original);
    ::sigaction(n, &original, nullptr);
  }
}

void prepare_signals_for_exec() {
  for (int n = 1; n < NSIG; ++n)
    if (saved[n].changed && ignored(saved[n].current) != ignored(saved[n].original)) {
      const struct sigaction original = action_of(saved[n].original);
      ::sigaction(n, &original, nullptr);
    }
}

void reinstall_signals() {
  for (int n = 1; n < NSIG; ++n) {
    if (!saved[n].changed) continue;
    const struct sigaction current = action_of(saved[n].current);
    ::sigaction(n, &current, nullptr);
  }
}

}  // namespace kvs
