// KVSTOTL stand-in: the suite's summary program (the results, then the main menu).
#include "program_main.h"
#include "kvstotl.h"

int main() { return kvs::program_main("KVSTOTL", kvs::suite::results_program); }
