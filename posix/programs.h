// Starting a program of the suite by name: the record goes to the record file, then the
// named program from the program directory replaces this one (execv).
#pragma once

#include <string>

#include "platform/platform.h"

namespace kvs {

class Terminal;

// $KVS_PROGRAMS when set, otherwise the directory that holds the running executable.
std::string program_directory();

class ExecPrograms : public Programs {
 public:
  // `terminal` (may be null) is put back to its modes before another program takes it.
  // The programs are in `directory`; when it is empty, in program_directory(), looked up
  // when the first program is started (it costs a start a look at /proc otherwise).
  ExecPrograms(Terminal* terminal, std::string record_path, std::string directory = {});

  void start(std::string_view name, const Record& record) override;
  void end(const Record& record, std::string_view message, int status) override;
  void keep(const Record& record) override;
  std::string time_of_day() const override;
  std::string date_and_time() const override;
  std::string record_file() const override { return record_path_; }
  // In $HOME, or the temporary folder when there is none or it cannot be written.
  std::string rescue(const Record& record) override;

 private:
  // Puts the record in the record file for the next program, as
  // save_record_for_next_program does; a record file that holds the record's text
  // byte for byte already is left as it is.
  void hand_on(const Record& record);
  const std::string& directory();

  Terminal* terminal_;
  std::string record_path_;
  std::string directory_;
};

}  // namespace kvs
