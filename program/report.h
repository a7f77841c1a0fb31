// The report of a failure that no handler recovers from, and the save before exit:
// the same in every program but for the program's name.
#pragma once

#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"

namespace kvs {

// Writes the report at the cursor (the screen is not cleared) and reads one key. A
// failure while it is written or while the key is read is passed over, so that what
// follows (the save) still happens. Returns false when no key could be read (end of
// input, a hung-up terminal): a program that would go on after the report ends instead,
// since nobody is there to answer the next prompt either.
bool report_unrecoverable(Platform& platform, const Failure& failure, std::string_view program);

// Says the client's data will be saved, sets save_return_flag to 0 and starts KVSSTOR
// with the record, at place `place`. When KVSSTOR cannot be started the program ends
// with the record kept in the record file and a non-zero exit status; when the record
// file cannot take the record, it goes to a rescue file instead, named on the screen
// (a key is waited for) and on standard error.
[[noreturn]] void save_before_exit(Platform& platform, Record& record, int place);

}  // namespace kvs
