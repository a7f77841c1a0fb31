// The print control's spool on the real system: the printer that a started program
// finds in its environment, and holding files of this road in the temporary folder
// (holding_files.h).
#include "platform/failure.h"
#include "posix/holding_files.h"
#include "kvsout/kvsout.h"
#include "posix/printer.h"

namespace kvs::suite {
namespace {

class SystemSpool : public PrintSpool {
 public:
  std::string printer() override { return printer_destination(); }

  std::string new_holding_file() override { return kvs::new_holding_file(); }

  void hold(const HeldRun& run) override { note_held_print({run.file, run.pdf}); }

  HeldRun take_held() override {
    const HeldPrint run = take_held_print();
    return {run.file, run.pdf};
  }

  std::optional<std::string> read(const std::string& file) override {
    return read_holding_file(file);
  }

  void remove(const std::string& file) override { remove_holding_file(file); }

  bool write_pdf(const std::string& pdf, const std::string& bytes, std::string& why) override {
    // The converter of the program directory, as a printer that ends in .pdf runs it.
    DevicePrinter converter(pdf);
    try {
      converter.send(bytes);
      converter.close();
      return true;
    } catch (const Failure& failure) {
      try {
        converter.close();  // a send that failed leaves the converter to be waited for
      } catch (const Failure&) {
      }
      why = converter.converter_message();
      if (why.empty()) why = error_text(failure.code);
      return false;
    }
  }
};

}  // namespace

PrintSpool& system_spool() {
  static SystemSpool spool;
  return spool;
}

}  // namespace kvs::suite
