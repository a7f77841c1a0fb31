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

// Puts back every disposition the program was started with, before execve and in a
// child process before it runs a command. Only async-signal-safe calls, so that a child
// of fork may use it.
void restore_original_signals();
// Installs this program's dispositions again, when an execve has failed.
void reinstall_signals();

}  // namespace kvs
