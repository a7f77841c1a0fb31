// The Files interface: the data files on disk, the one reader of regular files under
// them, and the fake.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "posix/disk_files.h"
#include "platform/failure.h"
#include "testing/fakes.h"
#include "text/fixed_records.h"
#include "posix/regular_file.h"
#include "testing/test_dirs.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

// Loops because write may take only part of the bytes. The function returns void because ASSERT_GT
// needs that; a failure leaves this helper, not the test that called it.
void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// ---- FakeFiles ----

TEST(FakeFiles, HoldsAddedFilesOnly) {
  FakeFiles files;
  // The explicit length keeps the zero byte and what follows it; a plain literal would stop at
  // "ab".
  files.add("KVSFIRM.DTA", std::string("ab\0c", 4));
  EXPECT_TRUE(files.exists("KVSFIRM.DTA"));
  EXPECT_FALSE(files.exists("kvsfirm.dta"));
  EXPECT_EQ(files.read_all("KVSFIRM.DTA"), std::string("ab\0c", 4));
  EXPECT_EQ(failure_code([&] { files.read_all("KVSHELPF.HEL"); }), code::file_not_found);
  // Four bytes in records of three make two records: the incomplete last one counts.
  EXPECT_EQ(FixedRecords(files.read_all("KVSFIRM.DTA"), 3).count(), 2);
  files.remove("KVSFIRM.DTA");
  EXPECT_FALSE(files.exists("KVSFIRM.DTA"));
  EXPECT_EQ(failure_code([&] { files.read_all("KVSFIRM.DTA"); }), code::file_not_found);
}

// The name is refused even though a file was added under exactly that name, which keeps the fake
// in step with DiskFiles.
TEST(FakeFiles, ANameWithANulByteIsNotFound) {
  FakeFiles files;
  const std::string odd("A\0B", 3);
  files.add(odd, "x");
  EXPECT_FALSE(files.exists(odd));
  EXPECT_EQ(failure_code([&] { files.read_all(odd); }), code::file_not_found);
}

// Gives each test its own new directory, removed with all its contents afterwards, so tests can
// reuse names such as "REAL" and "BIG" without meeting each other's files.
struct Disk : ::testing::Test {
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/kvs_disk_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Creates or replaces a file in the test's directory and returns its full path. It checks with
  // EXPECT_GE because ASSERT macros cannot be used in a function that returns a value.
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    write_bytes(fd, bytes);
    close(fd);
    return path;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  DiskFiles files;
};

TEST_F(Disk, ReadsARegularFileWhole) {
  const std::string bytes = std::string("A\0B\xff\r\n", 6);
  std::string big;
  // As 7 and 256 share no factor, the low byte of i * 7 takes every one of the 256 values before
  // repeating, so a reader that altered or stopped at some byte would be noticed.
  for (int i = 0; i < 300000; ++i) big += static_cast<char>(i * 7);
  put("KVSFIRM.DTA", bytes);
  put("BIG", big);
  put("EMPTY", "");
  EXPECT_TRUE(files.exists(path("KVSFIRM.DTA")));
  EXPECT_EQ(files.read_all(path("KVSFIRM.DTA")), bytes);
  EXPECT_EQ(files.read_all(path("BIG")), big);
  EXPECT_TRUE(files.exists(path("EMPTY")));
  EXPECT_EQ(files.read_all(path("EMPTY")), "");
}

// A file is found to hold just some bytes, the same answer as reading it whole and
// comparing, a piece at a time and for any file the reading would not take.
TEST_F(Disk, AFileIsComparedWithBytesWithoutReadingItWhole) {
  std::string big;
  for (int i = 0; i < 10000; ++i) big += static_cast<char>(i * 7);
  put("BIG", big);
  put("EMPTY", "");
  ASSERT_EQ(mkdir(path("LASER").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("FIFO").c_str(), 0644), 0);
  std::string late = big;
  late[9000] ^= 1;  // in the third piece
  struct Case {
    std::string name, bytes;
    bool same;
  };
  for (const Case& c : std::vector<Case>{{"BIG", big, true},
                                         {"BIG", late, false},
                                         {"BIG", big.substr(0, 9999), false},
                                         {"BIG", big + "x", false},
                                         {"BIG", "", false},
                                         {"EMPTY", "", true},
                                         {"EMPTY", "x", false},
                                         {"MISSING", "", false},
                                         {"LASER", "", false},
                                         {"FIFO", "", false}}) {
    SCOPED_TRACE(c.name + " of " + std::to_string(c.bytes.size()) + " bytes");
    EXPECT_EQ(files.same_bytes(path(c.name), c.bytes), c.same);
  }
}

