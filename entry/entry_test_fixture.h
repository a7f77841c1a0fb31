// The entry program in-process for the tests of its core: the fakes, a script of keys,
// and the program's working values with its error handler armed, so that a field
// routine can be called alone or the whole program run.
#pragma once

#include <string>
#include <string_view>

#include "entry/entry.h"
#include "entry/field_routines.h"
#include "entry/help_viewer.h"
#include "entry/menu_engine.h"
#include "entry/menus.h"
#include "testing/fake_platform.h"
#include "record/record.h"

namespace kvs::entry::testing {

// A script of keys that stops the run where it stands once it has run out (set
// stop_at_end to false for end of input, failure 62, instead).
struct ScriptKeys : FakeKeyboard {
  ScriptKeys() { stop_at_end = true; }
};

struct EntryTest {
  EntryTest() {
    record.screen_colours = {15, 1, 7, 0};
    e.handler = [this](const Failure& failure) { return handle_failure(e, failure); };
    use_normal_colours(e);
  }
  EntryTest(const EntryTest&) = delete;

  // Runs `routine` until it returns, the keys run out, or another program is started.
  template <typename Routine>
  void call(Routine routine) {
    try {
      routine();
    } catch (const KeysRanOut&) {
    } catch (const ProgramStarted&) {
    } catch (const ProgramExit&) {
    }
  }
  // The whole program on `record`.
  void run_program() {
    call([&] { run(platform, record); });
  }

  std::string row(int n) const { return fake.console.line(n); }
  std::string cells() const { return fake.console.cells(); }
  bool shows(std::string_view text) const { return cells().find(text) != std::string::npos; }
  const FakeConsole::Cell& cell(int row, int column) const {
    return fake.console.cell(row, column);
  }
  bool highlighted(int row, int column) const {
    return cell(row, column).foreground == 15 && cell(row, column).background == 1;
  }
  // The program went to the save before exit: KVSSTOR started with save_return_flag 0.
  bool saved_before_exit() const {
    return fake.programs.started == "KVSSTOR" && fake.programs.handed_over &&
           fake.programs.handed_over->save_return_flag == 0;
  }

  FakePlatform fake;
  ScriptKeys keys;
  Record record;
  Platform platform{fake.console, keys, fake.files, fake.programs, fake.printer};
  Entry e{platform, record};
};

inline std::string dots(std::string label, std::size_t width) {
  label.resize(width, '.');
  return label;
}

inline const std::string rule(79, '\xCD');

}  // namespace kvs::entry::testing
