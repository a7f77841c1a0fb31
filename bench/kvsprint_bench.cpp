// A full print run of every form (NJ-1040, NJ-ABC, the estimate vouchers) on a laser
// printer with its form images, against the in-memory platform, and the same run into
// a printer file through the real printer (its writes included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "testing/fake_platform.h"
#include "print/firm.h"
#include "print/kvsprint.h"
#include "posix/printer.h"
#include "testing/sample_record.h"

namespace {

kvs::Record demo_client(bool nonresident) {
  kvs::Record r = kvs::sample_record();
  r.nj_form_code = nonresident ? 2 : 1;
  r.last_name = "SAMPLE";
  r.first_name = "JOHN";
  r.spouse_first_name = "MARY";
  r.spouse_id = "987-65-4321";
  r.street_address = "12 MAPLE AVENUE";
  r.city_state_zip = "TRENTON, NJ 08608";
  for (int n = 1; n <= 80; ++n) r.item_amounts[n] = 1000 * n;
  for (int n = 1; n <= 84; ++n) r.figures[n] = 500.0f * n;
  r.item_amounts[34] = 3000;
  for (int n = 31; n <= 42; ++n) r.estimate_figures[n] = 250;
  r.form_copies[71] = r.form_copies[72] = r.form_copies[73] = 1;
  r.printer_type = "LASER";
  r.page_order = "FORWARD";
  return r;
}

// The form images: `lines` lines of PCL-like bytes each.
void add_images(kvs::FakeFiles& files, int lines) {
  for (const char* stem :
       {"LNJ10401", "LNJ10402", "LNJNR-1", "LNJNR-2", "LNJABC", "LNJEST-1", "LNJEST-2"}) {
    std::string image;
    for (int n = 0; n < lines; ++n)
      image += std::string("\x1b*b60W") + stem + std::string(60, 'p') + "\r\n";
    files.add(std::string("LASER/") + stem + ".HP", image);
  }
}

void BM_PrintRunAllForms(benchmark::State& state) {
  const kvs::Record client = demo_client(state.range(0) != 0);
  std::size_t bytes = 0;
  int sends = 0;
  for (auto _ : state) {
    kvs::FakePlatform fake;
    fake.files.add(kvs::print::firm_file_name, std::string(kvs::print::firm_record_length, 'F'));
    add_images(fake.files, 1);
    kvs::Record r = client;
    kvs::Platform platform = fake.platform();
    try {
      kvs::print::run(platform, r);
    } catch (const kvs::ProgramStarted&) {
    }
    bytes = fake.printer.bytes.size();
    sends = fake.printer.sends();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["printer_bytes"] = static_cast<double>(bytes);
  state.counters["sends"] = sends;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PrintRunAllForms)->Arg(0)->Arg(1)->ArgName("nonresident");

// The resident return, NJ-ABC and the vouchers into a printer file, with form images of
// `image_lines` lines each.
void BM_PrintRunToAFile(benchmark::State& state) {
  const kvs::Record client = demo_client(false);
  char pattern[] = "/tmp/kvs-print-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(pattern) + "/out.prn";
  kvs::FakePlatform fake;
  fake.files.add(kvs::print::firm_file_name, std::string(kvs::print::firm_record_length, 'F'));
  add_images(fake.files, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kvs::DevicePrinter printer(path);
    kvs::Platform platform{fake.console, fake.keyboard, fake.files, fake.programs, printer};
    kvs::Record r = client;
    try {
      kvs::print::run(platform, r);
    } catch (const kvs::ProgramStarted&) {
    }
    state.PauseTiming();
    ::unlink(path.c_str());
    state.ResumeTiming();
  }
  ::rmdir(pattern);
}
BENCHMARK(BM_PrintRunToAFile)->Arg(1)->Arg(200)->ArgName("image_lines");

}  // namespace

BENCHMARK_MAIN();
