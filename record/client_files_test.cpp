#include "record/client_files.h"

#include <gtest/gtest.h>

namespace kvs {
namespace {

TEST(LockFileFor, IsInTheLockFolderBesideTheFile) {
  EXPECT_EQ(lock_file_for("KVDEMO01.JSN"), ".kvslocks/KVDEMO01.LCK");
  EXPECT_EQ(lock_file_for("sub/KVB.JSN"), "sub/.kvslocks/KVB.LCK");
  EXPECT_EQ(lock_file_for("/a/KVSRETRN.JSON"), "/a/.kvslocks/KVSRETRN.JSON.LCK");
  EXPECT_EQ(lock_file_for("/KVA.JSN"), "//.kvslocks/KVA.LCK");  // at the root, as before
}

// Paths by their spelling: a name in a folder, the folder and name of a path, and two
// spellings of one file.
TEST(ClientFolderPaths, AreTakenApartAndComparedByTheirSpelling) {
  EXPECT_EQ(in_folder("", "KVA.JSN"), "KVA.JSN");
  EXPECT_EQ(in_folder(".", "KVA.JSN"), "KVA.JSN");
  EXPECT_EQ(in_folder("sub", "KVA.JSN"), "sub/KVA.JSN");
  EXPECT_EQ(in_folder("/", "KVA.JSN"), "/KVA.JSN");
  EXPECT_EQ(in_folder("sub", ""), "");
  EXPECT_EQ(folder_of("KVA.JSN"), ".");
  EXPECT_EQ(folder_of("/KVA.JSN"), "/");
  EXPECT_EQ(folder_of("a/b/KVA.JSN"), "a/b");
  EXPECT_EQ(name_of("a/b/KVA.JSN"), "KVA.JSN");
  EXPECT_EQ(name_of("KVA.JSN"), "KVA.JSN");
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"KVA.JSN", "./KVA.JSN", true},          {"sub/../KVA.JSN", "KVA.JSN", true},
      {"a//b/./KVA.JSN", "a/b/KVA.JSN", true}, {"/../KVA.JSN", "/KVA.JSN", true},
      {"../KVA.JSN", "KVA.JSN", false},        {"sub/KVA.JSN", "KVA.JSN", false},
      {"/KVA.JSN", "KVA.JSN", false},          {"KVA.JSN", "KVB.JSN", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace kvs
