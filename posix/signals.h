// The program's signal dispositions: every change is made here, so that the dispositions
// the program was started with can be put back before another program takes its place
// (a started program, a spooler command), and this program's own installed again when
// that start fails.
#pragma once

#include <signal.h>

namespace kvs {

// Sets the action for a signal, keeping the disposition the program was started with
// the first time the signal is changed.
void set_signal_action(int signal_number, const struct sigaction& action);
// Sets a signal's disposition to ignored, or to its default action (through
// set_signal_action).
void ignore_signal(int signal_number);
void use_default_action(int signal_number);
// The disposition the program was started with (the current one when it was never
// changed).
struct sigaction original_signal_action(int signal_number);
// Puts the signal back as the program was started with it.
void restore_signal(int signal_number);

// Installs `action` for a signal that is at its default action, in one call: the action
// is set, and when the disposition it replaced was not the default (ignored, or caught
// by someone else) that one is put back. The caller blocks the signals around it, so
// that none arrives while the action stands in for another disposition; a signal that
// came meanwhile is then dropped by its ignored disposition, or met by its own handler.
// True when the action was installed.
bool take_signal_at_default(int signal_number, const struct sigaction& action);

// Puts back every disposition the program was started with, in a child process before
// it runs a command. Only async-signal-safe calls, so that a child of fork may use it.
void restore_original_signals();
// Just before execve: puts back only the dispositions that the exec would not put back
// by itself. An exec sets every caught signal to its default action and keeps the
// ignored ones, so a signal caught here that was at its default action needs no call;
// an ignored one that was not (SIGPIPE for the printer), or a caught one that was
// ignored, does.
void prepare_signals_for_exec();
// Installs this program's dispositions again, when an execve has failed.
void reinstall_signals();

}  // namespace kvs
