/*
 * Checks the summary lines against whole expected lists, labels and order included. Each case
 * starts from one consistent computed record, changes a few slots and compares what summary_lines
 * returns with a shared head of lines plus a tail for the overpayment or the balance due. A
 * separate test covers an amount too large for a single.
 */
#include "program/summary.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/failure.h"
#include "record/slots.h"

namespace kvs {
namespace {

using namespace slots;

// A computed return whose every summary slot holds an amount of its own.
Record computed_return() {
  // The amounts agree with each other: 2000 + 300 + 400 = 2700 in deductions, 50000 - 2700 = 47300
  // taxable, and 1500 - 100 + 20 = 1420 of tax against 2000 paid leaves 580.
  Record r;
  r.answers[answer::nonresident] = "N";
  auto& a = r.item_amounts;
  a[amount::gross_income] = 50000;
  a[amount::total_exemption_amount] = 2000;
  a[amount::medical_deduction] = 300;
  a[amount::alimony_paid] = 400;
  a[amount::exemptions_and_deductions] = 2700;
  a[amount::taxable_income] = 47300;
  a[amount::tax] = 1500;
  a[amount::other_state_credit] = 100;
  a[amount::use_tax] = 20;
  a[amount::balance_of_tax] = 1420;
  a[amount::total_payments] = 2000;
  a[amount::overpayment] = 580;
  a[amount::balance_due] = 0;
  r.estimate_figures[estimate::overpayment_applied] = 150;
  a[amount::wildlife_fund] = 10;
  a[amount::childrens_trust_fund] = 20;
  a[amount::vietnam_veterans_fund] = 30;
  a[amount::refund] = 370;
  // Differs from the 50000 in the item amounts, so the first line shows which table was read.
  r.figures[figure::gross_income] = 18000;
  return r;
}

const std::vector<SummaryLine> up_to_payments = {
    {"New Jersey Gross income", 50000},
    {"Exemptions", 2000},
    {"Medical expense deduction", 300},
    {"Alimony & separate maintenance payments", 400},
    {"Deductible exemptions & deductions", 2700},
    {"NEW JERSEY TAXABLE INCOME", 47300},
    {"REGULAR NEW JERSEY TAX", 1500},
    {"Credit for tax paid to another state", 100},
    {"Use tax due on Out-of-state purchases", 20},
    {"BALANCE OF TAX", 1420},
    {"Total payments", 2000},
};

// Both lists are taken by value, so appending leaves the shared up_to_payments unchanged for the
// next case.
std::vector<SummaryLine> lines(std::vector<SummaryLine> head, std::vector<SummaryLine> tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

struct SummaryCase {
  const char* what;
  std::function<void(Record&)> change;
  std::vector<SummaryLine> expected;
};

TEST(SummaryLines, OverpaymentOrBalanceDueAndTheNonresidentsGrossIncome) {
  // The 60 is the sum of the three contributions, 10 + 20 + 30, and 580 - 150 - 60 leaves the
  // refund of 370.
  const std::vector<SummaryLine> refund = {{"OVERPAYMENT", 580},
                                           {"Overpayment applied to estimates", 150},
                                           {"Other deductions from overpayment", 60},
                                           {"REFUND", 370}};
  std::vector<SummaryLine> nonresident = lines(up_to_payments, refund);
  nonresident[0].amount = 18000;
  const SummaryCase cases[] = {
      {"a refund", [](Record&) {}, lines(up_to_payments, refund)},
      {"an overpayment taken whole",
       [](Record& r) {
         // 520 + 60 uses up the 580, and the REFUND line is still expected, with 0.
         r.estimate_figures[estimate::overpayment_applied] = 520;
         r.item_amounts[amount::refund] = 0;
       },
       lines(up_to_payments, {{"OVERPAYMENT", 580},
                              {"Overpayment applied to estimates", 520},
                              {"Other deductions from overpayment", 60},
                              {"REFUND", 0}})},
      {"a balance due",
       [](Record& r) {
         r.item_amounts[amount::overpayment] = 0;
         r.item_amounts[amount::balance_due] = 75;
       },
       lines(up_to_payments, {{"BALANCE DUE", 75}})},
      {"neither", [](Record& r) { r.item_amounts[amount::overpayment] = 0; },
       lines(up_to_payments, {{"BALANCE DUE", 0}})},
      {"a nonresident: the NJ-source gross income",
       [](Record& r) { r.answers[answer::nonresident] = "Y"; }, nonresident},
      {"only \"Y\" makes a nonresident", [](Record& r) { r.answers[answer::nonresident] = "y"; },
       lines(up_to_payments, refund)},
  };
  for (const SummaryCase& c : cases) {
    // A fresh record for each case keeps one case's change out of the next.
    Record r = computed_return();
    c.change(r);
    const std::vector<SummaryLine> got = summary_lines(r);
    // A fatal check, because the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].label, c.expected[i].label) << c.what << ", line " << i + 1;
      // Exact comparison works here because these whole amounts are small enough for a single to
      // hold without rounding.
      EXPECT_EQ(got[i].amount, c.expected[i].amount) << c.what << ", line " << i + 1;
    }
  }
}

TEST(SummaryLines, AnAmountBeyondASingleIsFailureSix) {
  Record r = computed_return();
  // A double holds 1e39, but the largest single is about 3.4e38.
  r.item_amounts[amount::refund] = 1e39;
  try {
    summary_lines(r);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::overflow);
  }
}

}  // namespace
}  // namespace kvs
