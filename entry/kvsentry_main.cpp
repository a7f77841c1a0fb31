// KVSENTRY: the data-entry program of the New Jersey items.
#include "entry/entry.h"
#include "posix/program_main.h"

int main() { return kvs::program_main("KVSENTRY", kvs::entry::run); }
