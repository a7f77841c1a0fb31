// The print control's spool in memory, for tests: the printer the started programs
// would find, the note of a held run, and the holding files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/fakes.h"
#include "kvsout/kvsout.h"

namespace kvs::suite {

class FakeSpool : public PrintSpool {
 public:
  std::string printer() override { return note ? note->file : printer_name; }
  std::string new_holding_file() override {
    if (no_holding_file) return "";
    const std::string name = "/tmp/KVSOUT-" + std::to_string(++made) + ".prn";
    files[name] = "";
    return name;
  }
  void hold(const HeldRun& run) override { note = run; }
  HeldRun take_held() override {
    const HeldRun run = note.value_or(HeldRun{});
    note.reset();
    return run;
  }
  std::optional<std::string> read(const std::string& file) override {
    const auto it = files.find(file);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  void remove(const std::string& file) override { files.erase(file); }
  bool write_pdf(const std::string& pdf, const std::string& bytes, std::string& why) override {
    pdfs.push_back({pdf, bytes});
    why = pdf_fails ? pdf_why : "";
    return !pdf_fails;
  }

  // What the print program sent goes where the printer it found points: the holding
  // file of a held run, or else the printer itself (left in `printer`).
  void printed(FakePrinter& printer) {
    if (!note) return;
    files[note->file] += printer.bytes;
    printer.bytes.clear();
  }

  std::string printer_name = "KVSPRINT.PRN";
  std::optional<HeldRun> note;  // set while a run is held
  std::map<std::string, std::string> files;
  struct Written {
    std::string pdf;
    std::string bytes;
  };
  std::vector<Written> pdfs;
  bool pdf_fails = false;
  std::string pdf_why;  // the converter's message when it fails
  bool no_holding_file = false;
  int made = 0;
};

}  // namespace kvs::suite
