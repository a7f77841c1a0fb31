// KVSCALCS from its start to the start of the next program, beside the start of a
// trivial program, so that the module's own cost reads as a ratio of the two.
// In-process: the whole program against the in-memory platform.
// Processes: the built KVSCALCS run on a record file (wait screen, then a KVSTOTL that
// is /bin/true), and /bin/true started directly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/fake_platform.h"
#include "calc/kvscalcs.h"
#include "record/record_file.h"
#include "testing/sample_record.h"

extern char** environ;

namespace {

kvs::Record demo_like(const char* menu) {
  kvs::Record r = kvs::sample_record();
  r.answers[1] = "N";
  r.item_amounts[2] = 1250;
  r.item_amounts[32] = 5200;
  r.item_amounts[37] = 1200;
  r.item_amounts[38] = 400;
  r.estimate_figures[22] = 1;
  r.estimate_figures[43] = 4;
  r.estimate_figures[24] = 2;
  r.calc_return_menu = menu;
  return r;
}

void BM_KvscalcsInProcess(benchmark::State& state) {
  const kvs::Record input = demo_like("1");
  for (auto _ : state) {
    kvs::FakePlatform fake;
    fake.keyboard.type("x");
    kvs::Platform platform = fake.platform();
    kvs::Record r = input;
    try {
      kvs::calc::run(platform, r);
    } catch (const kvs::ProgramStarted&) {
    }
    benchmark::DoNotOptimize(fake.programs.handed_over);
  }
}
BENCHMARK(BM_KvscalcsInProcess);

// Runs `path` with standard input and output on /dev/null and waits for it.
void run_process(const std::string& path, benchmark::State& state) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
    state.SkipWithError("cannot start the program");
  } else {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_TrivialProgramStart(benchmark::State& state) {
  for (auto _ : state) run_process("/bin/true", state);
}
BENCHMARK(BM_TrivialProgramStart)->UseRealTime();

void BM_KvscalcsToNextProgram(benchmark::State& state) {
  namespace fs = std::filesystem;
  char name[] = "/tmp/kvs-bench-XXXXXX";
  if (!mkdtemp(name)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path dir = name;
  fs::create_directory(dir / "programs");
  fs::create_symlink("/bin/true", dir / "programs" / "KVSTOTL");
  const std::string record = (dir / "record.json").string();
  kvs::save_record(record, demo_like(""));
  setenv("KVS_RECORD", record.c_str(), 1);
  setenv("KVS_PROGRAMS", (dir / "programs").c_str(), 1);
  for (auto _ : state) run_process(std::string(KVS_BIN_DIR) + "/KVSCALCS", state);
  unsetenv("KVS_RECORD");
  unsetenv("KVS_PROGRAMS");
  fs::remove_all(dir);
}
BENCHMARK(BM_KvscalcsToNextProgram)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
