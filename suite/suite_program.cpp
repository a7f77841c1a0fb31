#include "suite/suite_program.h"

#include <algorithm>
#include <cctype>

#include "program/colours.h"
#include "text/cp437.h"
#include "text/messages.h"
#include "record/record_file.h"
#include "program/record_keeper.h"
#include "program/report.h"

namespace kvs::suite {

void suite_frame(Console& console, const Record& r, std::string_view title) {
  use_normal_colours(console, r);
  console.clear();
  console.locate(1, static_cast<int>((79 - title.size()) / 2) + 1);
  use_highlight_colours(console, r);
  console.write(title);
  use_normal_colours(console, r);
  console.locate(2, 1);
  console.write(rule);
  console.locate(3, 1);
  console.write(r.client_title.substr(0, 65));
  console.tab(67);
  console.write(r.taxpayer_id.substr(0, 13));
  console.locate(4, 1);
}

void write_row(Console& console, int row, std::string_view text) {
  console.locate(row, 1);
  console.write(text.substr(0, 79));
  console.tab(80);  // blanks to the end of column 79
  console.locate(row, static_cast<int>(std::min<std::size_t>(text.size(), 79)) + 1);
}

namespace {

// The prompt after a start whose record file could not be written: the error, the file
// (the end of its path when the whole one does not fit) and the keys, in 79 columns.
std::string unwritten_prompt(int error, const std::string& record_file, const std::string& keys) {
  std::string cause(cause_of(error));
  for (char& c : cause)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The cause, when there are words for it, stands where "WRITING" would.
  const std::string head =
      "ERROR " + std::to_string(error) + (cause.empty() ? " WRITING " : " (" + cause + "): ");
  std::string path = cp437::from_utf8(record_file).value_or(printable_utf8(record_file));
  const std::size_t fixed = head.size() + 2 + keys.size();
  const std::size_t room = fixed < 79 - 4 ? 79 - fixed : 4;
  if (path.size() > room) path = "..." + path.substr(path.size() - (room - 3));
  return head + path + ": " + keys;
}

}  // namespace

void record_not_kept(Console& console, const Record& record, const Failure& failure, Keyboard& keys,
                     const std::string& record_file) {
  const int row = console.row();
  const int column = console.column();
  const int foreground = console.foreground();
  const int background = console.background();
  use_highlight_colours(console, record);
  write_row(console, 24, unwritten_prompt(failure.code, record_file, "PRESS ANY KEY"));
  keys.read_key();
  use_normal_colours(console, record);
  write_row(console, 24, "");
  console.set_colours(foreground, background);
  console.locate(row, column);
}

SuiteProgram::SuiteProgram(Platform& platform, Record& record, std::string name, Places places,
                           Rule rule)
    : program_(platform, record, std::move(name)), places_(places), rule_(std::move(rule)) {
  program_.handler = [this](const Failure& failure) -> Recovery {
    if (!failure.internal) {
      Recovery recovery = Recovery::abandon;
      if (rule_ && rule_(failure, recovery)) return recovery;
      // A missing next program, or a record file that could not be written for it
      // (the record is then still only here): a prompt, and the start tried again.
      if ((failure.code == code::file_not_found || failure.record_unwritten) &&
          failure.place == places_.next_program) {
        bool escape = false;
        const std::string keys = std::string("ANY KEY TRIES AGAIN") +
                                 (may_go_back_ ? ", ESC GOES BACK" : ", ESC SAVES AND ENDS");
        const std::string prompt =
            failure.record_unwritten
                ? unwritten_prompt(failure.code, program_.platform.programs.record_file(), keys)
                : "THE PROGRAM FILE [" + next_ + "] IS NOT FOUND: " + keys;
        program_.step(places_.prompt, [&] {
          Console& console = program_.console();
          use_highlight_colours(console, program_.record);
          // With nowhere to go back to (the main menu itself is missing), Escape is the
          // way out: the client is saved through KVSSTOR and the suite ends.
          write_row(console, 24, prompt);
          use_normal_colours(console, program_.record);
          escape = program_.keyboard().read_key() == key_escape;
          write_row(console, 24, "");
        });
        if (escape && !may_go_back_) {
          program_.console().locate(24, 1);
          save_before_exit(program_.platform, program_.record, places_.save);
        }
        return escape ? Recovery::abandon : Recovery::retry;
      }
    }
    program_.give_up(failure, places_.save);
  };
}

void SuiteProgram::step(const std::function<void()>& routine) { program_.attempt(routine); }

void SuiteProgram::hand_over(const std::string& next, bool may_go_back) {
  next_ = next;
  may_go_back_ = may_go_back;
  program_.hand_over(next_, places_.next_program);
}

int ask_key(Keyboard& keyboard, Console& console, int current,
            const std::function<bool(int key)>& accept) {
  for (;;) {
    int key = keyboard.read_key();
    if (key == key_enter) return current;
    if (key == key_escape) return 0;
    if (key >= 'a' && key <= 'z') key = std::toupper(key);
    if (accept(key)) return key;
    console.bell();
  }
}

bool same_client(const Record& a, const Record& b) {
  const auto without_file = [](Record r) {
    set_carried_text(r, "client_file", std::nullopt);
    clear_unsaved_changes(r);
    return record_to_json(r);
  };
  return without_file(a) == without_file(b);
}

Record empty_client() {
  Record r;
  r.screen_colours = {15, 1, 7, 0};
  r.firm_record_number = 1;  // the preparing firm's first record
  return r;
}

}  // namespace kvs::suite
