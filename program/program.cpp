/*
 * Runs routines through the handler; step and hand_over both end in attempt, so the count of
 * routines in progress covers them too.
 */
#include "program/program.h"

#include "program/report.h"

namespace kvs {

void Program::attempt(const std::function<void()>& routine) {
  struct Count {
    int& routines;
    explicit Count(int& r) : routines(r) { ++routines; }
    // Counts down on a throw as well, so a failure passed outward leaves the outer depth right.
    ~Count() { --routines; }
  } count(routines_);
  kvs::attempt(handler, routine);
}

void Program::step(int place, const std::function<void()>& body) {
  attempt([&] {
    Place here(place);
    body();
  });
}

void Program::hand_over(const std::string& next, int place) {
  step(place, [&] { platform.programs.start(next, record); });
}

void Program::give_up(const Failure& failure, int save_place) {
  report_unrecoverable(platform, failure, name);
  save_before_exit(platform, record, save_place);
}

}  // namespace kvs
