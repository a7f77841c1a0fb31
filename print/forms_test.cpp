// The pages line by line: every line of every page, built here from the layout (texts at
// columns) and compared byte for byte with what the page sends.
#include "print/forms.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "testing/fakes.h"
#include "print/firm.h"
#include "record/slots.h"
#include "testing/test_support.h"

namespace kvs::print {
namespace {

using namespace slots;

// A line built from texts at columns (each padded to its column with blanks).
std::string L(std::initializer_list<std::pair<int, std::string>> parts) {
  // Columns count from 1, so a text at column 11 needs 10 characters before it. An empty text
  // still pads: {14, ""} gives 13 blanks, which is how a mark that does not print but whose column
  // is still reached is written in the expected lines.
  std::string line;
  for (const auto& [column, text] : parts) {
    // A line already at or past the column is left as it is and the text follows directly. The
    // builder never starts a new line here, while Sheet::at sends a line end first, so an expected
    // line that spills over has to be written as two.
    if (line.size() < static_cast<std::size_t>(column - 1))
      line.resize(static_cast<std::size_t>(column - 1), ' ');
    line += text;
  }
  return line;
}
std::string at(int column, const std::string& text) { return L({{column, text}}); }

// The pages' bytes cut into lines at CR LF; a page's form feed stands alone as "\f".
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // At the last byte the compared piece is one character long and cannot match, so a CR at the
    // very end stays in the text. A lone CR inside a line is kept in the same way, which the laser
    // image test relies on.
    if (bytes.compare(i, 2, "\r\n") == 0) {
      lines.push_back(line);
      line.clear();
      // Steps over the LF; the loop's own increment has already accounted for the CR.
      ++i;
    } else if (bytes[i] == '\f') {
      // Text not yet ended by CR LF becomes a line of its own before the form feed. When the last
      // line was ended properly nothing is added, so a page of 62 lines gives 63 entries.
      if (!line.empty()) lines.push_back(line);
      lines.push_back("\f");
      line.clear();
    } else {
      line += bytes[i];
    }
  }
  // Bytes left after the last line end still count as a line, so unfinished output shows up in the
  // comparison instead of being dropped.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

FirmFields sample_firm() {
  // The fields stand at fixed widths of 35, 35, 25, 10, 10, 10 and 11 characters, so each text is
  // padded to its full width. One blank too few would shift every field after it; the city, for
  // example, has to begin after 70 characters.
  std::string record = std::string("KVS TAX SERVICE") + std::string(20, ' ') +  // 1
                       "1 MAIN ST" + std::string(26, ' ') +                     // 2
                       "CAMDN" + std::string(20, ' ') +                         // 3
                       "NJ" + std::string(8, ' ') +                             // 4
                       "08101     " +                                           // 5
                       "22-1234567" +                                           // 6
                       "P12345678  ";                                           // 7
  record.resize(firm_record_length, ' ');
  return firm_fields(record);
}

// A joint resident return with every amount slot n holding 100000 + n (the counts of
// slots 21 to 28 small), so that a value in the wrong slot or column shows.
Record resident() {
  // The tests change this record one field at a time and read the rest as a fixed background, so a
  // new value here alters the expected lines of many tests. Status 2 brings in the spouse's name
  // and id, and ages 66 and 40 put the two spouses on different sides of 65.
  Record r;
  r.filing_status = 2;
  r.nj_form_code = 1;
  r.client_code = "DEMO01";
  r.taxpayer_id = "111-11-1111";
  r.spouse_id = "222-22-2222";
  r.last_name = "SAMPLE";
  r.first_name = "JOHN";
  r.spouse_first_name = "MARY";
  r.spouse_name = "MARY SAMPLE";
  r.street_address = "12 MAPLE AVENUE";
  r.city_state_zip = "TRENTON, NJ 08608";
  r.taxpayer_age = 66;
  r.spouse_age = 40;
  r.taxpayer_checkoff = "Y";
  r.spouse_checkoff = "N";
  r.answers[answer::extension_attached] = "Y";
  r.answers[answer::nj2210_attached] = "Y";
  r.answers[answer::taxpayer_blind] = "Y";
  r.answers[answer::spouse_blind] = "N";
  r.answers[answer::county_municipality] = "1102";
  r.answers[answer::residency_from] = "01-01-93";
  r.answers[answer::residency_to] = "06-30-93";
  r.answers[answer::forms_needed] = "N";
  // Slots count from 1. Slot 37 holds 100037 and prints as "   100,037", so a wrong number on a
  // page names the slot it came from.
  for (int n = 1; n <= 80; ++n) r.item_amounts[n] = 100000 + n;
  const std::map<int, double> counts = {{21, 2}, {22, 1}, {23, 1}, {24, 2},
                                        {25, 0}, {26, 1}, {27, 5}, {28, 2}};
  // Runs after the loop above, since it overwrites slots 21 to 28 with the small counts.
  for (auto [slot, count] : counts) r.item_amounts[slot] = count;
  r.estimate_figures[estimate::overpayment_applied] = 4051;
  return r;
}

// The expected text of item slot n as the general loop in resident() fills it: ten characters,
// right-aligned. It does not fit slots 21 to 28, nor a slot a test has changed.
std::string money(int n) { return amount_text(100000 + n); }

// Googletest builds a new fixture for each test, so the printer, the files and the firm fields
// start afresh every time. Inside one test they persist, and a changed firm or added image file
// affects the later print calls.
class Pages : public ::testing::Test {
 protected:
  // Runs one page (or form) on a line printer, or a laser printer with the image files
  // that have been added; returns the lines it sent.
  std::vector<std::string> print(void (*page)(Sheet&), const Record& record) {
    // A test may print several times; without this the lines of the earlier run would stand in
    // front of the new ones.
    printer.bytes.clear();
    // The recovery handler has to exist before the sheet that uses it, yet it must act on that
    // sheet. The pointer closes the circle and is set once the sheet is built, before the page
    // routine runs.
    Sheet* on = nullptr;
    // Every failure abandons its routine, as the program's recovery step does.
    Handler recover = [&](const Failure&) {
      // Notes the failure on the sheet and closes its files before the routine is given up; the
      // test then sees whatever had been sent up to that point.
      on->set_missing_file();
      on->close_files();
      return Recovery::abandon;
    };
    Sheet sheet(printer, files, record, firm, nullptr,
                [&](const std::function<void()>& body) { attempt(recover, body); });
    on = &sheet;
    page(sheet);
    return lines_of(printer.bytes);
  }
  // Every line of a page: the listed ones as given, all others empty, then the form feed.
  void expect_page(const std::vector<std::string>& got, int length,
                   const std::map<int, std::string>& expected) {
    // The extra entry is the form feed. The check also guards the indexing below: on a wrong count
    // it leaves this helper at once, before any line is read out of range.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(length + 1));
    for (int n = 1; n <= length; ++n) {
      const auto it = expected.find(n);
      // A line absent from the map must be entirely empty, so stray padding fails as well as stray
      // text. A line of blanks up to a column therefore has to be listed, as at(column, "").
      EXPECT_EQ(got[n - 1], it == expected.end() ? "" : it->second) << "line " << n;
    }
    EXPECT_EQ(got.back(), "\f");
  }

