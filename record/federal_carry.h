// The Federal carry as one table: which Federal columns fill which New Jersey amount
// item, and how they are added. The entry program's carry copies the amounts into the
// items; the suite's Federal figures screen shows the same amounts and stores a typed
// one where the carry takes it from. (The carry also fills items 4 to 6 from the
// client's own fields, and adds the client worksheet's medical amounts.)
#pragma once

#include <span>

#include "record/record.h"

namespace kvs {

// One slot of the two Federal columns, read in both (its value in column a plus its
// value in column b): a figure (federal_figures_*, singles) or a total (federal_totals_*,
// doubles).
struct FederalSlot {
  bool total = false;
  int index = 0;
};

// How a row's amount comes from its Federal slots.
enum class CarryRule {
  sum,             // the sum of its slots
  first_not_zero,  // its first slot, or its second when the first sums to 0
  by_detail,       // its first slot when federal_detail_count is above 0, else its second
  other_income,    // its slot plus what figure 38 holds beyond figures 20 and 21
  medical,         // federal_medical (the carry adds the client worksheet's amounts)
  nj_estimates,    // federal_nj_estimates
};

struct FederalCarryRow {
  int item = 0;            // the New Jersey amount item it fills
  const char* label = "";  // its name on the Federal figures screen
  CarryRule rule = CarryRule::sum;
  FederalSlot sources[3] = {};  // the Federal slots it is taken from
  int source_count = 0;
  bool only_when_not_zero = false;  // an amount of 0 leaves the item as it is
  int kept_by_schedule = 0;         // a figures slot: while it holds a schedule's total, the
                                    // item keeps it and is not carried (0 for none)
};

// The rows in the order the carry fills the items and the screen shows them.
std::span<const FederalCarryRow> federal_carry_rows();

// A slot's value in both columns added, in double precision.
double federal_slot_sum(const Record& record, FederalSlot slot);

// The slot of a by_detail row that the record's federal_detail_count chooses.
FederalSlot detail_slot(const Record& record, const FederalCarryRow& row);

// What figure 38 of both columns holds beyond the gambling winnings (figure 20, an item
// of its own) and figure 21: the part of the carried other income that is not total 77.
double other_income_beyond_its_total(const Record& record);

// The amount the carry takes for a row, added from the left in double precision. It is
// not checked: the carry fails on one that is not finite, the screen shows it.
double federal_carry_amount(const Record& record, const FederalCarryRow& row);

}  // namespace kvs
