// The fakes themselves, where they do more than hold what they are given.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "testing/fake_platform.h"
#include "testing/fakes.h"
#include "platform/platform.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

TEST(FakeKeyboard, PlaysTheScriptThenFailsForEver) {
  FakeKeyboard k;
  k.type("a\xcd\r");
  k.press(key_f1);
  EXPECT_EQ(k.remaining(), 4u);
  EXPECT_EQ(k.read_key(), 'a');
  EXPECT_EQ(k.read_key(), 205);  // a byte, never a negative char
  EXPECT_EQ(k.read_key(), key_enter);
  EXPECT_EQ(k.read_key(), key_f1);
  EXPECT_EQ(failure_code([&] { k.read_key(); }), code::input_past_end);
  EXPECT_EQ(failure_code([&] { k.read_key(); }), code::input_past_end);
}

// As on the real keyboard, Ctrl-L is no key: it redraws the console, and the fake
// platform's keyboard redraws the fake platform's console.
TEST(FakeKeyboard, CtrlLRedrawsTheConsoleAndIsNotAKey) {
  FakeConsole console;
  FakeKeyboard k(console);
  k.type(
      "\x0c"
      "a\x0c\x0c"
      "b\x0c");
  EXPECT_EQ(k.read_key(), 'a');
  EXPECT_EQ(console.redraws(), 1);
  EXPECT_EQ(k.read_key(), 'b');
  EXPECT_EQ(console.redraws(), 3);
  EXPECT_EQ(failure_code([&] { k.read_key(); }), code::input_past_end);
  EXPECT_EQ(console.redraws(), 4);

  FakePlatform fake;
  fake.keyboard.type(
      "\x0c"
      "c");
  EXPECT_EQ(fake.keyboard.read_key(), 'c');
  EXPECT_EQ(fake.console.redraws(), 1);
}

// As on the real keyboard: an F1 anywhere in the type-ahead is seen, and only it is
// taken; keys typed after a pause have not arrived yet.
TEST(FakeKeyboard, F1PressedLooksThroughTheTypeAheadAndTakesOnlyTheF1s) {
  FakeKeyboard k;
  EXPECT_FALSE(k.f1_pressed());
  k.type("x");
  k.press(key_f1);
  k.type("y");
  k.press(key_f1);
  k.pause();
  k.type("z");
  k.press(key_f1);
  EXPECT_EQ(k.remaining(), 6u);
  EXPECT_TRUE(k.f1_pressed());
  EXPECT_FALSE(k.f1_pressed());  // both presses were reported at once
  EXPECT_EQ(k.remaining(), 4u);
  EXPECT_EQ(k.read_key(), 'x');
  EXPECT_EQ(k.read_key(), 'y');
  EXPECT_TRUE(k.f1_pressed());  // the keys after the pause have come
  EXPECT_EQ(k.read_key(), 'z');
  EXPECT_EQ(failure_code([&] { k.read_key(); }), code::input_past_end);
}

TEST(FakeFiles, AChosenNameFailsWithTheChosenCode) {
  FakeFiles files;
  files.add("KVSFIRM.DTA", "firm");
  files.fail("KVSFIRM.DTA", code::too_many_files, 1);
  files.fail("KVSHELPF.HEL", code::device_io);
  EXPECT_EQ(failure_code([&] { files.read_all("KVSFIRM.DTA"); }), code::too_many_files);
  EXPECT_EQ(files.read_all("KVSFIRM.DTA"), "firm");  // only the next read failed
  EXPECT_TRUE(files.exists("KVSFIRM.DTA"));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(failure_code([&] { files.read_all("KVSHELPF.HEL"); }), code::device_io);
  EXPECT_EQ(files.reads, (std::vector<std::string>{"KVSFIRM.DTA", "KVSFIRM.DTA", "KVSHELPF.HEL",
                                                   "KVSHELPF.HEL"}));
}

TEST(FakePrograms, AChosenNameFailsWithTheChosenCodeAndNothingIsHandedOver) {
  FakePrograms programs;
  programs.fail("KVSMAIN", code::disk_full, 1);
  programs.set_missing("KVSTOTL");
  programs.set_broken("KVSSTOR", 1);
  Record r;
  r.client_title = "KEPT";
  EXPECT_EQ(failure_code([&] { programs.start("KVSMAIN", r); }), code::disk_full);
  EXPECT_EQ(failure_code([&] { programs.start("KVSTOTL", r); }), code::file_not_found);
  EXPECT_THROW(programs.start("KVSSTOR", r), std::logic_error);
  EXPECT_FALSE(programs.started);
  EXPECT_FALSE(programs.handed_over);
  EXPECT_THROW(programs.start("KVSMAIN", r), ProgramStarted);  // the failure was for once
  EXPECT_EQ(programs.started, "KVSMAIN");
  EXPECT_EQ(programs.handed_over->client_title, "KEPT");
  EXPECT_EQ(programs.attempts,
            (std::vector<std::string>{"KVSMAIN", "KVSTOTL", "KVSSTOR", "KVSMAIN"}));
}

TEST(FakeConsole, DumpShowsEveryRowTrimmed) {
  FakeConsole c;
  c.write("hello   ");
  c.locate(25, 1);
  c.write("end");
  const std::string dump = c.dump();
  EXPECT_EQ(dump, "hello\n" + std::string(23, '\n') + "end\n");
}

TEST(FakeConsole, CellsReadAWrappedLineAsOne) {
  FakeConsole c;
  c.locate(1, 75);
  c.write("wrapped text");
  c.locate(25, 78);
  c.write("end");
  const std::string all = c.cells();
  ASSERT_EQ(all.size(), 25u * 80u);
  EXPECT_EQ(all.substr(74, 12), "wrapped text");
  EXPECT_EQ(all.substr(all.size() - 3), "end");
}

}  // namespace
}  // namespace kvs
