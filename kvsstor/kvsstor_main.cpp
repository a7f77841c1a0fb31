// KVSSTOR stand-in: the suite's data-saving program.
#include <csignal>

#include "record/client_files.h"
#include "text/messages.h"
#include "posix/program_main.h"
#include "kvsstor/kvsstor.h"
#include "posix/road_lock.h"

int main() {
  // A closed terminal sends its hang-up twice (the kernel's, and the shell's to its
  // jobs); the first one is what brought the record here, and the second must not end
  // the save that keeps the client's data. The platform leaves an ignored signal so.
  std::signal(SIGHUP, SIG_IGN);
  return kvs::program_main("KVSSTOR", [](kvs::Platform& platform, kvs::Record& record) {
    const std::string notice = kvs::outside_folder_notice(record);
    kvs::suite::store_client(platform, record, kvs::suite::road_client_folder());
    // Saved: the road's last word, on the shell's screen once the program's is gone.
    throw kvs::ProgramExit{0, (notice.empty() ? "" : kvs::printable(notice) + "; ") +
                                  "client data saved to " +
                                  kvs::printable_utf8(kvs::client_file_of(record))};
  });
}
