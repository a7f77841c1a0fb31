// The whole platform in memory, for running a program in-process in tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "testing/fakes.h"
#include "platform/platform.h"
#include "record/record.h"

namespace kvs {

// Thrown by FakePrograms when a program has been started: this program is gone.
struct ProgramStarted {
  std::string name;
};

// Records which program was started with which record, and can say "not found" or fail
// a chosen name with a chosen code.
class FakePrograms : public Programs {
 public:
  // `name` is not found for the next `times` attempts (always, when times is -1).
  void set_missing(const std::string& name, int times = -1);
  // Starting `name` fails with `code` for the next `times` attempts (always, when times
  // is -1): 61 or 70 for a record file that cannot be written at the hand-over, 57, ...
  // Nothing is started and the record is not handed over then.
  void fail(const std::string& name, int code, int times = -1);
  // Starting `name` fails as a record file that cannot be written does: `code` (76, 70,
  // 61) with record_unwritten set, for the next `times` attempts (always, when -1).
  void fail_record_write(const std::string& name, int code, int times = -1);
  // Starting `name` raises a programming error (an exception that is not a Failure) for
  // the next `times` attempts, as a fault in the program's own code would.
  void set_broken(const std::string& name, int times = -1);

  // keep() fails with `code` (61, 70, 76) for the next `times` writes (always, when
  // times is -1), with record_unwritten set; nothing is written then.
  void fail_keep(int code, int times = -1) { keep_failures_.push_back({"", code, times, true}); }

  // The record goes through the record file's text, as it does between real programs.
  void start(std::string_view name, const Record& record) override;
  // Each record written goes on `record_writes`, read back from its text.
  void keep(const Record& record) override;
  std::string time_of_day() const override { return clock; }
  std::string date_and_time() const override { return "2027-01-03 " + clock; }
  void end(const Record& record, std::string_view message, int status) override;
  std::string record_file() const override { return record_file_path; }
  // Keeps the record in `rescued` and gives rescue_path; fails with rescue_error when
  // that is not 0.
  std::string rescue(const Record& record) override;

  std::vector<std::string> attempts;  // every name asked for, found or not
  std::optional<std::string> started;
  std::optional<Record> handed_over;  // the record the started program received
  std::optional<ProgramExit> ended;
  std::optional<Record> kept;  // the record kept by end()
  std::string record_file_path = "KVSRETRN.JSON";
  std::string rescue_path = "/home/preparer/KVS-RESCUE-C01.json";
  int rescue_error = 0;
  std::optional<Record> rescued;      // the record written to a rescue file
  std::vector<Record> record_writes;  // every record keep() put in the record file
  int failed_keeps = 0;               // keep() calls that failed as planned
  std::string clock = "10:42";        // what time_of_day() says

 private:
  struct Planned {
    std::string name;
    int code;  // 0: a programming error
    int times;
    bool record_unwritten = false;
  };
  std::vector<Planned> failures_;
  std::vector<Planned> keep_failures_;
};

struct FakePlatform {
  FakeConsole console;
  FakeKeyboard keyboard{console};
  FakeFiles files;
  FakePrograms programs;
  FakePrinter printer;

  Platform platform() { return {console, keyboard, files, programs, printer}; }
};

}  // namespace kvs