  FakePrinter printer;
  FakeFiles files;
  FirmFields firm = sample_firm();
};

TEST_F(Pages, Nj1040PageOneEveryLine) {
  std::map<int, std::string> e = {
      {1, "NJ1040-1 [DEMO01]"},
      {9, at(29, "X")},
      {11, L({{11, "111-11-1111"}, {30, "SAMPLE, JOHN & MARY"}})},
      {13, L({{11, "222-22-2222"}, {30, "12 MAPLE AVENUE"}})},
      {15, L({{11, "1102"}, {30, "TRENTON, NJ 08608"}})},
      {20, L({{14, ""}, {58, "X"}, {62, "         2"}})},
      {21, L({{14, "X"}, {50, "X"}, {62, "         1"}})},
      {22, L({{14, ""}, {50, "X"}, {62, "         1"}})},
      {23, at(69, "         2")},
      {25, L({{14, ""}, {62, "         1"}})},
      {26, at(14, "")},
      {27, L({{69, " 5 "}, {76, " 2 "}})},
      {28, L({{50, "01-01-93"}, {63, "06-30-93"}})},
      {30, at(55, "X")},
      {31, at(62, "X")},
      {40, at(67, "        -1")},  // pensions less the exclusion: a negative difference
      {51, L({{27, " 5 "}, {44, money(60)}})},
      {52, L({{27, " 2 "}, {44, money(61)}})},
  };
  const std::vector<std::pair<int, std::pair<int, int>>> amounts = {
      // line, column, slot
      {32, {67, 1}},  {33, {67, 2}},  {34, {52, 3}},  {35, {67, 4}},  {36, {67, 5}},
      {37, {67, 6}},  {38, {52, 7}},  {39, {52, 8}},  {41, {67, 9}},  {42, {67, 13}},
      {43, {52, 10}}, {44, {52, 11}}, {45, {52, 12}}, {46, {52, 16}}, {47, {67, 19}},
      {48, {67, 20}}, {49, {67, 17}}, {50, {67, 30}}, {53, {52, 76}}, {54, {52, 63}},
      {55, {52, 33}}, {56, {67, 64}}, {57, {67, 66}}, {58, {67, 67}}, {59, {67, 47}},
      {60, {67, 68}}, {61, {67, 36}}, {62, {67, 69}}};
  // Assigning replaces an entry already in the map, so a line belongs either in the list above or
  // in this table, not in both.
  for (const auto& [line, where] : amounts) e[line] = at(where.first, money(where.second));
  Record r = resident();
  r.item_amounts[amount::pension_exclusion] = 100008;
  r.item_amounts[amount::pensions] = 100007;  // 7 less 8 is -1
  r.filing_status = 2;
  // Status 2 shows mark 2 at line 21 (column 14) and none on lines 20, 22, 25, 26.
  expect_page(print(nj1040_page1, r), 62, e);
}

TEST_F(Pages, Nj1040PageTwoEveryLine) {
  Record r = resident();
  r.answers[answer::property_location] = "B12345678901-B2345678-L12345678901-L2345678-Q12345678901";
  r.answers[answer::nj_address] = "4 OTHER ROAD";
  r.answers[answer::nj_municipality] = "EWING";
  r.answers[answer::designation] = "T";
  r.answers[answer::more_than_one_residence] = "Y";
  r.answers[answer::shared_ownership] = "N";
  r.answers[answer::multiple_dwelling_units] = "Y";
  r.answers[answer::shared_rent] = "";
  std::map<int, std::string> e = {
      {1, "NJ1040-2 [DEMO01]"},
      {5, L({{52, money(37)}, {69, "X"}})},
      {14, at(52, "     4,051")},
      {27, L({{56, "X"}, {67, money(53)}})},
      {28, at(67, "   200,103")},
      {32, at(15, "4 OTHER ROAD")},
      {33, at(15, "EWING")},
      {34, at(46, "X")},
      {36, L({{11, "B1234567890"},
              {23, "B2345678"},
              {36, "L1234567890"},
              {48, "L2345678"},
              {63, "Q1234567890"}})},
      {37, at(9, "X")},
      {38, at(14, "X")},
      {39, at(9, "X")},
      {40, at(14, "X")},
      {57, at(53, "X")},
      {59, at(47, "P12345678  ")},  // as stored, trailing blanks and all
      {60, at(10, "KVS TAX SERVICE")},
      {61, at(10, "1 MAIN ST")},
      {62, L({{10, "CAMDN NJ 08101"}, {47, "22-1234567"}})},
  };
  const std::vector<std::pair<int, std::pair<int, int>>> amounts = {
      {4, {67, 69}},  {6, {52, 38}},  {7, {52, 39}},  {8, {52, 40}},  {9, {67, 70}},
      {10, {67, 71}}, {12, {67, 72}}, {16, {52, 41}}, {17, {52, 42}}, {20, {52, 43}},
      {21, {67, 73}}, {22, {67, 74}}, {24, {67, 50}}, {45, {67, 54}}, {47, {52, 55}},
      {48, {49, 56}}, {49, {67, 57}}, {51, {52, 58}}, {52, {49, 59}}};
  for (const auto& [line, where] : amounts) e[line] = at(where.first, money(where.second));
  expect_page(print(nj1040_page2, r), 62, e);
}

// The lines that change with the data, each against the full reading of its line.
TEST_F(Pages, Nj1040LinesThatFollowTheData) {
  // One change to the standard record and the one line it should alter. The lambdas capture
  // nothing, which lets them convert to the plain function pointers held here, and line counts
  // from 1.
  struct Case {
    const char* what;
    void (*change)(Record&);
    void (*page)(Sheet&);
    int line;
    std::string expected;
  };
  // Amounts have a field of ten characters: 12345678 with its commas fills it exactly, and
  // 123456789 needs 11, so it prints whole behind a % and runs past the field. A changed answer
  // leaves either an empty line or one padded to the mark's column, and the expected text tells
  // the two apart.
  const Case cases[] = {
      {"status 1: no spouse mark, joint mark empty", [](Record& r) { r.filing_status = 1; },
       nj1040_page1, 31, at(62, "")},
      {"status 1: name line without the spouse", [](Record& r) { r.filing_status = 1; },
       nj1040_page1, 11, L({{11, "111-11-1111"}, {30, "SAMPLE, JOHN"}})},
      {"status 3: spouse name, comma, spouse id", [](Record& r) { r.filing_status = 3; },
       nj1040_page1, 23, L({{11, "MARY SAMPLE,222-22-2222"}, {69, "         2"}})},
      {"status 5 mark", [](Record& r) { r.filing_status = 5; }, nj1040_page1, 26, at(14, "X")},
      {"status 1 line 20", [](Record& r) { r.filing_status = 1; }, nj1040_page1, 20,
       L({{14, "X"}, {62, "         2"}})},
      {"spouse check-off", [](Record& r) { r.spouse_checkoff = "Y"; }, nj1040_page1, 31,
       at(55, "X")},
      {"no extension: empty line 9", [](Record& r) { r.answers[answer::extension_attached] = "N"; },
       nj1040_page1, 9, ""},
      {"a business loss prints 0",
       [](Record& r) { r.item_amounts[amount::business_profits] = -2500; }, nj1040_page1, 36,
       at(67, "         0")},
      {"no business income: empty line",
       [](Record& r) { r.item_amounts[amount::business_profits] = 0; }, nj1040_page1, 36, ""},
      {"total income 0 still prints", [](Record& r) { r.item_amounts[amount::total_income] = 0; },
       nj1040_page1, 48, at(67, "         0")},
      {"eight digits fill the field", [](Record& r) { r.item_amounts[amount::wages] = 12345678; },
       nj1040_page1, 32, at(67, "12,345,678")},
      {"nine digits go whole after %", [](Record& r) { r.item_amounts[amount::wages] = 123456789; },
       nj1040_page1, 32, at(67, "%123,456,789")},
      {"county code cut at 16",
       [](Record& r) { r.answers[answer::county_municipality] = "12345678901234567890"; },
       nj1040_page1, 15, L({{11, "1234567890123456"}, {30, "TRENTON, NJ 08608"}})},
      {"control bytes from data print as blanks",
       [](Record& r) {
         // The literal is split after \x1b because a hex escape takes every hex digit that
         // follows, and E is one. Each of the five control bytes becomes one blank: one between 12
         // and MAPLE, three before the E and one after it.
         r.street_address =
             "12\fMAPLE\r\n\x1b"
             "E\x7f";
       },
       nj1040_page1, 13, L({{11, "222-22-2222"}, {30, "12 MAPLE   E "}})},
      {"no withholding, no NJ-2210",
       [](Record& r) {
         r.item_amounts[amount::nj_withheld] = 0;
         r.answers[answer::nj2210_attached] = "N";
       },
       nj1040_page2, 5, ""},
      {"no spouse's income: line 27 empty",
       [](Record& r) { r.item_amounts[amount::spouse_income] = 0; }, nj1040_page2, 27, ""},
      {"forms needed next year: no mark", [](Record& r) { r.answers[answer::forms_needed] = "Y"; },
       nj1040_page2, 57, ""},
      {"designation H", [](Record& r) { r.answers[answer::designation] = "H"; }, nj1040_page2, 34,
       at(33, "X")},
      {"designation B", [](Record& r) { r.answers[answer::designation] = "B"; }, nj1040_page2, 34,
       at(56, "X")},
      {"no designation: no mark, blanks to the column",
       [](Record& r) {
         r.answers[answer::designation] = "";
         r.answers[answer::more_than_one_residence] = "Y";
       },
       nj1040_page2, 37, at(9, "")},
      {"short block and lot", [](Record& r) { r.answers[answer::property_location] = "12"; },
       nj1040_page2, 36, L({{11, "12"}, {74, ""}})},
  };
  // Each case starts from a new record, so no change carries over into the next one.
  for (const Case& c : cases) {
    Record r = resident();
    c.change(r);
    const auto got = print(c.page, r);
    // 62 lines and the form feed. A line that loses its content must still be sent as an empty
    // line, or everything below it would print one line too high on the form.
    ASSERT_EQ(got.size(), 63u) << c.what;
    EXPECT_EQ(got[c.line - 1], c.expected) << c.what;
  }
  // The long identification adds a line: the name goes on the next one, at column 30.
  Record r = resident();
  r.taxpayer_id = std::string(25, 'I');
  const auto got = print(nj1040_page1, r);
  EXPECT_EQ(got[11], at(30, "SAMPLE, JOHN & MARY"));
  EXPECT_EQ(got[10], at(11, std::string(25, 'I')));
  EXPECT_EQ(got.size(), 64u);
}

TEST_F(Pages, FirmCityLineAndZipAreCutAt36) {
  Record r = resident();
  // The 70 blanks fill the name and the street. The 25 characters of the city, a blank and the 10
  // of the state make 36, the full width, so nothing of the ZIP code prints.
  std::string record = std::string(70, ' ') + std::string(25, 'C') + "NEW JERSEY" + "0810199999";
  record.resize(firm_record_length, ' ');
  firm = firm_fields(record);
  const auto got = print(nj1040_page2, r);
  EXPECT_EQ(got[59], at(10, " "));  // a firm name of blanks prints as one blank
  EXPECT_EQ(got[61], L({{10, std::string(25, 'C') + " NEW JERSEY"}, {47, std::string(10, ' ')}}));
}

Record nonresident() {
  Record r = resident();
  r.nj_form_code = 2;
  r.filing_status = 3;
  r.taxpayer_age = 65;
  r.spouse_age = 70;
  r.answers[answer::extension_attached] = "N";
  r.answers[answer::nj2210_attached] = "N";
  r.answers[answer::taxpayer_blind] = "N";
  r.answers[answer::spouse_blind] = "Y";
  r.answers[answer::residency_state] = "PENNSYLVANIA";
  r.taxpayer_checkoff = "N";
  r.spouse_checkoff = "Y";
  r.item_amounts[amount::regular_exemptions] = 1;
  r.item_amounts[amount::age_exemptions] = 2;
  r.item_amounts[amount::other_dependents] = 1;
  r.item_amounts[amount::dependent_count] = 3;
  // Figures get 50000 + n beside the items' 100000 + n. The page sets both side by side, and the
  // leading digits show at once when one has been printed in the other's column.
  for (int n = 1; n <= 100; ++n) r.figures[n] = 50000 + n;
  // 0.625 is exact in binary, so the expected 62.50 does not depend on rounding.
  r.figures[figure::nonresident_percentage] = 0.625f;
  return r;
}

// The counterpart of money() for the figures: source(20) is "    50,020".
std::string source(int n) { return amount_text(50000 + n); }

TEST_F(Pages, Nj1040nrPageOneEveryLine) {
  std::map<int, std::string> e = {
      {1, "NJNR-1 [DEMO01]"},
      {8, L({{7, "111-11-1111"}, {26, "SAMPLE, JOHN"}})},
      {10, L({{7, "222-22-2222"}, {26, "12 MAPLE AVENUE"}})},
      {12, L({{7, "PENNSYLVANIA"}, {26, "TRENTON, NJ 08608"}})},
      {13, at(63, "         1")},
      {14, L({{10, ""}, {51, "X"}, {59, "X"}, {63, "         2"}})},
      {15, L({{10, ""}, {59, "X"}, {63, "         1"}})},
      {16, L({{10, "X"}, {69, "         2"}})},
      {17, L({{10, "MARY SAMPLE 222-22-2222"}, {69, "         1"}})},
      {18, at(63, "         1")},
      {19, at(10, "")},
      {20, L({{10, ""}, {70, " 5 "}, {76, " 3 "}})},
      {21, L({{51, "01-01-93"}, {68, "06-30-93"}})},
      {23, at(58, "X")},
      {24, at(50, "")},
      {27, L({{52, money(20)}, {67, source(20)}})},
      {28, L({{52, money(17)}, {67, source(17)}})},
      {29, L({{52, money(30)}, {67, source(30)}})},
      {30, L({{22, " 5 "}, {33, money(60)}})},
      {31, L({{22, " 3 "}, {33, money(61)}})},
      {39, at(27, "     50,030    62.50")},
      {40, at(27, "    100,030")},
      {41, L({{32, "    100,065   62.50"}, {67, money(67)}})},
      {42, at(52, money(37))},
      {50, at(52, "     4,051")},
      {60, at(53, "P12345678  ")},
      {61, L({{14, "KVS TAX SERVICE"}, {51, "22-1234567"}})},
  };
  const std::vector<std::pair<int, std::pair<int, int>>> amounts = {
      {32, {52, 76}}, {34, {52, 63}}, {35, {52, 33}}, {36, {52, 64}}, {37, {52, 66}},
      {38, {52, 65}}, {43, {52, 38}}, {44, {52, 39}}, {45, {52, 40}}, {46, {67, 70}},
      {47, {67, 71}}, {48, {67, 72}}, {51, {52, 41}}, {52, {52, 42}}, {53, {52, 43}},
      {54, {67, 73}}, {55, {67, 74}}};
  for (const auto& [line, where] : amounts) e[line] = at(where.first, money(where.second));
  expect_page(print(nj1040nr_page1, nonresident()), 61, e);
}

TEST_F(Pages, Nj1040nrPageTwoEveryLine) {
  Record r = nonresident();
  auto& f = r.figures;
  r.item_amounts[amount::pension_exclusion] =
      100010;  // the exclusions exceed the pensions: both print 0
  f[figure::pension_exclusion] = 50010;
  // 40 characters, of which the page prints the first 27. From column 25 they end at column 51,
  // clear of the amount at column 55.
  r.answers[answer::other_income] = "OTHER INCOME DESCRIBED IN THIRTY-NINE CH";
  // The stored text has fixed places: 20 characters of description, a blank, a date of 8, a blank
  // and a second date of 8. The blanks between are dropped in print, where the three pieces stand
  // at columns 7, 27 and 35.
  r.answers[answer::schedule_b_property(1)] = "STOCK OF ACME CORP X 01-02-90 03-04-93";
  r.answers[answer::schedule_b_property(2)] = "ONLY A DESCRIPTION";
  f[figure::schedule_b_sales_price(2)] = f[figure::schedule_b_cost(2)] =
      f[figure::schedule_b_gain(2)] = 0;
  r.answers[answer::schedule_b_property(3)] = "";
  f[figure::schedule_b_sales_price(3)] = f[figure::schedule_b_cost(3)] = 0;
  f[figure::schedule_b_gain(3)] = -500;
  f[figure::schedule_b_total] = -100;
  r.answers[answer::schedule_c_property(1)] = "HOUSE";
  // Clears the general fill from the Schedule C figures so that the amounts set below are the ones
  // that print. The first index of schedule_c_amount is the column and the second the row, so (2,
  // 1) is the second column of HOUSE.
  for (int n = 61; n <= 84; ++n) f[n] = 0;
  f[figure::schedule_c_amount(2, 1)] = 700;
  f[figure::schedule_c_column_total(2)] = 700;
  f[figure::schedule_c_total] = 700;
  // The figures agree with each other: 365 - 104 = 261 working days, 261 - 50 = 211 days in New
  // Jersey, and 40,000 x 211 / 261 = 32,337 after rounding.
  f[figure::wages_to_allocate] = 40000, f[figure::days_in_year] = 365,
  f[figure::non_working_days] = 104, f[figure::days_worked_outside] = 50,
  f[figure::working_days] = 261, f[figure::days_worked_in_nj] = 211,
  f[figure::allocated_wages] = 32337;
  r.answers[answer::business_line(1)] = "12345";
  f[figure::business_to_allocate(1)] = 10000, f[figure::business_percentage(1)] = 0.75f,
  f[figure::business_allocated(1)] = 7500, f[figure::business_to_allocate(2)] = 0;
  std::map<int, std::string> e = {
      {1, "NJNR-2 [DEMO01]"},
      {14, L({{55, "         0"}, {67, "         0"}})},
      {18, L({{25, "OTHER INCOME DESCRIBED IN T"}, {55, money(16)}, {67, source(16)}})},
      {25, L({{7, "STOCK OF ACME CORP X"},
              {27, "01-02-90"},
              {35, "03-04-93"},
              {43, "    50,051"},
              {55, "    50,056"},
              {67, "    50,041"}})},
      {27, L({{43, "         0"}, {55, "         0"}, {67, "      -500"}})},
      {28, at(67, source(46))},
      {29, at(67, source(47))},
      {30, at(67, "         0")},
      {35, L({{7, "HOUSE"},
              {30, "          0"},
              {43, "       700"},
              {55, "         0"},
              {67, "         0"}})},
      {38, L({{30, "          0"}, {43, "       700"}, {55, "         0"}, {67, "         0"}})},
      {39, at(67, "       700")},
      {41, at(67, money(32))},
      {42, at(67, money(62))},
      {43, at(67, money(63))},
      {47, at(67, "    40,000")},
      {48, at(67, "       365")},
      {49, at(67, "       104")},
      {50, at(67, "       261")},
      {51, at(67, "        50")},
      {52, at(67, "       211")},
      {53, L({{23, "       211"}, {39, "    40,000"}, {53, "    32,337"}})},
      {54, at(23, "       261")},
      {60, L({{14, "12345"}, {24, "    10,000"}, {37, " 75.00"}, {46, "      7,500"}})},
  };
  const int pairs[][2] = {{7, 1},   {8, 2},  {9, 4},   {10, 5},  {11, 6}, {12, 10},
                          {13, 11}, {15, 9}, {16, 13}, {17, 12}, {19, 20}};
  for (const auto& [line, slot] : pairs) e[line] = L({{55, money(slot)}, {67, source(slot)}});
  expect_page(print(nj1040nr_page2, r), 61, e);
}

TEST_F(Pages, Nj1040nrLinesThatFollowTheData) {
  struct Case {
    const char* what;
    void (*change)(Record&);
    void (*page)(Sheet&);
    int line;
    std::string expected;
  };
  const Case cases[] = {
      {"no pensions: line 14 empty though exclusions are there",
       [](Record& r) { r.item_amounts[amount::pensions] = 0, r.figures[figure::pensions] = 0; },
       nj1040nr_page2, 14, ""},
      {"pair with only a source amount", [](Record& r) { r.item_amounts[amount::wages] = 0; },
       nj1040nr_page2, 7, L({{55, "         0"}, {67, source(1)}})},
      {"pair line blank when both zero",
       [](Record& r) {
         // Both amounts must be zero for the line to be empty; when one of them remains, the other
         // prints as 0.
         r.item_amounts[amount::taxable_interest] = 0, r.figures[figure::taxable_interest] = 0;
       },
       nj1040nr_page2, 8, ""},
      {"pair line always prints both zero",
       [](Record& r) {
         r.item_amounts[amount::total_income] = 0, r.figures[figure::total_income] = 0;
       },
       nj1040nr_page2, 19, L({{55, "         0"}, {67, "         0"}})},
      {"no wage allocation: lines 53 and 54 empty",
       [](Record& r) {
         r.figures[figure::wages_to_allocate] = 0, r.figures[figure::days_worked_in_nj] = 0;
       },
       nj1040nr_page2, 54, ""},
      {"Schedule B total exactly zero: empty line",
       [](Record& r) { r.figures[figure::schedule_b_total] = 0; }, nj1040nr_page2, 30, ""},
      {"percentage 100.00", [](Record& r) { r.figures[figure::nonresident_percentage] = 1; },
       nj1040nr_page1, 39, at(27, "     50,030   100.00")},
      {"status 3 off: no spouse text on line 17", [](Record& r) { r.filing_status = 1; },
       nj1040nr_page1, 17, at(69, "         1")},
      {"joint return: X at 59 on line 13", [](Record& r) { r.filing_status = 2; }, nj1040nr_page1,
       13, L({{59, "X"}, {63, "         1"}})},
  };
  for (const Case& c : cases) {
    Record r = nonresident();
    c.change(r);
    const auto got = print(c.page, r);
    // The NJ-1040NR pages have 61 lines, one fewer than those of the NJ-1040, and the form feed
    // makes 62 entries.
    ASSERT_EQ(got.size(), 62u) << c.what;
    EXPECT_EQ(got[c.line - 1], c.expected) << c.what;
  }
}

Record with_schedules() {
  Record r = resident();
  for (int n = 41; n <= 84; ++n) r.figures[n] = 0;
  auto& a = r.item_amounts;
  // Worked through: 30,000 / 60,000 x 2,400 gives a limit of 1,200. The 900 paid to the other
  // state is below it, so the credit is the full 900.
  a[amount::income_taxed_elsewhere] = 30000, a[amount::tax_paid_elsewhere] = 900,
  a[amount::credit_income_base] = 60000, a[amount::credit_limit] = 1200,
  a[amount::other_state_credit] = 900, a[amount::tax] = 2400;
  r.answers[answer::other_state] = "NEW YORK";
  r.answers[answer::schedule_b_property(1)] = "STOCK OF ACME CORP X 01-02-90 03-04-93";
  r.figures[figure::schedule_b_sales_price(1)] = 9000, r.figures[figure::schedule_b_cost(1)] = 4000,
  r.figures[figure::schedule_b_gain(1)] = 5000;
  // Its amounts stay at zero, so the description must not appear anywhere on the page.
  r.answers[answer::schedule_b_property(5)] = "BONDS";  // line 5: a description only
  r.figures[figure::capital_gain_distributions] = 300, r.figures[figure::other_net_gains] = -40,
  r.figures[figure::schedule_b_total] = -200;
  r.answers[answer::schedule_c_property(2)] = "PATENT X";
  r.figures[figure::schedule_c_amount(2, 2)] = 700;  // line 2 of Schedule C: a royalty only
  // This row has an amount and no description, the reverse of BONDS, and it prints.
  r.figures[figure::schedule_c_amount(4, 5)] = 25;   // line 5: a copyright only
  r.figures[figure::schedule_c_column_total(2)] = 700,
  r.figures[figure::schedule_c_column_total(4)] = 25, r.figures[figure::schedule_c_total] = 725;
  return r;
}

TEST_F(Pages, SchedulesPageEveryLine) {
  std::map<int, std::string> e = {
      {1, "NJ-ABC [DEMO01]"},
      {4, L({{5, "SAMPLE, JOHN & MARY"}, {63, "111-11-1111"}})},
      {8, at(47, "NEW YORK")},
      {9, at(67, "    30,000")},
      {11, at(67, "    60,000")},
      {12, L({{25, "    30,000"}, {41, "     2,400"}})},
      {13, L({{25, "    60,000"}, {67, "     1,200"}})},
      {15, at(67, "       900")},
      {17, at(67, "       900")},
      {28, L({{7, "STOCK OF ACME CORP X"},
              {27, "01-02-90"},
              {35, "03-04-93"},
              {43, "     9,000"},
              {55, "     4,000"},
              {67, "     5,000"}})},
      {37, at(67, "       300")},
      {38, at(67, "       -40")},
      {39, at(67, "         0")},
      {50, L({{7, "PATENT X"},
              {31, "          0"},
              {44, "       700"},
              {56, "         0"},
              {67, "         0"}})},
      {56, L({{31, "          0"}, {44, "         0"}, {56, "         0"}, {67, "        25"}})},
      {57, L({{31, "          0"}, {44, "       700"}, {56, "         0"}, {67, "        25"}})},
      {58, at(67, "       725")},
  };
  // The NJ-ABC page has 58 lines, so 59 entries with the form feed.
  expect_page(print(print_schedules, with_schedules()), 58, e);
}

TEST_F(Pages, SchedulesPageBlocks) {
  Record r = with_schedules();
  r.item_amounts[amount::income_taxed_elsewhere] = 0,
  r.item_amounts[amount::tax_paid_elsewhere] = 0;
  auto got = print(print_schedules, r);
  ASSERT_EQ(got.size(), 59u);
  for (int n = 8; n <= 17; ++n) EXPECT_EQ(got[n - 1], "") << n;
  // Written out in full instead of through L, so the column arithmetic of the helper is itself
  // checked once. The description fills its 20 characters, hence no blank before or between the
  // dates.
  EXPECT_EQ(got[27],
            "      STOCK OF ACME CORP X01-02-9003-04-93     9,000       4,000       5,000");

  // Only the tax paid to the other state: the whole block, with zeros.
  r = with_schedules();
  r.item_amounts[amount::income_taxed_elsewhere] = 0,
  r.item_amounts[amount::credit_income_base] = 0, r.item_amounts[amount::credit_limit] = 0;
  got = print(print_schedules, r);
  ASSERT_EQ(got.size(), 59u);
  EXPECT_EQ(got[8], at(67, "         0"));
  EXPECT_EQ(got[10], at(67, "         0"));
  EXPECT_EQ(got[11], L({{25, "         0"}, {41, "     2,400"}}));
  EXPECT_EQ(got[12], L({{25, "         0"}, {67, "         0"}}));
  EXPECT_EQ(got[14], at(67, "       900"));

  // A negative Schedule C total prints 0; zero totals leave their lines empty.
  r = with_schedules();
  r.figures[figure::schedule_c_total] = -5;
  for (int n : {67, 80, 82, 84}) r.figures[n] = 0;
  got = print(print_schedules, r);
  EXPECT_EQ(got[57], at(67, "         0"));
  EXPECT_EQ(got[56], "");
  EXPECT_EQ(got[49], "");
}

TEST_F(Pages, EstimateVouchers) {
  Record r = resident();
  auto& e = r.estimate_figures;
  // Voucher 4 is on the first page and vouchers 3, 2 and 1 follow from top to bottom on the
  // second. Four different amounts make a voucher in the wrong place show.
  e[estimate::option] = 1, e[estimate::voucher_due(1)] = 400, e[estimate::voucher_due(2)] = 300,
  e[estimate::voucher_due(3)] = 200, e[estimate::voucher_due(4)] = 0;
  r.page_order = "REVERSE";  // the vouchers still come page 1 first
  const auto got = print(print_estimates, r);
  // Each voucher page is 61 lines and a form feed, 62 entries, so the second page begins at index
  // 62.
  ASSERT_EQ(got.size(), 124u);
  auto block = [&](std::size_t first, const std::string& amount) {
    EXPECT_EQ(got[first], L({{9, "111-11-1111"}, {27, "222-22-2222"}}));
    EXPECT_EQ(got[first + 1], "");
    EXPECT_EQ(got[first + 2], at(5, "SAMPLE, JOHN & MARY"));
    EXPECT_EQ(got[first + 3], at(5, "12 MAPLE AVENUE"));
    EXPECT_EQ(got[first + 4], at(5, "TRENTON, NJ 08608"));
    for (std::size_t i = 5; i < 8; ++i) EXPECT_EQ(got[first + i], "");
    EXPECT_EQ(got[first + 8], amount);
  };
  EXPECT_EQ(got[0], "NJEST-1 [DEMO01]");
  for (int n = 2; n <= 52; ++n) EXPECT_EQ(got[n - 1], "") << n;
  block(52, at(55, "         0"));  // voucher 4, fully covered: 0
  EXPECT_EQ(got[61], "\f");
  EXPECT_EQ(got[62], "NJEST-2 [DEMO01]");
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 19, 30, 40, 52}) EXPECT_EQ(got[62 + n - 1], "") << n;
  block(62 + 9, at(55, "       200"));
  block(62 + 30, at(55, "       300"));
  block(62 + 52, at(55, "       400"));
  EXPECT_EQ(got[123], "\f");

  // The reference e points into r, so this changes the record printed next. Names and addresses
  // still print and the page length stays the same.
  e[estimate::option] = 3;  // blank estimates: no amounts
  const auto blank = print(print_estimates, r);
  ASSERT_EQ(blank.size(), 124u);
  EXPECT_EQ(blank[60], "");
  EXPECT_EQ(blank[56], at(5, "TRENTON, NJ 08608"));

  // Not even a form feed may be sent, which would push out an empty sheet.
  r.federal_estimate_only = "Y";
  EXPECT_TRUE(print(print_estimates, r).empty());
}

