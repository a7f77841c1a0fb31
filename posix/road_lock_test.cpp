#include "posix/road_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "posix/printer.h"
#include "testing/test_dirs.h"

namespace kvs::suite {
namespace {

namespace fs = std::filesystem;

class RoadLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kvs-lock-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    lock = dir + "/KVSRETRN.JSON.LCK";
    ::unsetenv("KVS_TEST_LOCK");
  }
  void TearDown() override {
    ::unsetenv("KVS_TEST_LOCK");
    fs::remove_all(dir);
  }
  // Waits (a bounded while) until the process runs `program` (it has exec'd).
  static bool runs(pid_t pid, const std::string& program) {
    for (int i = 0; i < 200; ++i) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == program) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string dir;
  std::string lock;
};

// The lock goes with the road through exec, tells the one refused who holds it, and is
// gone once the road's last program ends, even by SIGKILL.
TEST_F(RoadLockTest, HeldThroughExecAndGoneWhenTheRoadIsKilled) {
  const pid_t road = ::fork();
  ASSERT_GE(road, 0);
  if (road == 0) {
    RoadLock mine("KVS_TEST_LOCK");
    if (!mine.take(lock).empty()) ::_exit(3);
    settle_road_locks();  // as before every start of the road's next program
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(4);
  }
  ASSERT_TRUE(runs(road, "sleep"));
  {
    RoadLock other("KVS_TEST_LOCK_OTHER");
    const std::string holder = other.take(lock);
    EXPECT_EQ(holder.rfind("process " + std::to_string(road) + " on ", 0), 0u) << holder;
    EXPECT_FALSE(other.held());
  }
  ::kill(road, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(road, &status, 0), road);
  RoadLock after("KVS_TEST_LOCK_OTHER");
  EXPECT_EQ(after.take(lock), "");
  EXPECT_TRUE(after.held());
}

// A later program of the road finds the lock held by its road through the descriptor
// handed down; a start of its own (without it) is refused. Letting go frees it.
TEST_F(RoadLockTest, ALaterProgramOfTheRoadHoldsItAlready) {
  RoadLock first("KVS_TEST_LOCK");
  ASSERT_EQ(first.take(lock), "");
  settle_road_locks();
  const pid_t next = ::fork();
  ASSERT_GE(next, 0);
  if (next == 0) {
    RoadLock same_road("KVS_TEST_LOCK");
    RoadLock stranger("KVS_TEST_LOCK_OTHER");
    const bool ok = same_road.take(lock).empty() && !stranger.take(lock).empty();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(next, &status, 0), next);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Taking another file lets the first go.
  ASSERT_EQ(first.take(dir + "/KVOTHER.LCK"), "");
  RoadLock later("KVS_TEST_LOCK_OTHER");
  EXPECT_EQ(later.take(lock), "");
}

