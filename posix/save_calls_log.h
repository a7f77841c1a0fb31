// For the posix layer's own tests of every save: the system calls the saves make while a
// log is alive, in their order and with the file or folder each one touched, so that a
// test can see that the bytes are flushed before they take the old file's place and the
// folder after. Programs' tests use the fake files instead.
#pragma once

#include <errno.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "posix/atomic_file.h"

namespace kvs {

class SaveCallsLog {
 public:
  SaveCallsLog() : real_(save_calls()) {
    current() = this;
    save_calls() = {&write_, &fsync_, &linkat_, &rename_};
  }
  ~SaveCallsLog() {
    save_calls() = real_;
    current() = nullptr;
  }
  SaveCallsLog(const SaveCallsLog&) = delete;
  SaveCallsLog& operator=(const SaveCallsLog&) = delete;

  // The calls so far, each named with what it touched as seen from `target`: "write the
  // file", "fsync the file", "linkat the file", "rename the file", "fsync its folder"
  // ("... something else" for any other file); a run of writes is one entry.
  std::vector<std::string> seen_from(const std::string& target) const {
    struct stat file {
    }, folder{};
    const std::string parent = std::filesystem::path(target).parent_path().string();
    ::stat(target.c_str(), &file);
    ::stat(parent.empty() ? "." : parent.c_str(), &folder);
    std::vector<std::string> said;
    for (const Call& c : calls_) {
      const std::string what = c.name + (same(c, file)     ? " the file"
                                         : same(c, folder) ? " its folder"
                                                           : " something else");
      if (c.name == "write" && !said.empty() && said.back() == what) continue;
      said.push_back(what);
    }
    return said;
  }

  // From now on a flush of a regular file fails with this error number (0: it works).
  int file_flush_error = 0;

 private:
  struct Call {
    std::string name;
    dev_t device;
    ino_t node;
  };
  static bool same(const Call& c, const struct stat& s) {
    return c.device == s.st_dev && c.node == s.st_ino;
  }

  static SaveCallsLog*& current() {
    static SaveCallsLog* log = nullptr;
    return log;
  }
  void note(const std::string& name, const struct stat& s) {
    calls_.push_back({name, s.st_dev, s.st_ino});
  }
  void note_fd(const std::string& name, int fd) {
    struct stat s {};
    ::fstat(fd, &s);
    note(name, s);
  }
  void note_path(const std::string& name, const char* path) {
    struct stat s {};
    ::stat(path, &s);
    note(name, s);
  }

  static ssize_t write_(int fd, const void* data, std::size_t size) {
    current()->note_fd("write", fd);
    return current()->real_.write(fd, data, size);
  }
  static int fsync_(int fd) {
    current()->note_fd("fsync", fd);
    struct stat s {};
    if (current()->file_flush_error != 0 && ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode)) {
      errno = current()->file_flush_error;
      return -1;
    }
    return current()->real_.fsync(fd);
  }
  static int linkat_(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    current()->note_path("linkat", from);
    return current()->real_.linkat(from_folder, from, to_folder, to, flags);
  }
  static int rename_(const char* from, const char* to) {
    current()->note_path("rename", from);
    return current()->real_.rename(from, to);
  }

  SaveCalls real_;
  std::vector<Call> calls_;
};

// What a save of `target` must do: its bytes written and flushed before they take the
// old file's place, then the folder flushed so that the new name lasts.
inline std::vector<std::string> flushed_save(bool linked) {
  std::vector<std::string> calls = {"write the file", "fsync the file"};
  if (linked) calls.push_back("linkat the file");
  calls.push_back("rename the file");
  calls.push_back("fsync its folder");
  return calls;
}

}  // namespace kvs
