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

}  // namespace
}  // namespace kvs
