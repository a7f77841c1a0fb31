// Keeps the record file up to date with the record a program holds: before every key is
// read, a record that has changed since it was last written is written again (as a
// hand-over writes it), so that a kill or a power cut loses nothing that was accepted.
// The record also carries a short account of the changes made since the client was last
// taken from its file, which the main menu reads back when it finds that work kept.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/platform.h"
#include "record/record.h"

namespace kvs {

// The key under which the record carries its account of the changes not saved yet:
// "HH:MM;name;name..." (the time of the last change, then what changed, the last last).
inline constexpr std::string_view unsaved_changes_key = "unsaved_changes";

// What the preparer changed from `before` to `after`, in words ("item 11", "last name",
// "the Federal figures"), each once, in a fixed order. A table slot that no item holds
// (a line of a detail screen) is named by `context_item`, the item whose screen is on
// hand, or not at all when that is 0. Book-keeping fields (the program's own, the print
// settings, computed results that no item holds) are not named.
std::vector<std::string> changed_fields(const Record& before, const Record& after,
                                        int context_item = 0);

// The account the record carries: the time of its last change and what changed.
struct UnsavedChanges {
  std::string time;                // "HH:MM"
  std::vector<std::string> names;  // the last changed last
};
std::optional<UnsavedChanges> unsaved_changes(const Record& record);
// Forgets the account: the client is as its file holds it.
void clear_unsaved_changes(Record& record);

class RecordKeeper : public Keyboard {
 public:
  // Shows that the record file could not be written (the failure, with its code), with
  // the keyboard to wait for a key on; the screen is to be left as it was.
  using ShowFailure = std::function<void(const Failure&, Keyboard&)>;

  // Keys come from `keys`; the record is written through `programs`. The record as it
  // is now counts as written.
  RecordKeeper(Keyboard& keys, Programs& programs, Record& record, ShowFailure show);

  // The item whose screen is on hand, for changes that no item's own slot shows.
  std::function<int()> context_item;

  // Writes the record when it changed since it was last written; a failure is shown,
  // the record stays as it is in memory, and the same record is not tried again: the
  // next change is.
  void keep();
  // The record as it is now is in the record file already (written another way).
  void written();
  // The record is now a client as its file holds it, or a new one: its account starts
  // afresh (and is taken off the record), and what it holds is no change of the
  // preparer's. The record file is still written at the next key unless written().
  void start_over();
  // The record is one the account has counted already, put back on hand (a new client
  // given up for the one before it): its account stays as it is, and the record file
  // is written at the next key unless it holds it.
  void taken_back();

  int read_key() override;
  bool f1_pressed() override { return keys_.f1_pressed(); }

 private:
  Keyboard& keys_;
  Programs& programs_;
  Record& record_;
  ShowFailure show_;
  // The record as the account has counted it.
  const Record& counted() const { return counted_ ? *counted_ : written_; }

  Record written_;  // the record as the record file holds it
  // The record as the account has counted it, when that is not written_ (one copy less
  // at every start and every write), and the record a write failed for, shown already.
  // Both are seldom there, and kept off the stack that the screens are drawn on.
  std::unique_ptr<Record> counted_;
  std::unique_ptr<Record> failed_;
};

}  // namespace kvs
