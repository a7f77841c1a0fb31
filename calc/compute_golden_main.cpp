// Writes the golden file of the computation (compute_golden.txt) to standard output:
//   compute_golden > calc/compute_golden.txt
// Run it only when the computation's results are meant to change, and say why.
#include <iostream>

#include "calc/compute_golden.h"

int main() {
  kvs::calc::golden::write_golden(std::cout, kvs::calc::golden::default_seed,
                                  kvs::calc::golden::default_count);
  return std::cout.good() ? 0 : 1;
}
