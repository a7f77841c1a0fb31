// KVSOUT's preview: the pages of a print run on the screen, one printed page at a time,
// and what the print control and the preview share.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/failure.h"
#include "platform/platform.h"
#include "text/print_pages.h"
#include "record/record.h"

namespace kvs::suite {

inline constexpr std::size_t widest = 79;  // a message row

// Runs a step that waits at a prompt; when it fails, the report that follows starts
// on a row of its own, not after the prompt.
template <typename Step>
auto on_own_row_if_failing(Console& console, Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const Failure&) {
    try {
      if (console.column() != 1) console.line_end();
    } catch (const Failure&) {
      // The screen itself failed: the report meets that in its turn.
    }
    throw;
  }
}

// The pages on the screen until Escape: PgDn and PgUp (or Space) go by screenfuls, N and P
// (or Right and Left) by pages, Home and End to the first and the last page. A bell for a
// key that does nothing there.
void preview_pages(Platform& platform, const Record& record, const std::vector<pdf::Page>& pages);

}  // namespace kvs::suite
