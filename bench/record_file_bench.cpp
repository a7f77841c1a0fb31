// Loading and saving a filled record file: every table full of non-integral values,
// every text a few hundred bytes of PC characters, and some keys the module carries.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "record/record_file.h"
#include "record/record_file_json.h"
#include "program/record_keeper.h"

namespace {

using kvs::Record;

// Bytes run from 32 to 255, with no control codes below the space and many above 127. Each step
// adds 7 and 224 is 32 times 7, so a text repeats after 32 characters. Seed 1 starts with 63, 70,
// 77, reaches 252 at i = 27 and wraps to 35 at i = 28.
std::string pc_text(int seed) {
  std::string s;
  for (int i = 0; i < 300; ++i) s += static_cast<char>(32 + (seed * 31 + i * 7) % 224);
  return s;
}

// Entry 0 is filled too. The added 0.019 gives fractions even where the step is a multiple: with
// step 1.37, entry 2 becomes 2.759.
template <class Table>
void fill_singles(Table& t, float step) {
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i) * step + 0.019f;
}

Record filled_record() {
  Record r;
  fill_singles(r.federal_figures_a, 1.37f);
  fill_singles(r.federal_figures_b, -2.71f);
  fill_singles(r.figures, 101.13f);
  fill_singles(r.estimate_figures, 0.3f);
  fill_singles(r.form_copies, 0.5f);
  fill_singles(r.state_summary, 1234.56f);
  // One index serves three tables, so both federal totals tables must have at least as many
  // entries as item_amounts. Sevenths and thirds have no exact binary form, which makes for long
  // decimals in the JSON; entry 1 of item_amounts is 0.142857...
  for (std::size_t i = 0; i < r.item_amounts.size(); ++i) {
    r.item_amounts[i] = static_cast<double>(i) / 7.0;
    r.federal_totals_a[i] = static_cast<double>(i) * 1234.5678901;
    r.federal_totals_b[i] = -static_cast<double>(i) / 3.0;
  }
  // Entry 0 keeps its default value; the index doubles as the seed, so neighbouring answers
  // differ.
  for (std::size_t i = 1; i < r.answers.size(); ++i) r.answers[i] = pc_text(static_cast<int>(i));
  // Counts up through the list below: client_title gets seed 100, calc_return_menu seed 109.
  int seed = 100;
  for (kvs::Text* t :
       {&r.client_title, &r.taxpayer_id, &r.street_address, &r.city_state_zip, &r.first_name,
        &r.last_name, &r.spouse_name, &r.file_prefix, &r.client_code, &r.calc_return_menu})
    *t = pc_text(seed++);
  r.filing_status = 2;
  r.marginal_rate = 0.0637f;
  r.screen_colours = {15, 1, 7, 0};
  // Keys of the suite's other programs, carried along.
  kvs::set_carried(r, nlohmann::ordered_json::parse(
                          R"({"suite_version": "4.2", "federal_detail": [[1.5, "a"], [2.25, "b"]],
          "preparer": {"name": "Ann", "ptin": "P01234567", "flags": [true, false, null]}})"));
  return r;
}

// Owns one fresh directory for the life of a benchmark. Declared first in each function that uses
// it, it is destroyed last, after the objects that hold paths inside it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "record_file_bench.XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs the writable buffer. When it
    // fails, the throw leaves the object unconstructed and the destructor does not run, so nothing
    // is removed.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void BM_RecordToJson(benchmark::State& state) {
  const Record r = filled_record();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = kvs::record_to_json(r);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // The record does not change between passes, so the size from the last pass stands for every
  // pass.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RecordToJson);

