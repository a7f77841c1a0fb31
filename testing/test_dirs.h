// Helpers for the tests of the file layer: a fresh folder per test, and running a step
// in a child process without the superuser's rights (so that permissions bind even
// when the tests run as root).
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace kvs {

// The folder the tests make their own folders in: $TMPDIR when it names a folder (a
// private one too), /tmp otherwise (unset, empty or gone).
inline std::string test_folder_base() {
  const char* tmp = std::getenv("TMPDIR");
  std::error_code error;
  if (tmp && *tmp && std::filesystem::is_directory(tmp, error)) return tmp;
  return "/tmp";
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = test_folder_base() + "/kvs_files_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    chmod(dir.c_str(), 0711);  // an ordinary user may reach a folder inside
  }
  void TearDown() override {
    chmod(dir.c_str(), 0700);
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ignored))
      if (e.is_directory(ignored) && !e.is_symlink(ignored)) chmod(e.path().c_str(), 0700);
    std::filesystem::remove_all(dir);
  }

  std::string at(const std::string& name) const { return dir + "/" + name; }

  std::string put(const std::string& name, const std::string& bytes) const {
    const std::string path = at(name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    return path;
  }

  std::set<std::string> entries(const std::string& folder = "") const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? dir : folder))
      names.insert(e.path().filename().string());
    return names;
  }

  std::string dir;
};

// Takes from this process the rights that let the superuser pass over a file's
// permissions (to read, write and search any file, and to act as any file's owner), so
// that the permissions bind as they do for an ordinary user. The process keeps its
// user, so it still reaches every folder its owner may reach, whatever TMPDIR is (a
// private folder of the superuser's among them). False when they cannot be taken.
inline bool drop_superuser_rights() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    const unsigned bit = 1u << (right % 32);
    data[right / 32].effective &= ~bit;
    data[right / 32].permitted &= ~bit;
    data[right / 32].inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

// The same for a process that goes on to start a program: the rights are taken from the
// bounding set as well, so that the program it starts (the superuser's once more) still
// has them not. False when they cannot be taken.
inline bool drop_superuser_rights_for_good() {
  for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    if (prctl(PR_CAPBSET_DROP, right, 0, 0, 0) != 0) return false;
  return drop_superuser_rights();
}

// Runs `step` in a child process with an ordinary user's rights (when this process is
// root, it keeps its user but gives up the rights above; otherwise it runs as this
// user) and gives its result: what `step` returned, or -1 when the child did not end
// normally (250: the rights could not be given up; 251: `step` threw). The first
// argument names the folder the step works in; the step needs no change to it.
inline int as_ordinary_user(const std::string& /*folder*/, const std::function<int()>& step) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && !drop_superuser_rights()) _exit(250);
    int result = 251;
    try {
      result = step();
    } catch (...) {
    }
    _exit(result);
  }
  int status = 0;
  const bool ended = waitpid(child, &status, 0) == child && WIFEXITED(status);
  return ended ? WEXITSTATUS(status) : -1;
}

}  // namespace kvs
