// The fixed-length record reader.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "text/fixed_records.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

TEST(FixedRecords, RecordsAreNumberedFromOneAndTheLastIsPadded) {
  FixedRecords f("AAAABBBBCC", 4);
  // Ten bytes in records of four: (10 + 3) / 4 rounds the partial record up to a third.
  EXPECT_EQ(f.count(), 3);
  EXPECT_EQ(f.read(1), "AAAA");
  EXPECT_EQ(f.read(2), "BBBB");
  EXPECT_EQ(f.read(3), "CC  ");
  EXPECT_EQ(f.read(4), "    ");
  // Far past the end, yet still below the limit of the largest long divided by four, so it reads
  // as blanks; one above that limit fails below.
  EXPECT_EQ(f.read(1000000000000L), "    ");
  for (long n :
       {0L, -1L, std::numeric_limits<long>::max() / 4 + 1, std::numeric_limits<long>::max()})
    EXPECT_EQ(failure_code([&] { f.read(n); }), code::bad_record_number) << n;
}

TEST(FixedRecords, ExactAndEmptyFiles) {
  FixedRecords exact("AAAABBBB", 4);
  // (8 + 3) / 4 is 2: a full last record adds no empty one.
  EXPECT_EQ(exact.count(), 2);
  EXPECT_EQ(exact.read(2), "BBBB");
  EXPECT_EQ(exact.read(3), "    ");
  FixedRecords empty("", 209);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.read(1), std::string(209, ' '));
}

}  // namespace
}  // namespace kvs
