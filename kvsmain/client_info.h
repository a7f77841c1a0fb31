// KVSMAIN's client information screen: the client's identity and household, the fields
// that the forms print and the calculation reads besides the New Jersey items (names,
// identification numbers, address, county/municipality code, filing status, ages, blind
// flags, dependents, check-offs, the firm record).
#pragma once

#include <array>
#include <string_view>

#include "suite/field_screen.h"
#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

// The names of filing status codes 1 to 5.
inline constexpr std::array<std::string_view, 5> filing_status_names = {
    "Single", "Married filing jointly", "Married filing separately", "Head of household",
    "Qualifying widow(er)"};

// The fields of the screen, bound to `record`.
std::vector<ScreenField> client_info_fields(Record& record);

// Shows the client's information and takes changes until the preparer leaves. A new
// client is asked for every field in turn first and cannot leave without a filing
// status; Escape gives up a new client (false: the caller drops it). The client's title
// follows the names when it was made from them ("LAST, FIRST") or is empty.
bool client_information(Platform& platform, Record& record, bool new_client);

}  // namespace kvs::suite
