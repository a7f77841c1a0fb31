// KVSMAIN's client list (choice 6) in a folder of 10,000 clients on the disk: from the
// key to the list drawn (the folder listed, the index beside the clients read, the
// record file's client checked, the first page drawn), with the index up to date and
// without one, and the list's answer to the keys of a search.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "suite/client_index.h"
#include "suite/client_list.h"
#include "posix/disk_files.h"
#include "testing/fake_platform.h"
#include "kvsmain/kvsmain.h"
#include "record/record_file.h"

namespace {

using namespace kvs;
using namespace kvs::suite;

constexpr int folder_size = 10000;

// The demo client under 10,000 codes and names, made once for the run.
const std::string& folder() {
  static const std::string made = [] {
    char name[] = "/tmp/kvs-list-bench-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("no folder for the benchmark");
    const std::string dir = name;
    const std::filesystem::path here = __FILE__;
    Record r = load_record((here.parent_path().parent_path() / "demo/client.json").string());
    static const char* names[] = {"SMITH", "JONES", "ADAMS", "BROWN", "MILLER", "DAVIS", "WILSON"};
    for (int i = 0; i < folder_size; ++i) {
      char code[9];
      std::snprintf(code, sizeof code, "C%07d", i);
      r.client_code = code;
      r.last_name = std::string(names[i % 7]) + std::to_string(i);
      r.client_title = r.last_name + ", PAT";
      char id[12];
      std::snprintf(id, sizeof id, "%03d-45-%04d", i % 1000, i);
      r.taxpayer_id = id;
      set_client_file(r, "KV" + std::string(code) + ".JSN");
      std::ofstream(dir + "/KV" + code + ".JSN") << record_to_json(r);
    }
    DiskFiles disk;
    indexed_clients(disk, dir);  // the index, as the first list makes it
    return dir;
  }();
  return made;
}

// The record file's client: one of the folder, with work not saved yet.
Record held_client() {
  Record held = load_record(folder() + "/KVC0004242.JSN");
  held.item_amounts[11] += 100;
  return held;
}

// Choice 6's work: the list read and its first page drawn, then `keys` typed.
void list_and_type(const std::string& keys) {
  DiskFiles disk;
  const Record held = held_client();
  std::vector<ClientEntry> clients = folder_clients(disk, folder(), held);
  FakePlatform fake;
  fake.keyboard.type(keys);
  fake.keyboard.stop_at_end = true;
  Platform p = fake.platform();
  std::vector<std::string> batch;
  try {
    choose_client(p, held, clients, folder(), &batch);  // as the main menu shows it
  } catch (const KeysRanOut&) {
  }
  benchmark::DoNotOptimize(fake.console.line(5));
}

// From the key to the list drawn, the index up to date.
void BM_FirstDraw(benchmark::State& state) {
  folder();
  for (auto _ : state) list_and_type("");
}
BENCHMARK(BM_FirstDraw)->Unit(benchmark::kMillisecond);

// The folder's listing alone (every name with what it is and when it was written): the
// floor under the list's first draw.
void BM_FolderListing(benchmark::State& state) {
  folder();
  DiskFiles disk;
  for (auto _ : state) benchmark::DoNotOptimize(disk.list(folder(), "KV", ".JSN"));
}
BENCHMARK(BM_FolderListing)->Unit(benchmark::kMillisecond);

// The same when the index is gone: every file is read, and the index made again.
void BM_FirstDrawWithoutTheIndex(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(folder() + "/" + index_file_name);
    state.ResumeTiming();
    list_and_type("");
  }
}
BENCHMARK(BM_FirstDrawWithoutTheIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration: the list of `clients` already read drawn on a fresh screen, then
// `typed` typed (the fake's making not timed).
void time_chooser(benchmark::State& state, const std::string& typed) {
  DiskFiles disk;
  const Record held = held_client();
  std::vector<ClientEntry> clients = folder_clients(disk, folder(), held);
  std::vector<std::string> batch;
  for (auto _ : state) {
    state.PauseTiming();
    FakePlatform fake;
    fake.keyboard.type(typed);
    fake.keyboard.stop_at_end = true;
    Platform p = fake.platform();
    state.ResumeTiming();
    try {
      choose_client(p, held, clients, folder(), &batch);
    } catch (const KeysRanOut&) {
    }
  }
}

// Each key of a search, on a list already drawn: the list narrowed and redrawn.
void BM_SearchKey(benchmark::State& state) {
  const std::string typed = "SMITH12";  // each key narrows the 10,000 further
  time_chooser(state, typed);
  // The first draw is in each iteration too: per key, take BM_Draw off.
  state.counters["keys"] = static_cast<double>(typed.size());
}
BENCHMARK(BM_SearchKey)->Unit(benchmark::kMillisecond);

// The list drawn from clients already read (what BM_SearchKey holds beside its keys).
void BM_Draw(benchmark::State& state) { time_chooser(state, ""); }
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
