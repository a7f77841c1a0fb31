/*
 * Records which programs were started or ended and with what, then leaves by throwing, as the real
 * calls never return.
 */
#include "fake_platform.h"

#include "failure.h"
#include "record_file.h"

namespace kvs {

void FakePrograms::set_missing(const std::string& name, int times) {
  missing_.emplace_back(name, times);
}

void FakePrograms::start(std::string_view name, const Record& record) {
  attempts.emplace_back(name);
  for (auto& [missing_name, times] : missing_) {
    // A count of -1 is never used up; a count of 2 fails two attempts and lets the third through.
    if (missing_name != name || times == 0) continue;
    if (times > 0) --times;
    throw Failure(code::file_not_found);
  }
  started = std::string(name);
  handed_over = record_from_json(record_to_json(record), "handed-over record");
  throw ProgramStarted{std::string(name)};
}

void FakePrograms::end(const Record& record, std::string_view message, int status) {
  kept = record;
  ended = ProgramExit{status, std::string(message)};
  throw *ended;
}

}  // namespace kvs
