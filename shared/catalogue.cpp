/*
 * Ties each entry item number from 1 to 60 to a prompt, a kind and the record slots that hold its
 * value. The rows are written once in a constexpr array, copied at compile time into a second
 * array indexed by item number, and lookups read that second array. Between the two stand
 * constexpr checks whose results are asserted, so a row that breaks a rule stops the build rather
 * than misplacing a value at run time. The menu an item belongs to is worked out from number
 * ranges alone, apart from the table.
 */
#include "catalogue.h"

#include <cstddef>
#include <tuple>

#include "record.h"

namespace kvs {
namespace {

using K = ItemKind;
using T = Table;

// These short forms keep each row on a line or two. The argument is an index into the named record
// table, not an item number.
constexpr Slot ans(int i) { return {T::answers, i}; }
constexpr Slot amt(int i) { return {T::item_amounts, i}; }
constexpr Slot est(int i) { return {T::estimate_figures, i}; }
constexpr Slot fig(int i) { return {T::figures, i}; }
// A default Slot, table none and index 0, which is the one form of "no slot" that slot_fits
// accepts.
constexpr Slot no{};

// Slot indexes need not follow item numbers: item 8 is kept in answers 10, and item 10 in
// item_amounts 26. Rows are found by their number, so their order here only decides which item a
// failing check names first.
constexpr CatalogueItem items[] = {
    {1, "Do you want to file a Nonresident NJ return?", K::yes_no, ans(1), no},
    {2, "Is federal extension attached? *", K::yes_no, ans(2), no},
    {3, "Is NJ-2210 attached?", K::yes_no, ans(3), no},
    {4, "Is taxpayer blind or disabled? *", K::yes_no, ans(4), no},
    {5, "Is spouse blind or disabled? *", K::yes_no, ans(5), no},
    {6, "County/municipality code *", K::text, ans(6), no},
    {7, "Part-year NJ residency", K::two_dates, ans(7), ans(8)},
    {8, "Are tax forms needed next year?", K::yes_no, ans(10), no},
    {9, "State of residency (if a nonresident)", K::text, ans(9), no},
    {10, "Dependents attending colleges", K::count, amt(26), no},
    {11, "Wages, salaries, tips, and other employee compensation *", K::amount, amt(1), no},
    {12, "Taxable interest *", K::amount, amt(2), no},
    {13, "Tax-exempt interest *", K::amount, amt(3), no},
    {14, "Dividends *", K::amount, amt(4), no},
    {15, "Net profits from business *", K::amount, amt(5), no},
    {16, "Net gains or income from disposition of property (NJ Sch-B) *", K::amount_or_schedule_b,
     amt(6), no},
    {17, "Pensions, annuities, IRA's-taxable amount received *", K::amount, amt(7), no},
    {18, "NJ pension exclusion", K::amount, amt(8), no},
    {19, "Partnership income *", K::amount, amt(9), no},
    {20, "Rent, royalty, patents, copyright income (NJ Sch-C) *", K::amount_or_schedule_c,
     amt(10), no},
    {21, "Net gambling winnings *", K::amount, amt(11), no},
    {22, "Alimony & separate maintenance payments received *", K::amount, amt(12), no},
    {23, "S Corporation income *", K::amount, amt(13), no},
    {24, "", K::none, no, no},
    {25, "", K::none, no, no},
    {26, "Other income *", K::description_and_amount, ans(11), amt(16)},
    {27, "Other retirement income exclusion", K::amount, amt(17), no},
    {28, "", K::none, no, no},
    {29, "", K::none, no, no},
    {30, "", K::none, no, no},
    {31, "", K::none, no, no},
    {32, "Total medical expenses *", K::amount, amt(32), no},
    {33, "Alimony & separate maintenance payments *", K::amount, amt(33), no},
    {34, "Income taxed by other state (for tax cr)", K::state_and_amount, ans(12), amt(34)},
    {35, "Tax paid to other state (for other state tax cr)", K::amount, amt(35), no},
    {36, "Use tax due on Out-of-State purchases", K::amount, amt(36), no},
    {37, "NJ income tax withheld *", K::amount, amt(37), no},
    {38, "NJ estimated tax payments *", K::amount, amt(38), no},
    {39, "Excess NJ unemployment insurance withheld", K::amount, amt(39), no},
    {40, "Excess NJ disability insurance withheld", K::amount, amt(40), no},
    {41, "Endangered and nongame wildlife fund contribution", K::amount, amt(41), no},
    {42, "Children's trust fund contribution", K::amount, amt(42), no},
    {43, "NJ Vietnam veterans' contribution", K::amount, amt(43), no},
    // The estimate screen holds estimate_figures 22, 23, 24, 43, 47 and federal_estimate_only.
    {44, "Estimate data (for producing NJ estimates)", K::sub_screen, est(22), no},
    // The nonresident screen holds figures 1-17 and 21-36, answers 13 and 14.
    {45, "Additional Nonresident return data (for Form NJ-1040NR)", K::sub_screen, fig(1), no},
    {46, "Homeowner res.", K::block_lot_qualifier, ans(15), no},
    {47, "NJ Addr. (if diff)", K::text, ans(16), no},
    {48, "NJ muni. (if diff)", K::text, ans(17), no},
    {49, "Designation: (H)omeowner, (T)enant, (B)oth", K::one_letter, ans(18), no},
    {50, "Live at more than on NJ residence during year?", K::yes_no, ans(19), no},
    {51, "Share ownership of principal residence?", K::yes_no, ans(20), no},
    {52, "Did residence consist of multiple dwelling units?", K::yes_no, ans(21), no},
    {53, "Did anyone share rent?", K::yes_no, ans(22), no},
    {54, "Spouse's income (if married filing separate)", K::amount, amt(53), no},
    {55, "Total property taxes paid during year (Homeowner)", K::amount, amt(54), no},
    {56, "Total property taxes paid - Sched HR-A Part I", K::amount, amt(55), no},
    {57, "Number of days as an owner - Sched HR-A Part I", K::count, amt(56), no},
    {58, "Total rent paid on principal residence (Tenant)", K::amount, amt(57), no},
    {59, "Total rent paid - Sched HR-A, Part II", K::amount, amt(58), no},
    {60, "Number of days as tenant - Sched HR-A, Part II", K::count, amt(59), no},
};

// The table by item number, built at compile time.
constexpr std::array<CatalogueItem, 61> by_number = [] {
  // Entries start as default items with number 0, so a place no row fills can be told from a
  // filled one.
  std::array<CatalogueItem, 61> table{};
  // A row with a number outside 1 to 60 is skipped instead of indexing past the array; the gap it
  // leaves is what first_item_missing then reports.
  for (const auto& item : items)
    if (item.number >= 1 && item.number <= 60) table[item.number] = item;
  return table;
}();

// The checks below give the number of the first item that breaks their rule, 0 when
// none does, so that a compiler's message names the item.

// Every number from 1 to 60 stands in the table once: a number out of range or given
// twice leaves another one without its item.
constexpr int first_item_missing() {
  // If item 12 were mistyped as 13, entry 12 would keep number 0 and the result would be 12.
  for (int n = 1; n <= 60; ++n)
    if (by_number[n].number != n) return n;
  return 0;
}

// The number of slots of a record table, slot 0 (unused) included.
constexpr int table_size(Table table) {
  using R = Record;
  // The sizes come from the types of the Record members, so resizing an array there moves the
  // limit here without an edit.
  switch (table) {
    case Table::answers: return int(std::tuple_size_v<decltype(R::answers)>);
    case Table::item_amounts: return int(std::tuple_size_v<decltype(R::item_amounts)>);
    case Table::figures: return int(std::tuple_size_v<decltype(R::figures)>);
    case Table::estimate_figures: return int(std::tuple_size_v<decltype(R::estimate_figures)>);
    case Table::none: break;
  }
  // A table without storage counts as slot 0 alone, which leaves no usable index.
  return 1;
}

// A slot lies inside its table and is not slot 0; "no slot" is index 0.
constexpr bool slot_fits(Slot slot) {
  if (slot.table == Table::none) return slot.index == 0;
  // The size counts the unused slot 0, so the highest usable index is one less: amt(59) of item 60
  // needs item_amounts to have at least 60 entries.
  return slot.index >= 1 && slot.index < table_size(slot.table);
}

constexpr int first_slot_outside_its_table() {
  for (const auto& item : items)
    if (!slot_fits(item.first) || !slot_fits(item.second)) return item.number;
  return 0;
}

// A new kind that fills both slots must be added here, or its rows fail
// first_item_with_wrong_slots. block_lot_qualifier is not among them, since its three texts are
// joined into one slot.
constexpr bool two_values(ItemKind kind) {
  return kind == ItemKind::two_dates || kind == ItemKind::description_and_amount ||
         kind == ItemKind::state_and_amount;
}

// An empty item has no prompt and no slot; every other item has a prompt and a first
// slot, and a second one exactly when it holds two values.
constexpr int first_item_with_wrong_slots() {
  for (const auto& item : items) {
    // The kind decides which rule applies. Item 34, state_and_amount, must have both ans(12) and
    // amt(34); item 24, of kind none, must have neither a slot nor a prompt.
    const bool empty = item.kind == ItemKind::none;
    const bool has_first = item.first.table != Table::none;
    const bool has_second = item.second.table != Table::none;
    if (empty ? !item.prompt.empty() || has_first || has_second
              : item.prompt.empty() || !has_first || has_second != two_values(item.kind))
      return item.number;
  }
  return 0;
}

// No two items store into one slot.
constexpr int first_item_sharing_a_slot() {
  auto same = [](Slot x, Slot y) {
    // Absent slots are equal to each other but never count as shared; otherwise nearly every
    // one-value item would clash with the next.
    return x.table != Table::none && x.table == y.table && x.index == y.index;
  };
  for (std::size_t i = 0; i < std::size(items); ++i)
    for (std::size_t j = 0; j < std::size(items); ++j) {
      // Both slots of both items are compared, also within one item, so a two_dates row with the
      // same slot twice is caught. Only a slot against itself is left out. For a sub_screen just
      // the slot in its row is seen, not the others its screen holds.
      const Slot mine[] = {items[i].first, items[i].second};
      const Slot theirs[] = {items[j].first, items[j].second};
      for (int m = 0; m < 2; ++m)
        for (int t = 0; t < 2; ++t)
          if ((i != j || m != t) && same(mine[m], theirs[t])) return items[i].number;
    }
  return 0;
}

// first_item_missing relies on this count: with exactly 60 rows a repeated number must leave a
// gap, while a 61st row could repeat one unnoticed.
static_assert(std::size(items) == 60);
static_assert(first_item_missing() == 0, "every item number from 1 to 60 once");
static_assert(first_slot_outside_its_table() == 0, "every slot inside its record table");
static_assert(first_item_with_wrong_slots() == 0, "slots that fit the item's kind");
static_assert(first_item_sharing_a_slot() == 0, "one item per slot");

}  // namespace

// The array has static storage, so the reference stays valid, and an item's number is its index
// without an offset.
const std::array<CatalogueItem, 61>& item_catalogue() { return by_number; }

const CatalogueItem& catalogue_item(int number) {
  // Static, so that the reference returned for a number out of range does not dangle. Such a
  // caller gets kind none, an empty prompt and no slots, the same as entry 0.
  static const CatalogueItem empty{};
  if (number < 1 || number > 60) return empty;
  return by_number[number];
}

// The ranges are 1 to 10, 11 to 27, 31 to 45 and 46 to 60. An empty item can still lie on a menu:
// 24 gives 2 and 31 gives 3, so a result other than 0 does not mean the item has storage.
int menu_of_item(int n) {
  if (n > 0 && n < 11) return 1;
  if (n > 10 && n < 28) return 2;
  if (n > 30 && n < 46) return 3;
  if (n > 45 && n < 61) return 4;
  return 0;
}

}  // namespace kvs
