// The entry program's help viewer.
#pragma once

#include <string>
#include <string_view>

#include "entry/entry.h"

namespace kvs::entry {

// The help viewer: pages help_file_name + ".HEL" on the screen; nothing when the file
// is missing. The caller redraws its menu.
void help_viewer(Entry& e);

}  // namespace kvs::entry
