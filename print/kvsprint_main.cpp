// KVSPRINT: prints the New Jersey forms of the record it is handed.
#include "print/kvsprint.h"
#include "posix/program_main.h"

int main() { return kvs::program_main("KVSPRINT", kvs::print::run); }
