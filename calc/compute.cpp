#include "calc/compute.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/failure.h"
#include "text/numbers.h"
#include "record/slots.h"

namespace kvs::calc {
namespace {

using namespace slots;

struct RateRow {
  double threshold;
  double subtract;
  double rate;
};

// Rows are examined from the top; each ends in a row with threshold 0.
constexpr RateRow schedule_a[] = {
    {75000, 1852.50, 0.0665},
    {40000, 1496.25, 0.06175},
    {35000, 926.25, 0.0475},
    {20000, 95, 0.02375},
    {0, 0, 0.019},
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

bool part_year(const Record& r) {
  return !(r.answers[answer::residency_from].empty() && r.answers[answer::residency_to].empty());
}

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
  const std::string& from = r.answers[answer::residency_from];
  const std::string& to = r.answers[answer::residency_to];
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

using EstimateFigures = decltype(Record::estimate_figures);

// Place number of step n of the computation.
constexpr int step_place(int n) { return compute_place + 10 * n; }

// 1. Exemption counts: the regular exemptions (taxpayer and spouse, age, blind or
// disabled, dependents at college) and the dependents.
void exemption_counts(Record& r) {
  const Place place(step_place(1));
  auto& a = r.item_amounts;
  put(a[amount::regular_exemptions], r.filing_status == 2 ? 2 : 1);
  put(a[amount::age_exemptions],
      (r.taxpayer_age >= age_limit ? 1 : 0) + (r.spouse_age >= age_limit ? 1 : 0));
  put(a[amount::blind_exemptions], (r.answers[answer::taxpayer_blind] == "Y" ? 1 : 0) +
                                       (r.answers[answer::spouse_blind] == "Y" ? 1 : 0));
  put(a[amount::dependent_children],
      double(r.dependent_children_a) + double(r.dependent_children_b));
  put(a[amount::other_dependents], r.other_dependents);
  put(a[amount::exemption_count], a[amount::regular_exemptions] + a[amount::age_exemptions] +
                                      a[amount::blind_exemptions] +
                                      a[amount::dependents_at_college]);
  put(a[amount::dependent_count], a[amount::dependent_children] + a[amount::other_dependents]);
}

// 2. Income: total income, and NJ gross income after the retirement exclusion. Losses
// of the items that cannot offset other income are left out.
void income(Record& r) {
  const Place place(step_place(2));
  auto& a = r.item_amounts;
  put(a[amount::other_income_subtotal],
      positive(a[amount::rents_and_royalties]) + positive(a[amount::gambling_winnings]) +
          positive(a[amount::alimony_received]) + positive(a[amount::other_income]));
  double total = a[amount::wages] + a[amount::taxable_interest] + a[amount::other_income_subtotal] +
                 (a[amount::pensions] - a[amount::pension_exclusion]);
  for (int slot : {amount::dividends, amount::business_profits, amount::property_gains,
                   amount::partnership_income, amount::s_corporation_income})
    total += positive(a[slot]);
  put(a[amount::total_income], total);
  put(a[amount::gross_income],
      not_below_zero(a[amount::total_income] - a[amount::other_retirement_exclusion]));
}

// 3. The NJ-source income of a nonresident return, summed the same way from figures.
void nj_source_income(Record& r) {
  const Place place(step_place(3));
  auto& f = r.figures;
  double total = double(f[figure::wages]) + f[figure::taxable_interest] +
                 (double(f[figure::pensions]) - f[figure::pension_exclusion]);
  for (int slot :
       {figure::dividends, figure::business_profits, figure::property_gains,
        figure::partnership_income, figure::rents_and_royalties, figure::gambling_winnings,
        figure::alimony_received, figure::s_corporation_income, figure::other_income})
    total += positive(f[slot]);
  put(f[figure::total_income], total);
  put(f[figure::gross_income],
      not_below_zero(double(f[figure::total_income]) - f[figure::other_retirement_exclusion]));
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
  put(a[amount::regular_exemption_amount], a[amount::exemption_count] * regular_exemption);
  put(a[amount::dependent_exemption_amount], a[amount::dependent_count] * dependent_exemption);
  if (part_year(r)) {
    put(a[amount::regular_exemption_amount],
        rounded(months / months_in_year * a[amount::regular_exemption_amount]));
    put(a[amount::dependent_exemption_amount],
        rounded(months / months_in_year * a[amount::dependent_exemption_amount]));
  }
  put(a[amount::total_exemption_amount],
      a[amount::regular_exemption_amount] + a[amount::dependent_exemption_amount]);
}

// 6. The medical expenses above their threshold, and the total of exemptions and
// deductions.
void medical_and_deductions(Record& r) {
  const Place place(step_place(6));
  auto& a = r.item_amounts;
  put(a[amount::medical_threshold], rounded(a[amount::gross_income] * double(medical_factor)));
  put(a[amount::medical_deduction],
      not_below_zero(a[amount::medical_expenses] - a[amount::medical_threshold]));
  if (a[amount::medical_expenses] == 0) {
    a[amount::medical_threshold] = 0;
    a[amount::medical_deduction] = 0;
  }
  put(a[amount::exemptions_and_deductions],
      a[amount::total_exemption_amount] + a[amount::medical_deduction] + a[amount::alimony_paid]);
}

// 7. The nonresident percentage, a fraction with three decimals; 1 where the NJ-source
// income is (nearly) all of the income or the return is not a nonresident one.
void nonresident_percentage(Record& r) {
  const Place place(step_place(7));
  const auto& a = r.item_amounts;
  auto& f = r.figures;
  double share = 0;
  if (f[figure::gross_income] != 0 && a[amount::gross_income] != 0)
    share = rounded(double(f[figure::gross_income]) / a[amount::gross_income] * 1000) / 1000;
  put(f[figure::nonresident_percentage], share);
  if (a[amount::gross_income] != 0 && f[figure::nonresident_percentage] == 0)
    f[figure::nonresident_percentage] = 1;
  const double difference = a[amount::gross_income] - f[figure::gross_income];
  if (difference <= 100 || r.answers[answer::nonresident] == "N")
    f[figure::nonresident_percentage] = 1;
}

// 8. Taxable income and the tax on it: prorated for a nonresident, none below the no-tax
// limit for a full-year resident.
void taxable_income_and_tax(Record& r) {
  const Place place(step_place(8));
  auto& a = r.item_amounts;
  const bool nonresident = is_nonresident(r);
  put(a[amount::taxable_income],
      not_below_zero(a[amount::gross_income] - a[amount::exemptions_and_deductions]));
  put(a[amount::tax], look_up_tax(r, a[amount::taxable_income]));
  a[amount::tax_before_proration] = a[amount::tax];
  if (nonresident)
    put(a[amount::tax], rounded(double(r.figures[figure::nonresident_percentage]) *
                                a[amount::tax_before_proration]));
  const double no_tax_limit = r.filing_status == 3 ? 3750 : 7500;
  if (!nonresident && !part_year(r) && a[amount::gross_income] <= no_tax_limit) a[amount::tax] = 0;
}

// 9. The credit for tax paid to another state, limited to the share of the tax that the
// income taxed there bears; none on a nonresident return.
void credit_for_other_state(Record& r) {
  const Place place(step_place(9));
  auto& a = r.item_amounts;
  put(a[amount::credit_income_base], a[amount::total_income] + a[amount::pension_exclusion]);
  double limit = 0;
  if (a[amount::income_taxed_elsewhere] != 0 && a[amount::credit_income_base] != 0)
    limit = rounded(checked(a[amount::income_taxed_elsewhere] * a[amount::tax]) /
                    a[amount::credit_income_base]);
  if (limit > a[amount::tax]) limit = a[amount::tax];
  if (limit < 0) limit = 0;
  put(a[amount::credit_limit], limit);
  a[amount::other_state_credit] = a[amount::tax_paid_elsewhere] <= a[amount::credit_limit]
                                      ? a[amount::tax_paid_elsewhere]
                                      : a[amount::credit_limit];
  if ((a[amount::income_taxed_elsewhere] == 0 && a[amount::tax_paid_elsewhere] == 0) ||
      is_nonresident(r))
    a[amount::credit_income_base] = a[amount::credit_limit] = a[amount::other_state_credit] = 0;
}

// 10. Balance of tax against the payments: the balance due or the overpayment.
void balance(Record& r) {
  const Place place(step_place(10));
  auto& a = r.item_amounts;
  put(a[amount::tax_after_credit], a[amount::tax] - a[amount::other_state_credit]);
  put(a[amount::balance_of_tax], a[amount::tax_after_credit] + a[amount::use_tax]);
  put(a[amount::total_payments], a[amount::nj_withheld] + a[amount::nj_estimated_payments] +
                                     a[amount::excess_unemployment_insurance] +
                                     a[amount::excess_disability_insurance]);
  if (a[amount::balance_of_tax] > a[amount::total_payments]) {
    put(a[amount::balance_due], a[amount::balance_of_tax] - a[amount::total_payments]);
    a[amount::overpayment] = 0;
  } else {
    a[amount::balance_due] = 0;
    put(a[amount::overpayment], a[amount::total_payments] - a[amount::balance_of_tax]);
  }
}

// 11. What next year's estimates start from: the overpayment and this year's tax less
// the tax withheld.
void estimate_base(Record& r) {
  const Place place(step_place(11));
  put(r.estimate_figures[estimate::overpayment], r.item_amounts[amount::overpayment]);
  put(r.estimate_figures[estimate::base],
      r.item_amounts[amount::tax_after_credit] - r.item_amounts[amount::nj_withheld]);
}

// Clears what an earlier run left in the vouchers' amounts, credits and amounts due, the
// estimated tax and the overpayment applied.
void clear_vouchers(EstimateFigures& e) {
  for (int slot = estimate::voucher_amount(1); slot <= estimate::voucher_due(4); ++slot)
    e[slot] = 0;
  e[estimate::estimated_tax] = 0;
  for (int slot = estimate::overpayment_applied; slot <= estimate::voucher_due_copy(4); ++slot)
    e[slot] = 0;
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
    e[estimate::estimated_tax] = e[estimate::base];
  } else if (option == 4) {
    put(e[estimate::estimated_tax], rounded_up(e[estimate::base], e[estimate::amount_or_step]));
  } else if (option == 2) {
    e[estimate::estimated_tax] = e[estimate::amount_or_step];
  }
}

// The estimated tax in equal installments on the last vouchers; the last voucher takes
// what the rounding leaves. A number of installments other than 1 to 4 sets none.
void spread_installments(EstimateFigures& e) {
  const double total = e[estimate::estimated_tax];
  const double q = rounded(total / e[estimate::installments]);
  if (e[estimate::installments] == 1) {
    put(e[estimate::voucher_amount(4)], total);
  } else if (e[estimate::installments] == 2) {
    put(e[estimate::voucher_amount(3)], q);
    put(e[estimate::voucher_amount(4)], total - q);
  } else if (e[estimate::installments] == 3) {
    put(e[estimate::voucher_amount(2)], q);
    put(e[estimate::voucher_amount(3)], q);
    put(e[estimate::voucher_amount(4)], total - 2 * q);
  } else if (e[estimate::installments] == 4) {
    put(e[estimate::voucher_amount(1)], q);
    put(e[estimate::voucher_amount(2)], q);
    put(e[estimate::voucher_amount(3)], q);
    put(e[estimate::voucher_amount(4)], total - 3 * q);
  }
}

// The part of the overpayment applied to the estimates, by the chosen application:
// none, the first voucher, an amount entered, or all of it; never more than the
// estimated tax or the overpayment.
void overpayment_applied(EstimateFigures& e) {
  const float application = e[estimate::application];
  if (application == 1)
    e[estimate::overpayment_applied] = 0;
  else if (application == 2)
    e[estimate::overpayment_applied] = e[estimate::voucher_amount(1)];
  else
    e[estimate::overpayment_applied] = e[estimate::amount_to_apply];
  if (application == 0) e[estimate::overpayment_applied] = e[estimate::overpayment];
  if (e[estimate::overpayment_applied] > e[estimate::estimated_tax])
    e[estimate::overpayment_applied] = e[estimate::estimated_tax];
  if (e[estimate::overpayment_applied] > e[estimate::overpayment])
    e[estimate::overpayment_applied] = e[estimate::overpayment];
}

// The applied overpayment credited to the vouchers in order, and each voucher's amount
// due.
void credit_vouchers(EstimateFigures& e) {
  double remainder = e[estimate::overpayment_applied];
  for (int v = 1; v <= 4; ++v) {
    put(e[estimate::voucher_credit(v)],
        std::min<double>(e[estimate::voucher_amount(v)], remainder));
    remainder -= e[estimate::voucher_credit(v)];
  }
  for (int v = 1; v <= 4; ++v) {
    put(e[estimate::voucher_due(v)],
        double(e[estimate::voucher_amount(v)]) - e[estimate::voucher_credit(v)]);
    e[estimate::voucher_due_copy(v)] = e[estimate::voucher_due(v)];
  }
}

// 12. Next year's estimate vouchers. No option: none needed. Blank vouchers: needed,
// all amounts 0. An estimated tax below 1: none needed after all.
void estimate_vouchers(Record& r) {
  const Place place(step_place(12));
  auto& e = r.estimate_figures;
  clear_vouchers(e);
  const float option = e[estimate::option];
  if (option == 0) {
    r.nj_estimates_needed = 0;
    return;
  }
  r.nj_estimates_needed = 1;
  if (option == 3) return;
  if (e[estimate::installments] < 1 || e[estimate::installments] > 4) e[estimate::installments] = 4;
  estimated_tax(e, option);
  if (e[estimate::estimated_tax] < 1) {
    e[estimate::estimated_tax] = 0;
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
  const double left = checked(a[amount::overpayment] - e[estimate::overpayment_applied]);
  if (a[amount::wildlife_fund] > left) a[amount::wildlife_fund] = left;
  if (a[amount::childrens_trust_fund] > left - a[amount::wildlife_fund])
    put(a[amount::childrens_trust_fund], left - a[amount::wildlife_fund]);
  if (a[amount::vietnam_veterans_fund] >
      left - a[amount::wildlife_fund] - a[amount::childrens_trust_fund])
    put(a[amount::vietnam_veterans_fund],
        left - a[amount::wildlife_fund] - a[amount::childrens_trust_fund]);
  put(a[amount::taken_from_overpayment],
      e[estimate::overpayment_applied] + a[amount::wildlife_fund] +
          a[amount::childrens_trust_fund] + a[amount::vietnam_veterans_fund]);
  put(a[amount::refund], a[amount::overpayment] - a[amount::taken_from_overpayment]);
}

// 14. The homestead rebate's gross income, when a homestead designation is given.
void homestead_income(Record& r) {
  const Place place(step_place(14));
  r.item_amounts[amount::homestead_gross_income] =
      r.answers[answer::designation].empty() ? 0 : r.item_amounts[amount::gross_income];
}

// 15. The results the suite's summary and the estimates read.
void results_for_other_programs(Record& r) {
  const Place place(step_place(15));
  const auto& a = r.item_amounts;
  const double summary[11] = {a[amount::gross_income],
                              a[amount::exemptions_and_deductions],
                              0,
                              a[amount::taxable_income],
                              a[amount::tax],
                              0,
                              a[amount::other_state_credit],
                              a[amount::use_tax],
                              a[amount::total_payments],
                              a[amount::overpayment],
                              a[amount::balance_due]};
  for (int i = 0; i < 11; ++i) put(r.state_summary[i], summary[i]);
  put(r.estimate_figures[estimate::refund], a[amount::refund]);
  put(r.estimate_figures[estimate::balance_due], a[amount::balance_due]);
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
  const bool schedule_a =
      a[amount::income_taxed_elsewhere] != 0 || a[amount::tax_paid_elsewhere] != 0;
  const bool schedule_b = f[figure::schedule_b_total] != 0 &&
                          double(f[figure::schedule_b_total]) == a[amount::property_gains];
  const bool schedule_c = f[figure::schedule_c_total] != 0 &&
                          double(f[figure::schedule_c_total]) == a[amount::rents_and_royalties];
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
