// Generated returns and a bit-exact digest of what the computation makes of them, so that
// a change to the computation's code can be checked against its earlier results: the
// golden file holds one line per generated return, written by compute_golden and compared
// by compute_golden_test.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "record/record.h"

namespace kvs::calc::golden {

inline constexpr std::uint64_t default_seed = 19940415;
inline constexpr int default_count = 3000;

// The return numbered `index` of the series started by `seed`: filing statuses, ages,
// dependents, answers, part-year dates (also unreadable ones), amounts from cents to
// beyond a double, negative ones, nonresident returns, estimate options in and out of
// range, and now and then the leftovers of an earlier run in the result slots. The same
// seed and index give the same record on every machine.
Record generated_record(std::uint64_t seed, int index);

// What the computation makes of one record: the failure it raised (code 0 for none) and
// a digest of every bit of every slot it may write, after a first and, when that
// succeeded, a second run on the result.
struct Outcome {
  int code = 0;
  int place = 0;
  std::uint64_t digest = 0;
  bool operator==(const Outcome&) const = default;
};
Outcome outcome_of(const Record& input);

// One golden line, "index code place digest" (the digest in 16 hex digits), and its reading.
std::string golden_line(int index, const Outcome& outcome);
bool parse_golden_line(const std::string& line, int& index, Outcome& outcome);

// The whole golden file for a seed and a count, with its header lines ("#").
void write_golden(std::ostream& out, std::uint64_t seed, int count);

// The inputs of a record that are not zero or empty, for a message about a mismatch.
std::string describe_inputs(const Record& r);

}  // namespace kvs::calc::golden
