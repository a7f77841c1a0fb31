// The sample client that the tests and benchmarks start from, the demo client in brief.
#pragma once

#include "record/record.h"

namespace kvs {

// Client DEMO01 ("DEMO CLIENT", taxpayer 123-45-6789): a joint return (filing status 2)
// with wages of 68,500, on the suite's colours (bright white on blue) and the firm's
// first record, as a new client of the main menu has them. A test or a benchmark adds
// the figures it looks at.
Record sample_record();

}  // namespace kvs
