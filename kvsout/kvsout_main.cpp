// KVSOUT stand-in: the suite's print control.
#include "kvsout.h"
#include "program_main.h"

int main() {
  return kvs::program_main("KVSOUT", [](kvs::Platform& platform, kvs::Record& record) {
    kvs::suite::print_control(platform, record);
  });
}
