// KVSPDF: the printed pages as a PDF file, read back with pdftotext, and runs that fail
// leaving no file behind.
#include "pdf/kvspdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "calc/compute.h"
#include "text/cp437.h"
#include "testing/fake_platform.h"
#include "print/firm.h"
#include "print/kvsprint.h"
#include "record/record_file.h"
#include "testing/test_dirs.h"
#include "testing/test_support.h"

namespace kvs::pdf {
namespace {

// The standard output of a shell command.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos;
       start = end + separator.size())
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string without_trailing_blanks(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The pages of a PDF file as pdftotext gives them back on the sheet's column grid (one
// character to 7.2 points), the 5 columns of the left margin taken off, trailing blanks
// and empty lines at a page's end dropped. A line that does not begin with the margin
// stays as it is, and so differs.
std::vector<std::vector<std::string>> text_of(const std::string& pdf) {
  const std::string text =
      output_of(std::string(KVS_PDFTOTEXT) + " -layout -fixed 7.2 '" + pdf + "' -");
  std::vector<std::string> sheets = split(text, "\f");
  if (!sheets.empty() && sheets.back().empty()) sheets.pop_back();
  std::vector<std::vector<std::string>> pages;
  for (const std::string& sheet : sheets) {
    std::vector<std::string> lines;
    for (std::string line : split(sheet, "\n")) {
      line = without_trailing_blanks(line);
      if (line.compare(0, 5, "     ") == 0) line.erase(0, 5);
      lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    pages.push_back(lines);
  }
  return pages;
}

// Printed text as pdftotext shows it: UTF-8, no trailing blanks, runs of more than four
// empty lines as four (it gives no more for any vertical gap), no empty lines at a
// page's end.
std::vector<std::vector<std::string>> as_read_back(
    const std::vector<std::vector<std::string>>& pages) {
  std::vector<std::vector<std::string>> out;
  for (const auto& page : pages) {
    std::vector<std::string> lines;
    int empty_run = 0;
    for (const std::string& line : page) {
      const std::string text = without_trailing_blanks(cp437::to_utf8(line));
      empty_run = text.empty() ? empty_run + 1 : 0;
      if (empty_run <= 4) lines.push_back(text);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    out.push_back(lines);
  }
  return out;
}

class Kvspdf : public TempDir {
 protected:
  int convert_to(const std::string& name, std::string_view input) {
    std::ostringstream err;
    const int status = convert({at(name)}, input, files, err);
    errors = err.str();
    return status;
  }
  FakeFiles files;
  std::string errors;
};

// The demo client computed and printed on a line printer, in-process; every page's text
// comes back from the PDF, line by line at its columns.
TEST_F(Kvspdf, LinePrinterRunReadsBackLineByLine) {
  Record record = load_record(std::string(KVS_DEMO_DIR) + "/client.json");
  calc::compute_return(record);
  record.printer_type = "LINE";
  FakePlatform fake;
  fake.files.add(print::firm_file_name, read_bytes(std::string(KVS_DEMO_DIR) + "/KVSFIRM.DTA"));
  Platform platform = fake.platform();
  try {
    print::run(platform, record);
  } catch (const ProgramStarted&) {
  }
  const std::string& printed = fake.printer.bytes;
  ASSERT_NE(printed.find("SAMPLE, JOHN & MARY"), std::string::npos);

  // The printed pages straight from the bytes: a form feed ends each, CR LF each line.
  std::vector<std::vector<std::string>> expected;
  std::vector<std::string> pages = split(printed, "\f");
  ASSERT_TRUE(pages.back().empty());
  pages.pop_back();
  for (const std::string& page : pages) expected.push_back(split(page, "\r\n"));

  ASSERT_EQ(convert_to("forms.pdf", printed), 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(text_of(at("forms.pdf")), as_read_back(expected));
  const std::string info = output_of(std::string(KVS_PDFINFO) + " '" + at("forms.pdf") + "'");
  const std::size_t count = info.find("Pages:");
  ASSERT_NE(count, std::string::npos) << info;
  EXPECT_EQ(std::stoul(info.substr(count + 6)), pages.size()) << info;
  EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
}

// A laser run: the printer commands are left out, a form image of the current
// directory is named in place of its bytes, PC characters show as their glyphs, and a
// page longer than a sheet goes on to the next one.
TEST_F(Kvspdf, LaserRunNamesItsImagesAndLeavesOutCommands) {
  files.add("LASER/LNJABC.HP",
            "\x1b"
            "E\x1b&l0O\r\nIMAGE TEXT\r\n");
  std::string printed =
      "\x1b"
      "E\x1b&l0O\r\nIMAGE TEXT\r\n\r\n[DEMO01]\r\n"
      "\xcd\xcd\xcd TOTAL \xb3 \x9c"
      "12\r\n\x1b&l2X\f";
  printed += "LONG [DEMO01]\r\n";
  for (int i = 1; i <= 69; ++i)
    printed += std::string(static_cast<std::size_t>(i % 7), ' ') + "L" + std::to_string(i) + "\r\n";
  printed += "\f";

  ASSERT_EQ(convert_to("laser.pdf", printed), 0) << errors;
  std::vector<std::vector<std::string>> expected = {{"[form image LASER/LNJABC.HP]", "", "[DEMO01]",
                                                     "\xcd\xcd\xcd TOTAL \xb3 \x9c"
                                                     "12"},
                                                    {"LONG [DEMO01]"},
                                                    {}};
  for (int i = 1; i <= 69; ++i)
    expected[i < 66 ? 1 : 2].push_back(std::string(static_cast<std::size_t>(i % 7), ' ') + "L" +
                                       std::to_string(i));
  EXPECT_EQ(text_of(at("laser.pdf")), as_read_back(expected));
}

// A run that fails leaves no file (or the file as it was) and says why on one line.
TEST_F(Kvspdf, FailedRunsLeaveNoFile) {
  ASSERT_EQ(::mkdir(at("locked").c_str(), 0555), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
  };
  const Case cases[] = {
      {"no page in the input", {at("empty.pdf")}, "", 1},
      {"only printer commands",
       {at("empty.pdf")},
       "\x1b"
       "E\r\n\x1b&l1X",
       1},
      {"a missing folder", {at("none/forms.pdf")}, "A\r\n\f", 1},
      {"a file name that is a folder", {at("locked")}, "A\r\n\f", 1},
      {"no file name", {}, "A\r\n\f", 2},
      {"two file names", {at("a.pdf"), at("b.pdf")}, "A\r\n\f", 2},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(convert(c.args, c.input, files, err), c.status) << c.what;
    const std::vector<std::string> lines = split(err.str(), "\n");
    EXPECT_EQ(lines.size(), 2u) << c.what << ": " << err.str();  // one line and its end
    EXPECT_EQ(lines.back(), "") << c.what;
    for (const char* name : {"empty.pdf", "none", "a.pdf", "b.pdf"})
      EXPECT_FALSE(std::filesystem::exists(at(name))) << c.what << ": " << name;
  }
  // Writing is not allowed in the folder (checked without the superuser's rights).
  EXPECT_EQ(as_ordinary_user(dir,
                             [&] {
                               std::ostringstream err;
                               return convert({at("locked/forms.pdf")}, "A\r\n\f", files, err) ==
                                                  1 &&
                                              !err.str().empty()
                                          ? 0
                                          : 1;
                             }),
            0);
  EXPECT_FALSE(std::filesystem::exists(at("locked/forms.pdf")));

  // An existing file is kept whole when a later run fails.
  ASSERT_EQ(convert_to("kept.pdf", "A\r\n\f"), 0) << errors;
  const std::string before = read_bytes(at("kept.pdf"));
  EXPECT_EQ(convert_to("kept.pdf", ""), 1);
  EXPECT_EQ(read_bytes(at("kept.pdf")), before);
  EXPECT_EQ(before.compare(0, 5, "%PDF-"), 0);
}

// The program itself: the printer bytes on its standard input.
TEST_F(Kvspdf, ProgramReadsItsStandardInput) {
  put("run.prn", "HELLO [DEMO01]\r\n\f");
  const std::string command = std::string(KVS_KVSPDF) + " '" + at("run.pdf") + "' < '" +
                              at("run.prn") + "' 2>&1; echo status $?";
  EXPECT_EQ(output_of(command), "status 0\n");
  EXPECT_EQ(text_of(at("run.pdf")), (std::vector<std::vector<std::string>>{{"HELLO [DEMO01]"}}));
  EXPECT_EQ(output_of(std::string(KVS_KVSPDF) + " </dev/null 2>&1; echo status $?"),
            "usage: KVSPDF FILE.pdf (the printer bytes on standard input)\nstatus 2\n");
}

}  // namespace
}  // namespace kvs::pdf
