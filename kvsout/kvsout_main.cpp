// KVSOUT stand-in: the suite's print control.
#include "kvsout/kvsout.h"
#include "posix/program_main.h"

int main() {
  return kvs::program_main("KVSOUT", [](kvs::Platform& platform, kvs::Record& record) {
    kvs::suite::print_control(platform, record);
  });
}
