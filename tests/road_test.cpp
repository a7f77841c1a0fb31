// The built programs on a client's road, run as a script runs them: keys through a pipe,
// the screen into a file, each program starting the next by exec.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "testing/test_dirs.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

namespace fs = std::filesystem;

struct Ended {
  int status = -1;  // the exit status; -1 when the road did not end by itself
  std::string errors;
};

class Road : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    fs::copy_file(KVS_DEMO_DIR "/client.json", at("KVDEMO01.JSN"));
    fs::copy_file(KVS_DEMO_DIR "/KVSFIRM.DTA", at("KVSFIRM.DTA"));
    fs::create_directory(at("tmp"));
  }

  // Starts `program` of `programs` in the folder, its standard input a pipe whose
  // writing end goes into `input`, its output into screen.out and errors.out; -1 when
  // it cannot be started.
  pid_t start(const std::string& programs, const std::string& program,
              const std::vector<std::string>& arguments, int& input) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      dup2(pipe_ends[0], 0);
      close(pipe_ends[0]);
      close(pipe_ends[1]);
      const int out = open("screen.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open("errors.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(err, 2);
      setenv("KVS_PROGRAMS", programs.c_str(), 1);
      setenv("KVS_PRINTER", (dir + "/out.prn").c_str(), 1);
      setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
      unsetenv("KVS_RECORD");
      unsetenv("KVS_KEYS_AHEAD");
      unsetenv("KVSOUT_HOLD");
      const std::string path = programs + "/" + program;
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(pipe_ends[0]);
    input = pipe_ends[1];
    return child;
  }

  // Runs `program` of `programs` in the folder with `keys` written in one write to its
  // standard input, which then ends.
  Ended run(const std::string& programs, const std::string& program,
            const std::vector<std::string>& arguments, const std::string& keys) {
    int input = -1;
    const pid_t child = start(programs, program, arguments, input);
    if (child < 0) return {};
    EXPECT_EQ(write(input, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(input);
    Ended ended;
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > limit) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the road did not end";
        return ended;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
    ended.errors = read_bytes(at("errors.out"));
    return ended;
  }
};

// Keys typed ahead of a hand-over reach the program that comes next, however they were
// held: the key after the one that starts the next program, the key after an Escape
// (read to tell it from a sequence), and the keys a print run reads while it looks for
// F1.
TEST_F(Road, KeysWrittenInOneWriteReachEveryProgramOfTheRoad) {
  struct Case {
    const char* what;
    const char* keys;
  };
  const Case cases[] = {
      {"Escape at the print control",
       "2\x1b"
       "3"},
      {"the preview and back",
       "2V\x1b\x1b"
       "3"},
      {"a print run", "21\r\r\r\r\rx3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("KVSRETRN.JSON"));
    const Ended ended = run(KVS_BIN_DIR, "KVSMAIN", {"KVDEMO01.JSN"}, c.keys);
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.errors, "KVSMAIN: client data saved to KVDEMO01.JSN\n");
  }
  EXPECT_GT(fs::file_size(at("out.prn")), 0u);  // the print run printed
}

// A start that keeps the record file looks for what a save killed before its rename left
// beside it: once its menu is out, before any key is typed.
TEST_F(Road, TheMainProgramsStartRemovesAKilledSavesStray) {
  fs::copy_file(at("KVDEMO01.JSN"), at("KVSRETRN.JSON"));
  const std::string stray = at(".KVSRETRN.JSON.999999999.abcdef");  // no such process
  put(".KVSRETRN.JSON.999999999.abcdef", "{}");
  int input = -1;
  const pid_t child = start(KVS_BIN_DIR, "KVSMAIN", {}, input);
  ASSERT_GT(child, 0);
  // No key is typed: the input stays open, and the menu waits for its first key.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fs::exists(stray) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool removed = !fs::exists(stray);
  const bool waiting = waitpid(child, nullptr, WNOHANG) == 0;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(input);
  EXPECT_TRUE(removed);
  EXPECT_TRUE(waiting);  // still at its first key
  EXPECT_NE(read_bytes(at("screen.out")).find("Selection (1-9):"), std::string::npos);
}

// A preview or a PDF run whose print program cannot go back to the print control
// (KVSOUT is gone from the program folder meanwhile) ends at the end of input on the
// missing-program screen: its holding file, the client's printed forms, goes with it.
TEST_F(Road, AHoldingFileGoesWithARunThatEndsAtTheEndOfInput) {
  const std::string programs = at("programs");
  fs::create_directory(programs);
  for (const char* p : {"KVSMAIN", "KVSOUT", "KVSSTOR", "KVSPDF"})
    fs::create_symlink(std::string(KVS_BIN_DIR) + "/" + p, programs + "/" + p);
  put("programs/KVSPRINT", "#!/bin/sh\nrm -f \"$KVS_PROGRAMS/KVSOUT\"\nexec \"" +
                               std::string(KVS_BIN_DIR) + "/KVSPRINT\"\n");
  chmod(at("programs/KVSPRINT").c_str(), 0755);
  struct Case {
    const char* what;
    const char* keys;
  };
  const Case cases[] = {
      {"a preview", "21V"},
      {"a PDF file", "21\r\rD\r\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("KVSRETRN.JSON"));
    fs::remove(programs + "/KVSOUT");
    fs::create_symlink(std::string(KVS_BIN_DIR) + "/KVSOUT", programs + "/KVSOUT");
    const Ended ended = run(programs, "KVSMAIN", {"KVDEMO01.JSN"}, c.keys);
    EXPECT_NE(read_bytes(at("screen.out")).find("KVSOUT"), std::string::npos);
    EXPECT_FALSE(fs::exists(programs + "/KVSOUT"));  // the print program ran
    EXPECT_NE(ended.status, -1);
    EXPECT_EQ(entries(at("tmp")), std::set<std::string>{}) << ended.errors;
  }
}

// A road killed outright (SIGKILL) during a preview leaves its holding folder; the next
// preview, once that road's process is gone, removes it with its own.
TEST_F(Road, TheNextPreviewRemovesTheHoldingFileOfAKilledRoad) {
  const std::string programs = at("programs");
  fs::create_directory(programs);
  for (const char* p : {"KVSMAIN", "KVSOUT", "KVSSTOR"})
    fs::create_symlink(std::string(KVS_BIN_DIR) + "/" + p, programs + "/" + p);
  put("programs/KVSPRINT", "#!/bin/sh\nkill -9 $$\n");
  chmod(at("programs/KVSPRINT").c_str(), 0755);
  const Ended killed = run(programs, "KVSMAIN", {"KVDEMO01.JSN"}, "21V");
  EXPECT_EQ(killed.status, -1);
  EXPECT_EQ(entries(at("tmp")).size(), 1u);

  fs::remove(at("KVSRETRN.JSON"));
  const Ended ended = run(KVS_BIN_DIR, "KVSMAIN", {"KVDEMO01.JSN"},
                          "21V\x1b\x1b"
                          "3");
  EXPECT_EQ(ended.status, 0) << ended.errors;
  EXPECT_NE(read_bytes(at("screen.out")).find("Page 1 of"), std::string::npos);
  EXPECT_EQ(entries(at("tmp")), std::set<std::string>{});
}

}  // namespace
}  // namespace kvs
