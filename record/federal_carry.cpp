/*
 * Computes New Jersey item amounts from the two Federal columns of a record, driven by one
 * constant table. A caller walks the table's rows and passes each to the amount function, whose
 * switch on the row's rule picks the helper that adds the slots. The record is only read, and the
 * table is checked at compile time. Additions run in a fixed order, because regrouping doubles can
 * change the last bits of a result.
 */
#include "record/federal_carry.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>

#include "record/slots.h"

namespace kvs {
namespace {

using R = CarryRule;

constexpr FederalSlot figure(int index) { return {false, index}; }
constexpr FederalSlot total(int index) { return {true, index}; }

// Rows: item, label, rule, slots and their count, and the conditions.
constexpr FederalCarryRow rows[] = {
    {11, "Wages, salaries, tips", R::first_not_zero, {total(52), figure(0)}, 2},
    {12, "Taxable interest", R::by_detail, {total(0), figure(1)}, 2},
    {13, "Tax-exempt interest", R::by_detail, {total(2), figure(2)}, 2},
    {14, "Dividends", R::by_detail, {total(10), figure(3)}, 2},
    {15, "Business income", R::sum, {figure(6), figure(16)}, 2},
    {16,
     "Gains on property sold",
     R::sum,
     {figure(7), figure(8), figure(9)},
     3,
     false,
     slots::figure::schedule_b_total},
    {17, "Pensions, annuities, IRA", R::sum, {figure(11), figure(13)}, 2},
    {19, "Partnership income", R::sum, {total(75)}, 1},
    {20, "Rents and royalties", R::sum, {total(74)}, 1, false, slots::figure::schedule_c_total},
    {21, "Gambling winnings", R::sum, {figure(20)}, 1},
    {22, "Alimony received", R::sum, {figure(5)}, 1},
    {23, "S corporation income", R::sum, {total(76)}, 1},
    {26, "Other income", R::other_income, {total(77)}, 1},
    {32, "Medical expenses", R::medical, {}, 0},
    {33, "Alimony paid", R::sum, {figure(35)}, 1},
    {37, "NJ income tax withheld", R::sum, {total(73)}, 1, true},
    {38, "NJ estimated payments", R::nj_estimates, {}, 0, true},
};

// One row per item, with at most the three slots a row holds.
constexpr bool one_row_per_item() {
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // The adding loop trusts this count to index the three-element source array, so a larger one
    // would read past its end.
    if (rows[i].source_count < 0 || rows[i].source_count > 3) return false;
    // Comparing with earlier rows only is enough to meet each pair once.
    for (std::size_t j = 0; j < i; ++j)
      if (rows[j].item == rows[i].item) return false;
  }
  return true;
}
static_assert(one_row_per_item(), "one row per item, at most three slots each");

// Both columns of every slot of the row, added in turn from 0.
double added_from_zero(const Record& r, const FederalCarryRow& row) {
  double sum = 0;
  for (int i = 0; i < row.source_count; ++i) {
    const FederalSlot s = row.sources[i];
    // Column a then column b, slot by slot: figures 6 and 16 holding 16, 1006, 26 and 1016 give
    // 2064.
    sum += s.total ? r.federal_totals_a[s.index] : double(r.federal_figures_a[s.index]);
    sum += s.total ? r.federal_totals_b[s.index] : double(r.federal_figures_b[s.index]);
  }
  return sum;
}

// Figure 38 of column b less figures 20 and 21 of both columns, added from 0.
double other_income_rest(const Record& r) {
  const auto& a = r.federal_figures_a;
  const auto& b = r.federal_figures_b;
  double rest = 0;
  // Column a's figure 38 is left out here; both callers add it themselves before this rest.
  for (double v : {double(b[38]), -double(a[20]), -double(b[20]), -double(a[21]), -double(b[21])})
    rest += v;
  return rest;
}

}  // namespace

std::span<const FederalCarryRow> federal_carry_rows() { return rows; }

double federal_slot_sum(const Record& r, FederalSlot s) {
  return s.total ? r.federal_totals_a[s.index] + r.federal_totals_b[s.index]
                 : double(r.federal_figures_a[s.index]) + double(r.federal_figures_b[s.index]);
}

FederalSlot detail_slot(const Record& r, const FederalCarryRow& row) {
  // Needs a row with two sources; a count of 0 or below takes the second.
  return r.federal_detail_count > 0 ? row.sources[0] : row.sources[1];
}

double other_income_beyond_its_total(const Record& r) {
  return double(r.federal_figures_a[38]) + other_income_rest(r);
}

double federal_carry_amount(const Record& r, const FederalCarryRow& row) {
  switch (row.rule) {
    case R::sum:
      // One slot is its two columns' sum; several are every value added from 0.
      return row.source_count == 1 ? federal_slot_sum(r, row.sources[0]) : added_from_zero(r, row);
    case R::first_not_zero: {
      const double first = federal_slot_sum(r, row.sources[0]);
      // The test is on the sum, so columns of 500 and -500 also fall through to the second slot.
      return first != 0 ? first : federal_slot_sum(r, row.sources[1]);
    }
    case R::by_detail: return federal_slot_sum(r, detail_slot(r, row));
    case R::other_income:
      // With 97 and 2077 in total 77, 48 in column a's figure 38 and a rest of -1064, this gives
      // 1158.
      return added_from_zero(r, row) + double(r.federal_figures_a[38]) + other_income_rest(r);
    case R::medical: return r.federal_medical;
    case R::nj_estimates: return r.federal_nj_estimates;
  }
  // Reached only by a rule value outside the enumerators.
  return 0;
}

}  // namespace kvs
