// The two smallest stand-ins for the suite's own programs around the New Jersey module,
// just enough for a client's road through the module to go on: KVSTOTL's results screen
// (kvstotl.cpp) and KVSSTOR's save (kvsstor.cpp).
#pragma once

#include <string>

#include "platform.h"
#include "record.h"

namespace kvs::suite {

// KVSTOTL's screen: shows the New Jersey results of the computed record, the same
// figures as the calculation program's summary screen, and waits for a key (a key that
// cannot be read is a failure for the caller's handler).
void show_results(Platform& platform, Record& record);

// KVSSTOR: saves the record to the client's file in `directory` (the file it was
// opened from or made as), atomically through the platform's Files, says so and ends.
// A file that holds another client is never saved over. A save that fails ends with a non-zero status, the record kept in the
// record file (or, when that cannot be written either, in a rescue file).
void store_client(Platform& platform, Record& record, const std::string& directory);

}  // namespace kvs::suite
