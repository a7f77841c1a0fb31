// KVSMAIN's start: the client folder, the road's locks and the record file the road
// begins with, through the platform's Files alone, so that a test runs it on the fakes.
// A start that is refused reads, draws and changes nothing: no record file written, no
// lock file left behind.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

struct StartSettings {
  std::string record_file;         // the record file's path
  bool record_file_there = false;  // something is at that path (a link followed)
  std::string road_folder = ".";   // the client folder handed down by the road, if any
  bool dumb_terminal = false;      // standard output is a terminal that TERM names dumb
  bool on_a_terminal = false;      // standard input and output are terminals
  // The screen that asks for another client file when the client is held by another
  // road: the file typed, or "" to end.
  std::function<std::string(const std::string& why)> ask_another;
};

struct StartOutcome {
  int status = -1;             // the exit status of a refused start; -1: the road goes on
  std::string message;         // the refused start's one line for standard error
  std::string folder = ".";    // the road's client folder
  std::string notice;          // for the menu's first screen
  std::optional<Record> held;  // the record file as read, when it was not written anew
  bool clear_strays = false;   // the record file was kept: look for a killed save's strays
};

// "KVSMAIN [CLIENT-FILE]" up to its menu: `named` is the client file of the command
// line. The terminal is checked first; the client file must be a plain name of its
// folder and a regular file there; then the folder's record file and the client are
// locked for the road (a held folder ends the start; a held client may be traded for
// another file on a terminal); then the record file gets the client.
StartOutcome start_road(Files& files, const StartSettings& settings,
                        std::optional<std::string> named);

}  // namespace kvs::suite
