// KVSPDF FILE.pdf: the printer bytes on standard input made into the PDF file FILE.pdf,
// with the form images of the current directory named in place of their bytes.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "disk_files.h"
#include "kvspdf.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  kvs::DiskFiles files;
  if (args.size() != 1) return kvs::pdf::convert(args, "", files, std::cerr);  // the usage
  std::string input;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n > 0) {
      input.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      std::cerr << "KVSPDF: cannot read the printer bytes: " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  return kvs::pdf::convert(args, input, files, std::cerr);
}
