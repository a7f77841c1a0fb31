// The form pages, line by line. Each page sends exactly its number of lines for texts
// that fit their room: every conditional line prints its content or an empty line.
#include "print/forms.h"

#include "platform/failure.h"
#include "text/masks.h"
#include "record/slots.h"

namespace kvs::print {
namespace {

using namespace slots;

// In this and the other masks each doubled backslash is one character on paper, so columns have to
// be counted after the escapes. The leading blanks belong to the mask: block_lot_mask goes out at
// column 1 and places its own fields.
constexpr const char* block_lot_mask =
    "          \\         \\ \\       \\    \\         \\ \\       \\      \\         \\";
constexpr const char* schedule_b_mask =
    "      \\                  \\\\      \\\\      \\#########,  #########,  #########,";
constexpr const char* nr_schedule_c_mask =
    "      \\                     \\##########,  #########,  #########,  #########,";
// The text field is one character wider than in nr_schedule_c_mask and the gap before the last
// amount one blank narrower. The first three amounts therefore stand one column further right,
// while the fourth ends in the same column under both masks.
constexpr const char* abc_schedule_c_mask =
    "      \\                      \\##########,  #########,  #########, #########,";
// Unlike the masks that go out at column 1, this one has no leading blanks, so the at_end call
// that prints it decides where the amounts stand. credit_computation_mask works the same way.
constexpr const char* wage_allocation_mask = "#########,      #########,    #########,";
constexpr const char* business_allocation_mask =
    "             \\    \\    #########,   ###.##   ##########,";
constexpr const char* credit_computation_mask = "#########,      #########,";

using K = Kind;

// Gives an empty text rather than skipping the call, so the callers can print all five status
// boxes without a condition. Where the mark goes through at_end, as for status 5, the line is
// still sent when the box stays empty.
std::string status_mark(const Record& r, int k) { return r.filing_status == k ? "X" : ""; }
std::string joint_mark(const Record& r) { return r.filing_status == 2 ? "X" : ""; }
// Widens a single-precision figure to the double that the masks and amount calls are given. The
// conversion is exact and restores no lost digits: a stored 0.1 becomes about 0.1000000015, and
// rounding is left to the printing.
double single(float value) { return static_cast<double>(value); }

// A Schedule B line for line k (1 to 5) or an empty line when its amounts are all zero.
void schedule_b_line(Sheet& s, int k) {
  const Record& r = s.record();
  const double price = r.figures[figure::schedule_b_sales_price(k)],
               basis = r.figures[figure::schedule_b_cost(k)],
               gain = r.figures[figure::schedule_b_gain(k)];
  // The amounts alone decide, so a property text without amounts is not printed. All three must be
  // zero: a sale at cost, with price 500, basis 500 and gain 0, still prints. The empty line keeps
  // the rows below in place.
  if (price == 0 && basis == 0 && gain == 0) {
    s.line_end();
    return;
  }
  const std::string& text = r.answers[answer::schedule_b_property(k)];
  // The property answer is one fixed-position text: characters 1-20, 22-29 and 31-38 fill the
  // three text fields, and positions 21 and 30 are separators that are not printed. Whatever fills
  // this answer has to keep to these positions.
  s.at_end(1, format(schedule_b_mask, {characters(text, 1, 20), characters(text, 22, 29),
                                       characters(text, 31, 38), price, basis, gain}));
}

// A Schedule C line of four amounts with its text, or an empty line when all are zero.
void schedule_c_line(Sheet& s, const char* mask, const std::string& text, float rents,
                     float royalties, float patents, float copyrights) {
  // Each amount is tested by itself instead of testing their sum, so rents of 100 and royalties of
  // -100 still print. As in schedule_b_line, a line with text but no amounts comes out empty, yet
  // still takes up its place.
  if (rents == 0 && royalties == 0 && patents == 0 && copyrights == 0) {
    s.line_end();
    return;
  }
  s.at_end(1, format(mask, {text, single(rents), single(royalties), single(patents),
                            single(copyrights)}));
}

void schedule_c_line(Sheet& s, const char* mask, int k) {
  const Record& r = s.record();
  const auto& f = r.figures;
  schedule_c_line(s, mask, r.answers[answer::schedule_c_property(k)],
                  f[figure::schedule_c_amount(1, k)], f[figure::schedule_c_amount(2, k)],
                  f[figure::schedule_c_amount(3, k)], f[figure::schedule_c_amount(4, k)]);
}

// Sends the column totals through the same mask as the detail lines, so they fall under their
// columns; the text field gets an empty text. The totals are read from the record and not added up
// here, and four zero totals give an empty line.
void schedule_c_totals(Sheet& s, const char* mask) {
  const auto& f = s.record().figures;
  schedule_c_line(s, mask, "", f[figure::schedule_c_column_total(1)],
                  f[figure::schedule_c_column_total(2)], f[figure::schedule_c_column_total(3)],
                  f[figure::schedule_c_column_total(4)]);
}

// Nine lines of one estimate voucher with the amount v.
void voucher_block(Sheet& s, float v) {
  // The block must stay nine lines long, because print_estimates places its vouchers by counting
  // them: the two IDs share one line, then come one empty line, three address lines, three empty
  // lines and the amount line.
  s.routine([&] {
    // The object needs its name: it then lives until the lambda returns, whereas an unnamed
    // temporary would be destroyed at the end of this statement, before a line of the voucher is
    // printed.
    Place place(voucher_block_place);
    const Record& r = s.record();
    s.at(9, r.taxpayer_id);
    s.at_end(27, r.spouse_id);
    s.line_end();
    s.at_end(5, client_name_line(r));
    s.at_end(5, r.street_address);
    s.at_end(5, r.city_state_zip);
    for (int i = 0; i < 3; ++i) s.line_end();
    // With option 3 the voucher still carries its IDs, name and address, and only the amount stays
    // empty. The else branch sends the ninth line, without which the following vouchers would move
    // up by one.
    if (r.estimate_figures[estimate::option] != 3)
      s.at_end(55, amount_text(single(v)));
    else
      s.line_end();
  });
}

// Prints two pages in the order the record asks for. Each place number is passed along with its
// page function, so a page runs under the same place whichever of the two comes first.
void two_pages(Sheet& s, int first_place, void (*first)(Sheet&), int second_place,
               void (*second)(Sheet&)) {
  auto page = [&](int place_number, void (*body)(Sheet&)) {
    s.routine([&] {
      Place place(place_number);
      body(s);
    });
  };
  // Only the exact text "FORWARD" prints the first page first. Any other value, including an empty
  // one or different case, prints the second page first.
  if (s.record().page_order == "FORWARD") {
    page(first_place, first);
    page(second_place, second);
  } else {
    page(second_place, second);
    page(first_place, first);
  }
}

}  // namespace

// Builds "LAST, FIRST", and for filing status 2 "LAST, FIRST & SPOUSE", with the spouse's first
// name alone. Nothing is cut here, and empty names still leave the comma and blank, so the length
// depends on the record. The return pages, the schedules page and the vouchers share this text.
std::string client_name_line(const Record& r) {
  std::string line = r.last_name + ", " + r.first_name;
  if (r.filing_status == 2) line += " & " + r.spouse_first_name;
  return line;
}

void nj1040_page1(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  s.page_start(kvs::nj1040_page1);
  s.skip_lines(6);  // 3-8
  if (r.answers[answer::extension_attached] == "Y")
    s.at_end(29, "X");
  else
    s.line_end();           // 9
  s.skip_lines(1);          // 10
  s.at(11, r.taxpayer_id);  // 11
  s.at_end(30, client_name_line(r));
  s.skip_lines(1);        // 12
  s.at(11, r.spouse_id);  // 13
  s.at_end(30, r.street_address);
  s.skip_lines(1);                                                      // 14
  s.at(11, characters(r.answers[answer::county_municipality], 1, 16));  // 15
  s.at_end(30, r.city_state_zip);
  s.skip_lines(4);              // 16-19
  s.at(14, status_mark(r, 1));  // 20
  // The mark stays on the line that the amount call then finishes, so the condition can skip it
  // without losing a line. The age and blindness marks below rely on the same order: all at calls
  // first, the amount last.
  if (r.filing_status == 2) s.at(58, "X");
  s.amount(K::always, 62, a[amount::regular_exemptions]);
  s.at(14, status_mark(r, 2));  // 21
  // The limit is inclusive: 65 sets the mark, 64 does not. The spouse's mark depends on spouse_age
  // alone; the filing status is not consulted.
  if (r.taxpayer_age >= 65) s.at(50, "X");
  if (r.spouse_age >= 65) s.at(58, "X");
  s.amount(K::blank_when_zero, 62, a[amount::age_exemptions]);
  s.at(14, status_mark(r, 3));  // 22
  if (r.answers[answer::taxpayer_blind] == "Y") s.at(50, "X");
  if (r.answers[answer::spouse_blind] == "Y") s.at(58, "X");
  s.amount(K::blank_when_zero, 62, a[amount::blind_exemptions]);
  // For status 3 the spouse's name and ID share this line with the count at column 69, which
  // leaves them 58 columns from column 11. For other statuses the count alone makes up the line.
  if (r.filing_status == 3) s.at(11, r.spouse_name + "," + r.spouse_id);  // 23
  s.amount(K::blank_when_zero, 69, a[amount::dependent_children]);
  s.amount(K::blank_when_zero, 69, a[amount::other_dependents]);  // 24
  s.at(14, status_mark(r, 4));                                    // 25
  s.amount(K::blank_when_zero, 62, a[amount::dependents_at_college]);
  s.at_end(14, status_mark(r, 5));                // 26
  // free_number does not finish the line, so two counts can stand side by side and an explicit
  // line_end has to follow. Further down the same counts need none, because an amount call comes
  // after them on the line.
  s.free_number(69, a[amount::exemption_count]);  // 27
  s.free_number(76, a[amount::dependent_count]);
  s.line_end();
  s.at(50, r.answers[answer::residency_from]);  // 28
  s.at_end(63, r.answers[answer::residency_to]);
  s.skip_lines(1);                                                                       // 29
  // One of the two boxes is marked whatever the answer: "Y" puts the X at column 55, anything
  // else, including no answer, at column 62. The spouse's line picks its column the same way but
  // prints an empty text unless the filing status is 2.
  s.at_end(r.taxpayer_checkoff == "Y" ? 55 : 62, "X");                                   // 30
  s.at_end(r.spouse_checkoff == "Y" ? 55 : 62, joint_mark(r));                           // 31
  s.amount(K::losses_as_zero, 67, a[amount::wages]);                                     // 32
  s.amount(K::losses_as_zero, 67, a[amount::taxable_interest]);                          // 33
  s.amount(K::losses_as_zero, 52, a[amount::tax_exempt_interest]);                       // 34
  s.amount(K::losses_as_zero, 67, a[amount::dividends]);                                 // 35
  s.amount(K::losses_as_zero, 67, a[amount::business_profits]);                          // 36
  s.amount(K::losses_as_zero, 67, a[amount::property_gains]);                            // 37
  s.amount(K::losses_as_zero, 52, a[amount::pensions]);                                  // 38
  s.amount(K::losses_as_zero, 52, a[amount::pension_exclusion]);                         // 39
  // The net pension is worked out here, while the two amounts it comes from stand in the inner
  // column at 52. A pension of 12000 with an exclusion of 7500 prints 4500 at column 67. The
  // difference is not limited here if the exclusion is the larger.
  s.amount(K::blank_when_zero, 67, a[amount::pensions] - a[amount::pension_exclusion]);  // 40
  s.amount(K::losses_as_zero, 67, a[amount::partnership_income]);                        // 41
  s.amount(K::losses_as_zero, 67, a[amount::s_corporation_income]);                      // 42
  s.amount(K::losses_as_zero, 52, a[amount::rents_and_royalties]);                       // 43
  s.amount(K::losses_as_zero, 52, a[amount::gambling_winnings]);                         // 44
  s.amount(K::losses_as_zero, 52, a[amount::alimony_received]);                          // 45
  s.amount(K::losses_as_zero, 52, a[amount::other_income]);                              // 46
  // The subtotal comes from the record and is not added up from the four inner-column amounts
  // above it. A change to what those lines print does not change this number.
  s.amount(K::losses_as_zero, 67, a[amount::other_income_subtotal]);                     // 47
  s.amount(K::always, 67, a[amount::total_income]);                                      // 48
  s.amount(K::blank_when_zero, 67, a[amount::other_retirement_exclusion]);               // 49
  s.amount(K::always, 67, a[amount::gross_income]);                                      // 50
  s.free_number(27, a[amount::exemption_count]);                                         // 51
  s.amount(K::blank_when_zero, 44, a[amount::regular_exemption_amount]);
  s.free_number(27, a[amount::dependent_count]);  // 52
  s.amount(K::blank_when_zero, 44, a[amount::dependent_exemption_amount]);
  s.amount(K::always, 52, a[amount::total_exemption_amount]);       // 53
  s.amount(K::blank_when_zero, 52, a[amount::medical_deduction]);   // 54
  s.amount(K::blank_when_zero, 52, a[amount::alimony_paid]);        // 55
  s.amount(K::always, 67, a[amount::exemptions_and_deductions]);    // 56
  s.amount(K::always, 67, a[amount::taxable_income]);               // 57
  s.amount(K::always, 67, a[amount::tax]);                          // 58
  s.amount(K::blank_when_zero, 67, a[amount::other_state_credit]);  // 59
  s.amount(K::always, 67, a[amount::tax_after_credit]);             // 60
  s.amount(K::always, 67, a[amount::use_tax]);                      // 61
  s.amount(K::always, 67, a[amount::balance_of_tax]);               // 62
  s.page_end();
}

void nj1040_page2(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const FirmFields& firm = s.firm();
  s.page_start(kvs::nj1040_page2);
  s.skip_lines(1);                                                                 // 3
  s.amount(K::always, 67, a[amount::balance_of_tax]);                              // 4
  // The amount is printed with at, which leaves the line open, because the NJ-2210 mark may follow
  // at column 69. The if and else below finish the line in either case, so it is sent once even
  // with no withholding and no mark.
  if (a[amount::nj_withheld] != 0) s.at(52, amount_text(a[amount::nj_withheld]));  // 5
  if (r.answers[answer::nj2210_attached] == "Y")
    s.at_end(69, "X");
  else
    s.line_end();
  s.amount(K::blank_when_zero, 52, a[amount::nj_estimated_payments]);          // 6
  s.amount(K::blank_when_zero, 52, a[amount::excess_unemployment_insurance]);  // 7
  s.amount(K::blank_when_zero, 52, a[amount::excess_disability_insurance]);    // 8
  s.amount(K::always, 67, a[amount::total_payments]);                          // 9
  s.amount(K::blank_when_zero, 67, a[amount::balance_due]);                    // 10
  s.skip_lines(1);                                                             // 11
  s.amount(K::blank_when_zero, 67, a[amount::overpayment]);                    // 12
  s.skip_lines(1);                                                             // 13
  // This amount is kept with the estimate figures, not with the item amounts that surround it on
  // the page, and is single precision, hence the widening.
  const double applied = single(r.estimate_figures[estimate::overpayment_applied]);
  s.amount(K::blank_when_zero, 52, applied);                            // 14
  s.skip_lines(1);                                                      // 15
  s.amount(K::blank_when_zero, 52, a[amount::wildlife_fund]);           // 16
  s.amount(K::blank_when_zero, 52, a[amount::childrens_trust_fund]);    // 17
  s.skip_lines(2);                                                      // 18-19
  s.amount(K::blank_when_zero, 52, a[amount::vietnam_veterans_fund]);   // 20
  s.amount(K::blank_when_zero, 67, a[amount::taken_from_overpayment]);  // 21
  s.amount(K::blank_when_zero, 67, a[amount::refund]);                  // 22
  s.skip_lines(1);                                                      // 23
  s.amount(K::blank_when_zero, 67, a[amount::homestead_gross_income]);  // 24
  s.skip_lines(2);                                                      // 25-26
  if (a[amount::spouse_income] != 0) s.at(56, "X");                     // 27
  s.amount(K::blank_when_zero, 67, a[amount::spouse_income]);
  // The combined income is summed here and not read from the record: 30000 and 5000 print 35000.
  // Without spouse income the line above stays empty and this one repeats the homestead gross
  // income.
  s.amount(K::blank_when_zero, 67,  // 28
           a[amount::homestead_gross_income] + a[amount::spouse_income]);
  s.skip_lines(3);                                                  // 29-31
  s.at_end(15, r.answers[answer::nj_address]);                      // 32
  s.at_end(15, r.answers[answer::nj_municipality]);                 // 33
  const std::string& designation = r.answers[answer::designation];  // 34
  // The three letters share one printed line, so the chain must end it exactly once. An empty or
  // different designation falls through to the empty line.
  if (designation == "H")
    s.at_end(33, "X");
  else if (designation == "T")
    s.at_end(46, "X");
  else if (designation == "B")
    s.at_end(56, "X");
  else
    s.line_end();
  s.skip_lines(1);                                                  // 35
  // Block, lot and the rest are cut from one text by position: characters 1-12, 14-21, 23-34,
  // 36-43 and 45-56, with one separator skipped between neighbouring pieces. The order of the
  // pieces is the order of the mask's fields.
  const std::string& where = r.answers[answer::property_location];  // 36
  s.at_end(1, format(block_lot_mask, {characters(where, 1, 12), characters(where, 14, 21),
                                      characters(where, 23, 34), characters(where, 36, 43),
                                      characters(where, 45, 56)}));
  // Without a designation the four questions below are left unmarked; otherwise an unanswered
  // question would show as a no, since anything but "Y" selects column 14. The loop still sends
  // its four lines, with empty text.
  const std::string homestead_mark = designation.empty() ? "" : "X";
  for (int q : {answer::more_than_one_residence, answer::shared_ownership,  // 37-40
                answer::multiple_dwelling_units, answer::shared_rent})
    s.at_end(r.answers[q] == "Y" ? 9 : 14, homestead_mark);
  s.skip_lines(4);                                                  // 41-44
  s.amount(K::blank_when_zero, 67, a[amount::property_taxes]);      // 45
  s.skip_lines(1);                                                  // 46
  s.amount(K::blank_when_zero, 52, a[amount::property_taxes_hra]);  // 47
  s.amount(K::blank_when_zero, 49, a[amount::days_as_owner]);       // 48
  s.amount(K::blank_when_zero, 67, a[amount::rent_paid]);           // 49
  s.skip_lines(1);                                                  // 50
  s.amount(K::blank_when_zero, 52, a[amount::rent_paid_hra]);       // 51
  s.amount(K::blank_when_zero, 49, a[amount::days_as_tenant]);      // 52
  s.skip_lines(4);                                                  // 53-56
  // The test is inverted: the X appears when the answer is not "Y", so an unanswered question is
  // marked too.
  if (r.answers[answer::forms_needed] != "Y")
    s.at_end(53, "X");
  else
    s.line_end();                                                // 57
  s.skip_lines(1);                                               // 58
  s.at_end(47, firm.preparer_id);                                // 59
  s.at_end(10, firm.name);                                       // 60
  s.at_end(10, firm.street);                                     // 61
  // City, state and ZIP are joined and held to 36 characters, so they end by column 45, before the
  // firm ID at 47. A 25-character city, a two-letter state and a ten-character ZIP make 39
  // characters, so the last three of the ZIP are dropped.
  s.at(10, characters(firm.city_line + " " + firm.zip, 1, 36));  // 62
  s.at_end(47, firm.firm_id);
  s.page_end();
}

// Unlike the resident form, this page holds the payments, the refund and the preparer's block as
// well, which leaves page 2 for the income detail and schedules. Its columns differ slightly from
// nj1040_page1, so a position cannot be copied from one to the other.
void nj1040nr_page1(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const auto& f = r.figures;
  const FirmFields& firm = s.firm();
  // The record holds a fraction, and the form shows a percentage: 0.375 prints as 37.50. Both
  // lines of the tax computation further down use this one value.
  const double percentage = single(f[figure::nonresident_percentage]) * 100;
  s.page_start(kvs::nj1040nr_page1);
  s.skip_lines(3);  // 3-5
  if (r.answers[answer::extension_attached] == "Y")
    s.at_end(29, "X");
  else
    s.line_end();          // 6
  s.skip_lines(1);         // 7
  s.at(7, r.taxpayer_id);  // 8
  s.at_end(26, client_name_line(r));
  s.skip_lines(1);       // 9
  s.at(7, r.spouse_id);  // 10
  s.at_end(26, r.street_address);
  s.skip_lines(1);                              // 11
  s.at(7, r.answers[answer::residency_state]);  // 12
  s.at_end(26, r.city_state_zip);
  if (r.filing_status == 2) s.at(59, "X");  // 13
  s.amount(K::always, 63, a[amount::regular_exemptions]);
  s.at(10, status_mark(r, 1));  // 14
  if (r.taxpayer_age >= 65) s.at(51, "X");
  if (r.spouse_age >= 65) s.at(59, "X");
  s.amount(K::blank_when_zero, 63, a[amount::age_exemptions]);
  s.at(10, status_mark(r, 2));  // 15
  if (r.answers[answer::taxpayer_blind] == "Y") s.at(51, "X");
  if (r.answers[answer::spouse_blind] == "Y") s.at(59, "X");
  s.amount(K::blank_when_zero, 63, a[amount::blind_exemptions]);
  s.at(10, status_mark(r, 3));  // 16
  s.amount(K::blank_when_zero, 69, a[amount::dependent_children]);
  if (r.filing_status == 3) s.at(10, r.spouse_name + " " + r.spouse_id);  // 17
  s.amount(K::blank_when_zero, 69, a[amount::other_dependents]);
  s.amount(K::blank_when_zero, 63, a[amount::dependents_at_college]);  // 18
  s.at_end(10, status_mark(r, 4));                                     // 19
  s.at(10, status_mark(r, 5));                                         // 20
  s.free_number(70, a[amount::exemption_count]);
  s.free_number(76, a[amount::dependent_count]);
  s.line_end();
  s.at(51, r.answers[answer::residency_from]);  // 21
  s.at_end(68, r.answers[answer::residency_to]);
  s.skip_lines(1);                                                     // 22
  s.at_end(r.taxpayer_checkoff == "Y" ? 50 : 58, "X");                 // 23
  s.at_end(r.spouse_checkoff == "Y" ? 50 : 58, joint_mark(r));         // 24
  s.skip_lines(2);                                                     // 25-26
  // pair finishes its line with two numbers, the full amount and the NJ-source figure beside it.
  // The leading flag asks for the line to be printed even at zero.
  s.pair(true, 52, a[amount::total_income], f[figure::total_income]);  // 27
  s.pair(false, 52, a[amount::other_retirement_exclusion],             // 28
         f[figure::other_retirement_exclusion]);
  s.pair(true, 52, a[amount::gross_income], f[figure::gross_income]);  // 29
  s.free_number(22, a[amount::exemption_count]);                       // 30
  s.amount(K::always, 33, a[amount::regular_exemption_amount]);
  s.free_number(22, a[amount::dependent_count]);  // 31
  s.amount(K::always, 33, a[amount::dependent_exemption_amount]);
  s.amount(K::always, 52, a[amount::total_exemption_amount]);              // 32
  s.skip_lines(1);                                                         // 33
  s.amount(K::blank_when_zero, 52, a[amount::medical_deduction]);          // 34
  s.amount(K::blank_when_zero, 52, a[amount::alimony_paid]);               // 35
  s.amount(K::blank_when_zero, 52, a[amount::exemptions_and_deductions]);  // 36
  s.amount(K::always, 52, a[amount::taxable_income]);                      // 37
  s.amount(K::always, 52, a[amount::tax_before_proration]);                // 38
  // These three lines set out the proration: NJ gross income with the percentage, the full gross
  // income under it, then the tax before proration with the same percentage. The resulting tax at
  // column 67 is the stored amount and is not recomputed from them.
  s.at_end(27,                                                             // 39
           format("##########,   ###.##", {single(f[figure::gross_income]), percentage}));
  s.at_end(27, format("##########,", {a[amount::gross_income]}));                          // 40
  s.at(32, format("##########,  ###.##", {a[amount::tax_before_proration], percentage}));  // 41
  s.amount(K::always, 67, a[amount::tax]);
  if (a[amount::nj_withheld] != 0) s.at(52, amount_text(a[amount::nj_withheld]));  // 42
  if (r.answers[answer::nj2210_attached] == "Y")
    s.at_end(69, "X");
  else
    s.line_end();
  s.amount(K::blank_when_zero, 52, a[amount::nj_estimated_payments]);          // 43
  s.amount(K::blank_when_zero, 52, a[amount::excess_unemployment_insurance]);  // 44
  s.amount(K::blank_when_zero, 52, a[amount::excess_disability_insurance]);    // 45
  s.amount(K::always, 67, a[amount::total_payments]);                          // 46
  s.amount(K::blank_when_zero, 67, a[amount::balance_due]);                    // 47
  s.amount(K::blank_when_zero, 67, a[amount::overpayment]);                    // 48
  s.skip_lines(1);                                                             // 49
  const double applied = single(r.estimate_figures[estimate::overpayment_applied]);
  s.amount(K::blank_when_zero, 52, applied);                            // 50
  s.amount(K::blank_when_zero, 52, a[amount::wildlife_fund]);           // 51
  s.amount(K::blank_when_zero, 52, a[amount::childrens_trust_fund]);    // 52
  s.amount(K::blank_when_zero, 52, a[amount::vietnam_veterans_fund]);   // 53
  s.amount(K::blank_when_zero, 67, a[amount::taken_from_overpayment]);  // 54
  s.amount(K::blank_when_zero, 67, a[amount::refund]);                  // 55
  s.skip_lines(4);                                                      // 56-59
  s.at_end(53, firm.preparer_id);                                       // 60
  s.at(14, firm.name);                                                  // 61
  s.at_end(51, firm.firm_id);
  s.page_end();
}

void nj1040nr_page2(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const auto& f = r.figures;
  // An amount and its NJ-source figure, which share their slot numbers.
  auto pair_of = [&](bool always, int n) { s.pair(always, 55, a[n], single(f[n])); };
  s.page_start(kvs::nj1040nr_page2);
  s.skip_lines(4);                                                           // 3-6
  // Each n indexes both item_amounts and figures, so only entries whose numbers agree in the two
  // arrays may be added here. The list order is the order of the printed lines.
  for (int n : {amount::wages, amount::taxable_interest, amount::dividends,  // 7-13
                amount::business_profits, amount::property_gains, amount::rents_and_royalties,
                amount::gambling_winnings})
    pair_of(false, n);
  // The test looks at the amounts before the exclusion. A pension of 10000 fully excluded
  // therefore still prints its line, with a net of zero, and only a return without pensions in
  // either column gets an empty one.
  if (a[amount::pensions] != 0 || f[figure::pensions] != 0)  // 14
    s.pair(true, 55, a[amount::pensions] - a[amount::pension_exclusion],
           single(f[figure::pensions]) - single(f[figure::pension_exclusion]));
  else
    s.skip_lines(1);
  for (int n : {amount::partnership_income, amount::s_corporation_income,  // 15-17
                amount::alimony_received})
    pair_of(false, n);
  // At most 27 characters are taken, so the text covers columns 25 to 51 and stays clear of the
  // amounts that start at 55.
  s.at(25, characters(r.answers[answer::other_income], 1, 27));  // 18
  pair_of(false, amount::other_income);
  pair_of(true, amount::total_income);                                                      // 19
  s.skip_lines(5);                                                                          // 20-24
  for (int k = 1; k <= 3; ++k) schedule_b_line(s, k);                                       // 25-27
  s.amount(K::blank_when_zero, 67, single(f[figure::capital_gain_distributions]));          // 28
  s.amount(K::blank_when_zero, 67, single(f[figure::other_net_gains]));                     // 29
  s.amount(K::losses_as_zero, 67, single(f[figure::schedule_b_total]));                     // 30
  s.skip_lines(4);                                                                          // 31-34
  for (int k = 1; k <= 3; ++k) schedule_c_line(s, nr_schedule_c_mask, k);                   // 35-37
  schedule_c_totals(s, nr_schedule_c_mask);                                                 // 38
  s.amount(K::losses_as_zero, 67, single(f[figure::schedule_c_total]));                     // 39
  s.skip_lines(1);                                                                          // 40
  s.amount(K::blank_when_zero, 67, a[amount::medical_expenses]);                            // 41
  s.amount(K::blank_when_zero, 67, a[amount::medical_threshold]);                           // 42
  s.amount(K::blank_when_zero, 67, a[amount::medical_deduction]);                           // 43
  s.skip_lines(3);                                                                          // 44-46
  for (int n : {figure::wages_to_allocate, figure::days_in_year, figure::non_working_days,  // 47-52
                figure::working_days, figure::days_worked_outside, figure::days_worked_in_nj})
    s.amount(K::blank_when_zero, 67, single(f[n]));
  // The two lines form a fraction: days worked in NJ above, working days directly below at the
  // same column 23, with the wages and the allocated result beside the upper number. Either branch
  // sends two lines.
  if (f[figure::wages_to_allocate] != 0 || f[figure::days_worked_in_nj] != 0) {  // 53-54
    s.at_end(23, format(wage_allocation_mask,
                        {single(f[figure::days_worked_in_nj]), single(f[figure::wages_to_allocate]),
                         single(f[figure::allocated_wages])}));
    s.at_end(23, amount_text(single(f[figure::working_days])));
  } else {
    s.line_end();
    s.line_end();
  }
  s.skip_lines(5);                // 55-59
  for (int k = 1; k <= 2; ++k) {  // 60-61
    // Only the amount to allocate is tested, so a business name without one is not printed. The
    // empty line has to be sent before continue, or the second business would move up into the
    // first one's place.
    if (f[figure::business_to_allocate(k)] == 0) {
      s.line_end();
      continue;
    }
    s.at_end(1, format(business_allocation_mask, {r.answers[answer::business_line(k)],
                                                  single(f[figure::business_to_allocate(k)]),
                                                  single(f[figure::business_percentage(k)]) * 100,
                                                  single(f[figure::business_allocated(k)])}));
  }
  s.page_end();
}

// Form code 2 selects the nonresident pages; any other code, including zero, prints the resident
// form. The order of the pages is left to two_pages.
void print_return(Sheet& s) {
  if (s.record().nj_form_code == 2)
    two_pages(s, nj1040nr_page1_place, nj1040nr_page1, nj1040nr_page2_place, nj1040nr_page2);
  else
    two_pages(s, nj1040_page1_place, nj1040_page1, nj1040_page2_place, nj1040_page2);
}

void print_schedules(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const auto& f = r.figures;
  s.page_start(kvs::njabc_page);
  s.skip_lines(1);               // 3
  s.at(5, client_name_line(r));  // 4
  s.at_end(63, r.taxpayer_id);
  s.skip_lines(3);                                                                     // 5-7
  // The section is left empty only when both amounts are zero; income taxed elsewhere with no tax
  // paid still prints. Both branches must come to ten lines, because the schedules below are
  // positioned by count.
  if (a[amount::income_taxed_elsewhere] == 0 && a[amount::tax_paid_elsewhere] == 0) {  // 8-17
    s.skip_lines(10);
  } else {
    s.at_end(47, r.answers[answer::other_state]);                // 8
    s.amount(K::always, 67, a[amount::income_taxed_elsewhere]);  // 9
    s.skip_lines(1);                                             // 10
    s.amount(K::always, 67, a[amount::credit_income_base]);      // 11
    s.at_end(25, format(credit_computation_mask,                 // 12
                        {a[amount::income_taxed_elsewhere], a[amount::tax]}));
    // The income base is printed a second time, directly under the amounts of the line above, to
    // stand as the divisor. The limit at column 67 is read from the record.
    s.at(25, amount_text(a[amount::credit_income_base]));  // 13
    s.amount(K::always, 67, a[amount::credit_limit]);
    s.skip_lines(1);                                         // 14
    s.amount(K::always, 67, a[amount::tax_paid_elsewhere]);  // 15
    s.skip_lines(1);                                         // 16
    s.amount(K::always, 67, a[amount::other_state_credit]);  // 17
  }
  s.skip_lines(9);                // 18-26
  // Every schedule line is preceded by an empty one, so five of them take ten printed lines
  // whether or not they hold amounts. The Schedule C loop below has the same spacing.
  for (int k = 1; k <= 5; ++k) {  // 27-36
    s.skip_lines(1);
    schedule_b_line(s, k);
  }
  s.amount(K::blank_when_zero, 67, single(f[figure::capital_gain_distributions]));  // 37
  s.amount(K::blank_when_zero, 67, single(f[figure::other_net_gains]));             // 38
  s.amount(K::losses_as_zero, 67, single(f[figure::schedule_b_total]));             // 39
  s.skip_lines(7);                                                                  // 40-46
  for (int k = 1; k <= 5; ++k) {                                                    // 47-56
    s.skip_lines(1);
    schedule_c_line(s, abc_schedule_c_mask, k);
  }
  schedule_c_totals(s, abc_schedule_c_mask);                             // 57
  s.amount(K::losses_as_zero, 67, single(f[figure::schedule_c_total]));  // 58
  s.page_end();
}

// Prints the vouchers from 4 down to 1: the fourth alone at the foot of the first page, then 3, 2
// and 1 down the second. A federal-only estimate sends no page at all.
void print_estimates(Sheet& s) {
  const Record& r = s.record();
  if (r.federal_estimate_only == "Y") return;
  const auto& e = r.estimate_figures;
  s.page_start(kvs::estimate_page1);
  s.skip_lines(50);                               // 3-52
  voucher_block(s, e[estimate::voucher_due(4)]);  // 53-61
  s.page_end();
  s.page_start(kvs::estimate_page2);
  s.skip_lines(7);                                // 3-9
  voucher_block(s, e[estimate::voucher_due(3)]);  // 10-18
  s.skip_lines(12);                               // 19-30
  voucher_block(s, e[estimate::voucher_due(2)]);  // 31-39
  s.skip_lines(13);                               // 40-52
  voucher_block(s, e[estimate::voucher_due(1)]);  // 53-61
  s.page_end();
}

}  // namespace kvs::print
