/*
 * Stands in for the launcher between programs: starting, keeping, ending and rescuing leave what
 * they were given in public fields for a test to read. Starting and ending leave by throwing even
 * when they succeed, so the code under test unwinds as if its process had gone. Failures are
 * planned beforehand and used up as calls arrive.
 */
#include "testing/fake_platform.h"

#include <stdexcept>

#include "platform/failure.h"
#include "record/record_file.h"

namespace kvs {

void FakePrograms::set_missing(const std::string& name, int times) {
  fail(name, code::file_not_found, times);
}

void FakePrograms::fail(const std::string& name, int code, int times) {
  failures_.push_back({name, code, times});
}

void FakePrograms::fail_record_write(const std::string& name, int code, int times) {
  failures_.push_back({name, code, times, true});
}

void FakePrograms::set_broken(const std::string& name, int times) { fail(name, 0, times); }

void FakePrograms::start(std::string_view name, const Record& record) {
  attempts.emplace_back(name);
  // The first plan for the name with attempts left decides, and a used-up plan (0) is passed over.
  // With 70 planned once and then 61 twice, attempt 1 gives 70, attempts 2 and 3 give 61, and
  // attempt 4 starts the program.
  for (Planned& planned : failures_) {
    if (planned.name != name || planned.times == 0) continue;
    if (planned.times > 0) --planned.times;
    if (planned.code == 0) throw std::logic_error("a fault in starting " + planned.name);
    Failure failure(planned.code);
    failure.record_unwritten = planned.record_unwritten;
    throw failure;
  }
  started = std::string(name);
  handed_over = record_from_json(record_to_json(record), "handed-over record");
  throw ProgramStarted{std::string(name)};
}

void FakePrograms::keep(const Record& record) {
  // Names play no part here: a planned failure meets whichever write comes next.
  for (Planned& planned : keep_failures_) {
    if (planned.times == 0) continue;
    if (planned.times > 0) --planned.times;
    ++failed_keeps;
    Failure failure(planned.code);
    failure.record_unwritten = true;
    throw failure;
  }
  try {
    // Caught by reference and rethrown with a bare throw, so the flag set here travels on the same
    // exception.
    record_writes.push_back(record_from_json(record_to_json(record), "kept record"));
  } catch (Failure& failure) {  // a value that overflowed
    failure.record_unwritten = true;
    throw;
  }
}

void FakePrograms::end(const Record& record, std::string_view message, int status) {
  kept = record;
  ended = ProgramExit{status, std::string(message)};
  // A copy is thrown; `ended` stays for the test to read.
  throw *ended;
}

std::string FakePrograms::rescue(const Record& record) {
  if (rescue_error != 0) throw Failure(rescue_error);
  rescued = record_from_json(record_to_json(record), "rescued record");
  return rescue_path;
}

}  // namespace kvs
