// The keys a record carries for the suite's other programs, as JSON: for the tests and
// tools that make or look at them. The programs themselves never need these.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "record/record.h"

namespace kvs {

// The keys the record carries, with their values, in the file's order.
nlohmann::ordered_json carried_json(const Record& record);

// Makes the record carry what a record file holding `object` would: its keys that are
// not the record's own fields, with their values; a key that names one of the record's
// fields only places that field there on writing (its value is the record's).
void set_carried(Record& record, const nlohmann::ordered_json& object);

}  // namespace kvs
