// KVSMAIN stand-in: the suite's main program. "KVSMAIN CLIENT-FILE" opens a client's
// saved file (or the work on that client left unsaved in the record file); started by
// name (or with no record file yet) it works on the record file, and a record without
// a client asks for a new client first.
#include <cstdio>
#include <filesystem>

#include "atomic_file.h"
#include "failure.h"
#include "kvsmain.h"
#include "messages.h"
#include "program_main.h"
#include "record_file.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: KVSMAIN [CLIENT-FILE]\n");
    return 2;
  }
  // The client's file, or an empty record when there is none, becomes the record file
  // that the programs of the suite hand to one another.
  const std::string path = kvs::record_path();
  std::string notice;
  try {
    std::error_code error;
    if (argc == 2)
      kvs::save_record(path, kvs::suite::open_client(argv[1], path, notice));
    else if (!std::filesystem::exists(path, error))
      kvs::save_record(path, kvs::suite::empty_client());
    else  // the saves that hand the record on leave this to the main program's start
      kvs::remove_stray_temporary_files(path);
  } catch (const kvs::RecordFileError& error) {
    std::fprintf(stderr, "KVSMAIN: %s\n", error.what());
    return 2;
  } catch (const kvs::suite::ClientInUse& error) {
    std::fprintf(stderr, "KVSMAIN: %s\n", error.what());
    return 2;
  } catch (const kvs::Failure& failure) {
    std::fprintf(stderr, "KVSMAIN: the record file %s cannot be written (error %d)\n",
                 kvs::quoted_utf8(path).c_str(), failure.code);
    return 1;
  }
  return kvs::program_main("KVSMAIN", [&](kvs::Platform& platform, kvs::Record& record) {
    kvs::suite::main_menu(platform, record, ".", notice);
  });
}
