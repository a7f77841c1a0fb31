// The print control's spool on the real system: the printer that a started program
// finds in its environment, and holding files in the temporary folder.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "failure.h"
#include "kvsout.h"
#include "printer.h"

namespace kvs::suite {
namespace {

// Beside the printer while a run is held: the holding file, the PDF file to write from
// it (empty for a preview) and the printer before the run (absent when it was unset).
constexpr const char* hold_variable = "KVSOUT_HOLD";
constexpr const char* pdf_variable = "KVSOUT_PDF";
constexpr const char* printer_variable = "KVSOUT_PRINTER";
constexpr const char* holding_prefix = "KVSOUT-";
constexpr const char* holding_suffix = ".prn";

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Only a file of the kind this program makes is ever taken as a holding file, so a note
// left in the environment by anything else never has a file removed.
bool is_holding_file(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos) return false;
  const std::string name = path.substr(slash + 1);
  const std::string prefix = holding_prefix, suffix = holding_suffix;
  return name.size() > prefix.size() + suffix.size() &&
         name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class SystemSpool : public PrintSpool {
 public:
  std::string printer() override { return printer_destination(); }

  std::string new_holding_file() override {
    std::string folder = variable("TMPDIR");
    if (folder.empty() || folder[0] != '/') folder = "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string name = folder + "/" + holding_prefix + "XXXXXX" + holding_suffix;
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return "";
    ::close(fd);
    return name;
  }

  void hold(const HeldRun& run) override {
    if (const char* was = std::getenv("KVS_PRINTER"))
      ::setenv(printer_variable, was, 1);
    else
      ::unsetenv(printer_variable);
    ::setenv(hold_variable, run.file.c_str(), 1);
    ::setenv(pdf_variable, run.pdf.c_str(), 1);
    ::setenv("KVS_PRINTER", run.file.c_str(), 1);
  }

  HeldRun take_held() override {
    if (std::getenv(hold_variable) == nullptr) return {};
    HeldRun run{variable(hold_variable), variable(pdf_variable)};
    if (const char* was = std::getenv(printer_variable))
      ::setenv("KVS_PRINTER", was, 1);
    else
      ::unsetenv("KVS_PRINTER");
    ::unsetenv(hold_variable);
    ::unsetenv(pdf_variable);
    ::unsetenv(printer_variable);
    if (!is_holding_file(run.file)) return {};
    return run;
  }

  std::optional<std::string> read(const std::string& file) override {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        ::close(fd);
        return std::nullopt;
      }
    }
    ::close(fd);
    return bytes;
  }

  void remove(const std::string& file) override {
    if (is_holding_file(file)) ::unlink(file.c_str());
  }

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
