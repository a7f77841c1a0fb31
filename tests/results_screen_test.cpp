// The suite's results screen against the calculation program's summary screen: the
// same lines and amounts, for a resident and a nonresident return.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "testing/fake_platform.h"
#include "calc/kvscalcs.h"
#include "kvstotl/kvstotl.h"
#include "record/slots.h"
#include "suite/suite_program.h"

namespace kvs::suite {
namespace {

using namespace slots;

// A full-year return of a single taxpayer with wages of 50,000, of which `nj_wages`
// were earned in New Jersey on a nonresident return (0: a resident's), computed by
// the calculation program as the entry program's EN has it run, then handed to KVSTOTL.
Record computed(double withheld, double nj_wages = 0) {
  Record r;
  r.filing_status = 1;
  r.answers[answer::nonresident] = nj_wages ? "Y" : "N";
  r.item_amounts[amount::wages] = 50000;
  r.figures[figure::wages] = nj_wages;
  r.item_amounts[amount::nj_withheld] = withheld;
  r.client_title = "SAMPLE";
  r.taxpayer_id = "123-45-6789";
  r.screen_colours = {14, 4, 7, 0};
  FakePlatform calcs;
  Platform p = calcs.platform();
  EXPECT_THROW(calc::run(p, r), ProgramStarted);
  EXPECT_EQ(calcs.programs.started, "KVSTOTL");
  return calcs.programs.handed_over ? *calcs.programs.handed_over : r;
}

using Shown = std::vector<std::pair<std::string, std::string>>;

// Splits a shown line into its label and its amount: the label ends at its dot leader
// or at the run of blanks before the amount.
std::pair<std::string, std::string> label_and_amount(const std::string& line) {
  const size_t start = line.find_first_not_of(' ');
  size_t end = line.find("  ", start);
  end = std::min(end, line.find(" .", start));
  const size_t amount = line.find_last_of(" |") + 1;
  return {line.substr(start, end - start), line.substr(amount)};
}

// The lines of the calculation program's summary screen for `r`, from row 5 to the
// closing rule, and its forms line.
Shown calculation_display(const Record& r, std::string* forms) {
  FakeConsole console;
  calc::show_summary_screen(console, r);
  *forms = console.line(4).substr(std::string("NJ forms required..: ").size());
  Shown shown;
  for (int row = 5; row <= 25 && console.line(row)[0] == ' '; ++row)
    shown.push_back(label_and_amount(console.line(row)));
  return shown;
}

// The results KVSTOTL shows the calculation program's figures: a nonresident's NJ-source
// gross income, not the whole return's, and the refund or the balance due, the lines
// and amounts of the calculation display in its order.
TEST(ResultsScreen, ShowsWhatTheCalculationDisplayShows) {
  struct Case {
    const char* what;
    Record record;
    std::pair<std::string, std::string> gross, last;
  };
  const Case cases[] = {
      {"resident with a refund",
       computed(2000),
       {"New Jersey Gross income", "50,000"},
       {"REFUND", "470"}},
      {"nonresident with a refund",
       computed(2000, 20000),
       {"New Jersey Gross income", "20,000"},
       {"REFUND", "1,388"}},
      {"resident with a balance due",
       computed(1000),
       {"New Jersey Gross income", "50,000"},
       {"BALANCE DUE", "530"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string forms;
    const Shown expected = calculation_display(c.record, &forms);
    ASSERT_GE(expected.size(), 12u);
    EXPECT_EQ(expected.front(), c.gross);
    EXPECT_EQ(expected.back(), c.last);

    FakePlatform totl;
    Record r = c.record;
    totl.keyboard.type("x");
    Platform p = totl.platform();
    show_results(p, r);
    EXPECT_EQ(totl.console.line(5), "     NJ forms required: " + forms);
    Shown shown;
    for (int row = 7; !totl.console.line(row).empty(); ++row)
      shown.push_back(label_and_amount(totl.console.line(row)));
    EXPECT_EQ(shown, expected) << totl.console.dump();
  }
}

TEST(ResultsScreen, DrawsTheSuiteFrame) {
  FakePlatform fake;
  Record r = computed(2000);
  Platform p = fake.platform();
  fake.keyboard.type("x");
  show_results(p, r);
  // The frame of every suite screen: the title in the highlight colours, the rule, the
  // client with the taxpayer's id.
  EXPECT_EQ(fake.console.line(1), std::string(22, ' ') + "KVS TAX SUITE - NEW JERSEY RESULTS");
  EXPECT_EQ(fake.console.cell(1, 23).foreground, r.screen_colours[0]);
  EXPECT_EQ(fake.console.line(2), std::string(79, '\xCD'));
  EXPECT_EQ(fake.console.line(3), "SAMPLE" + std::string(60, ' ') + "123-45-6789");
  EXPECT_EQ(fake.console.line(5), "     NJ forms required: Form NJ-1040");
  EXPECT_EQ(fake.console.line(7), "     New Jersey Gross income                          50,000");
  EXPECT_EQ(fake.console.line(13), "     REGULAR NEW JERSEY TAX                            1,530");
  EXPECT_EQ(fake.console.line(21), "     REFUND                                              470");
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
  EXPECT_EQ(fake.console.line(23), "     Press any key for the main menu");
}

}  // namespace
}  // namespace kvs::suite
