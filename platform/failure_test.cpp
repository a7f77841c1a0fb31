#include "platform/failure.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "platform/platform.h"

namespace kvs {
namespace {

// What a handler was given, in order.
struct Seen {
  int code;
  int place;
  bool internal;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.code << ", " << s.place << (s.internal ? ", internal}" : "}");
}

TEST(Attempt, AFailureGoesToTheHandlerWhichAbandonsOrRetries) {
  std::vector<Seen> seen;
  int runs = 0;
  attempt(
      [&](const Failure& f) {
        seen.push_back({f.code, f.place, f.internal});
        return runs < 3 ? Recovery::retry : Recovery::abandon;
      },
      [&] {
        ++runs;
        Place place(100 + runs);
        throw Failure(code::disk_full);
      });
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(seen, (std::vector<Seen>{{61, 101, false}, {61, 102, false}, {61, 103, false}}));
  EXPECT_EQ(current_place(), 0);
}

// The key read after a message fails: the handler sees that failure at the key read's
// place, not at the place of the routine that failed first, and what it answers then
// is what happens to the routine.
TEST(Attempt, AFailureOfTheRecoveryGoesThroughTheHandlerAsItsOwn) {
  std::vector<Seen> seen;
  int runs = 0;
  Place outer(5);
  attempt(
      [&](const Failure& f) {
        seen.push_back({f.code, f.place, f.internal});
        if (f.place == 10) {
          Place key_read(20);
          throw Failure(code::input_past_end);
        }
        return Recovery::retry;
      },
      [&] {
        Place place(10);
        if (++runs == 1) throw Failure(code::file_not_found);
      });
  EXPECT_EQ(seen, (std::vector<Seen>{{53, 10, false}, {62, 20, false}}));
  EXPECT_EQ(runs, 2);  // retried, as the handler said for the key read's failure
  EXPECT_EQ(current_place(), 5);
}

// Only a failure and running out of memory may be abandoned for: any other exception is
// a programming error, handed over as internal failure 51 at the innermost place it
// left, and it goes on outward when the handler returns for it.
TEST(Attempt, ProgrammingErrorsAreInternalAndNeverAbandoned) {
  struct Case {
    std::function<void()> raise;
    Seen expected;
  };
  const Case cases[] = {
      {[] { throw std::logic_error("bug"); }, {51, 32, true}},
      {[] { throw std::out_of_range("index"); }, {51, 32, true}},
      {[] { throw std::bad_alloc(); }, {7, 32, false}},
      {[] { throw Failure(code::overflow); }, {6, 32, false}},
  };
  for (const Case& c : cases) {
    std::vector<Seen> seen;
    bool thrown_on = false;
    try {
      attempt(
          [&](const Failure& f) {
            seen.push_back({f.code, f.place, f.internal});
            return Recovery::abandon;
          },
          [&] {
            Place step(31);
            Place inner(32);
            c.raise();
          });
    } catch (const Failure& f) {
      thrown_on = true;
      EXPECT_TRUE(f.internal);
      EXPECT_EQ(f.place, 32);
    }
    EXPECT_EQ(seen, std::vector<Seen>{c.expected});
    EXPECT_EQ(thrown_on, c.expected.internal) << c.expected;
    EXPECT_EQ(current_place(), 0);
  }
}

TEST(Attempt, AProgrammingErrorRaisedOutsideAnyPlaceOfTheRoutineHasTheEnclosingPlace) {
  Place enclosing(7);
  Seen seen{};
  EXPECT_THROW(attempt(
                   [&](const Failure& f) {
                     seen = {f.code, f.place, f.internal};
                     return Recovery::retry;
                   },
                   [] { throw std::runtime_error("bug"); }),
               Failure);
  EXPECT_EQ(seen, (Seen{51, 7, true}));
}

// An exception caught inside the routine leaves no note behind once the routine has
// gone on to another step: a later programming error is reported at its own place.
TEST(Attempt, AnExceptionCaughtInsideTheRoutineDoesNotLendItsPlace) {
  Seen seen{};
  EXPECT_THROW(attempt(
                   [&](const Failure& f) {
                     seen = {f.code, f.place, f.internal};
                     return Recovery::abandon;
                   },
                   [] {
                     Place step(40);
                     try {
                       Place deep(41);
                       throw std::runtime_error("handled here");
                     } catch (const std::exception&) {
                     }
                     { Place next(42); }
                     throw std::logic_error("bug");
                   }),
               Failure);
  EXPECT_EQ(seen, (Seen{51, 40, true}));
}

TEST(Attempt, ARecoveryThatFailsForEverIsThrownOnOutward) {
  int calls = 0;
  try {
    attempt(
        [&](const Failure&) -> Recovery {
          ++calls;
          Place key_read(20);
          throw Failure(code::input_past_end);
        },
        [] { throw Failure(code::device_io); });
    ADD_FAILURE() << "attempt came back";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 62);
    EXPECT_EQ(f.place, 20);
  }
  EXPECT_EQ(calls, 9);  // the routine's failure, then eight failed recoveries
}

TEST(Attempt, AProgramEndPassesThroughFromTheRoutineAndTheHandler) {
  int calls = 0;
  EXPECT_THROW(attempt([&](const Failure&) -> Recovery { return ++calls, Recovery::abandon; },
                       [] {
                         throw ProgramExit{3, "end"};
                       }),
               ProgramExit);
  EXPECT_THROW(attempt(
                   [&](const Failure&) -> Recovery {
                     throw ProgramExit{1, {}};
                   },
                   [] { throw Failure(code::overflow); }),
               ProgramExit);
  EXPECT_EQ(calls, 0);
}

// Every code an operator can see comes with its cause in a few words, short enough to
// stand beside the code in a message row; a code without words is shown alone.
TEST(FailureCodes, EveryCodeAnOperatorSeesSaysItsCause) {
  const int shown[] = {3, 5, 6, 7, 13, 27, 51, 52, 53, 57, 61, 62, 63, 67, 70, 72, 75, 76};
  for (const int code : shown) {
    EXPECT_FALSE(cause_of(code).empty()) << code;
    EXPECT_LE(cause_of(code).size(), 21u) << code;
    EXPECT_EQ(error_text(code),
              "error " + std::to_string(code) + ": " + std::string(cause_of(code)));
  }
  EXPECT_EQ(error_text(code::disk_full), "error 61: the disk is full");
  EXPECT_EQ(error_text(code::file_not_found), "error 53: the file is not there");
  EXPECT_EQ(error_text(99), "error 99");
}

}  // namespace
}  // namespace kvs