// A printer's spooler does not keep the road's lock once the road has ended.
TEST_F(RoadLockTest, ASpoolerDoesNotOutliveTheRoadWithItsLock) {
  const pid_t road = ::fork();
  ASSERT_GE(road, 0);
  if (road == 0) {
    RoadLock mine("KVS_TEST_LOCK");
    if (!mine.take(lock).empty()) ::_exit(3);
    static DevicePrinter printer("|echo $$ >" + dir +
                                 "/spooler; exec sleep 30");  // never closed: the road is killed
    printer.send("x");
    std::ofstream(dir + "/sent") << "x";
    ::pause();
    ::_exit(0);
  }
  for (int i = 0; i < 500 && !fs::exists(dir + "/sent"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(dir + "/sent"));
  ::kill(road, SIGKILL);
  ASSERT_EQ(::waitpid(road, nullptr, 0), road);
  RoadLock after("KVS_TEST_LOCK_OTHER");
  EXPECT_EQ(after.take(lock), "");  // the sleeping spooler holds nothing
  std::ifstream spooler(dir + "/spooler");
  pid_t pid = 0;
  if (spooler >> pid && pid > 0) ::kill(pid, SIGKILL);
}

// The holder's text and the carrier are written when the lock is settled, not when it
// is taken: until then one refused is told of the holder the lock file names from
// before. A lock file left by an earlier road with a longer holder text then holds only
// the new road's text: the old text's tail is not left behind. A lock let go of before
// it was settled leaves neither.
TEST_F(RoadLockTest, TheHolderIsWrittenWhenTheLockIsSettled) {
  const std::string old_text =
      "process 123456789 on /dev/pts/a-much-longer-terminal-name-than-any-now";
  std::ofstream(lock, std::ios::binary) << old_text << "\n";
  const auto text = [&] {
    std::ifstream in(lock, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  RoadLock mine("KVS_TEST_LOCK");
  ASSERT_EQ(mine.take(lock), "");
  EXPECT_EQ(text(), old_text + "\n");
  EXPECT_EQ(::getenv("KVS_TEST_LOCK"), nullptr);
  EXPECT_EQ(RoadLock("KVS_TEST_LOCK_OTHER").take(lock), old_text);

  RoadLock second("KVS_TEST_LOCK_SECOND");
  ASSERT_EQ(second.take(dir + "/KVA.LCK"), "");
  settle_road_locks();  // every lock not settled yet
  EXPECT_EQ(text(), this_road() + "\n");
  ASSERT_NE(::getenv("KVS_TEST_LOCK"), nullptr);
  EXPECT_GE(std::stoi(::getenv("KVS_TEST_LOCK")), 3);  // a descriptor of its own
  EXPECT_EQ(RoadLock("KVS_TEST_LOCK_OTHER").take(lock), this_road());
  ASSERT_NE(::getenv("KVS_TEST_LOCK_SECOND"), nullptr);
  std::ifstream second_file(dir + "/KVA.LCK");
  std::string second_text;
  std::getline(second_file, second_text);
  EXPECT_EQ(second_text, this_road());
  second.release();
  ::unsetenv("KVS_TEST_LOCK_SECOND");

  mine.release();
  std::ofstream(lock, std::ios::binary) << old_text << "\n";
  {
    RoadLock brief("KVS_TEST_LOCK");
    ASSERT_EQ(brief.take(lock), "");
  }  // let go of unsettled
  settle_road_locks();
  EXPECT_EQ(text(), old_text + "\n");
  EXPECT_EQ(::getenv("KVS_TEST_LOCK"), nullptr);
}

// The holder's terminal is named as ttyname names it: a pseudo-terminal by its device
// number, anything else that is no terminal not at all.
TEST(TerminalName, APseudoTerminalIsNamedAsTheSystemNamesIt) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave_name = ::ptsname(master);
  const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  EXPECT_EQ(terminal_name(slave), slave_name);
  EXPECT_EQ(terminal_name(slave), ::ttyname(slave));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(terminal_name(fds[0]), "");
  EXPECT_EQ(terminal_name(-1), "");
  const int null = ::open("/dev/null", O_RDONLY);  // a device, but no terminal
  EXPECT_EQ(terminal_name(null), "");
  for (const int fd : {master, slave, fds[0], fds[1], null}) ::close(fd);
}

// A lock fails closed: a lock file that is a folder, a link (even to a free lock file) or a
// FIFO refuses with a line that names it and says to remove it, and nothing is held.
TEST_F(RoadLockTest, ALockFileThatIsNoFileRefuses) {
  std::ofstream(dir + "/real.LCK") << "";
  const struct {
    const char* says;
    std::function<void()> make;
  } cases[] = {
      {"is a folder", [&] { fs::create_directory(lock); }},
      {"is a symbolic link", [&] { fs::create_symlink("real.LCK", lock); }},
      {"is a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
      {"is a device",
       [&] { ASSERT_EQ(::mknod(lock.c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0); }},
  };
  for (const auto& c : cases) {
    if (std::string(c.says) == "is a device" && ::geteuid() != 0) continue;  // root makes one
    c.make();
    RoadLock mine("KVS_TEST_LOCK");
    try {
      mine.take(lock);
      ADD_FAILURE() << c.says << ": taken";
    } catch (const LockProblem& problem) {
      const std::string line = problem.what();
      EXPECT_NE(line.find("KVSRETRN.JSON.LCK\" " + std::string(c.says)), std::string::npos) << line;
      EXPECT_NE(line.find("remove it"), std::string::npos) << line;
    }
    EXPECT_FALSE(mine.held());
    EXPECT_EQ(::getenv("KVS_TEST_LOCK"), nullptr);
    fs::remove_all(lock);
  }
}

// A refused start leaves no lock file it made; one that was there before stays.
TEST_F(RoadLockTest, AbandoningRemovesOnlyALockFileItMade) {
  {
    RoadLock mine("KVS_TEST_LOCK");
    ASSERT_EQ(mine.take(lock), "");
    mine.abandon();
    EXPECT_FALSE(mine.held());
    EXPECT_FALSE(fs::exists(lock));
  }
  std::ofstream(lock) << "old\n";
  RoadLock mine("KVS_TEST_LOCK");
  ASSERT_EQ(mine.take(lock), "");
  mine.abandon();
  EXPECT_TRUE(fs::exists(lock));
}

// In a folder that cannot be written the lock is still taken, on the lock file left
// there or else on the file it guards, so a second road is refused; a later program of
// the road finds it held by its road.
TEST_F(RoadLockTest, AFolderThatCannotBeWrittenIsStillLocked) {
  if (::geteuid() != 0) GTEST_SKIP() << "the folder is given to another user: root only";
  std::ofstream(dir + "/KVA.JSN") << "{}";
  ::chmod((dir + "/KVA.JSN").c_str(), 0644);
  ::chmod(dir.c_str(), 0555);
  // No lock folder there, and none can be made.
  const std::string client_lock = lock_file_for(dir + "/KVA.JSN");
  lock = lock_file_for(dir + "/KVSRETRN.JSON");
  const int result = as_ordinary_user(dir, [&] {
    RoadLock mine("KVS_TEST_LOCK");
    if (!mine.take(client_lock, dir + "/KVA.JSN").empty() || !mine.held() || !mine.read_only())
      return 1;
    if (fs::exists(client_lock)) return 2;
    RoadLock other("KVS_TEST_LOCK_OTHER");
    if (other.take(client_lock, dir + "/KVA.JSN").empty()) return 3;
    RoadLock folder("KVS_TEST_LOCK_FOLDER");
    if (!folder.take(lock, dir).empty() || !folder.read_only()) return 4;
    settle_road_locks();
    const pid_t next = ::fork();
    if (next == 0) {
      RoadLock same_road("KVS_TEST_LOCK");
      ::_exit(same_road.take(client_lock, dir + "/KVA.JSN").empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(next, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 5;
  });
  ::chmod(dir.c_str(), 0700);
  ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
  EXPECT_EQ(result, 0);
}

// The lock folder is made with the first lock and, when a refused start abandons the
// lock it made, goes again; a lock file of another road keeps it.
TEST_F(RoadLockTest, TheLockFolderIsMadeWithTheLockAndGoesWithAnAbandonedOne) {
  const std::string folder = dir + "/.kvslocks";
  {
    RoadLock mine("KVS_TEST_LOCK");
    ASSERT_EQ(mine.take(lock_file_for(dir + "/KVA.JSN")), "");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(folder + "/KVA.LCK"));
    mine.abandon();
  }
  EXPECT_FALSE(fs::exists(folder));
  RoadLock kept("KVS_TEST_LOCK");
  ASSERT_EQ(kept.take(lock_file_for(dir + "/KVB.JSN")), "");
  RoadLock refused("KVS_TEST_LOCK_OTHER");
  ASSERT_EQ(refused.take(lock_file_for(dir + "/KVA.JSN")), "");
  refused.abandon();
  EXPECT_TRUE(fs::exists(folder + "/KVB.LCK"));
  EXPECT_FALSE(fs::exists(folder + "/KVA.LCK"));
}

// A later program of the road that takes another client's lock lets go of the one an
// earlier program handed down (its descriptor came through exec), so no window is kept
// from the client the road has left.
TEST_F(RoadLockTest, TakingAnotherClientLetsGoOfTheHandedDownLock) {
  const pid_t road = ::fork();
  ASSERT_GE(road, 0);
  if (road == 0) {
    // What an earlier program of the road leaves: the lock held on a descriptor that
    // went through exec, its number in the carrier.
    fs::create_directory(dir + "/.kvslocks");
    const int fd = ::open(lock_file_for(dir + "/KVA.JSN").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(3);
    ::setenv("KVS_TEST_LOCK", std::to_string(fd).c_str(), 1);
    RoadLock later("KVS_TEST_LOCK");
    if (!later.take(lock_file_for(dir + "/KVB.JSN")).empty()) ::_exit(4);
    RoadLock other("KVS_TEST_LOCK_OTHER");
    ::_exit(other.take(lock_file_for(dir + "/KVA.JSN")).empty() ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(road, &status, 0), road);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kvs::suite
