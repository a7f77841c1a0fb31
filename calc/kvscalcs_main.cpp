// KVSCALCS: computes the New Jersey return of the record it is handed.
#include "calc/kvscalcs.h"
#include "posix/program_main.h"

int main() { return kvs::program_main("KVSCALCS", kvs::calc::run); }
