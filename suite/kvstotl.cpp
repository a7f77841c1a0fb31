// KVSTOTL stand-in: the suite's summary program.
#include "program_main.h"
#include "standins.h"

int main() { return kvs::program_main("KVSTOTL", kvs::suite::show_results); }
