/*
 * Turns a computed record into labelled result lines and a text naming its forms, without changing
 * the record. Amounts pass through one lambda that narrows them to singles, and the order of its
 * calls is the order of the lines.
 */
#include "summary.h"

#include "numbers.h"

namespace kvs {

std::vector<SummaryLine> summary_lines(const Record& r) {
  const auto& a = r.item_amounts;
  std::vector<SummaryLine> lines;
  auto add = [&](const char* label, double amount) { lines.push_back({label, to_single(amount)}); };
  add("New Jersey Gross income", is_nonresident(r) ? r.figures[30] : a[30]);
  add("Exemptions", a[76]);
  add("Medical expense deduction", a[63]);
  add("Alimony & separate maintenance payments", a[33]);
  add("Deductible exemptions & deductions", a[64]);
  add("NEW JERSEY TAXABLE INCOME", a[66]);
  add("REGULAR NEW JERSEY TAX", a[67]);
  add("Credit for tax paid to another state", a[47]);
  add("Use tax due on Out-of-state purchases", a[36]);
  add("BALANCE OF TAX", a[69]);
  add("Total payments", a[70]);
  // Any non-zero a[72] adds four lines to the eleven above, making 15; zero adds the balance due
  // alone, making 12.
  if (a[72] != 0) {
    add("OVERPAYMENT", a[72]);
    add("Overpayment applied to estimates", r.estimate_figures[51]);
    add("Other deductions from overpayment", checked(a[41] + a[42] + a[43]));
    add("REFUND", a[74]);
  } else {
    add("BALANCE DUE", a[71]);
  }
  return lines;
}

std::string forms_required(const Record& r) {
  // Code 1 with both flags at 1 gives "Form NJ-1040, Schedule A-B-C, NJ Estimates".
  std::string forms = "Form ";
  if (r.nj_form_code == 1) forms += "NJ-1040";
  if (r.nj_form_code == 2) forms += "NJ-1040NR";
  if (r.schedule_abc_needed == 1) forms += ", Schedule A-B-C";
  if (r.nj_estimates_needed == 1) forms += ", NJ Estimates";
  return forms;
}

}  // namespace kvs
