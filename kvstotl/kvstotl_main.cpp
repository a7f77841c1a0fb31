// KVSTOTL stand-in: the suite's summary program (the results, then the main menu).
#include "kvstotl/kvstotl.h"
#include "posix/program_main.h"

int main() { return kvs::program_main("KVSTOTL", kvs::suite::results_program); }
