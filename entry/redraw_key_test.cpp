// Ctrl-L in the entry program: wherever a key or a line is read it draws the screen
// again and is not taken as input.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry_test_fixture.h"

namespace kvs::entry::testing {
namespace {

const std::string invalid = "INVALID SELECTION, TRY AGAIN PLEASE";

// Menu 2 after the keys; the screen must be the one the same keys give without Ctrl-L.
TEST(RedrawKey, CtrlLRedrawsAndIsNoInput) {
  struct Case {
    std::string keys;     // with Ctrl-L
    std::string without;  // the same keys without it
    int redraws;
  };
  const Case cases[] = {
      {"\x0c", "", 1},  // at the selection line
      {"1\x0c"
       "2",
       "12", 1},  // between the two keys of a selection
      {"\x0c\x0c"
       "125\x0c"
       "0\r",
       "1250\r", 3},  // and in the amount line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.without);
    EntryTest with, plain;
    for (EntryTest* t : {&with, &plain}) {
      t->record.nj_started = 1;
      t->record.calc_return_menu = "2";
      t->keys.redraw_on(t->fake.console);
    }
    with.keys.type(c.keys);
    plain.keys.type(c.without);
    with.run_program();
    plain.run_program();
    EXPECT_EQ(with.fake.console.redraws(), c.redraws);
    EXPECT_EQ(with.cells(), plain.cells());
    EXPECT_EQ(with.row(20).find(invalid), std::string::npos) << with.row(20);
    EXPECT_TRUE(with.record == plain.record);
  }
}

}  // namespace
}  // namespace kvs::entry::testing
