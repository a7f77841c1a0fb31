#include "catalogue.h"

namespace kvs {
namespace {

using K = ItemKind;
using T = Table;

constexpr Slot ans(int i) { return {T::answers, i}; }
constexpr Slot amt(int i) { return {T::item_amounts, i}; }
constexpr Slot est(int i) { return {T::estimate_figures, i}; }
constexpr Slot fig(int i) { return {T::figures, i}; }
constexpr Slot no{};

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

static_assert(std::size(items) == 60);

}  // namespace

const std::array<CatalogueItem, 61>& item_catalogue() {
  static const auto table = [] {
    std::array<CatalogueItem, 61> t{};
    for (const auto& item : items) t[item.number] = item;
    return t;
  }();
  return table;
}

const CatalogueItem& catalogue_item(int number) {
  static const CatalogueItem empty{};
  if (number < 1 || number > 60) return empty;
  return item_catalogue()[number];
}

int menu_of_item(int n) {
  if (n > 0 && n < 11) return 1;
  if (n > 10 && n < 28) return 2;
  if (n > 30 && n < 46) return 3;
  if (n > 45 && n < 61) return 4;
  return 0;
}

}  // namespace kvs
