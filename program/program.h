// The context every program runs in: the platform, the record it was handed, its name
// and its error handler, with the ways a program runs its steps and hands the record to
// the next program. Each program keeps its own recovery rules in its own handler; what
// is the same everywhere (running a step under its place through the handler, the
// hand-over, the report and the save before exit) is written here once.
#pragma once

#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/platform.h"
#include "record/record.h"

namespace kvs {

class Program {
 public:
  Program(Platform& platform, Record& record, std::string name, Handler handler = {})
      : platform(platform), record(record), name(std::move(name)), handler(std::move(handler)) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Console& console() { return platform.console; }
  Keyboard& keyboard() { return platform.keyboard; }

  // Runs a routine that may be abandoned through the handler (see attempt); the routine
  // enters the places of its steps itself.
  void attempt(const std::function<void()>& routine);

  // Runs `body` as one step at place `place`, through the handler.
  void step(int place, const std::function<void()>& body);

  // Starts the program `next` with the record, at place `place`, through the handler.
  // `next` is read again at every try, so a handler that retries may change it first.
  // Comes back only when the handler gives the start up.
  void hand_over(const std::string& next, int place);

  // How many routines run through this context are in progress now (the one whose
  // failure the handler is looking at included): 1 for the outermost.
  int routines_in_progress() const { return routines_; }

  // The unrecoverable-error report with its key, then the save before exit at place
  // `save_place` (the record goes to KVSSTOR). Does not return.
  [[noreturn]] void give_up(const Failure& failure, int save_place);

  Platform& platform;
  Record& record;
  const std::string name;
  // The program's error handler, installed before its first step.
  Handler handler;

 private:
  int routines_ = 0;
};

}  // namespace kvs
