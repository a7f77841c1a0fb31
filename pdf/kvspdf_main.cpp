// KVSPDF FILE.pdf: the printer bytes on standard input made into the PDF file FILE.pdf,
// with the form images of the current directory named in place of their bytes.
#include <iostream>
#include <string>
#include <vector>

#include "posix/disk_files.h"
#include "pdf/kvspdf.h"
#include "posix/program_main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  kvs::DiskFiles files;
  if (args.size() != 1) return kvs::pdf::convert(args, "", files, std::cerr);  // the usage
  std::string input, error;
  if (!kvs::read_standard_input(input, error)) {
    std::cerr << "KVSPDF: cannot read the printer bytes: " << error << "\n";
    return 1;
  }
  return kvs::pdf::convert(args, input, files, std::cerr);
}
