// KVSTOTL stand-in: the suite's summary program (the results, then the main menu).
#include "program_main.h"
#include "suite_program.h"

int main() { return kvs::program_main("KVSTOTL", kvs::suite::results_program); }
