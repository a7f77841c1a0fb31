// KVSMAIN's Federal figures screen: the Federal amounts that the entry program carries
// into the New Jersey items, each named by what it is. A figure is shown as the amount
// the carry takes from the Federal columns; a typed figure is stored so that the carry
// takes exactly that amount.
#pragma once

#include <vector>

#include "suite/field_screen.h"
#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

// The fields of the screen, bound to `record`.
std::vector<ScreenField> federal_figure_fields(Record& record);

// Shows the Federal figures and takes changes until the preparer leaves.
void federal_figures(Platform& platform, Record& record);

}  // namespace kvs::suite
