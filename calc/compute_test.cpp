/*
 * Checks the return computation with small hand-worked returns, calling look_up_tax,
 * part_year_months and mainly compute_return. Most tests build a Record with resident or
 * with_estimates, set the few slots under test, run the computation in place and read results from
 * the same record. Table-driven tests attach the row's description or inputs to many expectations,
 * so a failure can be traced to its row. Expected amounts are exact whole dollars, so a change in
 * rounding or in the order of steps shows up here. Several tests run the computation again on its
 * own result, because it rewrites some of its inputs.
 */
#include "calc/compute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/failure.h"
#include "record/slots.h"

namespace kvs::calc {
namespace {

using namespace slots;

// A full-year resident with wages only.
Record resident(double wages, float filing_status = 1) {
  // Slots not set here are expected to start at zero or empty; the expected amounts in the tests
  // count on wages being the sole income. Status 1 with no ages entered gives one 1000 exemption,
  // so wages of 50000 leave 49000 taxable.
  Record r;
  r.filing_status = filing_status;
  r.answers[answer::nonresident] = "N";
  r.item_amounts[amount::wages] = wages;
  return r;
}

// Takes the record by value, so the caller's copy keeps its inputs and can be varied and run
// again. Tests that need the record changed in place call compute_return directly.
Record computed(Record r) {
  compute_return(r);
  return r;
}

// One lookup: filing status and taxable income in, the tax in whole dollars and the marginal rate
// out. The rate is a float so that it can equal the stored one exactly.
struct TaxCase {
  float filing_status;
  double income;
  double tax;
  float rate;
};

// Each threshold is tried from both sides, since an income exactly on it still belongs to the
// lower row. Tax is the rate times the income less a fixed amount per row: 40000 x 0.0475 = 1900,
// less 926.25, is 973.75, hence 974. Rounding goes to cents first and then to dollars, which is
// why 1605 gives 31 and not 30.
TEST(LookUpTax, RateSchedulesAndTheirThresholds) {
  const TaxCase cases[] = {
      // Schedule A (filing status 1 and 3).
      {1, 1605, 31, 0.019f},    // 30.49499.. rounds through 30.50
      {1, 20000, 380, 0.019f},  // at a threshold: the row below
      {1, 20001, 380, 0.02375f},
      {1, 35000, 736, 0.02375f},
      {1, 35001, 736, 0.0475f},
      {1, 40000, 974, 0.0475f},
      {3, 40001, 974, 0.06175f},
      {3, 75000, 3135, 0.06175f},
      {1, 75001, 3135, 0.0665f},
      {1, 100000, 4798, 0.0665f},
      // Schedule B (every other filing status).
      {2, 20000, 380, 0.019f},
      {2, 50000, 1093, 0.02375f},
      {4, 50001, 1093, 0.03325f},
      {5, 70000, 1758, 0.03325f},
      {2, 80000, 2233, 0.0475f},
      {0, 150000, 6555, 0.06175f},
      {9, 150001, 6555, 0.0665f},
  };
  // A fresh record for each row keeps the marginal rate of one lookup from hiding a missing write
  // in the next.
  for (const auto& c : cases) {
    Record r;
    r.filing_status = c.filing_status;
    EXPECT_EQ(look_up_tax(r, c.income), c.tax) << c.filing_status << " " << c.income;
    EXPECT_EQ(r.marginal_rate, c.rate) << c.filing_status << " " << c.income;
  }
}

// Zero or negative income gives no tax and returns without writing the rate, so a rate already in
// the record survives. The 0.5 matches no schedule row and would reveal a write.
TEST(LookUpTax, NoIncomeLeavesTheMarginalRate) {
  Record r;
  r.filing_status = 1;
  r.marginal_rate = 0.5f;
  EXPECT_EQ(look_up_tax(r, 0), 0);
  EXPECT_EQ(look_up_tax(r, -10), 0);
  EXPECT_EQ(r.marginal_rate, 0.5f);
}

// One return that follows the chain from exemptions through total and gross income to taxable
// income. Nearly every input has a different size, so an item that is dropped, counted twice or
// given the wrong sign changes a total recognisably.
TEST(Compute, ExemptionsIncomeAndDeductions) {
  Record r = resident(40000, 2);
  // A reference, so the same name sets the inputs now and reads the results after the run.
  auto& a = r.item_amounts;
  r.taxpayer_age = 65;
  r.spouse_age = 64;
  r.answers[answer::spouse_blind] = "Y";
  r.answers[answer::taxpayer_blind] = "y";  // only "Y" counts
  r.dependent_children_a = 1;
  r.dependent_children_b = 2;
  r.other_dependents = 1;
  a[amount::dependents_at_college] = 1;         // a dependent at college
  a[amount::taxable_interest] = 1000;           // interest
  a[amount::tax_exempt_interest] = 999;         // tax-exempt interest: not income
  a[amount::dividends] = -500;                  // negative dividends: ignored
  a[amount::business_profits] = 200;            // business
  a[amount::pensions] = 3000;                   // pension
  a[amount::pension_exclusion] = 5000;          // pension exclusion: enters with its sign
  a[amount::rents_and_royalties] = 100;         // rents
  a[amount::gambling_winnings] = -50;           // gambling loss: ignored
  a[amount::other_income] = 25;                 // other income
  a[amount::other_retirement_exclusion] = 700;  // other retirement exclusion
  a[amount::medical_expenses] = 1500;           // medical
  a[amount::alimony_paid] = 400;                // alimony paid
  compute_return(r);
  EXPECT_EQ(a[amount::regular_exemptions], 2);
  EXPECT_EQ(a[amount::age_exemptions], 1);
  EXPECT_EQ(a[amount::blind_exemptions], 1);
  EXPECT_EQ(a[amount::dependent_children], 3);
  EXPECT_EQ(a[amount::other_dependents], 1);
  // Two regular, one for age, one for blindness and one for the dependent at college make 5, at
  // 1000 each. The spouse at 64 adds nothing for age. The 4 dependents are counted apart, at 1500
  // each.
  EXPECT_EQ(a[amount::exemption_count], 5);
  EXPECT_EQ(a[amount::dependent_count], 4);
  EXPECT_EQ(a[amount::other_income_subtotal], 125);
  // The pension and its exclusion enter as one signed difference, here -2000, whereas negative
  // dividends and gambling losses are left out. The sum is 39325.
  EXPECT_EQ(a[amount::total_income], 40000 + 1000 + 125 + (3000 - 5000) + 200);
  EXPECT_EQ(a[amount::gross_income], 39325 - 700);
  EXPECT_EQ(a[amount::regular_exemption_amount], 5000);
  EXPECT_EQ(a[amount::dependent_exemption_amount], 6000);
  EXPECT_EQ(a[amount::total_exemption_amount], 11000);
  // 38625 x 0.02 (as a single) = 772.49999.. -> 772.50 -> 773
  EXPECT_EQ(a[amount::medical_threshold], 773);
  EXPECT_EQ(a[amount::medical_deduction], 1500 - 773);
  EXPECT_EQ(a[amount::exemptions_and_deductions], 11000 + 727 + 400);
  EXPECT_EQ(a[amount::taxable_income], 38625 - 12127);
}

TEST(Compute, NoMedicalExpensesMeansNoThreshold) {
  Record r = computed(resident(30000));
  EXPECT_EQ(r.item_amounts[amount::medical_threshold], 0);
  EXPECT_EQ(r.item_amounts[amount::medical_deduction], 0);
  // Runs again on the computed record with expenses entered. The threshold is then stored even
  // though it exceeds the expenses: 2% of 30000 is 600, and 100 - 600 is held at 0 instead of
  // becoming a negative deduction.
  r.item_amounts[amount::medical_expenses] = 100;  // below the threshold of 600
  compute_return(r);
  EXPECT_EQ(r.item_amounts[amount::medical_threshold], 600);
  EXPECT_EQ(r.item_amounts[amount::medical_deduction], 0);
}

// 1000 - 5000 would be -4000. Gross income stops at 0, and the taxable income and tax that follow
// from it are 0 as well.
TEST(Compute, GrossIncomeIsNeverNegative) {
  Record r = resident(1000);
  r.item_amounts[amount::other_retirement_exclusion] = 5000;
  compute_return(r);
  EXPECT_EQ(r.item_amounts[amount::gross_income], 0);
  EXPECT_EQ(r.item_amounts[amount::taxable_income], 0);
  EXPECT_EQ(r.item_amounts[amount::tax], 0);
}

// A wage amount near the no-tax limit, the kind of residency, and the final tax expected after the
// limit is applied.
struct LimitCase {
  const char* what;
  float filing_status;
  double wages;
  bool nonresident;
  bool part_year;
  double tax;
};

// The limit is 7500 for status 1 and 3750 for status 3, and income equal to it still owes nothing.
// One dollar more is taxed on the full taxable income, not on the excess. Part-year and
// nonresident returns get no such relief, so the same 7500 costs them 6500 x 0.019 = 123.50, hence
// 124.
TEST(Compute, NoTaxLimitOnlyForFullYearResidents) {
  const LimitCase cases[] = {
      {"at the limit", 1, 7500, false, false, 0},
      {"one dollar more", 1, 7501, false, false, 124},  // 6501 x 0.019 = 123.52
      {"status 3 at its limit", 3, 3750, false, false, 0},
      {"status 3 one dollar more", 3, 3751, false, false, 52},
      {"status 3 is not 7500", 3, 7500, false, false, 124},
      {"part-year", 1, 7500, false, true, 124},
      {"nonresident", 1, 7500, true, false, 124},
  };
  for (const auto& c : cases) {
    Record r = resident(c.wages, c.filing_status);
    if (c.nonresident) {
      r.answers[answer::nonresident] = "Y";
      // New Jersey wages equal to all wages keep the nonresident percentage at 1, so proration
      // cannot lower the 124 and the missing limit is the sole difference being tested.
      r.figures[figure::wages] = float(c.wages);
    }
    if (c.part_year) {
      // The dates span all twelve months, so exemptions stay whole. Having dates filled in is
      // enough to make the return part-year and lose the limit.
      r.answers[answer::residency_from] = "01-01-94";
      r.answers[answer::residency_to] = "12-31-94";
    }
    compute_return(r);
    EXPECT_EQ(r.item_amounts[amount::tax], c.tax) << c.what;
    // The limit clears the final tax but not the tax before proration, so where 0 is expected the
    // latter must still equal a direct lookup: 124 for wages of 7500.
    EXPECT_EQ(r.item_amounts[amount::tax_before_proration],
              c.tax == 0 ? look_up_tax(r, r.item_amounts[amount::taxable_income]) : c.tax)
        << c.what;
  }
}

struct MonthsCase {
  const char* from;
  const char* to;
  bool nonresident;
  double months;
};

// Whole months between the two dates count one each. The spread is the days left in the first
// month plus the day of the last: from 01-25 to 06-05 it is 6 + 5 = 11, which adds nothing to the
// 4 months between. A spread of 14 adds no month and one of 15 adds one. A nonresident gets 12
// less the count, so empty dates give 12.
TEST(PartYear, MonthCount) {
  const MonthsCase cases[] = {
      {"01-01-94", "06-30-94", false, 6},
      {"07-01-94", "12-31-94", false, 6},
      {"01-25-94", "06-05-94", false, 4},  // spread 11
      {"01-01-94", "06-30-94", true, 6},   // the months outside the period
      {"03-01-94", "12-31-94", true, 2},
      {"", "", false, 0},
      {"", "", true, 12},
      {"01-01-93", "12-31-94", false, 12},  // capped
      {"12-20-94", "01-02-94", false, 0},   // backwards: never below 0
      {"02-10-94", "03-05-94", false, 1},   // February has 28 days: spread 23
      {"04-20-94", "05-04-94", false, 0},   // April has 30: spread 14
      {"05-20-94", "06-04-94", false, 1},   // May has 31: spread 15
      {"1/-1/-93", "6/-30-93", false, 6},   // pieces read by their numeric value
      {"AB-CD-EF", "06-30-94", false, 12},  // unreadable pieces count 0
  };
  for (const auto& c : cases) {
    Record r;
    r.answers[answer::nonresident] = c.nonresident ? "Y" : "N";
    r.answers[answer::residency_from] = c.from;
    r.answers[answer::residency_to] = c.to;
    EXPECT_EQ(part_year_months(r), c.months) << c.from << " to " << c.to;
  }
}

// Each exemption amount is scaled by months over twelve and rounded to dollars: one dependent
// gives 4/12 x 1500 = 500. The total, 1167, agrees with the sum of the two rounded amounts.
TEST(PartYear, ExemptionsAreProrated) {
  Record r = resident(30000, 2);
  r.dependent_children_a = 1;
  r.answers[answer::residency_from] = "01-25-94";
  r.answers[answer::residency_to] = "06-05-94";  // 4 months
  compute_return(r);
  EXPECT_EQ(r.item_amounts[amount::regular_exemption_amount], 667);  // 4/12 x 2000 = 666.67
  EXPECT_EQ(r.item_amounts[amount::dependent_exemption_amount], 500);
  EXPECT_EQ(r.item_amounts[amount::total_exemption_amount], 1167);
}

// New Jersey source wages against all wages, the residency answer, and the expected share, a
// fraction from 0 to 1 kept to three decimals.
struct ShareCase {
  const char* what;
  float nj_source;
  double wages;
  const char* answer1;
  float share;
};

// The share falls below 1 when source income is not zero, differs from gross income by more than
// 100 and the answer is not "N"; an empty answer is prorated too. 49899 of 50000 is 0.99798,
// stored as 0.998. With no gross income the share is 1, so nothing is divided by zero.
TEST(Nonresident, Percentage) {
  const ShareCase cases[] = {
      {"half", 25000, 50000, "Y", 0.5f},
      {"three decimals", 10000, 30000, "Y", 0.333f},
      {"no NJ source income", 0, 50000, "Y", 1},
      {"within 100", 49900, 50000, "Y", 1},
      {"101 apart", 49899, 50000, "Y", 0.998f},
      {"more than 100 apart on a resident return answered N", 25000, 50000, "N", 1},
      {"more than 100 apart, not answered", 25000, 50000, "", 0.5f},
      {"no gross income", 0, 0, "Y", 1},
  };
  for (const auto& c : cases) {
    Record r = resident(c.wages);
    r.answers[answer::nonresident] = c.answer1;
    r.figures[figure::wages] = c.nj_source;
    compute_return(r);
    EXPECT_EQ(r.figures[figure::nonresident_percentage], c.share) << c.what;
    // Source gross income is stored in every row, also where the share ends up as 1.
    EXPECT_EQ(r.figures[figure::gross_income], c.nj_source) << c.what;
  }
}

// The figures slots follow the same sign rules as the item amounts: a loss in dividends is
// ignored, and the pension exclusion may exceed the pension. The percentage is applied to the
// rounded tax of 1530, after the lookup.
TEST(Nonresident, TaxIsProratedAndSourceIncomeSummed) {
  Record r = resident(50000);
  r.answers[answer::nonresident] = "Y";
  auto& f = r.figures;
  f[figure::wages] = 20000;
  f[figure::taxable_interest] = 3000;
  f[figure::dividends] = -100;  // ignored
  f[figure::pensions] = 1000;
  f[figure::pension_exclusion] = 3000;  // enters with its sign
  f[figure::rents_and_royalties] = 500;
  f[figure::other_income] = 1500;
  f[figure::other_retirement_exclusion] = 900;
  r.item_amounts[amount::income_taxed_elsewhere] = 10000;  // never a credit on a nonresident return
  r.item_amounts[amount::tax_paid_elsewhere] = 300;
  compute_return(r);
  EXPECT_EQ(f[figure::total_income], 20000 + 3000 + (1000 - 3000) + 500 + 1500);
  EXPECT_EQ(f[figure::gross_income], 23000 - 900);
  EXPECT_EQ(f[figure::nonresident_percentage], 0.442f);           // 22100 / 50000
  EXPECT_EQ(r.item_amounts[amount::tax_before_proration], 1530);  // 49000: 3025.75 - 1496.25
  EXPECT_EQ(r.item_amounts[amount::tax], 676);                    // 0.442 x 1530 = 676.26
  // The amounts entered for the other state leave all three credit results at 0, and they do not
  // call for the schedule on a nonresident return either.
  EXPECT_EQ(r.item_amounts[amount::credit_income_base], 0);
  EXPECT_EQ(r.item_amounts[amount::credit_limit], 0);
  EXPECT_EQ(r.item_amounts[amount::other_state_credit], 0);
  EXPECT_EQ(r.nj_form_code, 2);
  EXPECT_EQ(r.schedule_abc_needed, 0);
}

struct CreditCase {
  const char* what;
  double income_elsewhere;
  double tax_elsewhere;
  double base, limit, credit;
};

// The limit is tax x income elsewhere / gross income, capped at the tax: 2147 x 20000 / 60000 =
// 715.67, hence 716. A quotient cut to three decimals, as for the nonresident percentage, would
// give 715. The credit is the smaller of that limit and the tax paid elsewhere.
TEST(Compute, CreditForTaxPaidToAnotherState) {
  // Wages 60000, status 1: taxable 59000, tax 2147.
  const CreditCase cases[] = {
      {"limited by the tax paid", 20000, 500, 60000, 716, 500},
      {"limited by the limit", 20000, 1000, 60000, 716, 716},
      {"equal", 20000, 716, 60000, 716, 716},
      {"limit above the tax", 120000, 5000, 60000, 2147, 2147},
      {"no income taxed elsewhere", 0, 500, 60000, 0, 0},
      {"nothing entered", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Record r = resident(60000);
    r.item_amounts[amount::income_taxed_elsewhere] = c.income_elsewhere;
    r.item_amounts[amount::tax_paid_elsewhere] = c.tax_elsewhere;
    compute_return(r);
    EXPECT_EQ(r.item_amounts[amount::tax], 2147) << c.what;
    EXPECT_EQ(r.item_amounts[amount::credit_income_base], c.base) << c.what;
    EXPECT_EQ(r.item_amounts[amount::credit_limit], c.limit) << c.what;
    EXPECT_EQ(r.item_amounts[amount::other_state_credit], c.credit) << c.what;
    EXPECT_EQ(r.item_amounts[amount::tax_after_credit], 2147 - c.credit) << c.what;
    // Either entry alone asks for the schedule, so a tax paid with no income taxed elsewhere still
    // sets the flag and the income base, although the credit is 0.
    EXPECT_EQ(r.schedule_abc_needed, c.income_elsewhere || c.tax_elsewhere ? 1 : 0) << c.what;
  }
}

struct BalanceCase {
  double withheld, use_tax;
  double due, over;
};

// At most one of balance due and overpayment is above 0, and both are 0 when payments match. Use
// tax is added to the tax before comparing: 1530 + 30 against 1560 withheld leaves nothing either
// way.
TEST(Compute, BalanceDueOrOverpayment) {
  // Wages 50000, status 1: tax 1530.
  const BalanceCase cases[] = {
      {1000, 0, 530, 0},
      {2000, 0, 0, 470},
      {1560, 30, 0, 0},  // balance of tax equal to the payments
      {1530, 10, 10, 0},
  };
  for (const auto& c : cases) {
    Record r = resident(50000);
    r.item_amounts[amount::nj_withheld] = c.withheld;
    r.item_amounts[amount::use_tax] = c.use_tax;
    compute_return(r);
    EXPECT_EQ(r.item_amounts[amount::balance_of_tax], 1530 + c.use_tax);
    EXPECT_EQ(r.item_amounts[amount::total_payments], c.withheld);
    EXPECT_EQ(r.item_amounts[amount::balance_due], c.due) << c.withheld;
    EXPECT_EQ(r.item_amounts[amount::overpayment], c.over) << c.withheld;
    EXPECT_EQ(r.item_amounts[amount::refund], c.over) << c.withheld;
    // The estimate figures carry their own copies of the two outcomes, which must agree with the
    // item amounts.
    EXPECT_EQ(r.estimate_figures[estimate::balance_due], c.due);
    EXPECT_EQ(r.estimate_figures[estimate::refund], c.over);
  }
}

// Tax 1530, withheld 1000, estimates paid 1000: overpayment 470, estimate base 530.
Record with_estimates(float option, float installments, float application) {
  // The estimate base subtracts the amount withheld from the tax but not the estimates already
  // paid: 1530 - 1000 = 530. The overpayment counts both payments: 2000 - 1530 = 470. The two
  // numbers differ so that tests can tell which one was used.
  Record r = resident(50000);
  r.item_amounts[amount::nj_withheld] = 1000;
  r.item_amounts[amount::nj_estimated_payments] = 1000;
  r.estimate_figures[estimate::option] = option;
  r.estimate_figures[estimate::installments] = installments;
  r.estimate_figures[estimate::application] = application;
  return r;
}

// The estimate choices of one return, then the resulting estimate, the amount and credit of
// vouchers 1 to 4, and the overpayment applied in total. Empty braces mean four zeros.
struct VoucherCase {
  const char* what;
  float option, installments, application, amount, to_apply;
  float estimate;
  std::array<float, 4> amounts, credits;
  float applied;
};

// Each voucher gets the rounded share and the last takes the remainder: 530 / 4 = 132.5 gives 133
// three times and then 131. Fewer installments use the later vouchers, so two fill vouchers 3 and
// 4. The overpayment is poured in voucher order until it runs out, 133 + 133 + 133 + 71 = 470.
// Application 0 applies all, 1 nothing, 2 the first voucher's amount and 3 the entered amount,
// capped at the overpayment.
TEST(Estimates, Vouchers) {
  const VoucherCase cases[] = {
      {"last year's tax, 4, apply all",
       1,
       4,
       0,
       0,
       0,
       530,
       {133, 133, 133, 131},
       {133, 133, 133, 71},
       470},
      {"1 installment", 1, 1, 1, 0, 0, 530, {0, 0, 0, 530}, {0, 0, 0, 0}, 0},
      {"2 installments", 1, 2, 0, 0, 0, 530, {0, 0, 265, 265}, {0, 0, 265, 205}, 470},
      {"3 installments", 1, 3, 0, 0, 0, 530, {0, 177, 177, 176}, {0, 177, 177, 116}, 470},
      {"0 installments become 4", 1, 0, 1, 0, 0, 530, {133, 133, 133, 131}, {}, 0},
      {"7 installments become 4", 1, 7, 1, 0, 0, 530, {133, 133, 133, 131}, {}, 0},
      {"apply to the first", 1, 4, 2, 0, 0, 530, {133, 133, 133, 131}, {133, 0, 0, 0}, 133},
      {"apply to the first of 2: nothing", 1, 2, 2, 0, 0, 530, {0, 0, 265, 265}, {}, 0},
      {"amount to apply", 1, 4, 3, 0, 200, 530, {133, 133, 133, 131}, {133, 67, 0, 0}, 200},
      {"amount above the overpayment",
       1,
       4,
       3,
       0,
       900,
       530,
       {133, 133, 133, 131},
       {133, 133, 133, 71},
       470},
      {"amount entered", 2, 4, 0, 1000, 0, 1000, {250, 250, 250, 250}, {250, 220, 0, 0}, 470},
      {"amount entered, capped by the estimate",
       2,
       4,
       0,
       300,
       0,
       300,
       {75, 75, 75, 75},
       {75, 75, 75, 75},
       300},
      {"round up to 100", 4, 4, 1, 100, 0, 600, {150, 150, 150, 150}, {}, 0},
      {"round up to 1000", 4, 4, 1, 1000, 0, 1000, {250, 250, 250, 250}, {}, 0},
      {"round up to 10 by default", 4, 4, 1, 0, 0, 540, {135, 135, 135, 135}, {}, 0},
  };
  for (const auto& c : cases) {
    Record r = with_estimates(c.option, c.installments, c.application);
    // The same slot holds the estimate itself under option 2 and the rounding step under option 4,
    // where 0 stands for a step of 10.
    r.estimate_figures[estimate::amount_or_step] = c.amount;
    r.estimate_figures[estimate::amount_to_apply] = c.to_apply;
    compute_return(r);
    const auto& e = r.estimate_figures;
    EXPECT_EQ(r.nj_estimates_needed, 1) << c.what;
    EXPECT_EQ(e[estimate::overpayment], 470) << c.what;
    EXPECT_EQ(e[estimate::base], 530) << c.what;
    EXPECT_EQ(e[estimate::estimated_tax], c.estimate) << c.what;
    EXPECT_EQ(e[estimate::overpayment_applied], c.applied) << c.what;
    for (int v = 0; v < 4; ++v) {
      const int voucher = v + 1;
      EXPECT_EQ(e[estimate::voucher_amount(voucher)], c.amounts[v])
          << c.what << " voucher " << voucher;
      EXPECT_EQ(e[estimate::voucher_credit(voucher)], c.credits[v])
          << c.what << " voucher " << voucher;
      EXPECT_EQ(e[estimate::voucher_due(voucher)], c.amounts[v] - c.credits[v])
          << c.what << " voucher " << voucher;
      EXPECT_EQ(e[estimate::voucher_due_copy(voucher)], e[estimate::voucher_due(voucher)])
          << c.what;
    }
    // What goes to the vouchers leaves the refund, so the two always add up to the overpayment of
    // 470 here.
    EXPECT_EQ(r.item_amounts[amount::taken_from_overpayment], c.applied) << c.what;
    EXPECT_EQ(r.item_amounts[amount::refund], 470 - c.applied) << c.what;
  }
}

// The installments slot is an input that the computation overwrites: 9 is out of range and becomes
// 4 when vouchers are worked out. Option 3 works out no vouchers and so keeps the 9.
TEST(Estimates, InstallmentsCorrectedInTheRecord) {
  Record r = computed(with_estimates(1, 9, 1));
  EXPECT_EQ(r.estimate_figures[estimate::installments], 4);
  r = computed(with_estimates(3, 9, 1));  // blank vouchers: left alone
  EXPECT_EQ(r.estimate_figures[estimate::installments], 9);
}

// The three ways to end with no voucher amounts: option 0, blank vouchers under option 3, and an
// entered estimate of 0.5, below one dollar. Of these, blank vouchers alone still need the
// estimate form. Starting from a record with filled vouchers proves that old results are cleared
// and not merely left unset.
TEST(Estimates, NoneBlankOrTooSmall) {
  Record previous = with_estimates(1, 4, 0);
  compute_return(previous);  // vouchers from an earlier run are cleared

  previous.estimate_figures[estimate::option] = 0;
  Record none = computed(previous);
  EXPECT_EQ(none.nj_estimates_needed, 0);

  previous.estimate_figures[estimate::option] = 3;
  Record blank = computed(previous);
  EXPECT_EQ(blank.nj_estimates_needed, 1);

  previous.estimate_figures[estimate::option] = 2;
  previous.estimate_figures[estimate::amount_or_step] = 0.5f;
  Record small = computed(previous);
  EXPECT_EQ(small.nj_estimates_needed, 0);

  for (const Record* r : {&none, &blank, &small}) {
    for (int slot : {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 48, 51, 52, 53, 54, 55})
      EXPECT_EQ(r->estimate_figures[slot], 0) << slot;
    // With no vouchers to apply it to, the whole overpayment goes back to the refund, although the
    // earlier run had applied it.
    EXPECT_EQ(r->item_amounts[amount::refund], 470);
  }
}

// 1200 is exactly 12 steps of 100 and still moves to the 13th, 1300; a base between steps, such as
// 530, goes to the next one, 600. With a single installment, voucher 4 carries the full estimate.
TEST(Estimates, RoundUpRaisesAMultipleByAFullStep) {
  Record r = resident(50000);
  r.item_amounts[amount::nj_withheld] = 330;  // estimate base 1200
  r.estimate_figures[estimate::option] = 4;
  r.estimate_figures[estimate::amount_or_step] = 100;
  r.estimate_figures[estimate::installments] = 1;
  compute_return(r);
  EXPECT_EQ(r.estimate_figures[estimate::base], 1200);
  EXPECT_EQ(r.estimate_figures[estimate::estimated_tax], 1300);
  EXPECT_EQ(r.estimate_figures[estimate::voucher_amount(4)], 1300);
}

// The three contributions as entered and as they stand after the run. Application 0 here also
// switches the estimates on; any other value leaves the return without them.
struct ContributionCase {
  const char* what;
  double withheld;
  float application;
  std::array<double, 3> entered, kept;
};

// Contributions are served in slot order from what remains of the overpayment after the estimates.
// With 60 left, 50 is kept whole, 30 drops to 10 and 20 to 0. When the vouchers absorb the full
// 470, or tax is still due, all three become 0.
TEST(Compute, ContributionsLoweredToWhatTheOverpaymentLeaves) {
  // Tax 1530; estimates of 530 in 4 vouchers when asked for.
  const ContributionCase cases[] = {
      {"room for all", 2000, 1, {50, 30, 20}, {50, 30, 20}},
      {"room for some", 1590, 1, {50, 30, 20}, {50, 10, 0}},
      {"balance due", 1000, 1, {50, 30, 20}, {0, 0, 0}},
      {"all applied to estimates", 1000, 0, {50, 30, 20}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Record r = resident(50000);
    r.item_amounts[amount::nj_withheld] = c.withheld;
    if (c.application == 0) {
      r.item_amounts[amount::nj_estimated_payments] = 1000;
      r.estimate_figures[estimate::option] = 1;
      r.estimate_figures[estimate::installments] = 4;
    }
    // Entered by number but read back from amount::wildlife_fund onward, so the test depends on
    // that slot being 41 and the three funds following one another.
    for (int i = 0; i < 3; ++i) r.item_amounts[41 + i] = c.entered[i];
    compute_return(r);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(r.item_amounts[amount::wildlife_fund + i], c.kept[i]) << c.what << i;
    const double applied = r.estimate_figures[estimate::overpayment_applied];
    EXPECT_EQ(r.item_amounts[amount::taken_from_overpayment],
              applied + c.kept[0] + c.kept[1] + c.kept[2])
        << c.what;
    EXPECT_EQ(r.item_amounts[amount::refund],
              r.item_amounts[amount::overpayment] - r.item_amounts[amount::taken_from_overpayment])
        << c.what;
  }
}

// A lowered contribution replaces the entered one in the record. The second run has ample
// overpayment, but the original 100 is gone and 60 is taken as the entry.
TEST(Compute, ContributionsStayLoweredOnTheNextRun) {
  Record r = resident(50000);
  r.item_amounts[amount::nj_withheld] = 1590;  // overpayment 60
  r.item_amounts[amount::wildlife_fund] = 100;
  compute_return(r);
  EXPECT_EQ(r.item_amounts[amount::wildlife_fund], 60);
  r.item_amounts[amount::nj_withheld] = 5000;
  compute_return(r);
  EXPECT_EQ(r.item_amounts[amount::wildlife_fund], 60);
}

// Uses inputs from many branches at once: part-year dates, medical expenses, a credit, a
// contribution and estimates with rounding. The comparison covers the entire record, so a result
// that feeds back into its own input would show as a difference.
TEST(Compute, RunningTwiceGivesTheSameRecord) {
  Record r = with_estimates(4, 3, 2);
  r.answers[answer::residency_from] = "03-15-94";
  r.answers[answer::residency_to] = "11-30-94";
  r.item_amounts[amount::medical_expenses] = 4000;
  r.item_amounts[amount::income_taxed_elsewhere] = 9000;
  r.item_amounts[amount::tax_paid_elsewhere] = 200;
  r.item_amounts[amount::wildlife_fund] = 25;
  r.answers[answer::designation] = "T";
  Record once = computed(r);
  Record twice = computed(once);
  EXPECT_EQ(once, twice);
}

// The results named in slots.h are every slot the computation writes: the catalogue's
// check that no item stores into one of them rests on that. Slots left at 0 by a case
// are set to 3 first, so that a write of 0 to them shows too.
TEST(Compute, WritesOnlyTheSlotsNamedAsItsResults) {
  auto listed = [](const auto& results, std::size_t slot) {
    return std::find(std::begin(results), std::end(results), int(slot)) != std::end(results);
  };
  // These slots are choices, not amounts. Filling them with 3 would select another option or
  // application and so turn the case into a different one.
  const int estimate_inputs[] = {estimate::option, estimate::amount_or_step, estimate::application,
                                 estimate::installments, estimate::amount_to_apply};
  Record nonresident = resident(60000);
  nonresident.answers[answer::nonresident] = "Y";
  nonresident.figures[figure::wages] = 20000;
  Record part_year = with_estimates(4, 3, 2);
  part_year.answers[answer::residency_from] = "03-15-94";
  part_year.answers[answer::residency_to] = "11-30-94";
  part_year.item_amounts[amount::income_taxed_elsewhere] = 9000;
  part_year.item_amounts[amount::tax_paid_elsewhere] = 200;
  part_year.answers[answer::designation] = "T";
  // Tax is due on this return, so its contribution of 10 is lowered, which exercises the in-place
  // change allowed for below.
  Record owing = resident(90000);
  owing.item_amounts[amount::wildlife_fund] = 10;
  const Record cases[] = {nonresident,
                          part_year,
                          owing,
                          with_estimates(1, 4, 0),
                          with_estimates(2, 2, 1),
                          with_estimates(3, 4, 3),
                          with_estimates(4, 1, 3)};
  // Copies each case, since the array is const and the fill changes the record. Slot numbers start
  // at 1, so element 0 is passed over in every loop.
  for (Record before : cases) {
    for (std::size_t i = 1; i < before.item_amounts.size(); ++i)
      if (before.item_amounts[i] == 0 && !listed(amount::results, i)) before.item_amounts[i] = 3;
    for (std::size_t i = 1; i < before.figures.size(); ++i)
      if (before.figures[i] == 0 && !listed(figure::results, i)) before.figures[i] = 3;
    for (std::size_t i = 1; i < before.estimate_figures.size(); ++i)
      if (before.estimate_figures[i] == 0 && !listed(estimate::results, i) &&
          !listed(estimate_inputs, i))
        before.estimate_figures[i] = 3;
    const Record after = computed(before);
    const std::string what =
        "estimate option " + std::to_string(int(before.estimate_figures[estimate::option]));
    for (std::size_t i = 1; i < before.item_amounts.size(); ++i) {
      // The three contributions are inputs that may be lowered, so they are exempt although they
      // are not listed as results. The installments slot is exempt below for the same reason.
      const bool lowered = int(i) == amount::wildlife_fund ||
                           int(i) == amount::childrens_trust_fund ||
                           int(i) == amount::vietnam_veterans_fund;
      if (!listed(amount::results, i) && !lowered) {
        EXPECT_EQ(after.item_amounts[i], before.item_amounts[i])
            << "item_amounts " << i << ", " << what;
      }
    }
    for (std::size_t i = 1; i < before.figures.size(); ++i) {
      if (!listed(figure::results, i)) {
        EXPECT_EQ(after.figures[i], before.figures[i]) << "figures " << i << ", " << what;
      }
    }
    for (std::size_t i = 1; i < before.estimate_figures.size(); ++i) {
      if (!listed(estimate::results, i) && int(i) != estimate::installments) {
        EXPECT_EQ(after.estimate_figures[i], before.estimate_figures[i])
            << "estimate_figures " << i << ", " << what;
      }
    }
    EXPECT_EQ(after.answers, before.answers);
  }
}

TEST(Compute, SummaryHomesteadAndFlags) {
  Record r = resident(50000);
  r.item_amounts[amount::nj_withheld] = 2000;
  r.item_amounts[amount::use_tax] = 20;
  r.answers[answer::designation] = "H";
  compute_return(r);
  const auto& a = r.item_amounts;
  // The summary repeats results in a fixed order, so swapped entries fail here. The overpayment of
  // 450 is 2000 paid less 1530 tax and 20 use tax.
  const std::array<float, 11> summary = {50000, 1000, 0, 49000, 1530, 0, 0, 20, 2000, 450, 0};
  EXPECT_EQ(r.state_summary, summary);
  EXPECT_EQ(a[amount::homestead_gross_income], a[amount::gross_income]);
  EXPECT_EQ(r.nj_form_code, 1);
  EXPECT_EQ(r.schedule_abc_needed, 0);

  // Without the designation the next run must reset the homestead income to 0 instead of keeping
  // the 50000 from the run before.
  r.answers[answer::designation] = "";
  r.figures[figure::schedule_b_total] = 700;
  r.item_amounts[amount::property_gains] = 700;  // item 16 holds the Schedule B total
  compute_return(r);
  EXPECT_EQ(a[amount::homestead_gross_income], 0);
  EXPECT_EQ(r.schedule_abc_needed, 1);

  // A schedule counts as used when its total equals the item it feeds. 700 against 800 no longer
  // matches, so the flag goes back to 0.
  r.item_amounts[amount::property_gains] = 800;  // typed over: Schedule B not in use
  compute_return(r);
  EXPECT_EQ(r.schedule_abc_needed, 0);

  // One matching schedule is enough: Schedule B still disagrees with its item at this point.
  r.figures[figure::schedule_c_total] = 300;
  r.item_amounts[amount::rents_and_royalties] = 300;
  compute_return(r);
  EXPECT_EQ(r.schedule_abc_needed, 1);
}

struct OverflowCase {
  const char* what;
  double wages, interest;
  int place;
};

// Each amount fits a double by itself. The sum 2e308 passes the largest double, about 1.8e308,
// while 1e300 is far beyond the largest single, about 3.4e38. The place tells which step raised
// the failure, so moving a conversion to another step changes the result even if the code stays
// the same.
TEST(Compute, OverflowIsFailureSixAtItsStep) {
  const OverflowCase cases[] = {
      {"income beyond a double", 1e308, 1e308, compute_place + 20},
      {"medical threshold beyond a single", 1e300, 0, compute_place + 60},
  };
  for (const auto& c : cases) {
    Record r = resident(c.wages);
    r.item_amounts[amount::taxable_interest] = c.interest;
    try {
      compute_return(r);
      // Reached when nothing was thrown; without it a computation that let the overflow through
      // would pass.
      ADD_FAILURE() << c.what;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, code::overflow) << c.what;
      EXPECT_EQ(f.place, c.place) << c.what;
    }
  }
}

}  // namespace
}  // namespace kvs::calc
