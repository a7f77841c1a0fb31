// The command loop on the entry program's selection line: the menu commands, help, the
// hand-overs to the calculation program, and the dispatch of an item number to its menu
// and its item. It stands above the menus, which it drives.
#pragma once

#include "entry/entry.h"

namespace kvs::entry {

// Reads selections until one starts another program; it ends only that way.
void command_loop(Entry& e);

}  // namespace kvs::entry
