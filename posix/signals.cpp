/*
 * Remembers, in one static table indexed by signal number, the disposition found before the first
 * change and the one last set. Setting a signal fills its entry, and the functions that put back
 * or reinstall go through the marked entries only, so a signal never changed here is left alone.
 * The step before an exec leaves the table as it is, which lets reinstall_signals undo it when
 * execve fails.
 */
#include "signals.h"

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

}  // namespace

void set_signal_action(int signal_number, const struct sigaction& action) {
  if (!known(signal_number)) return;
  Saved& s = saved[signal_number];
  struct sigaction before {};
  if (::sigaction(signal_number, &action, &before) != 0) return;
  // Only the first change records the original: default, then ignored, then a handler still leaves
  // the default here.
  if (!s.changed) s.original = before;
  s.current = action;
  s.changed = true;
}

bool take_signal_at_default(int signal_number, const struct sigaction& action) {
  if (!known(signal_number)) return false;
  Saved& s = saved[signal_number];
  struct sigaction before {};
  if (::sigaction(signal_number, &action, &before) != 0) return false;
  // The test is on the disposition just replaced, so a signal this program itself ignored earlier
  // is refused too, its entry unchanged.
  if (before.sa_handler != SIG_DFL) {
    ::sigaction(signal_number, &before, nullptr);
    return false;
  }
  if (!s.changed) s.original = before;
  s.current = action;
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
  if (saved[signal_number].changed) return saved[signal_number].original;
  ::sigaction(signal_number, nullptr, &action);
  return action;
}

void restore_signal(int signal_number) {
  if (!known(signal_number) || !saved[signal_number].changed) return;
  Saved& s = saved[signal_number];
  ::sigaction(signal_number, &s.original, nullptr);
  // Otherwise a later reinstall_signals would bring the dropped action back.
  s.current = s.original;
}

void restore_original_signals() {
  for (int n = 1; n < NSIG; ++n)
    if (saved[n].changed) ::sigaction(n, &saved[n].original, nullptr);
}

void prepare_signals_for_exec() {
  // SIGINT going from default to a handler compares false with false and is skipped.
  for (int n = 1; n < NSIG; ++n)
    if (saved[n].changed && ignored(saved[n].current) != ignored(saved[n].original))
      ::sigaction(n, &saved[n].original, nullptr);
}

void reinstall_signals() {
  for (int n = 1; n < NSIG; ++n)
    if (saved[n].changed) ::sigaction(n, &saved[n].current, nullptr);
}

}  // namespace kvs
