// The hand-over: each program run as a process from its start to the start of the next
// program, with the record handed on unchanged (in the file as the module writes it, so
// that the program need not write it again, or, for the Written cases, in another
// layout, which it must write), against the floor (floor.c: the bare
// hand-over plus the signals the programs take, the record parsed and the terminal
// asked its modes and size) and the bare hand-over (read the record file, write it back
// atomically, exec the next program) in the same run. Each iteration times the bare
// program, the floor and then the program, one after the other, so that the ratios are
// taken on the same machine load. The next program is a static program that ends at
// once (handover_end); its own start is measured too. The first screens are measured
// the same way against the floor and a static program that only writes the screen.
//
// A program that is not built is skipped with a message. Keys come through a pipe.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calc/compute.h"
#include "record/record_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The processor time (user and system) of the last process run_process or first_output
// waited for, with every program it exec'd into, in seconds.
double last_cpu = 0;

pid_t wait_for(pid_t pid, int* status) {
  rusage usage{};
  const pid_t got = wait4(pid, status, 0, &usage);
  last_cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return got;
}

// Runs `path` with `keys` on its standard input (a pipe), standard output on
// /dev/null and standard error into `errors`; its run time in seconds, or -1 when it
// could not be started or failed.
double run_process(const std::string& path, const std::string& argument, const std::string& keys,
                   const std::string& errors, long* peak_kb = nullptr) {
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
  // For its peak memory the program runs under peak_memory, which tells it on a pipe.
  int peak_fds[2] = {-1, -1};
  if (peak_kb) {
    if (pipe(peak_fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, peak_fds[1], 3);
  }
  std::string launcher = std::string(KVS_BENCH_DIR) + "/peak_memory";
  std::string program = path;
  std::string name = fs::path(path).filename().string();
  std::vector<char*> argv;
  if (peak_kb)
    argv = {launcher.data(), program.data()};
  else
    argv = {name.data()};
  if (!argument.empty()) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, peak_kb ? launcher.c_str() : path.c_str(), &actions,
                                  nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  if (peak_kb) close(peak_fds[1]);
  if (spawned != 0) return -1;
  int status = 0;
  wait_for(pid, &status);
  const auto end = std::chrono::steady_clock::now();
  if (peak_kb) {
    char line[32] = {};
    const ssize_t n = read(peak_fds[0], line, sizeof line - 1);
    close(peak_fds[0]);
    *peak_kb = n > 0 ? std::atol(line) : -1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

// Starts `path` with standard input a pipe that stays open and empty (the program waits
// for its first key), standard output a pipe, standard error into `errors`, and reads
// its output until `count` bytes have come (or, with count 0, until nothing more comes
// for a fifth of a second). The bytes, the time until the last of them, in seconds, or
// -1; the program is then killed.
double first_output(const std::string& path, const std::vector<std::string>& arguments,
                    std::size_t count, const std::string& errors, std::string& bytes) {
  int in_fds[2], out_fds[2];
  if (pipe2(in_fds, O_CLOEXEC) != 0) return -1;
  if (pipe2(out_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string name = fs::path(path).filename().string();
  std::vector<char*> argv = {name.data()};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_fds[0]);
  close(out_fds[1]);
  auto end = start;
  bytes.clear();
  if (spawned == 0) {
    char buffer[65536];
    while (count == 0 || bytes.size() < count) {
      pollfd p{out_fds[0], POLLIN, 0};
      if (poll(&p, 1, count == 0 ? 200 : 5000) <= 0) break;
      const ssize_t n = read(out_fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
      end = std::chrono::steady_clock::now();
    }
    kill(pid, SIGKILL);
    wait_for(pid, nullptr);
  }
  close(in_fds[1]);
  close(out_fds[0]);
  if (spawned != 0 || bytes.empty() || (count != 0 && bytes.size() != count)) return -1;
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
// A copy of the program at `path` in `folder`, written whole: the time of a start
// depends on how the system holds the program's file in memory (a file written whole
// in one go is mapped in large pieces, one the system has read back from the disk
// after a while is not), so every program a case times, the bare ones and the floor
// included, starts from a copy made the same way at the same time.
std::string fresh_copy(const fs::path& path, const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path copy = folder / path.filename();
  if (fs::exists(copy)) return copy.string();
  write_file(copy, read_file(path));
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy.string();
}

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
  // A fresh copy of a program (fresh_copy) among the scratch folder's own.
  std::string fresh(const std::string& path) const { return fresh_copy(path, dir / "fresh"); }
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
  // The record file in another layout than the module's (a blank after its first
  // brace): the record is the same, its bytes are not, so the program must write it.
  bool relaid = false;
  // The client's file beside the record file holds its very bytes, as a save leaves the
  // two (a start of the main program by name after a save).
  bool saved_client = false;
};

// What the case's extra key adds: the program, the floor and the bare hand-over with
// the record and without the key, in the same run; and the program's peak memory beside
// the record file's size.
void measure_added(benchmark::State& state, const Case& c);

// The time to the first screen of a program that draws one and waits for a key,
// against a static program that writes the same bytes in one write.
void measure_first_screen(benchmark::State& state, const Case& c);

std::string case_bytes(const Case& c, bool with_extra) {
  kvs::Record input = demo_client();
  if (c.before) c.before(input);
  std::string bytes = kvs::record_to_json(input);
  if (with_extra && !c.extra_key.empty()) bytes.insert(1, "\n  " + c.extra_key + ",");
  if (c.relaid) bytes.insert(1, " ");
  return bytes;
}

// The program's path, and a scratch folder for the case; false (the benchmark skipped
// with the reason) when the program is not built or there is no folder.
bool ready(benchmark::State& state, const Case& c, std::string& program, Scratch& scratch) {
  program = std::string(KVS_BIN_DIR) + "/" + c.program;
  if (fs::exists(program)) program = scratch.fresh(program);
  if (!fs::exists(program)) {
    state.SkipWithError((std::string(c.program) + " is not built").c_str());
    return false;
  }
  if (scratch.dir.empty()) {
    state.SkipWithError("no scratch directory");
    return false;
  }
  return true;
}

// Each iteration times the bare run, the floor's run and then the program's run, one
// after the other, so that their ratios are taken on the same machine load; the
// program's time is the iteration's. False (the benchmark skipped with `failed` and what
// the runs said on standard error) when a run fails.
bool time_side_by_side(benchmark::State& state, const std::function<double()>& bare_run,
                       const std::function<double()>& floor_run,
                       const std::function<double()>& program_run, const std::string& errors,
                       const char* failed) {
  double bare_total = 0, floor_total = 0, program_total = 0;
  double bare_cpu = 0, floor_cpu = 0, program_cpu = 0;
  for (auto _ : state) {
    const double b = bare_run();
    bare_cpu += last_cpu;
    const double f = floor_run();
    floor_cpu += last_cpu;
    const double p = program_run();
    program_cpu += last_cpu;
    if (b < 0 || f < 0 || p < 0) {
      state.SkipWithError((failed + read_file(errors)).c_str());
      return false;
    }
    bare_total += b;
    floor_total += f;
    program_total += p;
    state.SetIterationTime(p);
  }
  const auto average_us = [](double total) {
    return benchmark::Counter(total * 1e6, benchmark::Counter::kAvgIterations);
  };
  state.counters["floor_us"] = average_us(floor_total);
  state.counters["bare_us"] = average_us(bare_total);
  state.counters["ratio"] = program_total / floor_total;
  state.counters["bare_ratio"] = program_total / bare_total;
  state.counters["floor_bare_ratio"] = floor_total / bare_total;
  // What the program costs beyond the floor and the bare run: the ratios move with the
  // disk's flush time, which all pay, and these do not.
  state.counters["beyond_floor_us"] = average_us(program_total - floor_total);
  state.counters["beyond_bare_us"] = average_us(program_total - bare_total);
  // The processor time the program takes beyond the bare run's and the floor's.
  state.counters["cpu_us"] = average_us(program_cpu);
  state.counters["beyond_bare_cpu_us"] = average_us(program_cpu - bare_cpu);
  state.counters["beyond_floor_cpu_us"] = average_us(program_cpu - floor_cpu);
  return true;
}

void measure(benchmark::State& state, const Case& c) {
  std::string program;
  Scratch scratch(c.program, c.next);
  if (!ready(state, c, program, scratch)) return;
  std::string bytes = case_bytes(c, true);
  write_file(scratch.dir / "KVSFIRM.DTA",
             std::string(static_cast<std::size_t>(c.firm_records) * 209, ' '));
  fs::copy(KVS_DEMO_DIR "/LASER", scratch.dir / "LASER");
  const std::string errors = (scratch.dir / "errors").string();
  const std::string bare = scratch.fresh(std::string(KVS_BENCH_DIR) + "/bare_handover");
  const std::string floor = scratch.fresh(std::string(KVS_BENCH_DIR) + "/floor");

  // Once first: the record must come out as it went in.
  write_file(scratch.record(), bytes);
  if (run_process(program, "", c.keys, errors) < 0) {
    state.SkipWithError((std::string(c.program) + " failed: " + read_file(errors)).c_str());
    return;
  }
  const std::string handed = read_file(scratch.record());
  const kvs::Record got = kvs::record_from_json(handed, "output");
  kvs::Record expected = kvs::record_from_json(bytes, "input");
  if (c.after) c.after(expected);
  // The front desk's marks (a return computed, a print run) are the stand-ins' own.
  for (const char* mark : {"suite_computed", "suite_printed"})
    if (kvs::carried_text(got, mark) != kvs::carried_text(expected, mark))
      kvs::set_carried_text(expected, mark, kvs::carried_text(got, mark));
  if (kvs::record_to_json(got) != kvs::record_to_json(expected)) {
    state.SkipWithError((std::string(c.program) + " changed the record").c_str());
    return;
  }
  // A program that hands on the record it read with a mark of its own added (KVSTOTL's
  // of a return computed) hands it on as it read it the next time: the case's record.
  if (!c.after && !c.relaid && c.extra_key.empty()) bytes = handed;

  const bool timed = time_side_by_side(
      state,
      [&] {
        write_file(scratch.record(), bytes);
        return run_process(bare, c.next, "", errors);
      },
      [&] {
        write_file(scratch.record(), bytes);
        return run_process(floor, c.next, "", errors);
      },
      [&] {
        write_file(scratch.record(), bytes);
        return run_process(program, "", c.keys, errors);
      },
      errors, "a run failed: ");
  if (!timed) return;
  state.counters["record_bytes"] = static_cast<double>(bytes.size());
}

// The record file a case hands its program, with its extra key or without it.

void measure_added(benchmark::State& state, const Case& c) {
  std::string program;
  Scratch scratch(c.program, c.next);
  if (!ready(state, c, program, scratch)) return;
  const std::string with = case_bytes(c, true), without = case_bytes(c, false);
  write_file(scratch.dir / "KVSFIRM.DTA", std::string(209, ' '));
  const std::string errors = (scratch.dir / "errors").string();
  const std::string bare = scratch.fresh(std::string(KVS_BENCH_DIR) + "/bare_handover");

  // Peak memory, once each, with the key.
  long program_peak = 0, bare_peak = 0;
  write_file(scratch.record(), with);
  const bool ran = run_process(program, "", c.keys, errors, &program_peak) >= 0;
  write_file(scratch.record(), with);
  if (!ran || run_process(bare, c.next, "", errors, &bare_peak) < 0 || program_peak <= 0) {
    state.SkipWithError(("a run failed: " + read_file(errors)).c_str());
    return;
  }

  // Bare, floor and program, without the key and then with it.
  const std::string floor = scratch.fresh(std::string(KVS_BENCH_DIR) + "/floor");
  double t[6] = {};
  for (auto _ : state) {
    double run[6];
    for (int i = 0; i < 6; ++i) {
      write_file(scratch.record(), i < 3 ? without : with);
      run[i] = i % 3 == 0   ? run_process(bare, c.next, "", errors)
               : i % 3 == 1 ? run_process(floor, c.next, "", errors)
                            : run_process(program, "", c.keys, errors);
      if (run[i] < 0) {
        state.SkipWithError(("a run failed: " + read_file(errors)).c_str());
        return;
      }
      t[i] += run[i];
    }
    state.SetIterationTime(run[5] - run[2]);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_added_us"] = (t[3] - t[0]) / n * 1e6;
  state.counters["floor_added_us"] = (t[4] - t[1]) / n * 1e6;
  state.counters["added_us"] = (t[5] - t[2]) / n * 1e6;
  state.counters["added_ratio"] = (t[5] - t[2]) / (t[4] - t[1]);
  state.counters["bare_added_ratio"] = (t[5] - t[2]) / (t[3] - t[0]);
  state.counters["record_bytes"] = static_cast<double>(with.size());
  state.counters["peak_kb"] = static_cast<double>(program_peak);
  state.counters["bare_peak_kb"] = static_cast<double>(bare_peak);
  state.counters["peak_ratio"] = program_peak * 1024.0 / static_cast<double>(with.size());
}

void measure_first_screen(benchmark::State& state, const Case& c) {
  std::string program;
  Scratch scratch(c.program, c.next);
  if (!ready(state, c, program, scratch)) return;
  const std::string bytes = case_bytes(c, false);
  write_file(scratch.dir / "KVSFIRM.DTA", std::string(209, ' '));
  const std::string errors = (scratch.dir / "errors").string();
  const std::string bare = scratch.fresh(std::string(KVS_BENCH_DIR) + "/screen_bare");
  const std::string floor = scratch.fresh(std::string(KVS_BENCH_DIR) + "/floor");
  const std::string screen_file = (scratch.dir / "screen").string();
  if (c.saved_client) write_file(scratch.dir / "KVDEMO01.JSN", bytes);

  // The first screen: what the program writes before it waits for a key.
  std::string screen;
  write_file(scratch.record(), bytes);
  if (first_output(program, {}, 0, errors, screen) < 0) {
    state.SkipWithError((std::string(c.program) + " drew nothing: " + read_file(errors)).c_str());
    return;
  }
  write_file(screen_file, screen);

  std::string got;
  const bool timed = time_side_by_side(
      state, [&] { return first_output(bare, {screen_file}, screen.size(), errors, got); },
      [&] {
        write_file(scratch.record(), bytes);
        return first_output(floor, {"-s", screen_file}, screen.size(), errors, got);
      },
      [&] {
        write_file(scratch.record(), bytes);
        return first_output(program, {}, screen.size(), errors, got);
      },
      errors, "a first screen did not come: ");
  if (!timed) return;
  state.counters["screen_bytes"] = static_cast<double>(screen.size());
}

// A chain of programs, the road's or the bare one's: started with `argv` (the first
// its program's path), standard input a pipe that each step's keys go into, standard
// output a pipe, standard error into `errors`. Step i sends keys[i] and then reads the
// step's bytes: with `counts` empty until nothing more comes for a fifth of a second
// once they have begun (the bytes kept in `outputs`), otherwise until counts[i] bytes
// have come. With `to_end` the last step reads until the output ends, and the chain
// must then exit with status 0; without, the chain is killed after the last step. Each
// step's time, from its keys to its last byte, goes into `times`. False when the chain
// failed or a step's bytes did not come; the chain is killed then.
bool run_chain(const std::vector<std::string>& arguments, const std::vector<std::string>& keys,
               const std::vector<std::size_t>& counts, const std::string& errors,
               std::vector<std::string>& outputs, std::vector<double>& times, bool to_end = true) {
  int in_fds[2], out_fds[2];
  if (pipe2(in_fds, O_CLOEXEC) != 0) return false;
  if (pipe2(out_fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  outputs.assign(keys.size(), {});
  times.assign(keys.size(), 0);
  pid_t pid;
  auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_fds[0]);
  close(out_fds[1]);
  bool ok = spawned == 0;
  char buffer[65536];
  for (std::size_t i = 0; ok && i < keys.size(); ++i) {
    const bool last = to_end && i + 1 == keys.size();
    if (i > 0) {
      start = std::chrono::steady_clock::now();
      ok = write(in_fds[1], keys[i].data(), keys[i].size()) == static_cast<ssize_t>(keys[i].size());
    }
    auto end = start;
    std::string& bytes = outputs[i];
    bool ended = false;
    while (ok && (last || counts.empty() || bytes.size() < counts[i])) {
      pollfd p{out_fds[0], POLLIN, 0};
      if (poll(&p, 1, counts.empty() && !last && !bytes.empty() ? 200 : 5000) <= 0) {
        ok = counts.empty() && !last;
        break;
      }
      const ssize_t n = read(out_fds[0], buffer, sizeof buffer);
      if (n <= 0) {
        ended = true;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
      end = std::chrono::steady_clock::now();
    }
    if (last) end = std::chrono::steady_clock::now();
    ok = ok && (last ? ended : !ended) && (counts.empty() || bytes.size() == counts[i]);
    times[i] = std::chrono::duration<double>(end - start).count();
  }
  int status = -1;
  if (spawned == 0) {
    if (!ok || !to_end) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(in_fds[1]);
  close(out_fds[0]);
  return ok && (!to_end || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}

// A whole road, KVSMAIN, 1, KVSENTRY, EN, KVSCALCS, KVSTOTL, KVSMAIN, 3, as the sum of
// each key-to-screen time (the first from the start, the last to the road's end),
// against a bare chain of five static programs that each write the same screen in one
// write and the record atomically, with a key where the road waits for one. The
// client is the demo's on its first visit to the entry program (no carry question).
void BM_Road(benchmark::State& state) {
  const char* road_programs[] = {"KVSMAIN", "KVSENTRY", "KVSCALCS", "KVSTOTL"};
  for (const char* program : road_programs) {
    if (!fs::exists(fs::path(KVS_BIN_DIR) / program)) {
      state.SkipWithError((std::string(program) + " is not built").c_str());
      return;
    }
  }
  Scratch scratch("KVSMAIN", "KVSENTRY");
  if (scratch.dir.empty()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  fs::remove(scratch.dir / "programs" / "KVSENTRY");
  for (const char* program : road_programs)
    if (!fs::exists(scratch.dir / "programs" / program))
      fs::create_symlink(scratch.fresh(std::string(KVS_BIN_DIR) + "/" + program),
                         scratch.dir / "programs" / program);
  kvs::Record client = demo_client();
  client.nj_started = 0;
  const std::string bytes = kvs::record_to_json(client);
  write_file(scratch.dir / "KVSFIRM.DTA", std::string(209, ' '));
  const std::string errors = (scratch.dir / "errors").string();
  const std::vector<std::string> road = {(scratch.dir / "programs" / "KVSMAIN").string()};
  const std::vector<std::string> road_keys = {"", "1", "en", "x", "3"};

  // The road's screens, once to make the files a road leaves (the client's file, the
  // locks) and once more as every timed road finds them.
  std::vector<std::string> screens;
  std::vector<double> times;
  for (int i = 0; i < 2; ++i) {
    write_file(scratch.record(), bytes);
    if (!run_chain(road, road_keys, {}, errors, screens, times)) {
      state.SkipWithError(("the road did not run: " + read_file(errors)).c_str());
      return;
    }
  }
  const char* expected[] = {"Selection (1-9):", "MENU 1", "Press any key for the main menu",
                            "Selection (1-9):"};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    if (screens[i].find(expected[i]) == std::string::npos) {
      state.SkipWithError(
          ("step " + std::to_string(i + 1) + " did not show " + expected[i]).c_str());
      return;
    }
  }
  // The calculation's notice goes out before the results' program starts: each bare
  // program writes its own part of that step.
  const std::size_t results_start = screens[2].rfind("\x1b[1;25r");
  const std::string parts[] = {screens[0], screens[1], screens[2].substr(0, results_start),
                               screens[2].substr(results_start), screens[3]};
  std::vector<std::string> bare = {scratch.fresh(std::string(KVS_BENCH_DIR) + "/road_bare")};
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    const std::string file = (scratch.dir / ("screen" + std::to_string(i))).string();
    write_file(file, parts[i]);
    bare.push_back((i == 2 ? "n:" : "k:") + file);
  }
  const std::vector<std::string> bare_keys = {"", "1", "e", "x", "3"};
  std::vector<std::size_t> road_counts, bare_counts;
  for (const std::string& screen : screens) road_counts.push_back(screen.size());
  bare_counts = {parts[0].size(), parts[1].size(), parts[2].size() + parts[3].size(),
                 parts[4].size(), 0};

  double road_total = 0, bare_total = 0;
  std::vector<double> step_totals(road_keys.size(), 0);
  std::vector<std::string> outputs;
  for (auto _ : state) {
    std::vector<double> road_times, bare_times;
    write_file(scratch.record(), bytes);
    const bool bare_ran = run_chain(bare, bare_keys, bare_counts, errors, outputs, bare_times);
    write_file(scratch.record(), bytes);
    if (!bare_ran || !run_chain(road, road_keys, road_counts, errors, outputs, road_times)) {
      state.SkipWithError(("a chain failed: " + read_file(errors)).c_str());
      return;
    }
    double road_sum = 0;
    for (std::size_t i = 0; i < road_times.size(); ++i) {
      road_sum += road_times[i];
      step_totals[i] += road_times[i];
    }
    for (double t : bare_times) bare_total += t;
    road_total += road_sum;
    state.SetIterationTime(road_sum);
  }
  const auto average_us = [](double total) {
    return benchmark::Counter(total * 1e6, benchmark::Counter::kAvgIterations);
  };
  state.counters["bare_us"] = average_us(bare_total);
  state.counters["ratio"] = road_total / bare_total;
  const char* steps[] = {"main_us", "entry_us", "results_us", "menu_us", "quit_us"};
  for (std::size_t i = 0; i < std::size(steps); ++i)
    state.counters[steps[i]] = average_us(step_totals[i]);
}
BENCHMARK(BM_Road)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The client list (choice 6 of KVSMAIN) in a folder of `clients` client files, each the
// demo client under a code of its own, from the key to the list drawn.
void BM_ClientList(benchmark::State& state) {
  if (!fs::exists(fs::path(KVS_BIN_DIR) / "KVSMAIN")) {
    state.SkipWithError("KVSMAIN is not built");
    return;
  }
  Scratch scratch("KVSMAIN", "KVSENTRY");
  if (scratch.dir.empty()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const kvs::Record held = demo_client();
  kvs::Record client = held;
  for (long n = 0; n < state.range(0); ++n) {
    char code[24];
    std::snprintf(code, sizeof code, "C%05ld", n);
    client.client_code = code;
    client.client_title = std::string("CLIENT ") + code;
    write_file(scratch.dir / ("KV" + std::string(code) + ".JSN"), kvs::record_to_json(client));
  }
  const std::string bytes = kvs::record_to_json(held);
  write_file(scratch.dir / "KVSFIRM.DTA", std::string(209, ' '));
  const std::string errors = (scratch.dir / "errors").string();
  const std::vector<std::string> main = {(scratch.dir / "programs" / "KVSMAIN").string()};
  const std::vector<std::string> keys = {"", "6"};
  std::vector<std::string> screens;
  std::vector<double> times;
  write_file(scratch.record(), bytes);
  if (!run_chain(main, keys, {}, errors, screens, times, false) ||
      screens[1].find("OPEN A CLIENT") == std::string::npos) {
    state.SkipWithError(("no client list came: " + read_file(errors)).c_str());
    return;
  }
  const std::vector<std::size_t> counts = {screens[0].size(), screens[1].size()};
  double total = 0;
  for (auto _ : state) {
    write_file(scratch.record(), bytes);
    if (!run_chain(main, keys, counts, errors, screens, times, false)) {
      state.SkipWithError(("the client list did not come: " + read_file(errors)).c_str());
      return;
    }
    total += times[1];
    state.SetIterationTime(times[1]);
  }
  state.counters["per_file_us"] =
      total * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_ClientList)
    ->Arg(10000)
    ->ArgName("files")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
    // The hand-overs above with a record whose bytes the program must write.
    {"KVSCALCS", "KVSTOTL", "", nullptr, nullptr, "Written/KVSCALCS", {}, 1, true},
    {"KVSENTRY",
     "KVSCALCS",
     "ca",
     [](kvs::Record& r) {
       r.nj_started = 1;
       r.calc_return_menu = "1";
     },
     nullptr,
     "Written/KVSENTRY",
     {},
     1,
     true},
    {"KVSPRINT",
     "KVSOUT",
     "",
     [](kvs::Record& r) { r.form_copies = {}; },
     nullptr,
     "Written/KVSPRINT",
     {},
     1,
     true},
    {"KVSMAIN", "KVSENTRY", "1", nullptr, nullptr, "Written/KVSMAIN", {}, 1, true},
    {"KVSTOTL", "KVSMAIN", "x", nullptr, nullptr, "Written/KVSTOTL", {}, 1, true},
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
    {"KVSCALCS", "KVSTOTL", "", nullptr, nullptr, "Added/KVSCALCS/1MB",
     "\"suite_blob\": \"" + std::string(1 << 20, 'x') + "\""},
    {"KVSENTRY", "KVSCALCS", "",
     [](kvs::Record& r) {
       r.nj_started = 1;
       r.calc_return_menu = "1";
     },
     nullptr, "FirstScreen/KVSENTRY"},
    {"KVSMAIN", "KVSENTRY", "", nullptr, nullptr, "FirstScreen/KVSMAIN"},
    {"KVSMAIN", "KVSENTRY", "", nullptr, nullptr, "FirstScreen/KVSMAIN/saved", {}, 1, false, true},
    // A laser run of every form, with the demo's form images.
    {"KVSPRINT", "KVSOUT", "",
     [](kvs::Record& r) {
       r.form_copies = {};
       r.form_copies[71] = r.form_copies[72] = r.form_copies[73] = 1;
     },
     nullptr, "KVSPRINT/laser"},
    // Firm record 40,000 of 40,000 against record 1 of 1.
    {"KVSPRINT", "KVSOUT", "",
     [](kvs::Record& r) {
       r.form_copies = {};
       r.firm_record_number = 1;
     },
     nullptr, "KVSPRINT/firm1of1"},
    {"KVSPRINT",
     "KVSOUT",
     "",
     [](kvs::Record& r) {
       r.form_copies = {};
       r.firm_record_number = 40000;
     },
     nullptr,
     "KVSPRINT/firm40000of40000",
     {},
     40000},
};

const bool registered = [] {
  for (const Case& c : cases) {
    const std::string name = c.name.empty() ? c.program : c.name;
    auto* b =
        name.rfind("Added/", 0) == 0
            ? benchmark::RegisterBenchmark(("BM_" + name).c_str(),
                                           [&c](benchmark::State& s) { measure_added(s, c); })
        : name.rfind("FirstScreen/", 0) == 0
            ? benchmark::RegisterBenchmark(
                  ("BM_" + name).c_str(), [&c](benchmark::State& s) { measure_first_screen(s, c); })
            : benchmark::RegisterBenchmark(("BM_Handover/" + name).c_str(),
                                           [&c](benchmark::State& s) { measure(s, c); });
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
