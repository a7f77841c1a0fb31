// KVSOUT stand-in: the suite's print control.
#include "kvsout.h"
#include "program_main.h"

int main() { return kvs::program_main("KVSOUT", kvs::suite::print_control); }
