// The atomic file write: links, failure codes, the temporary files, signals.
#include "posix/atomic_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "posix/disk_files.h"
#include "platform/failure.h"
#include "record/record_file.h"
#include "record/rescue_file.h"
#include "posix/save_calls_log.h"
#include "testing/test_dirs.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

bool is_link(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

using AtomicFile = TempDir;
using Writer = void (*)(const std::string&, std::string_view);

TEST_F(AtomicFile, WritesANewFileForItsOwnerAndKeepsAnOldFilesMode) {
  const mode_t old_mask = umask(0);
  write_file_atomically(at("NEW"), "new");
  umask(old_mask);
  EXPECT_EQ(read_bytes(at("NEW")), "new");
  EXPECT_EQ(mode_of(at("NEW")), 0600u);
  put("OLD", std::string(100000, 'o'));
  ASSERT_EQ(chmod(at("OLD").c_str(), 0640), 0);
  write_file_atomically(at("OLD"), "replaced");
  EXPECT_EQ(read_bytes(at("OLD")), "replaced");
  EXPECT_EQ(mode_of(at("OLD")), 0640u);
  EXPECT_EQ(entries(), (std::set<std::string>{"NEW", "OLD"}));
}

// The link stays a link, and the file it names gets the new bytes; nothing is written
// beside the link.
TEST_F(AtomicFile, ALinkIsFollowedToTheFileItNames) {
  ASSERT_EQ(mkdir(at("real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(at("links").c_str(), 0700), 0);
  put("real/R.JSON", "old");
  ASSERT_EQ(chmod(at("real/R.JSON").c_str(), 0644), 0);
  ASSERT_EQ(symlink("../real/R.JSON", at("links/HOP").c_str()), 0);            // relative
  ASSERT_EQ(symlink(at("links/HOP").c_str(), at("links/R.JSON").c_str()), 0);  // a chain
  write_file_atomically(at("links/R.JSON"), "new");
  EXPECT_TRUE(is_link(at("links/R.JSON")));
  EXPECT_TRUE(is_link(at("links/HOP")));
  EXPECT_EQ(read_bytes(at("real/R.JSON")), "new");
  EXPECT_EQ(mode_of(at("real/R.JSON")), 0644u);
  EXPECT_EQ(entries(at("links")), (std::set<std::string>{"HOP", "R.JSON"}));
  EXPECT_EQ(entries(at("real")), (std::set<std::string>{"R.JSON"}));

  // A link to a file not made yet: the file is made where the link points.
  ASSERT_EQ(symlink("LATER", at("DANGLING").c_str()), 0);
  write_file_atomically(at("DANGLING"), "later");
  EXPECT_TRUE(is_link(at("DANGLING")));
  EXPECT_EQ(read_bytes(at("LATER")), "later");

  ASSERT_EQ(symlink("LOOP", at("LOOP").c_str()), 0);
  EXPECT_NE(failure_code([&] { write_file_atomically(at("LOOP"), "x"); }), 0);
}

// A missing folder is a path not found, never a missing program or data file.
// A client file is written in place: a link there is never followed (the file it names
// is left as it is), and a FIFO, a device or a folder of that name is not replaced
// (75), nothing written.
TEST_F(AtomicFile, AClientFileIsNeverWrittenThroughALinkNorOverWhatIsNoFile) {
  put("notes.txt", "notes");
  ASSERT_EQ(symlink("notes.txt", at("KVL.JSN").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", at("KVN.JSN").c_str()), 0);
  ASSERT_EQ(mkfifo(at("KVF.JSN").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(at("KVD.JSN").c_str(), 0700), 0);
  const std::set<std::string> before = entries();
  for (const char* name : {"KVL.JSN", "KVN.JSN", "KVF.JSN", "KVD.JSN"}) {
    try {
      write_file_in_place_atomically(at(name), "{}");
      ADD_FAILURE() << name << " written";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::path_file_access) << name;
    }
  }
  EXPECT_EQ(entries(), before);
  EXPECT_TRUE(is_link(at("KVL.JSN")));
  EXPECT_EQ(read_bytes(at("notes.txt")), "notes");
  struct stat null {};
  EXPECT_EQ(stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
  write_file_in_place_atomically(at("KVA.JSN"), "new");
  write_file_in_place_atomically(at("KVA.JSN"), "again");
  EXPECT_EQ(read_bytes(at("KVA.JSN")), "again");
}

// A client file, as the platform's files write it for KVSMAIN and KVSSTOR, lasts through
// a power cut soon after the save: flushed before it takes the old file's place, and its
// folder after; a new file is its owner's only, an old one keeps its mode.
TEST_F(AtomicFile, AClientFileIsFlushedBeforeItReplacesTheOldOneAndItsFolderAfter) {
  DiskFiles disk;
  for (const bool there : {false, true}) {
    SaveCallsLog log;
    disk.write_atomically(at("KVA.JSN"), there ? "again" : "new");
    EXPECT_EQ(log.seen_from(at("KVA.JSN")), flushed_save(true)) << there;
  }
  EXPECT_EQ(read_bytes(at("KVA.JSN")), "again");
  struct stat st {};
  ASSERT_EQ(stat(at("KVA.JSN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The rescue file, the last way out for a record, is flushed and so is its folder; one
// whose flush fails is not left half there.
TEST_F(AtomicFile, TheRescueFileIsFlushedWithItsFolder) {
  Record r;
  r.client_code = "A";
  std::string path;
  {
    SaveCallsLog log;
    path = write_rescue_file(r, {dir});
    EXPECT_EQ(log.seen_from(path),
              (std::vector<std::string>{"write the file", "fsync the file", "fsync its folder"}));
  }
  EXPECT_EQ(load_record(path).client_code, "A");
  std::filesystem::remove(path);
  SaveCallsLog failing;
  failing.file_flush_error = EIO;
  EXPECT_THROW(write_rescue_file(r, {dir}), Failure);
  EXPECT_TRUE(entries().empty());
}

TEST_F(AtomicFile, FailuresCarryTheCodeOfTheirStep) {
  EXPECT_EQ(failure_code([&] { write_file_atomically(at("no/such/R.JSON"), "x"); }),
            code::path_not_found);
  put("FILE", "x");
  EXPECT_EQ(failure_code([&] { write_file_atomically(at("FILE/R.JSON"), "x"); }),
            code::path_not_found);
  ASSERT_EQ(mkdir(at("R.JSON").c_str(), 0700), 0);  // the rename over a folder fails
  EXPECT_EQ(failure_code([&] { write_file_atomically(at("R.JSON"), "x"); }),
            failure_code_for_errno(EISDIR, FileOperation::write));
  EXPECT_EQ(entries(), (std::set<std::string>{"FILE", "R.JSON"}));

  ASSERT_EQ(mkdir(at("RO").c_str(), 0700), 0);
  put("RO/R.JSON", "old");
  ASSERT_EQ(chmod(at("RO/R.JSON").c_str(), 0644), 0);
  const std::string folder = at("RO");
  const int code = as_ordinary_user(folder, [&] {
    if (chmod(folder.c_str(), 0500) != 0) return 200;
    return failure_code([&] { write_file_atomically(folder + "/R.JSON", "new"); });
  });
  EXPECT_EQ(code, code::permission_denied);
  EXPECT_EQ(read_bytes(at("RO/R.JSON")), "old");
  EXPECT_EQ(entries(folder), (std::set<std::string>{"R.JSON"}));
}

TEST(FailureCodes, DependOnTheStep) {
  const struct {
    int err;
    FileOperation operation;
    int failure;
  } cases[] = {
      {ENOENT, FileOperation::open_existing, code::file_not_found},
      {ENOENT, FileOperation::write, code::path_not_found},
      {ENOTDIR, FileOperation::write, code::path_not_found},
      {EACCES, FileOperation::write, code::permission_denied},
      {EROFS, FileOperation::write, code::permission_denied},
      {ENOSPC, FileOperation::write, code::disk_full},
      {EDQUOT, FileOperation::write, code::disk_full},
      {EMFILE, FileOperation::write, code::too_many_files},
      {EIO, FileOperation::write, code::device_io},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure_code_for_errno(c.err, c.operation), c.failure) << c.err;
}

// Only what is flushed survives a power cut: the new bytes must be on the disk before
// they take the old file's place (or the file can come back empty), and the folder
// after it (or the old file comes back).
TEST_F(AtomicFile, TheBytesAreFlushedBeforeTheRenameAndTheFolderAfterIt) {
  const struct {
    const char* way;
    Writer writer;
    bool linked;
  } ways[] = {
      {"unnamed", write_file_atomically, true},
      {"named", write_file_atomically_named, false},
      {"record file", [](const std::string& path, std::string_view) { save_record(path, {}); },
       true},
  };
  for (const auto& w : ways) {
    put("R.JSON", "old");
    SaveCallsLog log;
    w.writer(at("R.JSON"), std::string(200000, 'n'));
    EXPECT_EQ(log.seen_from(at("R.JSON")), flushed_save(w.linked)) << w.way;
  }
}

// A flush that fails is a failed save: the old file stays, and nothing is left.
TEST_F(AtomicFile, AFlushThatFailsLeavesTheOldFile) {
  for (Writer writer : {write_file_atomically, write_file_atomically_named}) {
    put("R.JSON", "old");
    SaveCallsLog log;
    log.file_flush_error = EIO;
    EXPECT_EQ(failure_code([&] { writer(at("R.JSON"), "new"); }), code::device_io);
    EXPECT_EQ(read_bytes(at("R.JSON")), "old");
    EXPECT_EQ(entries(), (std::set<std::string>{"R.JSON"}));
  }
}

// Once the new file has its name, the save is done: a folder that cannot be flushed
// afterwards (here: one that may be written but not opened) is reported, not failed.
TEST_F(AtomicFile, AFailureAfterTheRenameIsReportedNotFailed) {
  ASSERT_EQ(mkdir(at("WX").c_str(), 0700), 0);
  put("WX/R.JSON", "old");
  const std::string folder = at("WX");
  const std::string errors = at("WX.errors");
  put("WX.errors", "");
  ASSERT_EQ(chmod(errors.c_str(), 0666), 0);
  const int result = as_ordinary_user(folder, [&] {
    if (chmod(folder.c_str(), 0300) != 0) return 200;
    if (!freopen(errors.c_str(), "w", stderr)) return 201;
    const int code = failure_code([&] { write_file_atomically(folder + "/R.JSON", "new"); });
    fflush(stderr);
    return code;
  });
  if (geteuid() != 0) GTEST_SKIP() << "needs a user whose rights bind";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_bytes(at("WX/R.JSON")), "new");
  const std::string said = read_bytes(errors);
  EXPECT_NE(said.find("WX/R.JSON\": written, but its folder could not be flushed"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1);  // one line
}

TEST_F(AtomicFile, StaleTemporaryFilesOfTheSameFileAreRemoved) {
  const std::string stale = ".R.JSON.abc123", fresh = ".R.JSON.def456", other = ".S.JSON.abc123",
                    longer = ".R.JSON.abc1234";
  for (const auto& name : {stale, fresh, other, longer}) put(name, "x");
  const timeval two_minutes_ago[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  for (const auto& name : {stale, other, longer})
    ASSERT_EQ(utimes(at(name).c_str(), two_minutes_ago), 0);
  write_file_atomically(at("R.JSON"), "new");
  EXPECT_EQ(entries(), (std::set<std::string>{"R.JSON", fresh, other, longer}));
}

// A folder larger than one block of entries is looked through to its end.
TEST_F(AtomicFile, StraysAreFoundThroughAWholeLargeFolder) {
  const timeval two_minutes_ago[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  std::set<std::string> kept = {"R.JSON"};
  for (int i = 0; i < 1500; ++i) {
    const std::string filler = "CLIENT-FILE-WITH-A-LONG-NAME-" + std::to_string(i) + ".JSN";
    put(filler, "x");
    kept.insert(filler);
    if (i % 100 != 0) continue;
    const std::string stray = ".R.JSON." + std::to_string(100000 + i).substr(0, 6);
    put(stray, "x");
    ASSERT_EQ(utimes(at(stray).c_str(), two_minutes_ago), 0);
  }
  put("R.JSON", "old");
  remove_stray_temporary_files(at("R.JSON"));
  EXPECT_EQ(entries(), kept);
}

// A temporary file whose process is gone is removed at once; one of a live process stays
// until it is a minute old.
TEST_F(AtomicFile, ATemporaryFileOfAProcessThatIsGoneIsRemovedAtOnce) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string dead = ".R.JSON." + std::to_string(child) + ".abc123";
  const std::string live = ".R.JSON." + std::to_string(getppid()) + ".abc123";
  for (const auto& name : {dead, live}) put(name, "x");
  write_file_atomically(at("R.JSON"), "new");
  EXPECT_EQ(entries(), (std::set<std::string>{"R.JSON", live}));
}

// The save that hands the record on leaves strays alone; the clean-up at the main
// program's start takes them, through a link to the file as well.
TEST_F(AtomicFile, AHandOverLeavesStraysToTheCleanUp) {
  const std::string stale = ".R.JSON.abc123", fresh = ".R.JSON.def456";
  for (const auto& name : {stale, fresh}) put(name, "x");
  const timeval two_minutes_ago[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  ASSERT_EQ(utimes(at(stale).c_str(), two_minutes_ago), 0);
  const std::string_view pieces[] = {"n", "", "ew"};
  write_file_atomically_leaving_strays(at("R.JSON"), Pieces(pieces));
  EXPECT_EQ(read_bytes(at("R.JSON")), "new");
  EXPECT_EQ(entries(), (std::set<std::string>{"R.JSON", stale, fresh}));
  ASSERT_EQ(symlink("R.JSON", at("LINK").c_str()), 0);
  remove_stray_temporary_files(at("LINK"));
  EXPECT_EQ(entries(), (std::set<std::string>{"R.JSON", "LINK", fresh}));
  remove_stray_temporary_files(at("no/R.JSON"));  // nothing to look in: no failure
}

TEST_F(AtomicFile, TheSignalMaskIsPutBack) {
  sigset_t before, after, usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr2, &before), 0);
  write_file_atomically(at("R.JSON"), "x");
  EXPECT_NE(failure_code([&] { write_file_atomically(at("no/R.JSON"), "x"); }), 0);
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &after), 0);
  EXPECT_TRUE(sigismember(&after, SIGUSR2));
  EXPECT_FALSE(sigismember(&after, SIGTERM));
  EXPECT_FALSE(sigismember(&after, SIGINT));
  EXPECT_FALSE(sigismember(&after, SIGHUP));
}

// Children save over and over and are ended at random moments; every file in the
// folder other than the target is a temporary file left behind.

int strays_after_kills(const std::string& folder, int signal_number, int kills,
                       Writer writer = write_file_atomically) {
  const std::string target = folder + "/R.JSON";
  const std::string bytes(60000, 'r');
  std::mt19937 random(12345);
  for (int i = 0; i < kills; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      // As a program of the suite: a handled signal puts things back and ends it.
      struct sigaction ending {};
      ending.sa_handler = [](int s) {
        signal(s, SIG_DFL);
        raise(s);
      };
      sigaction(signal_number, &ending, nullptr);
      for (;;) writer(target, bytes);
    }
    usleep(1000 + random() % 8000);
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
  }
  int strays = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename() != "R.JSON") ++strays;
  return strays;
}

TEST_F(AtomicFile, AHandledSignalNeverLeavesATemporaryFile) {
  for (Writer writer : {write_file_atomically, write_file_atomically_named})
    for (int s : {SIGTERM, SIGINT, SIGHUP})
      EXPECT_EQ(strays_after_kills(dir, s, 20, writer), 0) << s;
}

// Where the system has no unnamed files: the same results by the named way.
TEST_F(AtomicFile, TheNamedWayGivesTheSameResults) {
  put("OLD", "old");
  ASSERT_EQ(chmod(at("OLD").c_str(), 0640), 0);
  ASSERT_EQ(symlink("OLD", at("LINK").c_str()), 0);
  write_file_atomically_named(at("LINK"), "new");
  EXPECT_TRUE(is_link(at("LINK")));
  EXPECT_EQ(read_bytes(at("OLD")), "new");
  EXPECT_EQ(mode_of(at("OLD")), 0640u);
  EXPECT_EQ(failure_code([&] { write_file_atomically_named(at("no/R.JSON"), "x"); }),
            code::path_not_found);
  ASSERT_EQ(mkdir(at("R.JSON").c_str(), 0700), 0);
  EXPECT_NE(failure_code([&] { write_file_atomically_named(at("R.JSON"), "x"); }), 0);
  EXPECT_EQ(entries(), (std::set<std::string>{"LINK", "OLD", "R.JSON"}));
}

TEST_F(AtomicFile, AKilledSaveAlmostNeverLeavesATemporaryFile) {
  EXPECT_LE(strays_after_kills(dir, SIGKILL, 100), 1);
}

}  // namespace
}  // namespace kvs
