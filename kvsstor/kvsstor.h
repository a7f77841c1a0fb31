// KVSSTOR stand-in, the suite's data-saving program.
#pragma once

#include <string>

#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

// Saves the record to the client's file in `directory` (the file it was opened from or
// made as), atomically through the platform's Files, says so and ends. A file that
// holds another client is never saved over. A save that fails ends with a non-zero
// status, the record kept in the record file (or, when that cannot be written either,
// in a rescue file).
void store_client(Platform& platform, Record& record, const std::string& directory);

}  // namespace kvs::suite
