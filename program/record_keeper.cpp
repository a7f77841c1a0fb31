/*
 * Names what differs between two records, carries those names as text inside the record, and has
 * the record written before a key is read. read_key calls keep, which compares the record with the
 * copy last counted, merges the new names into the carried account and then writes. The account
 * goes in before the write, so the written record holds it too. Three full copies steer this: the
 * record last written, the one last counted where that differs, and the one whose write failed.
 */
#include "program/record_keeper.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "record/catalogue.h"
#include "record/record_file.h"

namespace kvs {
namespace {

// The item that holds each slot of the four item tables, 0 where none does.
struct SlotItems {
  // table_changes reads these arrays without a bounds check, up to the size of the record's own
  // table, so each must be at least as long as the table it stands beside. Element 0 is never
  // compared.
  std::array<int, 51> answers{};
  std::array<int, 121> item_amounts{};
  std::array<int, 121> figures{};
  std::array<int, 61> estimate_figures{};
};

const SlotItems& slot_items() {
  // Built at the first call and shared from then on. A catalogue index outside its table makes
  // at() throw instead of writing past the array.
  static const SlotItems items = [] {
    SlotItems s;
    auto mark = [&s](const Slot& slot, int number) {
      const auto i = static_cast<std::size_t>(slot.index);
      switch (slot.table) {
        case Table::answers: s.answers.at(i) = number; break;
        case Table::item_amounts: s.item_amounts.at(i) = number; break;
        case Table::figures: s.figures.at(i) = number; break;
        case Table::estimate_figures: s.estimate_figures.at(i) = number; break;
        case Table::none: break;
      }
    };
    for (const CatalogueItem& item : item_catalogue()) {
      if (item.number == 0) continue;
      // An item may hold two slots; a change in either leads to the same number. A slot whose
      // table is none marks nothing.
      mark(item.first, item.number);
      mark(item.second, item.number);
    }
    return s;
  }();
  return items;
}

std::string item_name(int number) {
  return std::string("item ") + (number < 10 ? "0" : "") + std::to_string(number);
}

// The client information fields, by the names their screen gives them.
template <typename T>
struct Named {
  T Record::*field;
  const char* name;
};
constexpr Named<Text> client_texts[] = {
    {&Record::last_name, "last name"},
    {&Record::first_name, "first name"},
    {&Record::spouse_name, "spouse's name"},
    {&Record::spouse_first_name, "spouse's first name"},
    {&Record::taxpayer_id, "taxpayer's id number"},
    {&Record::spouse_id, "spouse's id number"},
    {&Record::street_address, "street address"},
    {&Record::city_state_zip, "city, state and ZIP"},
    {&Record::county_municipality_code, "county/muni. code"},
    {&Record::taxpayer_checkoff, "taxpayer check-off"},
    {&Record::spouse_checkoff, "spouse check-off"},
};
constexpr Named<Single> client_numbers[] = {
    {&Record::firm_record_number, "firm record number"},
    {&Record::filing_status, "filing status"},
    {&Record::taxpayer_age, "taxpayer's age"},
    {&Record::spouse_age, "spouse's age"},
    {&Record::taxpayer_blind, "taxpayer blind"},
    {&Record::spouse_blind, "spouse blind"},
    {&Record::dependent_children_a, "dependent children"},
    {&Record::dependent_children_b, "dependent children"},
    {&Record::other_dependents, "other dependents"},
};

bool federal_changed(const Record& a, const Record& b) {
  return a.federal_figures_a != b.federal_figures_a || a.federal_figures_b != b.federal_figures_b ||
         a.federal_totals_a != b.federal_totals_a || a.federal_totals_b != b.federal_totals_b ||
         a.federal_medical != b.federal_medical || a.federal_nj_estimates != b.federal_nj_estimates;
}

void add(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

template <typename Values, typename Items>
void table_changes(const Values& before, const Values& after, const Items& items, int context_item,
                   std::vector<int>& numbers) {
  for (std::size_t i = 1; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    // The slot's own item wins over the screen on hand: with context 16, a slot held by item 11
    // gives 11 and an unheld one gives 16. With context 0 the unheld one is dropped.
    const int number = items[i] != 0 ? items[i] : context_item;
    if (number != 0) numbers.push_back(number);
  }
}

}  // namespace

std::vector<std::string> changed_fields(const Record& before, const Record& after,
                                        int context_item) {
  std::vector<int> numbers;
  const SlotItems& items = slot_items();
  table_changes(before.answers, after.answers, items.answers, context_item, numbers);
  table_changes(before.item_amounts, after.item_amounts, items.item_amounts, context_item, numbers);
  table_changes(before.figures, after.figures, items.figures, context_item, numbers);
  table_changes(before.estimate_figures, after.estimate_figures, items.estimate_figures,
                context_item, numbers);
  // Puts the items of all four tables in one order by number; add then drops repeats, so 12, 11,
  // 11 becomes "item 11", "item 12".
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> names;
  for (int number : numbers) add(names, item_name(number));
  for (const auto& [field, name] : client_texts)
    if (before.*field != after.*field) add(names, name);
  for (const auto& [field, name] : client_numbers)
    if (before.*field != after.*field) add(names, name);
  if (federal_changed(before, after)) add(names, "the Federal figures");
  return names;
}

std::optional<UnsavedChanges> unsaved_changes(const Record& record) {
  const std::optional<std::string> text = carried_text(record, unsaved_changes_key);
  if (!text || text->empty()) return std::nullopt;
  UnsavedChanges changes;
  std::size_t start = 0;
  bool first = true;
  // The first part is the time, kept even when empty; later empty parts are skipped. "10:42;item
  // 12;item 11" gives the time 10:42 and two names.
  for (;;) {
    const std::size_t end = text->find(';', start);
    const std::size_t length = end == std::string::npos ? std::string::npos : end - start;
    std::string part = text->substr(start, length);
    if (first)
      changes.time = std::move(part);
    else if (!part.empty())
      changes.names.push_back(std::move(part));
    first = false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return changes;
}

void clear_unsaved_changes(Record& record) {
  if (carried_text(record, unsaved_changes_key))
    set_carried_text(record, unsaved_changes_key, std::nullopt);
}

RecordKeeper::RecordKeeper(Keyboard& keys, Programs& programs, Record& record, ShowFailure show)
    : keys_(keys), programs_(programs), record_(record), show_(std::move(show)), written_(record) {}

void RecordKeeper::keep() {
  if (record_ == written_ || (failed_ && record_ == *failed_)) return;
  // The account of the changes: what changed since the last write goes to its end.
  const std::vector<std::string> names =
      changed_fields(counted(), record_, context_item ? context_item() : 0);
  if (!names.empty()) {
    UnsavedChanges changes = unsaved_changes(record_).value_or(UnsavedChanges{});
    for (const std::string& name : names) {
      // A name listed already moves to the end: after item 11 and item 12, another change to item
      // 11 leaves item 12, item 11.
      std::erase(changes.names, name);
      changes.names.push_back(name);
    }
    std::string text = programs_.time_of_day();
    for (const std::string& name : changes.names) text += ";" + name;
    set_carried_text(record_, unsaved_changes_key, text);
  }
  try {
    programs_.keep(record_);
  } catch (const Failure& failure) {
    // The account names these changes already, so they count as counted though not written;
    // otherwise the next call would name them again. Both copies are taken after the account was
    // added, so an untouched record matches failed_ at the next key.
    counted_ = std::make_unique<Record>(record_);
    failed_ = std::make_unique<Record>(record_);
    // Gets the keyboard underneath, not this keeper, so waiting for a key there does not come back
    // into keep.
    if (show_) show_(failure, keys_);
    return;
  }
  written_ = record_;
  counted_.reset();
  failed_.reset();
}

void RecordKeeper::written() {
  // With counted_ gone, counted() falls back to this copy, so changes not yet in the account are
  // never named there.
  written_ = record_;
  counted_.reset();
  failed_.reset();
}

void RecordKeeper::start_over() {
  // Cleared before the copy is taken, so the counted record has no account either. written_ is
  // left alone, which is why the next key still writes a record that differs from it.
  clear_unsaved_changes(record_);
  counted_ = std::make_unique<Record>(record_);
}

// Moves only the counted copy: the next keep finds nothing to name but still compares the record
// with written_.
void RecordKeeper::taken_back() { counted_ = std::make_unique<Record>(record_); }

int RecordKeeper::read_key() {
  keep();
  return keys_.read_key();
}

}  // namespace kvs
