// KVSMAIN's start as the built program runs it, in a folder of its own: what a refused
// start leaves (nothing), how the road's locks fail closed, and what a second window is
// told. Links, FIFOs, lock files that are folders and read-only folders are real here.
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/fake_platform.h"
#include "kvsmain/kvsmain.h"
#include "kvsmain/kvsmain_start.h"
#include "record/record_file.h"
#include "testing/test_dirs.h"

namespace kvs::suite {
namespace {

namespace fs = std::filesystem;

struct Started {
  int status = -1;  // the exit status, -1 when it did not end by itself in time
  std::string out;  // standard output and error, one stream
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KvsmainStart : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    Record a = empty_client();
    a.client_code = "A";
    a.client_title = "CLIENT A";
    save_record(at("KVA.JSN"), a);
  }

  // The folder's record file locked as another road holds it, its lock file holding
  // `holder`: the descriptor that holds it, or -1 (the test failed) when it cannot be.
  int hold_record_file(std::string_view holder) const {
    fs::create_directories(at(".kvslocks"));
    const int held = open(at(".kvslocks/KVSRETRN.JSON.LCK").c_str(), O_RDWR | O_CREAT, 0600);
    if (held < 0 ||
        write(held, holder.data(), holder.size()) != static_cast<ssize_t>(holder.size()) ||
        flock(held, LOCK_EX | LOCK_NB) != 0) {
      ADD_FAILURE() << "the record file's lock could not be held";
      if (held >= 0) close(held);
      return -1;
    }
    return held;
  }

  // In a child process: becomes KVSMAIN in the folder with `args`, `term` as TERM, no
  // record file, road lock or client folder of the test's environment, and with
  // `ordinary_user` no longer the superuser.
  [[noreturn]] void become_kvsmain(const std::vector<std::string>& args, const char* term,
                                   bool ordinary_user) const {
    if (chdir(dir.c_str()) != 0) _exit(120);
    if (ordinary_user && geteuid() == 0 && !drop_superuser_rights_for_good()) _exit(121);
    setenv("TERM", term, 1);
    unsetenv("KVS_RECORD");
    unsetenv("KVS_ROAD_RECORD_LOCK");
    unsetenv("KVS_ROAD_CLIENT_LOCK");
    unsetenv("KVS_CLIENT_FOLDER");
    std::vector<char*> argv{const_cast<char*>(KVS_KVSMAIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KVS_KVSMAIN, argv.data());
    _exit(127);
  }

  // Starts KVSMAIN with `args` on a new pseudo-terminal (`reader`, its other end) and
  // reads its screen into `screen` until the menu asks for a selection, for a few
  // seconds at most. The road is left running at its menu.
  pid_t kvsmain_at_menu(const std::vector<std::string>& args, bool ordinary_user, int& reader,
                        std::string& screen) const {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t road = forkpty(&reader, nullptr, nullptr, &size);
    if (road == 0) become_kvsmain(args, "xterm", ordinary_user);
    if (road < 0) return road;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (screen.find("Selection") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      pollfd p{reader, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      screen.append(buffer, static_cast<std::size_t>(n));
    }
    return road;
  }

  // Runs KVSMAIN in the folder with `args`, standard input from /dev/null and its output
  // into a pipe (or, with `terminal`, all three on a new pseudo-terminal) and `term` as
  // TERM; ended after a few seconds if it has not ended by then.
  Started kvsmain(const std::vector<std::string>& args, bool terminal = false,
                  const char* term = "xterm", bool ordinary_user = false) const {
    int out[2] = {-1, -1};
    pid_t child = -1;
    int reader = -1;
    if (terminal) {
      struct winsize size {};
      size.ws_row = 25;
      size.ws_col = 80;
      child = forkpty(&reader, nullptr, nullptr, &size);
    } else {
      if (pipe(out) != 0) return {};
      child = fork();
      reader = out[0];
    }
    if (child < 0) return {};
    if (child == 0) {
      if (!terminal) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
      }
      become_kvsmain(args, term, ordinary_user);
    }
    if (!terminal) close(out[1]);
    Started run;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      pollfd p{reader, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) {
          run.out.append(buffer, static_cast<std::size_t>(n));
          continue;
        }
      }
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        // What is still in the pipe or the terminal.
        for (;;) {
          pollfd q{reader, POLLIN, 0};
          char buffer[4096];
          if (poll(&q, 1, 20) <= 0) break;
          const ssize_t n = read(reader, buffer, sizeof buffer);
          if (n <= 0) break;
          run.out.append(buffer, static_cast<std::size_t>(n));
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (std::chrono::steady_clock::now() > until) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        break;
      }
    }
    close(reader);
    return run;
  }
};

