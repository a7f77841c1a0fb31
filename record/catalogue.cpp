#include "record/catalogue.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <tuple>

#include "record/slots.h"

namespace kvs {
namespace {

using namespace slots;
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
    {1, 1, "Do you want to file a Nonresident NJ return?", K::yes_no, ans(answer::nonresident), no,
     0, 'Y'},
    {2, 1, "Is federal extension attached? *", K::yes_no, ans(answer::extension_attached), no, 0,
     'Y'},
    {3, 1, "Is NJ-2210 attached?", K::yes_no, ans(answer::nj2210_attached), no, 0, 'Y'},
    {4, 1, "Is taxpayer blind or disabled? *", K::yes_no, ans(answer::taxpayer_blind), no, 0, 'Y'},
    {5, 1, "Is spouse blind or disabled? *", K::yes_no, ans(answer::spouse_blind), no, 0, 'Y'},
    {6, 1, "County/municipality code *", K::text, ans(answer::county_municipality), no, 19},
    {7, 1, "Part-year NJ residency", K::two_dates, ans(answer::residency_from),
     ans(answer::residency_to), 0, 0, R::residency_dates},
    // Forms are sent unless the client declines: an unset answer counts as "N" here.
    {8, 1, "Are tax forms needed next year?", K::yes_no, ans(answer::forms_needed), no, 0, 'N'},
    {9, 1, "State of residency (if a nonresident)", K::text, ans(answer::residency_state), no, 19},
    {10, 1, "Dependents attending colleges", K::count, amt(amount::dependents_at_college), no},
    {11, 2, "Wages, salaries, tips, and other employee compensation *", K::amount,
     amt(amount::wages), no},
    {12, 2, "Taxable interest *", K::amount, amt(amount::taxable_interest), no},
    {13, 2, "Tax-exempt interest *", K::amount, amt(amount::tax_exempt_interest), no},
    {14, 2, "Dividends *", K::amount, amt(amount::dividends), no},
    {15, 2, "Net profits from business *", K::amount, amt(amount::business_profits), no},
    {16, 2, "Net gains or income from disposition of property (NJ Sch-B) *", K::amount_or_schedule,
     amt(amount::property_gains), no, 0, 0, R::schedule_b},
    {17, 2, "Pensions, annuities, IRA's-taxable amount received *", K::amount,
     amt(amount::pensions), no},
    {18, 2, "NJ pension exclusion", K::amount, amt(amount::pension_exclusion), no},
    {19, 2, "Partnership income *", K::amount, amt(amount::partnership_income), no},
    {20, 2, "Rent, royalty, patents, copyright income (NJ Sch-C) *", K::amount_or_schedule,
     amt(amount::rents_and_royalties), no, 0, 0, R::schedule_c},
    {21, 2, "Net gambling winnings *", K::amount, amt(amount::gambling_winnings), no},
    {22, 2, "Alimony & separate maintenance payments received *", K::amount,
     amt(amount::alimony_received), no},
    {23, 2, "S Corporation income *", K::amount, amt(amount::s_corporation_income), no},
    {24, 2, "", K::none, amt(amount::blank_item_24), no},
    {25, 2, "", K::none, amt(amount::blank_item_25), no},
    {26, 2, "Other income *", K::description_and_amount, ans(answer::other_income),
     amt(amount::other_income), 39, 0, R::other_income},
    {27, 2, "Other retirement income exclusion", K::amount, amt(amount::other_retirement_exclusion),
     no},
    {28, 0, "", K::none, no, no},
    {29, 0, "", K::none, no, no},
    {30, 0, "", K::none, no, no},
    {31, 3, "", K::none, amt(amount::blank_item_31), no},
    {32, 3, "Total medical expenses *", K::amount, amt(amount::medical_expenses), no},
    {33, 3, "Alimony & separate maintenance payments *", K::amount, amt(amount::alimony_paid), no},
    {34, 3, "Income taxed by other state (for tax cr)", K::state_and_amount,
     ans(answer::other_state), amt(amount::income_taxed_elsewhere), 15, 0, R::other_state},
    {35, 3, "Tax paid to other state (for other state tax cr)", K::amount,
     amt(amount::tax_paid_elsewhere), no},
    {36, 3, "Use tax due on Out-of-State purchases", K::amount, amt(amount::use_tax), no},
    {37, 3, "NJ income tax withheld *", K::amount, amt(amount::nj_withheld), no},
    {38, 3, "NJ estimated tax payments *", K::amount, amt(amount::nj_estimated_payments), no},
    {39, 3, "Excess NJ unemployment insurance withheld", K::amount,
     amt(amount::excess_unemployment_insurance), no},
    {40, 3, "Excess NJ disability insurance withheld", K::amount,
     amt(amount::excess_disability_insurance), no},
    {41, 3, "Endangered and nongame wildlife fund contribution", K::amount,
     amt(amount::wildlife_fund), no},
    {42, 3, "Children's trust fund contribution", K::amount, amt(amount::childrens_trust_fund), no},
    {43, 3, "NJ Vietnam veterans' contribution", K::amount, amt(amount::vietnam_veterans_fund), no},
    // The estimate screen holds the estimate option, amount or step, application,
    // installments and amount to apply, and federal_estimate_only.
    {44, 3, "Estimate data (for producing NJ estimates)", K::detail_screen, est(estimate::option),
     no, 0, 0, R::estimate_data},
    // The nonresident screen holds the NJ-source amounts, the allocations and the
    // business lines (figures 1-17 and 21-36, answers 13 and 14).
    {45, 3, "Additional Nonresident return data (for Form NJ-1040NR)", K::detail_screen,
     fig(figure::wages), no, 0, 0, R::nonresident_data},
    {46, 4, "Homeowner res.", K::block_lot_qualifier, ans(answer::property_location), no, 56, 0,
     R::property_location},
    {47, 4, "NJ Addr. (if diff)", K::long_text, ans(answer::nj_address), no, 50},
    {48, 4, "NJ muni. (if diff)", K::long_text, ans(answer::nj_municipality), no, 50},
    {49, 4, "Designation: (H)omeowner, (T)enant, (B)oth", K::one_letter, ans(answer::designation),
     no, 1, 0, R::designation},
    {50, 4, "Live at more than on NJ residence during year?", K::yes_no,
     ans(answer::more_than_one_residence), no, 0, 'N'},
    {51, 4, "Share ownership of principal residence?", K::yes_no, ans(answer::shared_ownership), no,
     0, 'N'},
    {52, 4, "Did residence consist of multiple dwelling units?", K::yes_no,
     ans(answer::multiple_dwelling_units), no, 0, 'N'},
    {53, 4, "Did anyone share rent?", K::yes_no, ans(answer::shared_rent), no, 0, 'N'},
    {54, 4, "Spouse's income (if married filing separate)", K::amount, amt(amount::spouse_income),
     no},
    {55, 4, "Total property taxes paid during year (Homeowner)", K::amount,
     amt(amount::property_taxes), no},
    {56, 4, "Total property taxes paid - Sched HR-A Part I", K::amount,
     amt(amount::property_taxes_hra), no},
    {57, 4, "Number of days as an owner - Sched HR-A Part I", K::count, amt(amount::days_as_owner),
     no},
    {58, 4, "Total rent paid on principal residence (Tenant)", K::amount, amt(amount::rent_paid),
     no},
    {59, 4, "Total rent paid - Sched HR-A, Part II", K::amount, amt(amount::rent_paid_hra), no},
    {60, 4, "Number of days as tenant - Sched HR-A, Part II", K::count, amt(amount::days_as_tenant),
     no},
};

// The items are numbered from 1 to their count.
constexpr int count = int(std::size(items));

// The table by item number, built at compile time.
constexpr std::array<CatalogueItem, count + 1> by_number = [] {
  std::array<CatalogueItem, count + 1> table{};
  for (const auto& item : items)
    if (item.number >= 1 && item.number <= count) table[item.number] = item;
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

// Every number from 1 to the count stands in the table once: a number out of range or
// given twice leaves another one without its item.
constexpr int first_item_missing() {
  for (int n = 1; n <= count; ++n)
    if (by_number[n].number != n) return n;
  return 0;
}

// The number of slots of a record table, slot 0 (unused) included.
constexpr int table_size(Table table) {
  switch (table) {
    case Table::answers: return int(std::tuple_size_v<decltype(Record::answers)>);
    case Table::item_amounts: return int(std::tuple_size_v<decltype(Record::item_amounts)>);
    case Table::figures: return int(std::tuple_size_v<decltype(Record::figures)>);
    case Table::estimate_figures: return int(std::tuple_size_v<decltype(Record::estimate_figures)>);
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
                       item.kind == K::long_text || item.kind == K::count || item.kind == K::amount;
    const bool texts = item.kind == K::text || item.kind == K::long_text ||
                       item.kind == K::description_and_amount || item.kind == K::state_and_amount;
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

// No item stores into a slot the computation writes: the next calculation would
// replace what was typed there. (The contributions and the number of installments are
// inputs that the computation only puts right in place; they are not among its results.)
constexpr bool computed(Slot slot) {
  auto listed = [&slot](const auto& results) {
    for (int index : results)
      if (index == slot.index) return true;
    return false;
  };
  switch (slot.table) {
    case Table::item_amounts: return listed(amount::results);
    case Table::figures: return listed(figure::results);
    case Table::estimate_figures: return listed(estimate::results);
    case Table::answers:
    case Table::none: break;
  }
  return false;
}

template <typename Rows>
constexpr int first_item_on_a_result(const Rows& rows) {
  for (const auto& item : rows)
    if (computed(item.first) || computed(item.second)) return item.number;
  return 0;
}

// The check itself holds: an item 61 on the regular exemption amount is caught.
constexpr CatalogueItem item_on_a_result[] = {
    {61, 4, "New item", K::amount, amt(amount::regular_exemption_amount), no},
};
static_assert(first_item_on_a_result(item_on_a_result) == 61);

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

static_assert(first_item_missing() == 0, "every item number from 1 to the count once");
static_assert(first_slot_outside_its_table() == 0, "every slot inside its record table");
static_assert(first_item_with_wrong_slots() == 0, "slots that fit the item's kind");
static_assert(first_item_with_wrong_routine() == 0, "a routine that fits the item's kind");
static_assert(first_item_sharing_a_slot() == 0, "one item per slot");
static_assert(first_item_on_a_result(items) == 0, "no item on a slot the computation writes");
static_assert(first_item_out_of_its_menu() == 0, "each menu one run of item numbers");

}  // namespace

std::span<const CatalogueItem> item_catalogue() { return by_number; }

int item_count() { return count; }

const CatalogueItem& catalogue_item(int number) {
  static const CatalogueItem empty{};
  if (number < 1 || number > count) return empty;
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

Slot item_amount_slot(int number) {
  const CatalogueItem& item = catalogue_item(number);
  if (item.second.table == Table::item_amounts) return item.second;
  if (item.first.table == Table::item_amounts) return item.first;
  return {};
}

Double& item_amount(Record& record, int number) {
  return amount_slot(record, item_amount_slot(number));
}

}  // namespace kvs
