#include "catalogue.h"

#include <cstddef>
#include <stdexcept>
#include <tuple>

namespace kvs {
namespace {

using K = ItemKind;
using T = Table;
using R = ItemRoutine;

constexpr Slot ans(int i) { return {T::answers, i}; }
constexpr Slot amt(int i) { return {T::item_amounts, i}; }
constexpr Slot est(int i) { return {T::estimate_figures, i}; }
constexpr Slot fig(int i) { return {T::figures, i}; }
constexpr Slot no{};

// Rows: number, menu, prompt, kind, first slot, second slot, text width, what an unset
// Y/N answer counts as, and the routine of an item that has one of its own.
constexpr CatalogueItem items[] = {
    {1, 1, "Do you want to file a Nonresident NJ return?", K::yes_no, ans(1), no, 0, 'Y'},
    {2, 1, "Is federal extension attached? *", K::yes_no, ans(2), no, 0, 'Y'},
    {3, 1, "Is NJ-2210 attached?", K::yes_no, ans(3), no, 0, 'Y'},
    {4, 1, "Is taxpayer blind or disabled? *", K::yes_no, ans(4), no, 0, 'Y'},
    {5, 1, "Is spouse blind or disabled? *", K::yes_no, ans(5), no, 0, 'Y'},
    {6, 1, "County/municipality code *", K::text, ans(6), no, 19},
    {7, 1, "Part-year NJ residency", K::two_dates, ans(7), ans(8), 0, 0, R::residency_dates},
    // Forms are sent unless the client declines: an unset answer counts as "N" here.
    {8, 1, "Are tax forms needed next year?", K::yes_no, ans(10), no, 0, 'N'},
    {9, 1, "State of residency (if a nonresident)", K::text, ans(9), no, 19},
    {10, 1, "Dependents attending colleges", K::count, amt(26), no},
    {11, 2, "Wages, salaries, tips, and other employee compensation *", K::amount, amt(1), no},
    {12, 2, "Taxable interest *", K::amount, amt(2), no},
    {13, 2, "Tax-exempt interest *", K::amount, amt(3), no},
    {14, 2, "Dividends *", K::amount, amt(4), no},
    {15, 2, "Net profits from business *", K::amount, amt(5), no},
    {16, 2, "Net gains or income from disposition of property (NJ Sch-B) *",
     K::amount_or_schedule, amt(6), no, 0, 0, R::schedule_b},
    {17, 2, "Pensions, annuities, IRA's-taxable amount received *", K::amount, amt(7), no},
    {18, 2, "NJ pension exclusion", K::amount, amt(8), no},
    {19, 2, "Partnership income *", K::amount, amt(9), no},
    {20, 2, "Rent, royalty, patents, copyright income (NJ Sch-C) *", K::amount_or_schedule,
     amt(10), no, 0, 0, R::schedule_c},
    {21, 2, "Net gambling winnings *", K::amount, amt(11), no},
    {22, 2, "Alimony & separate maintenance payments received *", K::amount, amt(12), no},
    {23, 2, "S Corporation income *", K::amount, amt(13), no},
    {24, 2, "", K::none, amt(14), no},
    {25, 2, "", K::none, amt(15), no},
    {26, 2, "Other income *", K::description_and_amount, ans(11), amt(16), 39, 0,
     R::other_income},
    {27, 2, "Other retirement income exclusion", K::amount, amt(17), no},
    {28, 0, "", K::none, no, no},
    {29, 0, "", K::none, no, no},
    {30, 0, "", K::none, no, no},
    {31, 3, "", K::none, amt(31), no},
    {32, 3, "Total medical expenses *", K::amount, amt(32), no},
    {33, 3, "Alimony & separate maintenance payments *", K::amount, amt(33), no},
    {34, 3, "Income taxed by other state (for tax cr)", K::state_and_amount, ans(12), amt(34),
     15, 0, R::other_state},
    {35, 3, "Tax paid to other state (for other state tax cr)", K::amount, amt(35), no},
    {36, 3, "Use tax due on Out-of-State purchases", K::amount, amt(36), no},
    {37, 3, "NJ income tax withheld *", K::amount, amt(37), no},
    {38, 3, "NJ estimated tax payments *", K::amount, amt(38), no},
    {39, 3, "Excess NJ unemployment insurance withheld", K::amount, amt(39), no},
    {40, 3, "Excess NJ disability insurance withheld", K::amount, amt(40), no},
    {41, 3, "Endangered and nongame wildlife fund contribution", K::amount, amt(41), no},
    {42, 3, "Children's trust fund contribution", K::amount, amt(42), no},
    {43, 3, "NJ Vietnam veterans' contribution", K::amount, amt(43), no},
    // The estimate screen holds estimate_figures 22, 23, 24, 43, 47 and federal_estimate_only.
    {44, 3, "Estimate data (for producing NJ estimates)", K::detail_screen, est(22), no, 0, 0,
     R::estimate_data},
    // The nonresident screen holds figures 1-17 and 21-36, answers 13 and 14.
    {45, 3, "Additional Nonresident return data (for Form NJ-1040NR)", K::detail_screen, fig(1),
     no, 0, 0, R::nonresident_data},
    {46, 4, "Homeowner res.", K::block_lot_qualifier, ans(15), no, 56, 0, R::property_location},
    {47, 4, "NJ Addr. (if diff)", K::long_text, ans(16), no, 50},
    {48, 4, "NJ muni. (if diff)", K::long_text, ans(17), no, 50},
    {49, 4, "Designation: (H)omeowner, (T)enant, (B)oth", K::one_letter, ans(18), no, 1, 0,
     R::designation},
    {50, 4, "Live at more than on NJ residence during year?", K::yes_no, ans(19), no, 0, 'N'},
    {51, 4, "Share ownership of principal residence?", K::yes_no, ans(20), no, 0, 'N'},
    {52, 4, "Did residence consist of multiple dwelling units?", K::yes_no, ans(21), no, 0, 'N'},
    {53, 4, "Did anyone share rent?", K::yes_no, ans(22), no, 0, 'N'},
    {54, 4, "Spouse's income (if married filing separate)", K::amount, amt(53), no},
    {55, 4, "Total property taxes paid during year (Homeowner)", K::amount, amt(54), no},
    {56, 4, "Total property taxes paid - Sched HR-A Part I", K::amount, amt(55), no},
    {57, 4, "Number of days as an owner - Sched HR-A Part I", K::count, amt(56), no},
    {58, 4, "Total rent paid on principal residence (Tenant)", K::amount, amt(57), no},
    {59, 4, "Total rent paid - Sched HR-A, Part II", K::amount, amt(58), no},
    {60, 4, "Number of days as tenant - Sched HR-A, Part II", K::count, amt(59), no},
};

// The table by item number, built at compile time.
constexpr std::array<CatalogueItem, 61> by_number = [] {
  std::array<CatalogueItem, 61> table{};
  for (const auto& item : items)
    if (item.number >= 1 && item.number <= 60) table[item.number] = item;
  return table;
}();

// Each menu's first and last item, from the rows.
constexpr std::array<MenuItems, 5> menus = [] {
  std::array<MenuItems, 5> table{};
  for (const auto& item : items) {
    if (item.menu < 1 || item.menu > 4) continue;
    MenuItems& m = table[static_cast<std::size_t>(item.menu)];
    if (m.first == 0 || item.number < m.first) m.first = item.number;
    if (item.number > m.last) m.last = item.number;
  }
  return table;
}();

// The checks below give the number of the first item that breaks their rule, 0 when
// none does, so that a compiler's message names the item.

// Every number from 1 to 60 stands in the table once: a number out of range or given
// twice leaves another one without its item.
constexpr int first_item_missing() {
  for (int n = 1; n <= 60; ++n)
    if (by_number[n].number != n) return n;
  return 0;
}

// The number of slots of a record table, slot 0 (unused) included.
constexpr int table_size(Table table) {
  switch (table) {
    case Table::answers: return int(std::tuple_size_v<decltype(Record::answers)>);
    case Table::item_amounts: return int(std::tuple_size_v<decltype(Record::item_amounts)>);
    case Table::figures: return int(std::tuple_size_v<decltype(Record::figures)>);
    case Table::estimate_figures:
      return int(std::tuple_size_v<decltype(Record::estimate_figures)>);
    case Table::none: break;
  }
  return 1;
}

// A slot lies inside its table and is not slot 0; "no slot" is index 0.
constexpr bool slot_fits(Slot slot) {
  if (slot.table == Table::none) return slot.index == 0;
  return slot.index >= 1 && slot.index < table_size(slot.table);
}

constexpr int first_slot_outside_its_table() {
  for (const auto& item : items)
    if (!slot_fits(item.first) || !slot_fits(item.second)) return item.number;
  return 0;
}

// The tables an item's two slots must lie in, by its kind.
struct SlotTables {
  Table first;
  Table second;
};
constexpr SlotTables slot_tables(const CatalogueItem& item) {
  switch (item.kind) {
    case K::none: return {item.menu == 0 ? T::none : T::item_amounts, T::none};
    case K::yes_no:
    case K::text:
    case K::long_text:
    case K::block_lot_qualifier:
    case K::one_letter: return {T::answers, T::none};
    case K::two_dates: return {T::answers, T::answers};
    case K::count:
    case K::amount:
    case K::amount_or_schedule: return {T::item_amounts, T::none};
    case K::description_and_amount:
    case K::state_and_amount: return {T::answers, T::item_amounts};
    case K::detail_screen: return {item.first.table, T::none};
  }
  return {T::none, T::none};
}

// An empty item has no prompt and no routine of its own; every other item has a
// prompt. Each slot lies in the table its kind reads and writes.
constexpr int first_item_with_wrong_slots() {
  for (const auto& item : items) {
    const bool empty = item.kind == K::none;
    const SlotTables tables = slot_tables(item);
    if (empty != item.prompt.empty() || item.first.table != tables.first ||
        item.second.table != tables.second || (empty && item.routine != R::standard))
      return item.number;
  }
  return 0;
}

// The standard routine enters the plain kinds; every other kind names a routine of
// its own. Texts have a width, Y/N answers say what an unset one counts as.
constexpr int first_item_with_wrong_routine() {
  for (const auto& item : items) {
    const bool plain = item.kind == K::none || item.kind == K::yes_no || item.kind == K::text ||
                       item.kind == K::long_text || item.kind == K::count ||
                       item.kind == K::amount;
    const bool texts = item.kind == K::text || item.kind == K::long_text ||
                       item.kind == K::description_and_amount ||
                       item.kind == K::state_and_amount;
    const bool answer = item.kind == K::yes_no;
    if (plain != (item.routine == R::standard) || (texts && item.width <= 0) ||
        answer != (item.unset_means == 'Y' || item.unset_means == 'N'))
      return item.number;
  }
  return 0;
}

// No two items store into one slot.
constexpr int first_item_sharing_a_slot() {
  auto same = [](Slot x, Slot y) {
    return x.table != Table::none && x.table == y.table && x.index == y.index;
  };
  for (std::size_t i = 0; i < std::size(items); ++i)
    for (std::size_t j = 0; j < std::size(items); ++j) {
      const Slot mine[] = {items[i].first, items[i].second};
      const Slot theirs[] = {items[j].first, items[j].second};
      for (int m = 0; m < 2; ++m)
        for (int t = 0; t < 2; ++t)
          if ((i != j || m != t) && same(mine[m], theirs[t])) return items[i].number;
    }
  return 0;
}

// Menus 1 to 4 come in order, each an unbroken run of numbers: the number a preparer
// types picks its menu by range.
constexpr int first_item_out_of_its_menu() {
  for (int m = 1; m <= 4; ++m) {
    const MenuItems& run = menus[static_cast<std::size_t>(m)];
    if (run.first == 0) return -m;
    for (int n = run.first; n <= run.last; ++n)
      if (by_number[n].menu != m) return n;
    if (m > 1 && run.first <= menus[static_cast<std::size_t>(m - 1)].last) return run.first;
  }
  return 0;
}

static_assert(std::size(items) == 60);
static_assert(first_item_missing() == 0, "every item number from 1 to 60 once");
static_assert(first_slot_outside_its_table() == 0, "every slot inside its record table");
static_assert(first_item_with_wrong_slots() == 0, "slots that fit the item's kind");
static_assert(first_item_with_wrong_routine() == 0, "a routine that fits the item's kind");
static_assert(first_item_sharing_a_slot() == 0, "one item per slot");
static_assert(first_item_out_of_its_menu() == 0, "each menu one run of item numbers");

}  // namespace

const std::array<CatalogueItem, 61>& item_catalogue() { return by_number; }

const CatalogueItem& catalogue_item(int number) {
  static const CatalogueItem empty{};
  if (number < 1 || number > 60) return empty;
  return by_number[static_cast<std::size_t>(number)];
}

MenuItems menu_items(int menu) {
  if (menu < 1 || menu > 4) return {};
  return menus[static_cast<std::size_t>(menu)];
}

int menu_of_item(double n) {
  for (int m = 1; m <= 4; ++m) {
    const MenuItems& run = menus[static_cast<std::size_t>(m)];
    if (n > run.first - 1 && n < run.last + 1) return m;
  }
  return 0;
}

Text& text_slot(Record& record, Slot slot) {
  if (slot.table != Table::answers || !slot_fits(slot))
    throw std::logic_error("an item's text slot that is not in the answers");
  return record.answers[static_cast<std::size_t>(slot.index)];
}

Double& amount_slot(Record& record, Slot slot) {
  if (slot.table != Table::item_amounts || !slot_fits(slot))
    throw std::logic_error("an item's amount slot that is not in the item amounts");
  return record.item_amounts[static_cast<std::size_t>(slot.index)];
}

Text& item_text(Record& record, int number) {
  return text_slot(record, catalogue_item(number).first);
}

Double& item_amount(Record& record, int number) {
  const CatalogueItem& item = catalogue_item(number);
  return amount_slot(record, item.second.table == Table::item_amounts ? item.second : item.first);
}

}  // namespace kvs
