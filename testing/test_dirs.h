// Helpers for the tests of the file layer: a fresh folder per test, and running a step
// in a child process without the superuser's rights (so that permissions bind even
// when the tests run as root).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace kvs {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvs_files_test.XXXXXX").string();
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

// The user the rights-bound steps run as.
inline constexpr uid_t unprivileged = 65534;

// Runs `step` in a child process as an ordinary user (when this process is root; as
// this user otherwise) and gives its result: what `step` returned, or -1 when the
// child did not end normally. The folder `owned` is given to that user for the step,
// and back afterwards.
inline int as_ordinary_user(const std::string& owned, const std::function<int()>& step) {
  if (geteuid() == 0 && chown(owned.c_str(), unprivileged, unprivileged) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(unprivileged) != 0 || setuid(unprivileged) != 0)) _exit(250);
    _exit(step());
  }
  int status = 0;
  const bool ended = waitpid(child, &status, 0) == child && WIFEXITED(status);
  if (geteuid() == 0 && chown(owned.c_str(), 0, 0) != 0) return -1;
  return ended ? WEXITSTATUS(status) : -1;
}

}  // namespace kvs
