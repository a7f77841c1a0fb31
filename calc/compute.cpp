#include "compute.h"

#include <algorithm>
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

void compute_return(Record& r) {
  auto& a = r.item_amounts;
  auto& f = r.figures;
  auto& e = r.estimate_figures;
  const bool nonresident = is_nonresident(r);
  auto step = [](int n) { return compute_place + 10 * n; };

  {  // 1. Exemption counts.
    Place place(step(1));
    put(a[21], r.filing_status == 2 ? 2 : 1);
    put(a[22], (r.taxpayer_age >= age_limit ? 1 : 0) + (r.spouse_age >= age_limit ? 1 : 0));
    put(a[23], (r.answers[4] == "Y" ? 1 : 0) + (r.answers[5] == "Y" ? 1 : 0));
    put(a[24], double(r.dependent_children_a) + double(r.dependent_children_b));
    put(a[25], r.other_dependents);
    put(a[27], a[21] + a[22] + a[23] + a[26]);
    put(a[28], a[24] + a[25]);
  }
  {  // 2. Income.
    Place place(step(2));
    put(a[19], positive(a[10]) + positive(a[11]) + positive(a[12]) + positive(a[16]));
    double total = a[1] + a[2] + a[19] + (a[7] - a[8]);
    for (int slot : {4, 5, 6, 9, 13}) total += positive(a[slot]);
    put(a[20], total);
    put(a[30], not_below_zero(a[20] - a[17]));
  }
  {  // 3. NJ-source income of a nonresident return.
    Place place(step(3));
    double total = double(f[1]) + f[2] + (double(f[7]) - f[8]);
    for (int slot : {4, 5, 6, 9, 10, 11, 12, 13, 16}) total += positive(f[slot]);
    put(f[20], total);
    put(f[30], not_below_zero(double(f[20]) - f[17]));
  }
  double months;
  {  // 4. Months of the part-year period.
    Place place(step(4));
    months = part_year_months(r);
  }
  {  // 5. Exemption amounts.
    Place place(step(5));
    put(a[60], a[27] * regular_exemption);
    put(a[61], a[28] * dependent_exemption);
    if (part_year(r)) {
      put(a[60], rounded(months / months_in_year * a[60]));
      put(a[61], rounded(months / months_in_year * a[61]));
    }
    put(a[76], a[60] + a[61]);
  }
  {  // 6. Medical expenses and deductions.
    Place place(step(6));
    put(a[62], rounded(a[30] * double(medical_factor)));
    put(a[63], not_below_zero(a[32] - a[62]));
    if (a[32] == 0) {
      a[62] = 0;
      a[63] = 0;
    }
    put(a[64], a[76] + a[63] + a[33]);
  }
  {  // 7. Nonresident percentage, a fraction with three decimals.
    Place place(step(7));
    double share = 0;
    if (f[30] != 0 && a[30] != 0) share = rounded(double(f[30]) / a[30] * 1000) / 1000;
    put(f[29], share);
    if (a[30] != 0 && f[29] == 0) f[29] = 1;
    const double difference = a[30] - f[30];
    if (difference <= 100 || r.answers[1] == "N") f[29] = 1;
  }
  {  // 8. Taxable income and tax.
    Place place(step(8));
    put(a[66], not_below_zero(a[30] - a[64]));
    put(a[67], look_up_tax(r, a[66]));
    a[65] = a[67];
    if (nonresident) put(a[67], rounded(double(f[29]) * a[65]));
    const double no_tax_limit = r.filing_status == 3 ? 3750 : 7500;
    if (!nonresident && !part_year(r) && a[30] <= no_tax_limit) a[67] = 0;
  }
  {  // 9. Credit for tax paid to another state.
    Place place(step(9));
    put(a[45], a[20] + a[8]);
    double limit = 0;
    if (a[34] != 0 && a[45] != 0) limit = rounded(checked(a[34] * a[67]) / a[45]);
    if (limit > a[67]) limit = a[67];
    if (limit < 0) limit = 0;
    put(a[46], limit);
    a[47] = a[35] <= a[46] ? a[35] : a[46];
    if ((a[34] == 0 && a[35] == 0) || nonresident) a[45] = a[46] = a[47] = 0;
  }
  {  // 10. Balance.
    Place place(step(10));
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
  {  // 11. Estimate base.
    Place place(step(11));
    put(e[45], a[72]);
    put(e[46], a[68] - a[37]);
  }
  {  // 12. Next year's estimate vouchers.
    Place place(step(12));
    for (int slot = 31; slot <= 42; ++slot) e[slot] = 0;
    e[48] = 0;
    for (int slot = 51; slot <= 55; ++slot) e[slot] = 0;
    [&] {
      const float option = e[22];
      if (option == 0) {
        r.nj_estimates_needed = 0;
        return;
      }
      r.nj_estimates_needed = 1;
      if (option == 3) return;
      if (e[43] < 1 || e[43] > 4) e[43] = 4;

      if (option == 1) {
        e[48] = e[46];
      } else if (option == 4) {
        const double x = e[46];
        const double step_size = e[23] == 100 ? 100 : e[23] == 1000 ? 1000 : 10;
        const double r_part = std::nearbyint(
            checked((x / step_size - whole_part(x / step_size)) * step_size));
        put(e[48], rounded(x + step_size - r_part));
      } else if (option == 2) {
        e[48] = e[23];
      }
      if (e[48] < 1) {
        e[48] = 0;
        r.nj_estimates_needed = 0;
        return;
      }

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
    }();
  }
  {  // 13. Deductions from the overpayment.
    Place place(step(13));
    const double left = checked(a[72] - e[51]);
    if (a[41] > left) a[41] = left;
    if (a[42] > left - a[41]) put(a[42], left - a[41]);
    if (a[43] > left - a[41] - a[42]) put(a[43], left - a[41] - a[42]);
    put(a[73], e[51] + a[41] + a[42] + a[43]);
    put(a[74], a[72] - a[73]);
  }
  {  // 14. Homestead gross income.
    Place place(step(14));
    a[50] = r.answers[18].empty() ? 0 : a[30];
  }
  {  // 15. Results for the other programs.
    Place place(step(15));
    const double summary[11] = {a[30], a[64], 0, a[66], a[67], 0, a[47], a[36], a[70], a[72], a[71]};
    for (int i = 0; i < 11; ++i) put(r.state_summary[i], summary[i]);
    put(e[49], a[74]);
    put(e[50], a[71]);
  }
  {  // 16. Form flags.
    Place place(step(16));
    r.nj_form_code = nonresident ? 2 : 1;
    r.schedule_abc_needed = 0;
    const bool schedule_a = a[34] != 0 || a[35] != 0;
    const bool schedule_b = f[48] != 0 && double(f[48]) == a[6];
    const bool schedule_c = f[49] != 0 && double(f[49]) == a[10];
    if (!nonresident && (schedule_a || schedule_b || schedule_c)) r.schedule_abc_needed = 1;
  }
}

}  // namespace kvs::calc