void BM_RecordFromJson(benchmark::State& state) {
  // The input is the writer's own output, made once before the timed loop.
  const std::string text = kvs::record_to_json(filled_record());
  for (auto _ : state) {
    Record r = kvs::record_from_json(text, "bench.json");
    benchmark::DoNotOptimize(r.item_amounts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RecordFromJson);

// The demonstration client's record as the programs hand it to one another: mostly
// short texts and whole numbers, a few carried keys.
bool handed_over(benchmark::State& state, Record& record) {
  // Found from the source path, not the executable: bench/record_file_bench.cpp gives
  // demo/client.json. A relative source path therefore ties this to the working directory.
  const std::string demo =
      (std::filesystem::path(__FILE__).parent_path().parent_path() / "demo/client.json").string();
  try {
    record = kvs::load_record(demo);
    return true;
  } catch (const kvs::RecordFileError& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

void BM_RecordFromJsonHandedOver(benchmark::State& state) {
  Record record;
  // The benchmark is already marked as skipped with the reader's message, so it has to leave
  // before using the empty record.
  if (!handed_over(state, record)) return;
  // Written anew from the loaded record, so the timed text has the writer's layout and not that of
  // the demo file.
  const std::string text = kvs::record_to_json(record);
  for (auto _ : state) {
    Record r = kvs::record_from_json(text, "bench.json");
    benchmark::DoNotOptimize(r.item_amounts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RecordFromJsonHandedOver);

void BM_RecordToJsonHandedOver(benchmark::State& state) {
  Record record;
  if (!handed_over(state, record)) return;
  for (auto _ : state) {
    std::string text = kvs::record_to_json(record);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_RecordToJsonHandedOver);

void BM_LoadRecord(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.file("KVSRETRN.JSON");
  kvs::save_record(path, filled_record());
  for (auto _ : state) {
    Record r = kvs::load_record(path);
    benchmark::DoNotOptimize(r.item_amounts.data());
  }
}
BENCHMARK(BM_LoadRecord);

// Includes flushing the file and its directory to disk, as every save does.
void BM_SaveRecord(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.file("KVSRETRN.JSON");
  const Record r = filled_record();
  // From the second pass on, each save replaces the file left by the one before.
  for (auto _ : state) kvs::save_record(path, r);
}
BENCHMARK(BM_SaveRecord)->Unit(benchmark::kMicrosecond);

// A key read while a client is held: the record looked at for a change, and after a
// change the account kept and the record file written as a hand-over writes it.
class KeptRecordFile : public kvs::Programs {
 public:
  explicit KeptRecordFile(std::string path) : path_(std::move(path)) {}
  void start(std::string_view, const Record&) override {}
  void end(const Record&, std::string_view, int) override {}
  // Takes the hand-over save, not the save_record timed by BM_SaveRecord, so the two results
  // measure different calls.
  void keep(const Record& record) override { kvs::save_record_for_next_program(path_, record); }
  std::string time_of_day() const override { return "10:42"; }
  std::string record_file() const override { return path_; }
  std::string rescue(const Record&) override { return ""; }

 private:
  std::string path_;
};

class AnyKey : public kvs::Keyboard {
 public:
  // Answers at once without waiting, which leaves the keeper's own work as the time measured.
  int read_key() override { return 'x'; }
  bool f1_pressed() override { return false; }
};

void BM_KeyWithNothingChanged(benchmark::State& state) {
  TempDir dir;
  KeptRecordFile programs(dir.file("KVSRETRN.JSON"));
  AnyKey keys;
  Record r = filled_record();
  kvs::RecordKeeper keeper(keys, programs, r, {});
  for (auto _ : state) benchmark::DoNotOptimize(keeper.read_key());
}
BENCHMARK(BM_KeyWithNothingChanged);

void BM_KeyAfterAChange(benchmark::State& state) {
  TempDir dir;
  KeptRecordFile programs(dir.file("KVSRETRN.JSON"));
  AnyKey keys;
  Record r = filled_record();
  kvs::RecordKeeper keeper(keys, programs, r, {});
  double amount = 0;
  for (auto _ : state) {
    // A new value each pass, 1, 2, 3 and so on, keeps every read on the changed path; a constant
    // would differ from the kept record only the first time.
    r.item_amounts[1] = ++amount;
    benchmark::DoNotOptimize(keeper.read_key());
  }
}
BENCHMARK(BM_KeyAfterAChange)->Unit(benchmark::kMicrosecond);

// The worst a file within the reading limit can ask of the reader: nearly 8 MiB of
// distinct carried keys, each checked against the ones before it.
void BM_RecordFromJsonManyKeys(benchmark::State& state) {
  std::string text = "{";
  // Stops at the first length of 7 MiB or more, after about 573,000 keys. Entries grow from 8
  // bytes for k0 to 13 for six-digit numbers, so the text stays under 8 MiB.
  for (int i = 0; text.size() < (7u << 20); ++i) text += "\"k" + std::to_string(i) + "\": 0,";
  // Every generated entry ends in a comma, so one last member is needed to make the object valid
  // JSON.
  text += "\"filing_status\": 1}";
  for (auto _ : state) {
    Record r = kvs::record_from_json(text, "bench.json");
    benchmark::DoNotOptimize(r.filing_status);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RecordFromJsonManyKeys)->Unit(benchmark::kMillisecond);

// A file past the limit is refused without being read.
void BM_LoadRecordTooLarge(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.file("KVSRETRN.JSON");
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // Seeking 200 MiB ahead before writing two bytes gives a length of 209,715,202 without writing
    // the gap; file systems with sparse files store almost nothing for it.
    if (!f || std::fseek(f, 200L << 20, SEEK_SET) != 0 || std::fputs("{}", f) < 0)
      throw std::runtime_error("cannot make the large file");
    // Closing flushes the two buffered bytes, and the file has its full length only then, so this
    // must come before the loop.
    std::fclose(f);
  }
  for (auto _ : state) {
    // The refusal arrives as an exception, so throwing and catching it is part of the measured
    // time.
    try {
      kvs::load_record(path);
    } catch (const kvs::RecordFileError& e) {
      benchmark::DoNotOptimize(e.what());
    }
  }
}
BENCHMARK(BM_LoadRecordTooLarge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
