// Printer bytes read back into pages: page and line ends, overprinting, printer
// commands left out, and form images named in place of their bytes.
#include "text/print_pages.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace kvs::pdf {
namespace {

using Pages = std::vector<std::vector<std::string>>;

// Page defines no equality operator, so the pages are turned into plain nested vectors, which
// EXPECT_EQ can compare.
Pages lines_of(const std::vector<Page>& pages) {
  Pages out;
  for (const Page& page : pages) out.push_back(page.lines);
  return out;
}

// Every decoding case below gets this list. What the first image is sent as is a prefix of what
// the third is sent as, so a page with the longer form fits both. The empty file sends no bytes
// and would fit at the head of any page, so the expected pages also show that it is never named.
// The literals are split between \x1b and E because E is a hex digit and would be taken into the
// escape.
const std::vector<FormImage> images = {
    {"LASER/LNJ10401.HP",
     "\x1b"
     "E\x1b&l0O\r\nFORM ONE\r\n"},
    {"LNJABC.HP",
     "\x1b*b4W\r\n\f\x1b"
     "E"},  // raster data holding a line end and a form feed
    {"LASER/LNJEST-1.HP",
     "\x1b"
     "E\x1b&l0O\r\nFORM ONE\r\nAND MORE\r\n"},  // the first's, and more
    {"LASER/EMPTY.HP", ""},
};

TEST(PrintPages, BytesAsAPrinterPrintsThem) {
  struct Case {
    const char* what;
    // A std::string rather than a C string because one case holds a zero byte. That case passes
    // the length 9 (A, four control bytes, B, CR, LF, FF), without which the text would end after
    // the A.
    std::string bytes;
    Pages pages;
  };
  // In the backspace case, C replaces B in column 2 and the tab leaves six blanks, so D lands in
  // column 9. In the data case, the 5 in the command covers X, CR, LF, FF and Y, so Z is the first
  // byte printed. In the case with an image after TITLE, the reset that starts the image ejects
  // the title page. The new page then begins after that reset, no longer with the image's full
  // bytes, so its text is read as ordinary lines.
  const Case cases[] = {
      {"empty input", "", {}},
      {"a form feed ends a page, with no line end before it",
       "TITLE [A]\r\n\r\n  X\r\n\fNEXT\r\nLAST\f",
       {{"TITLE [A]", "", "  X"}, {"NEXT", "LAST"}}},
      {"blanks at line ends are kept", "AB  \r\n  \f", {{"AB  ", "  "}}},
      {"a page without text after the last form feed is no page", "A\r\n\f\r\n  \r\n", {{"A"}}},
      {"a last page without a form feed", "A\r\n\fB\r\nC", {{"A"}, {"B", "C"}}},
      {"a form feed on an empty page is a blank sheet", "A\f\f", {{"A"}, {}}},
      {"a lone line feed keeps the column", "AB\nCD\r\n\f", {{"AB", "  CD"}}},
      {"a lone carriage return overprints; a blank leaves what is there",
       "ABCD\r X\rZ\r\n\f",
       {{"ZXCD"}}},
      {"backspace and tab", "AB\bC\tD\r\n\f", {{"AC      D"}}},
      {"other control bytes print nothing",
       std::string("A\0\x01\x07\x7f"
                   "B\r\n\f",
                   9),
       {{"AB"}}},
      {"PC characters pass as they are", "\xcd\xcd\xb3\xe1\xff\r\n\f", {{"\xcd\xcd\xb3\xe1\xff"}}},
      {"the copies command before a form feed", "X\r\n\x1b&l1X\f", {{"X"}}},
      {"parameterised commands, combined, with and without a group character",
       "\x1b(8U\x1b(s0p10h12v0s0b3T"
       "A\x1b&a+12.5C"
       "B\x1b%-12345X"
       "C\r\n\f",
       {{"ABC"}}},
      {"data after a command is left out, line ends and form feeds in it too",
       "\x1b*b5WX\r\n\fYZ\x1b(s3W\f\f\f"
       "C\r\n\f",
       {{"ZC"}}},
      {"transparent print data",
       "\x1b&p2XAB"
       "C\r\n\f",
       {{"C"}}},
      {"job-language lines after a job start",
       "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\r\nTEXT\r\n\f",
       {{"TEXT"}}},
      {"plotter commands up to the return to the printer language",
       "\x1b%1BIN;SP1;PA10,10;LBHI\x03;\x1b%0A"
       "OK\r\n\f",
       {{"OK"}}},
      {"an escape byte at the end, or before a control byte", "A\x1b\r\nB\x1b", {{"A", "B"}}},
      {"a command cut off by the end of the bytes", "A\r\n\x1b&l1", {{"A"}}},
      {"the reset of an interruption ejects the page it stops",
       "NJ1040-1 [DE\x1b"
       "E\r\n",
       {{"NJ1040-1 [DE"}}},
      {"a reset on a page with nothing printed ejects nothing",
       "A\r\n\f\x1b"
       "E\r\n",
       {{"A"}}},
      {"a form image at the head of a page is named",
       "\x1b"
       "E\x1b&l0O\r\nFORM ONE\r\n\r\n[A]\r\n\x1b&l1X\f",
       {{"[form image LASER/LNJ10401.HP]", "", "[A]"}}},
      {"the longest image that fits is taken",
       "\x1b"
       "E\x1b&l0O\r\nFORM ONE\r\nAND MORE\r\n\r\n[A]\r\n\f",
       {{"[form image LASER/LNJEST-1.HP]", "", "[A]"}}},
      {"an image's form feeds are no page ends; each page is looked at",
       "A\r\n\f\x1b*b4W\r\n\f\x1b"
       "E\r\n\r\n[A]\r\n\f",
       {{"A"}, {"[form image LNJABC.HP]", "", "[A]"}}},
      {"an image away from the head of a page is not named",
       "TITLE\r\n\x1b"
       "E\x1b&l0O\r\nFORM ONE\r\n\f",
       {{"TITLE"}, {"", "FORM ONE"}}},
      {"an image cut short (an interrupted run) is read as bytes",
       "\x1b"
       "E\x1b&l0O\r\nFORM O\x1b"
       "E\r\n",
       {{"", "FORM O"}}},
  };
  // The cases without a form get the images too, which checks that ordinary pages are not mistaken
  // for one. The case's description names the failing row.
  for (const Case& c : cases) EXPECT_EQ(lines_of(decode_pages(c.bytes, images)), c.pages) << c.what;
}

TEST(PrintPages, ImagesAreSentLineByLineWithCrLf) {
  struct Case {
    std::string file;
    std::string sent;
  };
  // A last line without a line feed still gets CR LF, as B does in the third case, while a final
  // line feed starts no further line: two line feeds give two CR LF pairs, not three.
  const Case cases[] = {
      {"", ""},
      {"A\nB\r\n", "A\r\nB\r\n"},
      {"A\r\r\nB", "A\r\r\nB\r\n"},  // only one carriage return is taken off
      {"\n\n", "\r\n\r\n"},
      {"\rA", "\rA\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(image_as_sent(c.file), c.sent) << c.file;
}

TEST(PrintPages, FormImagesArePickedAsThePrintProgramPicksThem) {
  FakeFiles files;
  files.add("LASER/LNJ10401.HP", "laser one");
  files.add("LNJ10401.HP", "current one");  // not taken: the LASER file is there
  files.add("LNJABC.HP", "current abc");
  files.add("LASER/LNJEST-1.HP", "unreadable");
  // The file exists but reading it fails, so the one in the current directory must be picked, just
  // as if the LASER file were absent.
  files.fail("LASER/LNJEST-1.HP", 70);
  files.add("LNJEST-1.HP", "current est");
  files.add("LASER/OTHER.HP", "not a form of the run");
  const std::vector<FormImage> found = form_images(files);
  std::vector<std::pair<std::string, std::string>> got;
  for (const FormImage& image : found) got.emplace_back(image.name, image.bytes);
  // The order matters in this comparison: images come in the order of the stems, not in the order
  // the files were added.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"LASER/LNJ10401.HP", "laser one"},
      {"LNJABC.HP", "current abc"},
      {"LNJEST-1.HP", "current est"},
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace kvs::pdf
