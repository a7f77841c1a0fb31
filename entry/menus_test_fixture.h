// A run of the whole entry program in-process, for the tests of menus 2 to 4 and their
// detail screens: a record, a script of keys, and the fakes for everything else. The
// run stops when the script has run out (the screen then stands as the last key left
// it) or when the program hands the record to another program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/catalogue.h"
#include "entry/entry_test_fixture.h"

namespace kvs::entry::testing {

// Item `number`'s label as the catalogue holds it; menu 2's labels are also those of
// the nonresident's source income lines.
inline std::string catalogue_label(int number) {
  return std::string(catalogue_item(number).prompt);
}

// A record that opens the entry program on `menu` (as after a calculation display, so
// that no Federal carry runs), with colours of its own.
inline Record record_on_menu(int menu) {
  Record r;
  r.nj_started = 1;
  r.calc_return_menu = std::to_string(menu);
  r.screen_colours = {15, 1, 7, 0};
  return r;
}

struct Session {
  explicit Session(int menu) : record(record_on_menu(menu)) {}

  // Types `keys` and runs the program until they have all been read or it hands over.
  // Each run starts the program afresh, on the record as the last run left it.
  void run_keys(std::string_view keys) {
    keyboard.type(keys);
    Platform platform{fake.console, keyboard, fake.files, fake.programs, fake.printer};
    try {
      run(platform, record);
    } catch (const KeysRanOut&) {
    } catch (const ProgramStarted&) {
    } catch (const ProgramExit&) {
    }
  }
  std::string row(int n) const { return fake.console.line(n); }
  std::string full_row(int n) const { return fake.console.full_line(n); }
  std::string cells() const { return fake.console.cells(); }

  FakePlatform fake;
  ScriptKeys keyboard;
  Record record;
};

// The expected text of a line with a 64-column label field: the label and its dots,
// "|", the number, "|", then `value` right-aligned in 11 columns (amounts) or left as it
// is (answers).
inline std::string right(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}
inline std::string amount_row(std::string_view label, std::string_view number,
                              std::string_view amount) {
  return dots(std::string(label), 64) + "|" + std::string(number) + "|" + right(amount, 11);
}

inline const std::string invalid_selection = "INVALID SELECTION, TRY AGAIN PLEASE";

// ---- Whole screens: every row, its colours, and where the cursor waits ----

inline const std::string rule_79(79, '\xCD');
inline const std::string command_row =
    "(+)(NE)xt menu: (-)(PR)evious menu: (CA)lc display: (EN)d/(99) when thru:(HE)lp";
inline const std::string selection_row = "Make a selection, Please:";

// Rows 1 to 25 of the screen against `expected` (trailing blanks dropped; rows beyond
// the list are empty).
inline void expect_screen(const Session& s, const std::vector<std::string>& expected,
                          const std::string& what) {
  for (int r = 1; r <= Console::rows; ++r) {
    const std::string want = r <= int(expected.size()) ? expected[r - 1] : "";
    EXPECT_EQ(s.row(r), want) << what << ", row " << r;
  }
}

// The columns of `row` in the highlight pair (15 on 1), as "first-last" runs; every other
// cell must be in the normal pair (7 on 0).
inline std::string highlight_runs(const Session& s, int row) {
  std::string runs;
  int first = 0;
  for (int c = 1; c <= Console::columns + 1; ++c) {
    const bool lit = c <= Console::columns && s.fake.console.cell(row, c).foreground == 15 &&
                     s.fake.console.cell(row, c).background == 1;
    if (c <= Console::columns && !lit) {
      const auto& cell = s.fake.console.cell(row, c);
      EXPECT_TRUE(cell.foreground == 7 && cell.background == 0) << "row " << row << " col " << c;
    }
    if (lit && first == 0) first = c;
    if (!lit && first != 0) {
      runs += (runs.empty() ? "" : " ") + std::to_string(first) + "-" + std::to_string(c - 1);
      first = 0;
    }
  }
  return runs;
}

// The highlighted runs of every row: `lit` lists the rows that have any.
inline void expect_highlights(const Session& s, const std::vector<std::pair<int, std::string>>& lit,
                              const std::string& what) {
  for (int r = 1; r <= Console::rows; ++r) {
    std::string want;
    for (const auto& [row, runs] : lit) {
      if (row == r) want = runs;
    }
    EXPECT_EQ(highlight_runs(s, r), want) << what << ", row " << r;
  }
}

}  // namespace kvs::entry::testing
