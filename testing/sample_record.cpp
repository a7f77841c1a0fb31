/*
 * Builds a separate record on each call, so one caller's changes reach no other.
 */
#include "testing/sample_record.h"

namespace kvs {

Record sample_record() {
  // Fields not set below keep Record's defaults.
  Record r;
  r.client_code = "DEMO01";
  r.client_title = "DEMO CLIENT";
  r.taxpayer_id = "123-45-6789";
  r.filing_status = 2;
  r.item_amounts[slots::amount::wages] = 68500;
  r.screen_colours = {15, 1, 7, 0};
  r.firm_record_number = 1;
  return r;
}

}  // namespace kvs
