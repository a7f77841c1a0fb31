/*
 * Turns amounts held in the record into labelled lines, and its form flags into one line of text.
 * Both functions only read the record, so they show whatever it holds at the time of the call. The
 * lines come in a fixed order, and the overpayment decides how they end.
 */
#include "program/summary.h"

#include "text/numbers.h"
#include "record/slots.h"

namespace kvs {

using namespace slots;

std::vector<SummaryLine> summary_lines(const Record& r) {
  const auto& a = r.item_amounts;
  std::vector<SummaryLine> lines;
  auto add = [&](const char* label, double amount) { lines.push_back({label, to_single(amount)}); };
  // A nonresident's gross income is taken from the figures table, everyone else's from the item
  // amounts.
  add("New Jersey Gross income",
      is_nonresident(r) ? r.figures[figure::gross_income] : a[amount::gross_income]);
  add("Exemptions", a[amount::total_exemption_amount]);
  add("Medical expense deduction", a[amount::medical_deduction]);
  add("Alimony & separate maintenance payments", a[amount::alimony_paid]);
  add("Deductible exemptions & deductions", a[amount::exemptions_and_deductions]);
  add("NEW JERSEY TAXABLE INCOME", a[amount::taxable_income]);
  add("REGULAR NEW JERSEY TAX", a[amount::tax]);
  add("Credit for tax paid to another state", a[amount::other_state_credit]);
  add("Use tax due on Out-of-state purchases", a[amount::use_tax]);
  add("BALANCE OF TAX", a[amount::balance_of_tax]);
  add("Total payments", a[amount::total_payments]);
  // The two endings exclude each other: 11 common lines, then four for an overpayment, or one
  // balance line, shown even when it is zero.
  if (a[amount::overpayment] != 0) {
    add("OVERPAYMENT", a[amount::overpayment]);
    add("Overpayment applied to estimates", r.estimate_figures[estimate::overpayment_applied]);
    add("Other deductions from overpayment",
        checked(a[amount::wildlife_fund] + a[amount::childrens_trust_fund] +
                a[amount::vietnam_veterans_fund]));
    add("REFUND", a[amount::refund]);
  } else {
    add("BALANCE DUE", a[amount::balance_due]);
  }
  return lines;
}

std::string forms_required(const Record& r) {
  // Form code 1 with both flags set gives "Form NJ-1040, Schedule A-B-C, NJ Estimates".
  std::string forms = "Form ";
  if (r.nj_form_code == 1) forms += "NJ-1040";
  if (r.nj_form_code == 2) forms += "NJ-1040NR";
  if (r.schedule_abc_needed == 1) forms += ", Schedule A-B-C";
  if (r.nj_estimates_needed == 1) forms += ", NJ Estimates";
  return forms;
}

}  // namespace kvs