TEST_F(Pages, ReturnPageOrder) {
  Record r = resident();
  r.page_order = "FORWARD";
  auto got = print(print_return, r);
  ASSERT_EQ(got.size(), 126u);
  EXPECT_EQ(got[0], "NJ1040-1 [DEMO01]");
  EXPECT_EQ(got[63], "NJ1040-2 [DEMO01]");
  // The full word FORWARD gives page 1 first; its first letter alone does not, and page 2 leads.
  r.page_order = "F";
  got = print(print_return, r);
  ASSERT_EQ(got.size(), 126u);
  EXPECT_EQ(got[0], "NJ1040-2 [DEMO01]");
  EXPECT_EQ(got[63], "NJ1040-1 [DEMO01]");
  // The page order still holds F, so the nonresident return also begins with page 2. Its pages
  // have 62 entries each, which puts the second title at index 62 instead of 63.
  r.nj_form_code = 2;
  got = print(print_return, r);
  ASSERT_EQ(got.size(), 124u);
  EXPECT_EQ(got[0], "NJNR-2 [DEMO01]");
  EXPECT_EQ(got[62], "NJNR-1 [DEMO01]");
}

TEST_F(Pages, PageStartOnALaserPrinter) {
  Record r = resident();
  r.printer_type = "LASER";
  // The image in LASER/ wins over the one in the current directory; lines split at LF,
  // one CR before it dropped, a lone CR kept.
  files.add("LASER/LNJABC.HP", "\x1b&f1y2X\r\nmid\rline\n\nlast");
  files.add("LNJABC.HP", "other");
  auto got = print(print_schedules, r);
  ASSERT_EQ(got.size(), 4u + 59u);
  EXPECT_EQ(got[0], "\x1b&f1y2X");
  EXPECT_EQ(got[1], "mid\rline");
  EXPECT_EQ(got[2], "");
  EXPECT_EQ(got[3], "last");
  EXPECT_EQ(got[4], "");  // the page title: an empty line, then the client code
  EXPECT_EQ(got[5], "[DEMO01]");
  EXPECT_EQ(got[7], L({{5, "SAMPLE, JOHN & MARY"}, {63, "111-11-1111"}}));

  files.remove("LASER/LNJABC.HP");  // the current directory's image
  got = print(print_schedules, r);
  ASSERT_EQ(got.size(), 1u + 59u);
  EXPECT_EQ(got[0], "other");
  EXPECT_EQ(got[2], "[DEMO01]");

  files.remove("LNJABC.HP");  // no image: the title names the form
  got = print(print_schedules, r);
  ASSERT_EQ(got.size(), 59u);
  EXPECT_EQ(got[0], "NJ-ABC [DEMO01]");
  EXPECT_EQ(got[1], "");

  // One line and not two: the LF at the end does not open an empty line after it.
  files.add("LNJABC.HP", "one line\n");  // a last line end ends the image
  got = print(print_schedules, r);
  ASSERT_EQ(got.size(), 60u);
  EXPECT_EQ(got[0], "one line");
  EXPECT_EQ(got[1], "");
  EXPECT_EQ(got[2], "[DEMO01]");
}

