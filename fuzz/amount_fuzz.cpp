// The entry program's amount field with any typed line. After a normal return the
// amount is a finite number: a whole number of dollars, a small positive amount kept
// as computed, or the amount as it was when the line was empty. An amount too large
// is failure 6 at the amount's place, which the program's handler reports; any other
// failure is a fault, and so is an amount left infinite or NaN.
//
// Input: the keys typed, one byte a key; Enter follows them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "entry/entry.h"
#include "entry/field_routines.h"
#include "entry/help_viewer.h"
#include "entry/menu_engine.h"
#include "entry/menus.h"
#include "testing/fake_platform.h"
#include "platform/failure.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvs::FakePlatform fake;
  kvs::Platform platform = fake.platform();
  kvs::Record record;
  record.screen_colours = {15, 1, 7, 0};
  kvs::entry::Entry e(platform, record);
  int overflows = 0;
  // An overflow is abandoned here, as the program's handler ends on it (through the
  // unrecoverable report, which is not under test).
  e.handler = [&](const kvs::Failure& failure) {
    if (failure.code != kvs::code::overflow || failure.internal) {
      std::fprintf(stderr, "failure %d at place %d%s\n", failure.code, failure.place,
                   failure.internal ? " (a programming error)" : "");
      kvs::fuzz::broken("a failure other than an overflow", __FILE__, __LINE__);
    }
    ++overflows;
    return kvs::Recovery::abandon;
  };
  const double before = 777;
  const std::string_view label = "Taxable interest *";
  const std::string_view keys(reinterpret_cast<const char*>(data), size);
  fake.keyboard.type(keys);
  fake.keyboard.type("\r");

  const double v = kvs::entry::enter_amount(e, label, before);

  FUZZ_CHECK(std::isfinite(v));
  if (overflows > 0) return 0;
  // The line the field took, read again by the line editor from the same keys at the
  // same place on another screen.
  kvs::FakePlatform shadow;
  shadow.console.locate(21, static_cast<int>(label.size()) + 9);
  shadow.keyboard.type(keys);
  shadow.keyboard.type("\r");
  if (kvs::read_line(shadow.keyboard, shadow.console).empty()) {
    FUZZ_CHECK(v == before);  // Enter alone keeps the amount
  } else {
    FUZZ_CHECK(std::floor(v) == v || (v > 0 && v < static_cast<double>(0.01f)));
  }
  return 0;
}