// A start refused for a missing client file, a link, a FIFO or a folder in its place,
// or a name that leads out of the folder reads and writes nothing: no record file, no
// lock file, and one line that names the file.
TEST_F(KvsmainStart, ARefusedStartLeavesNoFile) {
  fs::create_directory(at("elsewhere"));
  save_record(at("elsewhere/KVB.JSN"), [] {
    Record b = empty_client();
    b.client_code = "B";
    return b;
  }());
  ASSERT_EQ(symlink("elsewhere/KVB.JSN", at("KVL.JSN").c_str()), 0);
  ASSERT_EQ(mkfifo(at("KVF.JSN").c_str(), 0600), 0);
  fs::create_directory(at("KVD.JSN"));
  const std::set<std::string> before = entries();
  const struct {
    const char* file;
    const char* says;
  } cases[] = {{"KVX.JSN", "\"KVX.JSN\" is not there"},
               {"KVL.JSN", "\"KVL.JSN\" is a symbolic link"},
               {"KVF.JSN", "\"KVF.JSN\" is a FIFO"},
               {"KVD.JSN", "\"KVD.JSN\" is a folder"},
               {"..", "\"..\" names no client file"}};
  for (const auto& c : cases) {
    const Started run = kvsmain({c.file});
    EXPECT_EQ(run.status, 2) << c.file << ": " << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_EQ(entries(), before) << c.file;
  }
}

// TERM=dumb on a terminal is refused before anything is read or written, and before a
// lock notice is drawn: one line, no cursor move, no colour.
TEST_F(KvsmainStart, ADumbTerminalIsRefusedFirst) {
  const std::set<std::string> before = entries();
  Started run = kvsmain({"KVA.JSN"}, true, "dumb");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  // A record file there is not rewritten either.
  put("KVSRETRN.JSON", "{\"client_code\": \"B\"}");
  run = kvsmain({"KVA.JSN"}, true, "dumb");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(read_file(at("KVSRETRN.JSON")), "{\"client_code\": \"B\"}");
  fs::remove(at("KVSRETRN.JSON"));

  // Another window holds the folder: still only the one line about the terminal.
  const int held = hold_record_file("process 1 on /dev/pts/1\n");
  ASSERT_GE(held, 0);
  run = kvsmain({"KVA.JSN"}, true, "dumb");
  close(held);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("TERM=dumb"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(at("KVSRETRN.JSON")));
}

