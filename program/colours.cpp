/*
 * Sets the console to one of the record's colour pairs, slots 0 and 1 for highlight, 2 and 3 for
 * normal, or to a fixed pair when all four are zero.
 */
#include "program/colours.h"

namespace kvs {
namespace {

bool no_colours(const Record& r) {
  const auto& c = r.screen_colours;
  return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0;
}

}  // namespace

void use_highlight_colours(Console& console, const Record& r) {
  if (no_colours(r))
    console.set_colours(0, 7);
  else
    console.set_colours(r.screen_colours[0], r.screen_colours[1]);
}

void use_normal_colours(Console& console, const Record& r) {
  if (no_colours(r))
    console.set_colours(7, 0);
  else
    console.set_colours(r.screen_colours[2], r.screen_colours[3]);
}

}  // namespace kvs