TEST(LineModel, ColumnsFreeNumbersAndControlBytes) {
  FakePrinter printer;
  FakeFiles files;
  Record r;
  FirmFields firm;
  Sheet s(printer, files, r, firm, nullptr, [](const std::function<void()>& body) { body(); });
  // Follows the head through one line: four blanks and "abc" fill columns 1 to 7, so the head
  // stands at 8 and the "d" needs no padding.
  s.at(5, "abc");
  EXPECT_EQ(s.head(), 8);
  s.at(8, "d");  // already at column 8: nothing before the text
  s.at(3, "e");  // past column 3: a line end first
  // A number in free form has a blank or a minus sign before it and a blank after it. At column 6
  // this gives " 12 ", then "-3 " and " 0 "; a column of 0 means the number goes on where the head
  // stands.
  s.free_number(6, 12);
  s.free_number(0, -3);
  s.free_number(0, 0);
  // The first three bytes print as blanks. The two from 0x80 up pass unchanged, so printer
  // characters above the ASCII range survive.
  s.at_end(0, std::string("\x01\x1f\x7f\x80\xcd", 5));
  // Control sequences go out as given, form feed included, and the head stays at column 1.
  s.control("\x1b&l2X\f");
  EXPECT_EQ(s.head(), 1);
  EXPECT_EQ(printer.bytes,
            std::string("    abcd\r\n  e   12 -3  0 ") + "   \x80\xcd\r\n\x1b&l2X\f");
  // The kinds differ in two cases. With losses_as_zero, -5 prints 0 and an exact zero gives an
  // empty line; blank_when_zero keeps the -5; always prints even a zero.
  s.amount(Kind::losses_as_zero, 1, -5);
  s.amount(Kind::losses_as_zero, 1, 0);
  s.amount(Kind::blank_when_zero, 1, -5);
  s.amount(Kind::always, 1, 0);
  // The -1 means the two are not both zero, so the line prints, with the loss as 0. The second
  // amount stands at column 67: ten characters, 56 blanks, then the number.
  s.pair(false, 1, -1, 0);
  s.skip_lines(2);
  // The form feed sent by the control call marks where the first half of the output ends, so this
  // compares what the amount lines added.
  EXPECT_EQ(printer.bytes.substr(printer.bytes.find('\f') + 1),
            "         0\r\n\r\n        -5\r\n         0\r\n         0" + std::string(56, ' ') +
                "         0\r\n\r\n\r\n");
}

