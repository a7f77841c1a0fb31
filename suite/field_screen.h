// A screen of numbered fields that KVSMAIN's client screens share: every field shown
// with its number, label and value; a field chosen by its number on row 20 and typed on
// the prompt rows below with the line editing and the value rules of the entry program
// (Enter alone keeps a value, blanks empty a text, amounts are sums rounded to dollars).
// A value is stored in the record as soon as it is typed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

struct ScreenField {
  enum class Kind {
    text,    // up to `length` characters, the last ones kept when more are typed
    amount,  // a sum such as 100+25-10, rounded to whole dollars
    count,   // a whole number (an age, a count, a record number)
    yes_no,  // Y, N, or a blank for none
    choice,  // one of `choices`, typed as its number 1, 2, ...; 0 is none yet
  };
  std::string label;
  int row = 0;
  int column = 1;  // the field's number stands here, its label after it
  int label_width = 0;
  Kind kind = Kind::text;
  std::size_t length = 30;           // text: the most characters kept and shown
  int shown_width = 0;               // columns of the value on the screen (0: `length`)
  std::vector<std::string> choices;  // choice: the names of 1, 2, ...
  // A text and a Y/N answer are read and stored as texts; the others as numbers. Y/N
  // answers are "Y", "N" or "".
  std::function<std::string()> text;
  std::function<void(const std::string&)> set_text;
  std::function<double()> number;
  std::function<void(double)> set_number;
};

// The value of a field as the screen shows it.
std::string shown_value(const ScreenField& field);

struct FieldScreen {
  std::string title;
  std::vector<ScreenField> fields;
  // Asks for every field in turn before the choice by number (a client that has
  // nothing yet).
  bool walk_first = false;
  // The number of a field that must be filled before the screen is left, with the
  // reason in `message`; 0 when it can be left.
  std::function<int(std::string& message)> unfinished;
};

// Runs the screen until the preparer leaves it: Enter alone at the field question
// leaves it; Escape there gives true too unless `escape_backs_out` is set (the screen
// then returns false: the caller gives up what was typed). A field that `unfinished`
// names is asked for before the screen can be left with Enter.
bool run_field_screen(Platform& platform, Record& record, const FieldScreen& screen,
                      bool escape_backs_out = false);

}  // namespace kvs::suite
