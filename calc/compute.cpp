#include "compute.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "failure.h"
#include "numbers.h"

namespace kvs::calc {
namespace {

struct RateRow {
  double threshold;
  double subtract;
  double rate;
};

// Rows are examined from the top; each ends in a row with threshold 0.
constexpr RateRow schedule_a[] = {
    {75000, 1852.50, 0.0665}, {40000, 1496.25, 0.06175}, {35000, 926.25, 0.0475},
    {20000, 95, 0.02375},     {0, 0, 0.019},
};
constexpr RateRow schedule_b[] = {
    {150000, 3420, 0.0665}, {80000, 2707.50, 0.06175}, {70000, 1567.50, 0.0475},
    {50000, 570, 0.03325},  {20000, 95, 0.02375},      {0, 0, 0.019},
};

constexpr double regular_exemption = 1000;
constexpr double dependent_exemption = 1500;
constexpr float medical_factor = 0.02f;
constexpr double age_limit = 65;
constexpr double months_in_year = 12;

double rounded(double x) { return round_to_dollars(x); }
double positive(double x) { return x > 0 ? x : 0; }
double not_below_zero(double x) { return x < 0 ? 0 : x; }

// Stores into a double slot or a single slot; an overflow fails at the store.
void put(double& slot, double value) { slot = checked(value); }
void put(float& slot, double value) { slot = to_single(value); }

// The numeric value of characters [from, from + 2) of a text, 0 when there are none.
double piece(const std::string& text, size_t from) {
  if (from >= text.size()) return 0;
  return numeric_value(std::string_view(text).substr(from, 2));
}

bool part_year(const Record& r) { return !(r.answers[7].empty() && r.answers[8].empty()); }

}  // namespace

double look_up_tax(Record& r, double income) {
  if (income <= 0) return 0;
  const bool a = r.filing_status == 1 || r.filing_status == 3;
  const RateRow* row = a ? schedule_a : schedule_b;
  while (!(row->threshold < income)) ++row;
  const double tax = rounded(income * row->rate - row->subtract);
  put(r.marginal_rate, row->rate);
  return tax;
}

double part_year_months(const Record& r) {
  const std::string& from = r.answers[7];
  const std::string& to = r.answers[8];
  const double from_month = piece(from, 0), from_day = piece(from, 3), from_year = piece(from, 6);
  const double to_month = piece(to, 0), to_day = piece(to, 3), to_year = piece(to, 6);

  double months = 12 * (to_year - from_year) + (to_month - from_month);
  double days_in_from_month = 31;
  if (from_month == 4 || from_month == 6 || from_month == 9 || from_month == 11)
    days_in_from_month = 30;
  else if (from_month == 2)
    days_in_from_month = 28;
  const double spread = (days_in_from_month - from_day) + to_day;
  if (spread < 15) months = months - 1;
  if (months < 0) months = 0;
  if (to_day - from_day >= 14) months = months + 1;
  if (months > 12) months = 12;
  if (is_nonresident(r)) months = 12 - months;
  return months;
}

namespace {

using EstimateFigures = std::array<Single, 61>;

// Place number of step n of the computation.
constexpr int step_place(int n) { return compute_place + 10 * n; }

// 1. Exemption counts: the regular exemptions (taxpayer and spouse, age, blind or
// disabled, dependents at college) and the dependents.
void exemption_counts(Record& r) {
  const Place place(step_place(1));
  auto& a = r.item_amounts;
  put(a[21], r.filing_status == 2 ? 2 : 1);
  put(a[22], (r.taxpayer_age >= age_limit ? 1 : 0) + (r.spouse_age >= age_limit ? 1 : 0));
  put(a[23], (r.answers[4] == "Y" ? 1 : 0) + (r.answers[5] == "Y" ? 1 : 0));
  put(a[24], double(r.dependent_children_a) + double(r.dependent_children_b));
  put(a[25], r.other_dependents);
  put(a[27], a[21] + a[22] + a[23] + a[26]);
  put(a[28], a[24] + a[25]);
}

// 2. Income: total income, and NJ gross income after the retirement exclusion. Losses
// of the items that cannot offset other income are left out.
void income(Record& r) {
  const Place place(step_place(2));
  auto& a = r.item_amounts;
  put(a[19], positive(a[10]) + positive(a[11]) + positive(a[12]) + positive(a[16]));
  double total = a[1] + a[2] + a[19] + (a[7] - a[8]);
  for (int slot : {4, 5, 6, 9, 13}) total += positive(a[slot]);
  put(a[20], total);
  put(a[30], not_below_zero(a[20] - a[17]));
}

// 3. The NJ-source income of a nonresident return, summed the same way from figures.
void nj_source_income(Record& r) {
  const Place place(step_place(3));
  auto& f = r.figures;
  double total = double(f[1]) + f[2] + (double(f[7]) - f[8]);
  for (int slot : {4, 5, 6, 9, 10, 11, 12, 13, 16}) total += positive(f[slot]);
  put(f[20], total);
  put(f[30], not_below_zero(double(f[20]) - f[17]));
}

// 4. Months of the part-year period, worked out for every return.
double period_months(const Record& r) {
  const Place place(step_place(4));
  return part_year_months(r);
}

// 5. Exemption amounts, prorated by the months for a part-year return.
void exemption_amounts(Record& r, double months) {
  const Place place(step_place(5));
  auto& a = r.item_amounts;
  put(a[60], a[27] * regular_exemption);
  put(a[61], a[28] * dependent_exemption);
  if (part_year(r)) {
    put(a[60], rounded(months / months_in_year * a[60]));
    put(a[61], rounded(months / months_in_year * a[61]));
  }
  put(a[76], a[60] + a[61]);
}

// 6. The medical expenses above their threshold, and the total of exemptions and
// deductions.
void medical_and_deductions(Record& r) {
  const Place place(step_place(6));
  auto& a = r.item_amounts;
  put(a[62], rounded(a[30] * double(medical_factor)));
  put(a[63], not_below_zero(a[32] - a[62]));
  if (a[32] == 0) {
    a[62] = 0;
    a[63] = 0;
  }
  put(a[64], a[76] + a[63] + a[33]);
}

// 7. The nonresident percentage, a fraction with three decimals; 1 where the NJ-source
// income is (nearly) all of the income or the return is not a nonresident one.
void nonresident_percentage(Record& r) {
  const Place place(step_place(7));
  const auto& a = r.item_amounts;
  auto& f = r.figures;
  double share = 0;
  if (f[30] != 0 && a[30] != 0) share = rounded(double(f[30]) / a[30] * 1000) / 1000;
  put(f[29], share);
  if (a[30] != 0 && f[29] == 0) f[29] = 1;
  const double difference = a[30] - f[30];
  if (difference <= 100 || r.answers[1] == "N") f[29] = 1;
}

// 8. Taxable income and the tax on it: prorated for a nonresident, none below the no-tax
// limit for a full-year resident.
void taxable_income_and_tax(Record& r) {
  const Place place(step_place(8));
  auto& a = r.item_amounts;
  const bool nonresident = is_nonresident(r);
  put(a[66], not_below_zero(a[30] - a[64]));
  put(a[67], look_up_tax(r, a[66]));
  a[65] = a[67];
  if (nonresident) put(a[67], rounded(double(r.figures[29]) * a[65]));
  const double no_tax_limit = r.filing_status == 3 ? 3750 : 7500;
  if (!nonresident && !part_year(r) && a[30] <= no_tax_limit) a[67] = 0;
}

// 9. The credit for tax paid to another state, limited to the share of the tax that the
// income taxed there bears; none on a nonresident return.
void credit_for_other_state(Record& r) {
  const Place place(step_place(9));
  auto& a = r.item_amounts;
  put(a[45], a[20] + a[8]);
  double limit = 0;
  if (a[34] != 0 && a[45] != 0) limit = rounded(checked(a[34] * a[67]) / a[45]);
  if (limit > a[67]) limit = a[67];
  if (limit < 0) limit = 0;
  put(a[46], limit);
  a[47] = a[35] <= a[46] ? a[35] : a[46];
  if ((a[34] == 0 && a[35] == 0) || is_nonresident(r)) a[45] = a[46] = a[47] = 0;
}

// 10. Balance of tax against the payments: the balance due or the overpayment.
void balance(Record& r) {
  const Place place(step_place(10));
  auto& a = r.item_amounts;
  put(a[68], a[67] - a[47]);
  put(a[69], a[68] + a[36]);
  put(a[70], a[37] + a[38] + a[39] + a[40]);
  if (a[69] > a[70]) {
    put(a[71], a[69] - a[70]);
    a[72] = 0;
  } else {
    a[71] = 0;
    put(a[72], a[70] - a[69]);
  }
}

// 11. What next year's estimates start from: the overpayment and this year's tax less
// the tax withheld.
void estimate_base(Record& r) {
  const Place place(step_place(11));
  put(r.estimate_figures[45], r.item_amounts[72]);
  put(r.estimate_figures[46], r.item_amounts[68] - r.item_amounts[37]);
}

// Clears what an earlier run left in the vouchers' amounts, credits and amounts due, the
// estimated tax and the overpayment applied.
void clear_vouchers(EstimateFigures& e) {
  for (int slot = 31; slot <= 42; ++slot) e[slot] = 0;
  e[48] = 0;
  for (int slot = 51; slot <= 55; ++slot) e[slot] = 0;
}

// The estimate base x raised to the next multiple of the chosen step (10, 100 or 1000;
// 10 for any other entry); a multiple is raised by a full step.
double rounded_up(double x, float step_entry) {
  const double step_size = step_entry == 100 ? 100 : step_entry == 1000 ? 1000 : 10;
  const double r_part =
      std::nearbyint(checked((x / step_size - whole_part(x / step_size)) * step_size));
  return rounded(x + step_size - r_part);
}

// The estimated tax of the option: last year's tax, an amount entered, or last year's
// tax rounded up; left at 0 for any other option.
void estimated_tax(EstimateFigures& e, float option) {
  if (option == 1) {
    e[48] = e[46];
  } else if (option == 4) {
    put(e[48], rounded_up(e[46], e[23]));
  } else if (option == 2) {
    e[48] = e[23];
  }
}

// The estimated tax in equal installments on the last vouchers; the last voucher takes
// what the rounding leaves. A number of installments other than 1 to 4 sets none.
void spread_installments(EstimateFigures& e) {
  const double total = e[48];
  const double q = rounded(total / e[43]);
  if (e[43] == 1) {
    put(e[40], total);
  } else if (e[43] == 2) {
    put(e[37], q);
    put(e[40], total - q);
  } else if (e[43] == 3) {
    put(e[34], q);
    put(e[37], q);
    put(e[40], total - 2 * q);
  } else if (e[43] == 4) {
    put(e[31], q);
    put(e[34], q);
    put(e[37], q);
    put(e[40], total - 3 * q);
  }
}

// The part of the overpayment applied to the estimates, by the chosen application:
// none, the first voucher, an amount entered, or all of it; never more than the
// estimated tax or the overpayment.
void overpayment_applied(EstimateFigures& e) {
  const float application = e[24];
  if (application == 1)
    e[51] = 0;
  else if (application == 2)
    e[51] = e[31];
  else
    e[51] = e[47];
  if (application == 0) e[51] = e[45];
  if (e[51] > e[48]) e[51] = e[48];
  if (e[51] > e[45]) e[51] = e[45];
}

// The applied overpayment credited to the vouchers in order, and each voucher's amount
// due.
void credit_vouchers(EstimateFigures& e) {
  double remainder = e[51];
  for (int voucher = 0; voucher < 4; ++voucher) {
    const int amount = 31 + 3 * voucher;
    put(e[amount + 1], std::min<double>(e[amount], remainder));
    remainder -= e[amount + 1];
  }
  for (int voucher = 0; voucher < 4; ++voucher) {
    const int amount = 31 + 3 * voucher;
    put(e[amount + 2], double(e[amount]) - e[amount + 1]);
    e[52 + voucher] = e[amount + 2];
  }
}

// 12. Next year's estimate vouchers. No option: none needed. Blank vouchers: needed,
// all amounts 0. An estimated tax below 1: none needed after all.
void estimate_vouchers(Record& r) {
  const Place place(step_place(12));
  auto& e = r.estimate_figures;
  clear_vouchers(e);
  const float option = e[22];
  if (option == 0) {
    r.nj_estimates_needed = 0;
    return;
  }
  r.nj_estimates_needed = 1;
  if (option == 3) return;
  if (e[43] < 1 || e[43] > 4) e[43] = 4;
  estimated_tax(e, option);
  if (e[48] < 1) {
    e[48] = 0;
    r.nj_estimates_needed = 0;
    return;
  }
  spread_installments(e);
  overpayment_applied(e);
  credit_vouchers(e);
}

// 13. The contributions lowered to what the overpayment leaves after the estimates, in
// order, and the refund.
void deductions_from_overpayment(Record& r) {
  const Place place(step_place(13));
  auto& a = r.item_amounts;
  const auto& e = r.estimate_figures;
  const double left = checked(a[72] - e[51]);
  if (a[41] > left) a[41] = left;
  if (a[42] > left - a[41]) put(a[42], left - a[41]);
  if (a[43] > left - a[41] - a[42]) put(a[43], left - a[41] - a[42]);
  put(a[73], e[51] + a[41] + a[42] + a[43]);
  put(a[74], a[72] - a[73]);
}

// 14. The homestead rebate's gross income, when a homestead designation is given.
void homestead_income(Record& r) {
  const Place place(step_place(14));
  r.item_amounts[50] = r.answers[18].empty() ? 0 : r.item_amounts[30];
}

// 15. The results the suite's summary and the estimates read.
void results_for_other_programs(Record& r) {
  const Place place(step_place(15));
  const auto& a = r.item_amounts;
  const double summary[11] = {a[30], a[64], 0, a[66], a[67], 0, a[47], a[36], a[70], a[72], a[71]};
  for (int i = 0; i < 11; ++i) put(r.state_summary[i], summary[i]);
  put(r.estimate_figures[49], a[74]);
  put(r.estimate_figures[50], a[71]);
}

// 16. Form flags: which form, and whether a resident return needs Schedule A-B-C (a
// credit entered, or the Schedule B or C total in use).
void form_flags(Record& r) {
  const Place place(step_place(16));
  const auto& a = r.item_amounts;
  const auto& f = r.figures;
  const bool nonresident = is_nonresident(r);
  r.nj_form_code = nonresident ? 2 : 1;
  r.schedule_abc_needed = 0;
  const bool schedule_a = a[34] != 0 || a[35] != 0;
  const bool schedule_b = f[48] != 0 && double(f[48]) == a[6];
  const bool schedule_c = f[49] != 0 && double(f[49]) == a[10];
  if (!nonresident && (schedule_a || schedule_b || schedule_c)) r.schedule_abc_needed = 1;
}

}  // namespace

// The steps in their order, always all of them from the top; each runs at its own place,
// so that a failure names the step it happened in.
void compute_return(Record& r) {
  exemption_counts(r);
  income(r);
  nj_source_income(r);
  const double months = period_months(r);
  exemption_amounts(r, months);
  medical_and_deductions(r);
  nonresident_percentage(r);
  taxable_income_and_tax(r);
  credit_for_other_state(r);
  balance(r);
  estimate_base(r);
  estimate_vouchers(r);
  deductions_from_overpayment(r);
  homestead_income(r);
  results_for_other_programs(r);
  form_flags(r);
}

}  // namespace kvs::calc
