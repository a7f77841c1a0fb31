// The hand-over: each program run as a process from its start to the start of the next
// program, with the record handed on unchanged, against the bare hand-over (read the
// record file, write it back atomically, exec the next program) in the same run. Each
// iteration times the bare program and then the program, one after the other, so that
// the ratio of the two is taken on the same machine load. The next program is a
// static program that ends at once (handover_end); its own start is measured too.
//
// A program that is not built is skipped with a message. Keys come through a pipe.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "compute.h"
#include "record_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `path` with `keys` on its standard input (a pipe), standard output on
// /dev/null and standard error into `errors`; its run time in seconds, or -1 when it
// could not be started or failed.
double run_process(const std::string& path, const std::string& argument, const std::string& keys,
                   const std::string& errors) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  // The keys fit in the pipe: they are all there before the program starts.
  if (write(pipe_fds[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return -1;
  close(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string name = fs::path(path).filename().string();
  char* argv[] = {name.data(), argument.empty() ? nullptr : const_cast<char*>(argument.c_str()),
                  nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The demo client, computed, so that the calculation hands it on unchanged.
kvs::Record demo_client() {
  kvs::Record r = kvs::load_record(KVS_DEMO_DIR "/client.json");
  r.calc_return_menu = "";
  r.firm_record_number = 1;
  r.page_order = "FORWARD";
  r.printer_type = "LASER";
  r.collation = "UNCOLLATED";
  kvs::calc::compute_return(r);
  return r;
}

// A scratch directory for one program: its program directory (the program, and the
// next program's name on handover_end), the record file, a firm file.
struct Scratch {
  explicit Scratch(const std::string& program, const std::string& next) {
    char name[] = "/tmp/kvs-handover-XXXXXX";
    if (!mkdtemp(name)) return;
    dir = name;
    fs::create_directory(dir / "programs");
    fs::create_symlink(fs::path(KVS_BIN_DIR) / program, dir / "programs" / program);
    fs::create_symlink(fs::path(KVS_BENCH_DIR) / "handover_end", dir / "programs" / next);

    setenv("KVS_RECORD", (dir / "KVSRETRN.JSON").c_str(), 1);
    setenv("KVS_PROGRAMS", (dir / "programs").c_str(), 1);
    setenv("KVS_PRINTER", (dir / "KVSPRINT.PRN").c_str(), 1);
    fs::current_path(dir);
  }
  ~Scratch() {
    if (dir.empty()) return;
    fs::current_path("/");
    fs::remove_all(dir);
    unsetenv("KVS_RECORD");
    unsetenv("KVS_PROGRAMS");
    unsetenv("KVS_PRINTER");
  }
  fs::path record() const { return dir / "KVSRETRN.JSON"; }
  fs::path dir;
};

struct Case {
  const char* program;
  const char* next;
  const char* keys;
  std::function<void(kvs::Record&)> before;  // the record the program is handed
  std::function<void(kvs::Record&)> after;   // what it changes on purpose
  std::string name = {};                     // the case's name, when not the program's
  std::string extra_key = {};                // a key the module does not use, with its value
  long firm_records = 1;                     // records in the firm file
};

void measure(benchmark::State& state, const Case& c) {
  const std::string program = std::string(KVS_BIN_DIR) + "/" + c.program;
  if (!fs::exists(program)) {
    state.SkipWithError((std::string(c.program) + " is not built").c_str());
    return;
  }
  Scratch scratch(c.program, c.next);
  if (scratch.dir.empty()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  kvs::Record input = demo_client();
  if (c.before) c.before(input);
  std::string bytes = kvs::record_to_json(input);
  if (!c.extra_key.empty()) bytes.insert(1, "\n  " + c.extra_key + ",");
  write_file(scratch.dir / "KVSFIRM.DTA",
             std::string(static_cast<std::size_t>(c.firm_records) * 209, ' '));
  const std::string errors = (scratch.dir / "errors").string();
  const std::string bare = std::string(KVS_BENCH_DIR) + "/bare_handover";

  // Once first: the record must come out as it went in.
  write_file(scratch.record(), bytes);
  if (run_process(program, "", c.keys, errors) < 0) {
    state.SkipWithError((std::string(c.program) + " failed: " + read_file(errors)).c_str());
    return;
  }
  kvs::Record expected = kvs::record_from_json(bytes, "input");
  if (c.after) c.after(expected);
  if (kvs::record_to_json(kvs::load_record(scratch.record().string())) !=
      kvs::record_to_json(expected)) {
    state.SkipWithError((std::string(c.program) + " changed the record").c_str());
    return;
  }

  double bare_total = 0;
  double program_total = 0;
  for (auto _ : state) {
    write_file(scratch.record(), bytes);
    const double b = run_process(bare, c.next, "", errors);
    write_file(scratch.record(), bytes);
    const double p = run_process(program, "", c.keys, errors);
    if (b < 0 || p < 0) {
      state.SkipWithError(("a run failed: " + read_file(errors)).c_str());
      return;
    }
    bare_total += b;
    program_total += p;
    state.SetIterationTime(p);
  }
  state.counters["bare_us"] =
      benchmark::Counter(bare_total * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = program_total / bare_total;
  state.counters["record_bytes"] = static_cast<double>(bytes.size());

}

// The next program alone: what every hand-over above pays for the start it ends with.
void BM_NextProgramStart(benchmark::State& state) {
  const std::string end = std::string(KVS_BENCH_DIR) + "/handover_end";
  for (auto _ : state) {
    const double t = run_process(end, "", "", "/dev/null");
    if (t < 0) {
      state.SkipWithError("handover_end failed");
      return;
    }
    state.SetIterationTime(t);
  }
}
BENCHMARK(BM_NextProgramStart)->UseManualTime()->Unit(benchmark::kMicrosecond);

const Case cases[] = {
    {"KVSCALCS", "KVSTOTL", "", nullptr, nullptr},
    {"KVSENTRY", "KVSCALCS", "ca",
     [](kvs::Record& r) {
       r.nj_started = 1;
       r.calc_return_menu = "1";
     },
     nullptr},
    {"KVSPRINT", "KVSOUT", "", [](kvs::Record& r) { r.form_copies = {}; }, nullptr},
    {"KVSMAIN", "KVSENTRY", "1", nullptr, nullptr},
    {"KVSTOTL", "KVSMAIN", "x", nullptr, nullptr},
    {"KVSOUT", "KVSMAIN", "x",
     [](kvs::Record& r) {  // back from the last copy pass
       r.form_copies[71] = 1;
       r.print_status = 1;
       r.copy_pass = 1;
     },
     [](kvs::Record& r) {  // the run is over
       r.print_status = 0;
       r.copy_pass = 0;
     }},
    // What a 1 MB value of another program's costs, beside the same record without it.
    {"KVSCALCS", "KVSTOTL", "", nullptr, nullptr, "KVSCALCS/1MB",
     "\"suite_blob\": \"" + std::string(1 << 20, 'x') + "\""},
    // Firm record 40,000 of 40,000 against record 1 of 1.
    {"KVSPRINT", "KVSOUT", "",
     [](kvs::Record& r) {
       r.form_copies = {};
       r.firm_record_number = 1;
     },
     nullptr, "KVSPRINT/firm1of1"},
    {"KVSPRINT", "KVSOUT", "",
     [](kvs::Record& r) {
       r.form_copies = {};
       r.firm_record_number = 40000;
     },
     nullptr, "KVSPRINT/firm40000of40000", {}, 40000},
};

const bool registered = [] {
  for (const Case& c : cases)
    benchmark::RegisterBenchmark(
        (std::string("BM_Handover/") + (c.name.empty() ? c.program : c.name)).c_str(),
                                 [&c](benchmark::State& state) { measure(state, c); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