// A second window on a folder whose record file another road holds is told by whom and
// ends: it offers no other client, since every client of the folder goes through that
// record file.
TEST_F(KvsmainStart, ASecondWindowOnAHeldFolderIsToldAndEnds) {
  const int held = hold_record_file("process 77 on /dev/pts/9\n");
  ASSERT_GE(held, 0);
  const Started run = kvsmain({"KVA.JSN"}, true);
  close(held);
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_EQ(run.out.find("Another client file"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("in use by process 77 on /dev/pts/9"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(at("KVSRETRN.JSON")));
}

// The holder's text comes from a file anyone in the folder may write: on standard error
// every byte of it that is not printable ASCII shows as \xNN.
TEST_F(KvsmainStart, TheHoldersTextIsShownEscaped) {
  const int held = hold_record_file(
      "\xc2\x9b"
      "2J\x1b[0m");
  ASSERT_GE(held, 0);
  const Started run = kvsmain({"KVA.JSN"});
  close(held);
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find("in use by \\xc2\\x9b2J\\x1b[0m"), std::string::npos) << run.out;
  for (const char c : run.out)
    EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << static_cast<int>(c) << ": " << run.out;
}

// A lock file that is a folder, a link or a FIFO refuses the road with one line that names
// it and says to remove it; nothing is written. So does one that cannot be opened.
TEST_F(KvsmainStart, ALockThatCannotBeTakenRefusesTheRoad) {
  const struct {
    const char* lock;
    std::function<void(const std::string&)> make;
    const char* says;
  } cases[] = {
      {".kvslocks/KVSRETRN.JSON.LCK", [](const std::string& p) { fs::create_directory(p); },
       "is a folder"},
      {".kvslocks/KVSRETRN.JSON.LCK",
       [this](const std::string& p) {
         put("target", "x");
         ASSERT_EQ(symlink("target", p.c_str()), 0);
       },
       "is a symbolic link"},
      {".kvslocks/KVSRETRN.JSON.LCK",
       [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is a FIFO"},
      {".kvslocks/KVA.LCK", [](const std::string& p) { fs::create_directory(p); }, "is a folder"},
      {".kvslocks/KVA.LCK",
       [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
       "is a symbolic link"},
      // The lock folder itself must be a folder of its own, not a link to one elsewhere.
      {".kvslocks/KVSRETRN.JSON.LCK",
       [this](const std::string&) {
         fs::remove_all(at(".kvslocks"));
         fs::create_directory(at("elsewhere"));
         ASSERT_EQ(symlink("elsewhere", at(".kvslocks").c_str()), 0);
       },
       "cannot be reached (its folder \".kvslocks\" is a symbolic link)"},
      {".kvslocks/KVSRETRN.JSON.LCK",
       [this](const std::string&) {
         fs::remove_all(at(".kvslocks"));
         put(".kvslocks", "x");
       },
       "cannot be reached (its folder \".kvslocks\" is a file)"},
  };
  for (const auto& c : cases) {
    fs::create_directory(at(".kvslocks"));
    c.make(at(c.lock));
    const std::set<std::string> before = entries();
    const Started run = kvsmain({"KVA.JSN"});
    EXPECT_EQ(run.status, 2) << c.lock << ": " << run.out;
    EXPECT_NE(run.out.find(std::string("the lock file \"") + c.lock + "\" " + c.says),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("remove it"), std::string::npos) << run.out;
    EXPECT_EQ(entries(), before) << c.lock;
    EXPECT_EQ(read_file(at("target")).size() <= 1, true);
    fs::remove_all(at(".kvslocks"));
    fs::remove_all(at("elsewhere"));
    fs::remove(at("target"));
  }
}

// The client named on the command line is locked for the road's whole life, so that a
// second road (another record file) cannot save over its work; so is the folder.
TEST_F(KvsmainStart, TheClientNamedOnTheCommandLineIsLocked) {
  int reader = -1;
  std::string screen;
  const pid_t road = kvsmain_at_menu({"KVA.JSN"}, false, reader, screen);
  ASSERT_GE(road, 0);
  ASSERT_NE(screen.find("Selection"), std::string::npos) << screen;
  const auto locked = [&](const std::string& name) {
    const int fd = open(at(name).c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
  };
  EXPECT_TRUE(locked(".kvslocks/KVA.LCK"));
  EXPECT_TRUE(locked(".kvslocks/KVSRETRN.JSON.LCK"));
  kill(road, SIGKILL);
  waitpid(road, nullptr, 0);
  close(reader);
  EXPECT_FALSE(locked(".kvslocks/KVA.LCK"));
}

// A read-only client folder: the road says so at once, before anything is typed, and a
// second road there is refused all the same.
TEST_F(KvsmainStart, AReadOnlyFolderSaysSoAndTakesOneRoad) {
  Record a = load_record(at("KVA.JSN"));
  set_client_file(a, "KVA.JSN");
  save_record(at("KVSRETRN.JSON"), a);
  chmod(at("KVSRETRN.JSON").c_str(), 0644);
  chmod(at("KVA.JSN").c_str(), 0644);
  chmod(dir.c_str(), 0555);

  // The first road, on a terminal, stays at its menu while the second one starts.
  int reader = -1;
  std::string screen;
  const pid_t first = kvsmain_at_menu({}, true, reader, screen);
  ASSERT_GE(first, 0);
  const Started second = kvsmain({}, false, "xterm", true);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  close(reader);
  chmod(dir.c_str(), 0700);

  EXPECT_NE(screen.find("This folder is read-only: nothing can be saved here"), std::string::npos)
      << screen;
  EXPECT_EQ(second.status, 2) << second.out;
  EXPECT_NE(second.out.find("in use by"), std::string::npos) << second.out;
}

// The same start on the fakes: every name it reads, writes and locks.
class RoadStart : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.record_file = "KVSRETRN.JSON";
    settings.on_a_terminal = true;
    settings.ask_another = [this](const std::string& why) {
      asked.push_back(why);
      return answer;
    };
    for (const char* code : {"A", "B"}) {
      Record r = empty_client();
      r.client_code = code;
      files.add(std::string("KV") + code + ".JSN", record_to_json(r));
      files.add(std::string("sub/KV") + code + ".JSN", record_to_json(r));
    }
  }
  std::vector<std::string> names() {
    std::vector<std::string> all;
    for (const FolderEntry& e : files.list(".", "", "")) all.push_back(e.name);
    return all;
  }
  StartOutcome start(std::optional<std::string> named) {
    settings.record_file_there = files.kind(settings.record_file) != FileKind::absent;
    return start_road(files, settings, std::move(named));
  }
  std::string saved_client_file() {
    return client_file_of(record_from_json(files.bytes_of("KVSRETRN.JSON"), "record"));
  }

  FakeFiles files;
  StartSettings settings;
  std::vector<std::string> asked;
  std::string answer;
};

// However the client is named, the road holds its lock and the folder's: on the command
// line (in this folder or another), or as the record file's client (a name there that
// leads out of the folder is taken in it).
TEST_F(RoadStart, TheClientIsLockedHoweverItIsNamed) {
  StartOutcome out = start("KVA.JSN");
  EXPECT_EQ(out.status, -1) << out.message;
  EXPECT_EQ(files.held_lock(Files::RoadLockKind::folder), ".kvslocks/KVSRETRN.JSON.LCK");
  EXPECT_EQ(files.held_lock(Files::RoadLockKind::client), ".kvslocks/KVA.LCK");
  EXPECT_EQ(saved_client_file(), "KVA.JSN");

  out = start("sub/KVB.JSN");
  EXPECT_EQ(out.folder, "sub");
  EXPECT_EQ(files.held_lock(Files::RoadLockKind::client), "sub/.kvslocks/KVB.LCK");
  EXPECT_EQ(saved_client_file(), "KVB.JSN");

  Record held = empty_client();
  held.client_code = "A";
  set_client_file(held, "../KVA.JSN");
  files.add("KVSRETRN.JSON", record_to_json(held));
  settings.road_folder = ".";
  out = start(std::nullopt);
  EXPECT_EQ(out.status, -1) << out.message;
  EXPECT_TRUE(out.clear_strays);
  EXPECT_EQ(files.held_lock(Files::RoadLockKind::client), ".kvslocks/KVA.LCK");
  ASSERT_TRUE(out.held);
  EXPECT_EQ(out.held->client_code, "A");
}

// A refused start reads nothing it need not and leaves no file: a dumb terminal (before
// anything), a client file that is not there or is a link, a held folder, a lock that
// cannot be taken.
TEST_F(RoadStart, ARefusedStartLeavesNoFile) {
  files.set_kind("KVL.JSN", FileKind::link);
  settings.dumb_terminal = true;
  StartOutcome out = start("KVA.JSN");
  EXPECT_EQ(out.status, 1);
  EXPECT_TRUE(files.reads.empty());
  EXPECT_TRUE(files.writes.empty());
  EXPECT_EQ(files.held_lock(Files::RoadLockKind::folder), "");
  settings.dumb_terminal = false;

  const struct {
    const char* file;
    std::function<void()> arrange;
    const char* says;
  } cases[] = {
      {"KVX.JSN", [] {}, "\"KVX.JSN\" is not there"},
      {"KVL.JSN", [] {}, "\"KVL.JSN\" is a symbolic link"},
      {"KVA.JSN",
       [this] { files.hold_lock(".kvslocks/KVSRETRN.JSON.LCK", "process 9 on /dev/pts/9"); },
       "in use by process 9 on /dev/pts/9"},
      {"KVA.JSN",
       [this] {
         files = FakeFiles();
         SetUp();
         files.lock_problem(".kvslocks/KVA.LCK",
                            "the lock file \".kvslocks/KVA.LCK\" is a folder: remove it");
       },
       "is a folder: remove it"},
  };
  for (const auto& c : cases) {
    c.arrange();
    const std::vector<std::string> there = names();
    out = start(c.file);
    EXPECT_EQ(out.status, 2) << c.file;
    EXPECT_NE(out.message.find(c.says), std::string::npos) << out.message;
    EXPECT_TRUE(files.writes.empty()) << c.file;
    EXPECT_EQ(files.held_lock(Files::RoadLockKind::folder), "") << c.file;
    EXPECT_EQ(files.held_lock(Files::RoadLockKind::client), "") << c.file;
    EXPECT_EQ(names(), there) << c.file;
  }
  EXPECT_TRUE(asked.empty());  // a held folder offers no other client
}

// A client held by another road (through another record file) may be traded for another
// file on a terminal; without one, or with Enter alone, the start ends.
TEST_F(RoadStart, AHeldClientMayBeTradedForAnother) {
  files.hold_lock(".kvslocks/KVA.LCK", "process 5 on /dev/pts/5");
  answer = "KVB.JSN";
  StartOutcome out = start("KVA.JSN");
  EXPECT_EQ(out.status, -1) << out.message;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "The client KVA.JSN is open in process 5 on /dev/pts/5.");
  EXPECT_EQ(files.held_lock(Files::RoadLockKind::client), ".kvslocks/KVB.LCK");
  EXPECT_EQ(saved_client_file(), "KVB.JSN");

  FakeFiles fresh;
  files = std::move(fresh);
  SetUp();
  files.hold_lock(".kvslocks/KVA.LCK", "process 5 on /dev/pts/5");
  answer = "";
  out = start("KVA.JSN");
  EXPECT_EQ(out.status, 2);
  EXPECT_TRUE(files.writes.empty());
  settings.on_a_terminal = false;
  asked.clear();
  out = start("KVA.JSN");
  EXPECT_EQ(out.status, 2);
  EXPECT_TRUE(asked.empty());
}

// A folder that cannot be written: the road goes on and says so before anything is typed.
TEST_F(RoadStart, AReadOnlyFolderIsSaidAtOnce) {
  Record held = empty_client();
  held.client_code = "A";
  files.add("KVSRETRN.JSON", record_to_json(held));
  files.set_read_only(".");
  const StartOutcome out = start(std::nullopt);
  EXPECT_EQ(out.status, -1) << out.message;
  EXPECT_EQ(out.notice, "This folder is read-only: nothing can be saved here");
}

}  // namespace
}  // namespace kvs::suite
