// The computation of a whole return, on a resident and on a nonresident record.
#include <benchmark/benchmark.h>

#include "calc/compute.h"
#include "testing/sample_record.h"

namespace {

// Both variants carry the same amounts and dates and differ in answers[1] alone, so a gap between
// their times comes from that answer.
kvs::Record sample(bool nonresident) {
  kvs::Record r = kvs::sample_record();
  r.answers[1] = nonresident ? "Y" : "N";
  r.answers[7] = "03-15-94";
  r.answers[8] = "11-30-94";
  r.dependent_children_a = 2;
  auto& a = r.item_amounts;
  a[1] = 68500.25;
  a[2] = 1250;
  a[4] = 900;
  a[6] = 3100;
  a[32] = 5200;
  a[34] = 9000;
  a[35] = 410;
  a[37] = 1200;
  a[38] = 400;
  a[41] = 10;
  r.figures[1] = 40000;
  r.figures[2] = 800;
  r.estimate_figures[22] = 4;
  r.estimate_figures[23] = 100;
  r.estimate_figures[43] = 4;
  r.estimate_figures[24] = 3;
  r.estimate_figures[47] = 50;
  return r;
}

void BM_ComputeReturn(benchmark::State& state) {
  const kvs::Record input = sample(state.range(0) != 0);
  kvs::Record r = input;
  for (auto _ : state) {
    // Each pass starts from the same item amounts, not from what the last pass left there. Other
    // fields carry over, and this copy is part of the measured time.
    r.item_amounts = input.item_amounts;
    kvs::calc::compute_return(r);
    benchmark::DoNotOptimize(r.item_amounts.data());
  }
}
// Argument 0 times the record with answers[1] "N", argument 1 the one with "Y".
BENCHMARK(BM_ComputeReturn)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
