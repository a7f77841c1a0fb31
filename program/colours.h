// The two colour pairs of the record's screen_colours: highlight (titles, fields,
// command lines) and normal (everything else).
#pragma once

#include "platform/platform.h"
#include "record/record.h"

namespace kvs {

// A record that brings no colours at all (all four zero) is shown white on black in
// the normal pair and black on white highlighted, rather than black on black.
void use_highlight_colours(Console& console, const Record& record);
void use_normal_colours(Console& console, const Record& record);

}  // namespace kvs