TEST(Firm, TrimRightAndFields) {
  // The result is never empty: a text with nothing but blanks comes back as one blank, and so does
  // an empty one.
  EXPECT_EQ(trim_right(std::string(35, ' ')), " ");
  EXPECT_EQ(trim_right("ABC  "), "ABC");
  // The length has to be given, since a literal alone would end at the first NUL. Trailing NUL
  // bytes are cut just as blanks are.
  EXPECT_EQ(trim_right(std::string("AB\0\0", 4)), "AB");
  EXPECT_EQ(trim_right(std::string(35, ' ') + "XY"), " ");  // only 35 characters are looked at
  EXPECT_EQ(trim_right(""), " ");
  const FirmFields blank = firm_fields(std::string(firm_record_length, ' '));
  EXPECT_EQ(blank.name, " ");
  // Three blanks: one each for the empty city and state, and one that joins them. The two ids
  // below are kept at full width, untrimmed.
  EXPECT_EQ(blank.city_line, "   ");
  EXPECT_EQ(blank.firm_id, std::string(10, ' '));
  EXPECT_EQ(blank.preparer_id, std::string(11, ' '));
  // The record ends after the state, at 105 characters. Fields beyond its end read as blank, so
  // the ZIP code becomes a single blank.
  const FirmFields camden = firm_fields(std::string(70, ' ') + "CAMDN" + std::string(20, ' ') +
                                        "NJ" + std::string(8, ' '));  // a short record
  EXPECT_EQ(camden.city_line, "CAMDN NJ");
  EXPECT_EQ(camden.zip, " ");
}

TEST(Firm, RecordNumbers) {
  // The record number is rounded to the nearest whole number with halves going up: 2.4 gives 2,
  // 2.5 gives 3 and 0.5 gives 1. Rounding halves to even would give 2 and 0 for the last two.
  const std::pair<float, long> good[] = {{1, 1},    {2, 2},    {2.4f, 2},
                                         {2.5f, 3}, {0.5f, 1}, {1e9f, 1000000000}};
  for (const auto& [number, index] : good) EXPECT_EQ(firm_record_index(number), index) << number;
  // 0.4 and -0.5 round to 0, below the first record. The huge values and infinity do not fit a
  // record number, and NaN compares false with everything, so a plain range test can let it
  // through; each must fail with the same code.
  for (float bad : {0.0f, 0.4f, -1.0f, -0.5f, 3e38f, 1e30f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(failure_code([&] { firm_record_index(bad); }), code::bad_record_number) << bad;
}

}  // namespace
}  // namespace kvs::print