TEST_F(Disk, NamesAreRelativeToTheCurrentDirectory) {
  put("KVSHELPF.HEL", "help");
  const auto was = std::filesystem::current_path();
  // The current directory belongs to the whole process, so the results are gathered first and
  // checked only after it has been restored.
  std::filesystem::current_path(dir_);
  const bool found = files.exists("KVSHELPF.HEL");
  const std::string bytes = files.read_all("KVSHELPF.HEL");
  const bool other_case = files.exists("kvshelpf.hel");
  std::filesystem::current_path(was);
  EXPECT_TRUE(found);
  EXPECT_EQ(bytes, "help");
  EXPECT_FALSE(other_case);
}

TEST_F(Disk, OnlyRegularFilesAreFound) {
  put("REAL", "x");
  ASSERT_EQ(mkdir(path("LASER").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink(path("REAL").c_str(), path("LINK").c_str()), 0);
  ASSERT_EQ(symlink(path("LASER").c_str(), path("DIRLINK").c_str()), 0);
  const std::string with_nul = path("REAL") + std::string(1, '\0') + "x";
  for (const std::string& name :
       {path("MISSING"), path("LASER"), path("FIFO"), path("DIRLINK"), with_nul, std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files.exists(name));
    EXPECT_EQ(failure_code([&] { files.read_all(name); }), code::file_not_found);
  }
  EXPECT_TRUE(files.exists(path("LINK")));
  EXPECT_EQ(files.read_all(path("LINK")), "x");
}

// A client file is read only as a regular file of its folder, never through a link, and
// the folder's listing shows each name as what it is, a link not followed.
TEST_F(Disk, AClientFileIsNeverReadThroughALinkAndTheListingShowsWhatIsThere) {
  put("KVA.JSN", "{}");
  put("NOTES.TXT", "notes");
  ASSERT_EQ(symlink("KVA.JSN", path("KVL.JSN").c_str()), 0);
  ASSERT_EQ(mkfifo(path("KVF.JSN").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(path("KVD.JSN").c_str(), 0755), 0);
  EXPECT_EQ(files.read_client(path("KVA.JSN")), "{}");
  for (const char* name : {"KVL.JSN", "KVF.JSN", "KVD.JSN", "KVX.JSN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failure_code([&] { files.read_client(path(name)); }), code::file_not_found);
  }
  std::map<std::string, FileKind> kinds;
  for (const FolderEntry& e : files.list(dir_, "KV", ".JSN")) {
    kinds[e.name] = e.kind;
    if (e.name == "KVA.JSN") {
      EXPECT_EQ(e.size, 2u);
      EXPECT_EQ(e.modified.size(), 16u) << e.modified;  // YYYY-MM-DD HH:MM
    }
  }
  EXPECT_EQ(kinds, (std::map<std::string, FileKind>{{"KVA.JSN", FileKind::regular},
                                                    {"KVD.JSN", FileKind::folder},
                                                    {"KVF.JSN", FileKind::fifo},
                                                    {"KVL.JSN", FileKind::link}}));
  EXPECT_EQ(files.kind(path("KVL.JSN")), FileKind::link);
  EXPECT_TRUE(files.list(path("MISSING"), "", "").empty());
}

// A large folder (its files looked at side by side) lists every file once, in the
// folder's order, each as what it is and with its own size; the listing's threads are
// gone when it is done.
TEST_F(Disk, ALargeFolderIsListedWholeAndInItsOrder) {
  constexpr int count = 3000;
  for (int i = 0; i < count; ++i)
    put("KV" + std::to_string(i) + ".JSN", std::string(static_cast<std::size_t>(i % 7), 'x'));
  ASSERT_EQ(symlink("KV1.JSN", path("KVLINK.JSN").c_str()), 0);
  std::vector<std::string> order;
  DIR* d = opendir(dir_.c_str());
  ASSERT_NE(d, nullptr);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.starts_with("KV") && name.ends_with(".JSN")) order.push_back(name);
  }
  closedir(d);
  const std::vector<FolderEntry> listed = files.list(dir_, "KV", ".JSN");
  ASSERT_EQ(listed.size(), order.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const FolderEntry& e = listed[i];
    ASSERT_EQ(e.name, order[i]);
    if (e.name == "KVLINK.JSN") {
      EXPECT_EQ(e.kind, FileKind::link);
      continue;
    }
    EXPECT_EQ(e.kind, FileKind::regular);
    const int n = std::stoi(e.name.substr(2, e.name.size() - 6));
    EXPECT_EQ(e.size, static_cast<std::uint64_t>(n % 7)) << e.name;
  }
  std::size_t threads = 0;
  for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task"))
    ++threads;
  EXPECT_EQ(threads, 1u);
}

// A listed file's stamp changes with the file, even within the same second.
TEST_F(Disk, TheStampChangesWithTheFile) {
  put("KVA.JSN", "{}");
  const auto stamp = [&] { return files.list(dir_, "KV", ".JSN").at(0).stamp; };
  const std::string before = stamp();
  EXPECT_EQ(stamp(), before);
  files.write_atomically(path("KVA.JSN"), "{} ");
  EXPECT_NE(stamp(), before);
}

// A client moves into ARCHIVE/ (made when missing) and back, never over a file that is
// there, never through a link, and not while another road holds it; nothing is lost.
TEST_F(Disk, AClientMovesIntoTheArchiveAndBack) {
  put("KVA.JSN", "a");
  EXPECT_EQ(files.move_client(dir_, "KVA.JSN", "ARCHIVE", false), "");
  EXPECT_FALSE(std::filesystem::exists(path("KVA.JSN")));
  EXPECT_EQ(files.read_client(path("ARCHIVE/KVA.JSN")), "a");
  put("KVA.JSN", "new");  // a client of that name made meanwhile
  EXPECT_NE(files.move_client(dir_, "KVA.JSN", "ARCHIVE", true).find("is there already"),
            std::string::npos);
  EXPECT_EQ(files.read_client(path("KVA.JSN")), "new");
  EXPECT_EQ(files.read_client(path("ARCHIVE/KVA.JSN")), "a");
  std::filesystem::remove(path("KVA.JSN"));
  EXPECT_EQ(files.move_client(dir_, "KVA.JSN", "ARCHIVE", true), "");
  EXPECT_EQ(files.read_client(path("KVA.JSN")), "a");
  EXPECT_FALSE(std::filesystem::exists(path(".kvslocks/KVA.LCK")));  // the move's lock is gone

  // A link, as the file or as the archive, is never followed.
  ASSERT_EQ(symlink("KVA.JSN", path("KVL.JSN").c_str()), 0);
  EXPECT_NE(files.move_client(dir_, "KVL.JSN", "ARCHIVE", false).find("symbolic link"),
            std::string::npos);
  std::filesystem::remove_all(path("ARCHIVE"));
  std::filesystem::create_directory(path("elsewhere"));
  ASSERT_EQ(symlink("elsewhere", path("ARCHIVE").c_str()), 0);
  EXPECT_NE(files.move_client(dir_, "KVA.JSN", "ARCHIVE", false), "");
  EXPECT_TRUE(std::filesystem::is_empty(path("elsewhere")));
  EXPECT_EQ(files.read_client(path("KVA.JSN")), "a");

  // Held by another road: it stays.
  std::filesystem::remove(path("ARCHIVE"));
  std::filesystem::create_directory(path(".kvslocks"));
  const int held = open(path(".kvslocks/KVA.LCK").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  write_bytes(held, "process 9 on /dev/pts/9\n");
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(files.move_client(dir_, "KVA.JSN", "ARCHIVE", false),
            "it is open in process 9 on /dev/pts/9");
  close(held);
  EXPECT_EQ(files.read_client(path("KVA.JSN")), "a");
}

// A part of a file: what lies in the range, whatever the file's size; failures as for a
// whole read. The fake gives the same.
TEST_F(Disk, ReadsAPartOfAFile) {
  std::string big(regular_file_limit + 300, 'b');
  big.replace(regular_file_limit, 5, "PARTS");
  put("BIG", big);
  put("SMALL", "0123456789");
  ASSERT_EQ(mkfifo(path("FIFO").c_str(), 0644), 0);
  FakeFiles fake;
  fake.add("SMALL", "0123456789");
  const struct {
    std::uint64_t offset;
    std::size_t length;
    std::string bytes;
  } cases[] = {{2, 3, "234"}, {8, 5, "89"}, {10, 4, ""}, {1u << 30, 4, ""}, {0, 0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(files.read_at(path("SMALL"), c.offset, c.length), c.bytes) << c.offset;
    EXPECT_EQ(fake.read_at("SMALL", c.offset, c.length), c.bytes) << c.offset;
  }
  EXPECT_EQ(files.read_at(path("BIG"), regular_file_limit, 5), "PARTS");
  for (const std::string& name : {path("MISSING"), path("FIFO"), std::string("/dev/zero"),
                                  path("SMALL") + std::string(1, '\0')})
    EXPECT_EQ(failure_code([&] { files.read_at(name, 0, 1); }), code::file_not_found) << name;
  EXPECT_EQ(failure_code([&] { fake.read_at("MISSING", 0, 1); }), code::file_not_found);
  EXPECT_EQ(failure_code([&] { files.read_at(path("SMALL/INSIDE"), 0, 1); }), code::path_not_found);
}

TEST_F(Disk, OtherErrorsKeepTheirOwnCodes) {
  put("REAL", "x");
  // exists has only false to give for a bad path; the read that follows tells the reason.
  EXPECT_FALSE(files.exists(path("REAL/INSIDE")));
  EXPECT_EQ(failure_code([&] { files.read_all(path("REAL/INSIDE")); }), code::path_not_found);
}

// Nothing but a regular file is read, and opening never waits: a FIFO without a writer,
// a device that never ends, a directory.
TEST_F(Disk, ReaderTakesOnlyRegularFilesAndNeverWaits) {
  put("REAL", "abc");
  ASSERT_EQ(mkfifo(path("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(path("DIR").c_str(), 0755), 0);
  const RegularFile real = read_regular_file(path("REAL"));
  EXPECT_EQ(real.status, RegularFile::read);
  EXPECT_EQ(real.bytes, "abc");
  for (const std::string& name :
       {path("FIFO"), path("DIR"), std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_regular_file(name).status, RegularFile::not_regular);
  }
  const RegularFile missing = read_regular_file(path("MISSING"));
  EXPECT_EQ(missing.status, RegularFile::cannot_open);
  EXPECT_EQ(missing.error, ENOENT);
}

TEST_F(Disk, ReaderStopsAtTheLimit) {
  put("AT", std::string(100, 'x'));
  put("PAST", std::string(101, 'x'));
  // The limit is inclusive: 100 bytes pass a limit of 100, and 101 do not.
  EXPECT_EQ(read_regular_file(path("AT"), 100).bytes.size(), 100u);
  EXPECT_EQ(read_regular_file(path("PAST"), 100).status, RegularFile::too_large);
  // The limit programs use.
  put("BIG", std::string(regular_file_limit + 1, ' '));
  EXPECT_EQ(read_regular_file(path("BIG")).status, RegularFile::too_large);
}

// Absent or not a regular file is not found (53); a file that is there but cannot be
// used is a failure of its own, never 53.
TEST_F(Disk, OnlyAnAbsentFileIsNotFound) {
  put("BIG", std::string(regular_file_limit + 1, ' '));
  // exists looks only at the kind of file, so true does not promise that read_all will succeed.
  EXPECT_TRUE(files.exists(path("BIG")));
  EXPECT_EQ(failure_code([&] { files.read_all(path("BIG")); }), code::path_file_access);
  // A device without end is refused for its kind, before its size could matter.
  EXPECT_EQ(failure_code([&] { files.read_all("/dev/zero"); }), code::file_not_found);

  put("SECRET", "x");
  // Mode 0 does not keep root from reading, so the read goes through as_ordinary_user; otherwise
  // the result would depend on who runs the tests. The failure code comes back as a plain int and
  // is compared out here.
  ASSERT_EQ(chmod(path("SECRET").c_str(), 0), 0);
  const int code = as_ordinary_user(dir_, [&] {
    DiskFiles disk;
    return failure_code([&] { disk.read_all(path("SECRET")); });
  });
  EXPECT_EQ(code, code::permission_denied);
}

}  // namespace
}  // namespace kvs
