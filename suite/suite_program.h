// What the suite's stand-in programs share: their screen frame, their questions, and
// the failure handling every program of the suite has (a missing next program brings
// up a prompt until it is there; any other failure is reported, and the client's data
// goes to KVSSTOR).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"
#include "program/program.h"
#include "record/record.h"

namespace kvs::suite {

// 79 double-line characters, the rule under a title (made when the program is compiled,
// so that no start builds it).
inline constexpr std::array<char, 79> rule_characters = [] {
  std::array<char, 79> line{};
  line.fill('\xCD');
  return line;
}();
inline constexpr std::string_view rule{rule_characters.data(), rule_characters.size()};

// Clears the screen and draws rows 1 to 3: the title centred in the highlight colours,
// the rule, and the client's title with the taxpayer's id at column 67. The cursor is
// left at row 4, column 1, in the normal colours.
void suite_frame(Console& console, const Record& record, std::string_view title);

// Writes `text` at the start of `row`, the rest of the row blanked.
void write_row(Console& console, int row, std::string_view text);

// One stand-in program while it runs: the program's context with the error handler
// every stand-in has, and the hand-over to the next program.
class SuiteProgram {
 public:
  struct Places {
    int next_program;  // the program start
    int prompt;        // the missing-program prompt and its key
    int save;          // the save before exit
  };
  // A rule of the program's own, tried before the common ones: true when it decides,
  // with the decision in `recovery`; false leaves the failure to the common rules.
  using Rule = std::function<bool(const Failure&, Recovery& recovery)>;

  SuiteProgram(Platform& platform, Record& record, std::string name, Places places, Rule rule = {});
  SuiteProgram(const SuiteProgram&) = delete;
  SuiteProgram& operator=(const SuiteProgram&) = delete;

  // Runs a step that may fail through the handler.
  void step(const std::function<void()>& routine);

  // Starts `next` with the record. While its file is missing, a prompt on row 24 waits
  // for a key and the start is tried again; when `may_go_back` is set, Escape at the
  // prompt gives up the start instead, and hand_over returns. Without it, Escape saves
  // the client through KVSSTOR and ends the program (the main menu itself may be the
  // missing one). Otherwise it comes back only by throwing (the program has been
  // started, or has ended).
  void hand_over(const std::string& next, bool may_go_back = false);

 private:
  Program program_;
  Places places_;
  Rule rule_;
  std::string next_;
  bool may_go_back_ = false;
};

// A change that the record file could not take: the hand-over's error on row 24, a key
// read from `keys`, and the row blank again, the cursor and colours as they were.
void record_not_kept(Console& console, const Record& record, const Failure& failure, Keyboard& keys,
                     const std::string& record_file);

// Reads one key for a question shown at the cursor: Enter keeps `current` (returned
// as it is), Escape gives 0, a key that `accept` takes is returned as it is (letters
// in upper case); any other key rings the bell and is read again.
int ask_key(Keyboard& keyboard, Console& console, int current,
            const std::function<bool(int key)>& accept);

// A client with nothing in it yet but the suite's screen colours and the firm's first
// record: the entry program takes it as a first visit (nj_started 0).
Record empty_client();

// True when the two records hold the same client data, whichever file they name and
// whatever account of changes they carry.
bool same_client(const Record& a, const Record& b);

}  // namespace kvs::suite
