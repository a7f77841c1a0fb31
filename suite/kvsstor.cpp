// KVSSTOR stand-in: the suite's data-saving program.
#include "program_main.h"
#include "standins.h"

int main() {
  return kvs::program_main("KVSSTOR", [](kvs::Platform& platform, kvs::Record& record) {
    kvs::suite::store_client(platform, record, ".");
  });
}
