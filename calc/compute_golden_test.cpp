// The computation against its golden file: generated returns must give the same failure
// and the same bits in every result slot as when the file was written.
#include "calc/compute_golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "calc/compute.h"
#include "platform/failure.h"

namespace kvs::calc::golden {
namespace {

struct GoldenLine {
  int index;
  Outcome outcome;
};

std::vector<GoldenLine> golden_lines() {
  std::ifstream in(KVS_COMPUTE_GOLDEN);
  std::vector<GoldenLine> lines;
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    GoldenLine line{};
    if (!parse_golden_line(text, line.index, line.outcome)) {
      ADD_FAILURE() << "unreadable golden line: " << text;
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(ComputeGolden, EveryGeneratedReturnGivesItsRecordedResults) {
  const std::vector<GoldenLine> lines = golden_lines();
  ASSERT_EQ(lines.size(), size_t(default_count)) << KVS_COMPUTE_GOLDEN;
  int mismatches = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].index, int(i));
    const Record input = generated_record(default_seed, lines[i].index);
    const Outcome now = outcome_of(input);
    if (now == lines[i].outcome) continue;
    if (++mismatches > 5) continue;  // the first few are enough to go on
    ADD_FAILURE() << "return " << lines[i].index << ": recorded "
                  << golden_line(lines[i].index, lines[i].outcome) << ", now "
                  << golden_line(lines[i].index, now) << "\n"
                  << describe_inputs(input);
  }
  EXPECT_EQ(mismatches, 0);
}

// The generated returns reach the computation's paths: without this the comparison above
// could pass on returns that never get to the estimates or to an overflow.
TEST(ComputeGolden, GeneratedReturnsReachEveryPath) {
  std::set<int> failure_places;
  std::set<float> options, installments_after;
  int nonresident = 0, part_year = 0, with_tax = 0, refunds = 0, due = 0, vouchers = 0,
      lowered_contributions = 0;
  for (int i = 0; i < default_count; ++i) {
    const Record input = generated_record(default_seed, i);
    Record r = input;
    try {
      compute_return(r);
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::overflow) << i;
      failure_places.insert(f.place);
      continue;
    }
    nonresident += is_nonresident(r);
    part_year += !(r.answers[7].empty() && r.answers[8].empty());
    with_tax += r.item_amounts[67] > 0;
    refunds += r.item_amounts[74] > 0;
    due += r.item_amounts[71] > 0;
    vouchers += r.estimate_figures[40] > 0;
    options.insert(r.estimate_figures[22]);
    installments_after.insert(r.estimate_figures[43]);
    for (int slot = 41; slot <= 43; ++slot)
      lowered_contributions += r.item_amounts[slot] < input.item_amounts[slot];

    // Nothing outside the results (and the two inputs changed in place) is touched.
    Record rest = r;
    rest.item_amounts = input.item_amounts;
    rest.figures = input.figures;
    rest.estimate_figures = input.estimate_figures;
    rest.state_summary = input.state_summary;
    rest.nj_form_code = input.nj_form_code;
    rest.schedule_abc_needed = input.schedule_abc_needed;
    rest.nj_estimates_needed = input.nj_estimates_needed;
    rest.marginal_rate = input.marginal_rate;
    EXPECT_EQ(rest, input) << i;
  }
  for (int place : {compute_place + 20, compute_place + 30, compute_place + 50, compute_place + 60,
                    compute_place + 80})
    EXPECT_TRUE(failure_places.count(place)) << "no overflow at place " << place;
  for (float option : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, -1.0f, 2.5f})
    EXPECT_TRUE(options.count(option)) << "no estimate option " << option;
  EXPECT_TRUE(installments_after.count(2.5f)) << "no installments between the cases";
  for (int n : {nonresident, part_year, with_tax, refunds, due, vouchers, lowered_contributions})
    EXPECT_GT(n, 50);
}

}  // namespace
}  // namespace kvs::calc::golden
