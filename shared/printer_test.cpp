#include "printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fakes.h"
#include "test_support.h"

namespace kvs {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct PrinterTest : ::testing::Test {
  void SetUp() override {
    char pattern[] = "/tmp/kvs-printer.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

TEST_F(PrinterTest, AFileIsAppendedToByEachRun) {
  const std::string path = dir + "/out.prn";
  {
    DevicePrinter printer(path);
    printer.send("first\r\n");
  }
  DevicePrinter printer(path);
  printer.send("second\f");
  printer.close();
  EXPECT_EQ(read_file(path), "first\r\nsecond\f");
}

TEST_F(PrinterTest, FaultsHaveThePrintersCodes) {
  struct Case {
    std::string destination;
    int code;
  };
  const Case cases[] = {
      {"/dev/full", code::out_of_paper},
      {dir + "/no/such/dir/out.prn", code::device_io},
      {dir, code::device_io},  // a directory cannot be written
      {"", code::device_io},
  };
  for (const Case& c : cases) {
    DevicePrinter printer(c.destination);
    EXPECT_EQ(failure_code([&] { printer.send("x"); }), c.code) << c.destination;
  }
}

TEST_F(PrinterTest, ASpoolerCommandGetsTheBytesAndItsExitStatusCounts) {
  const std::string path = dir + "/spooled";
  DevicePrinter good("|cat > '" + path + "'");
  good.send("page one\r\n");
  good.send("\f");
  good.close();
  EXPECT_EQ(read_file(path), "page one\r\n\f");

  DevicePrinter failing("|cat >/dev/null; exit 3");
  failing.send("x");
  EXPECT_EQ(failure_code([&] { failing.close(); }), code::device_io);
}

TEST_F(PrinterTest, ASpoolerThatGoesAwayIsADeviceFaultNotTheEnd) {
  DevicePrinter printer("|exit 0");
  // The pipe breaks once the command has gone; a large write meets it for sure.
  const std::string block(1 << 20, 'x');
  int code = 0;
  for (int i = 0; i < 8 && code == 0; ++i) code = failure_code([&] { printer.send(block); });
  EXPECT_EQ(code, code::device_io);
}

TEST(FakePrinter, KeepsBytesAndFailsTheChosenSend) {
  FakePrinter printer;
  printer.fail_at(2, code::out_of_paper);
  printer.send("a");
  EXPECT_EQ(failure_code([&] { printer.send("b"); }), code::out_of_paper);
  printer.send("c");
  EXPECT_EQ(printer.bytes, "ac");
  EXPECT_EQ(printer.sends(), 3);
}

}  // namespace
}  // namespace kvs
