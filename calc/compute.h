// The New Jersey return computed from the return record: exemptions, gross income,
// deductions, taxable income, tax, the nonresident proration, the credit for tax paid
// to another state, payments, balance due or overpayment, next year's estimate
// vouchers, the contributions and refund, and the form flags.
#pragma once

#include "record/record.h"

namespace kvs::calc {

// Place numbers of the computation's steps: step n runs at compute_place + 10 n.
inline constexpr int compute_place = 1000;

// Reads and writes only the record. Every result slot is recomputed; two inputs are
// changed in place: the contributions of items 41 to 43 are lowered to what the
// overpayment leaves for them, and an out-of-range number of installments becomes 4.
// An arithmetic overflow (a result beyond a double, or beyond a single where it is
// stored in one or rounded) is failure 6, at the place of the step that meets it; the
// steps before it have written their results.
void compute_return(Record& record);

// The tax on a taxable income from the rate schedule of the filing status; sets
// marginal_rate to the rate used. An income of 0 or less gives 0 and leaves it alone.
// An income whose tax lies beyond a single cannot be rounded: failure 6.
double look_up_tax(Record& record, double taxable_income);

// Months of the part-year period given by the residency dates (answer::residency_from
// and residency_to, MM-DD-YY each); for a nonresident return, the months outside it.
double part_year_months(const Record& record);

}  // namespace kvs::calc
