// The results of a computed return, line by line, as the calculation program's summary
// screen and the suite's results screen both show them.
#pragma once

#include <string>
#include <vector>

#include "record/record.h"

namespace kvs {

// One line of a computed return's results: its label and its amount as a single.
struct SummaryLine {
  std::string label;
  float amount;
};

// The results of a computed record as the summary screen shows them, in its order:
// the NJ gross income (the NJ-source figure on a nonresident return) down to the total
// payments, then either the overpayment with what is taken from it and the refund, or
// the balance due. An amount beyond a single's range is failure 6.
std::vector<SummaryLine> summary_lines(const Record& record);

// The forms the return needs, as the summary screen names them after "NJ forms
// required..: ": "Form NJ-1040" or "Form NJ-1040NR", and the schedules and estimates.
std::string forms_required(const Record& record);

}  // namespace kvs
