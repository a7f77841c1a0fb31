// The whole platform in memory, for running a program in-process in tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fakes.h"
#include "platform.h"
#include "record.h"

namespace kvs {

// Thrown by FakePrograms when a program has been started: this program is gone.
struct ProgramStarted {
  std::string name;
};

// Records which program was started with which record, and can say "not found".
class FakePrograms : public Programs {
 public:
  // `name` is not found for the next `times` attempts (always, when times is -1).
  void set_missing(const std::string& name, int times = -1);

  // The record goes through the record file's text, as it does between real programs.
  void start(std::string_view name, const Record& record) override;
  void end(const Record& record, std::string_view message, int status) override;

  std::vector<std::string> attempts;  // every name asked for, found or not
  std::optional<std::string> started;
  std::optional<Record> handed_over;  // the record the started program received
  std::optional<ProgramExit> ended;
  std::optional<Record> kept;  // the record kept by end()

 private:
  std::vector<std::pair<std::string, int>> missing_;
};

struct FakePlatform {
  FakeConsole console;
  FakeKeyboard keyboard;
  FakeFiles files;
  FakePrograms programs;
  FakePrinter printer;

  Platform platform() { return {console, keyboard, files, programs, printer}; }
};

}  // namespace kvs
