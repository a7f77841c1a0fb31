// The form pages, line by line. Each page sends exactly its number of lines for texts
// that fit their room: every conditional line prints its content or an empty line.
#include "forms.h"

#include "failure.h"
#include "masks.h"

namespace kvs::print {
namespace {

// Each backslash is doubled by C++ escaping, so a mask is longer in the source than the text it
// stands for. Count columns on the unescaped text: two doubled backslashes with six blanks between
// them are 8 positions, not 10.
constexpr const char* block_lot_mask =
    "          \\         \\ \\       \\    \\         \\ \\       \\      \\         \\";
// The three text fields are 20, 8 and 8 positions wide, the same widths as the slices
// schedule_b_line cuts. They touch each other with no blank between, so a change to a slice needs
// the same change here or the amounts leave their columns.
constexpr const char* schedule_b_mask =
    "      \\                  \\\\      \\\\      \\#########,  #########,  #########,";
constexpr const char* nr_schedule_c_mask =
    "      \\                     \\##########,  #########,  #########,  #########,";
// Differs from the nonresident mask by one more position in the text field and one blank fewer
// before the last amount. The first three amounts therefore stand one column further right, while
// the fourth ends in the same column on both forms.
constexpr const char* abc_schedule_c_mask =
    "      \\                      \\##########,  #########,  #########, #########,";
constexpr const char* wage_allocation_mask = "#########,      #########,    #########,";
constexpr const char* business_allocation_mask =
    "             \\    \\    #########,   ###.##   ##########,";
constexpr const char* credit_computation_mask = "#########,      #########,";

using K = Kind;

// The empty text matters as much as the X: callers pass the result on unconditionally, so the line
// is sent whether or not the status matches. With k running from 1 to 5 on a page, at most one of
// the five positions is marked.
std::string status_mark(const Record& r, int k) { return r.filing_status == k ? "X" : ""; }
std::string joint_mark(const Record& r) { return r.filing_status == 2 ? "X" : ""; }
// Widening a float to double is exact, so no rounding happens here. The value does keep its
// single-precision error: 0.1 held as a float arrives as about 0.1000000015.
double single(float value) { return static_cast<double>(value); }

// A Schedule B line for line k (1 to 5) or an empty line when its amounts are all zero.
void schedule_b_line(Sheet& s, int k) {
  const Record& r = s.record();
  // k counts from 1, so the rows occupy figures 51-55 (price), 56-60 (basis) and 41-45 (gain); row
  // 3 is 53, 58 and 43. The blocks adjoin, so a k of 6 would silently take row 1's basis as a
  // price and the value at 46 as a gain.
  const double price = r.figures[50 + k], basis = r.figures[55 + k], gain = r.figures[40 + k];
  // Only the amounts decide. A description whose three amounts are all zero is not printed, but
  // its line is still ended so that the lines below keep their places.
  if (price == 0 && basis == 0 && gain == 0) {
    s.line_end();
    return;
  }
  // One answer holds all three texts at fixed positions: 1-20, 22-29 and 31-38. Positions 21 and
  // 30 separate them and are not printed.
  const std::string& text = r.answers[30 + k];
  s.at_end(1, format(schedule_b_mask, {characters(text, 1, 20), characters(text, 22, 29),
                                       characters(text, 31, 38), price, basis, gain}));
}

// A Schedule C line of four amounts with its text, or an empty line when all are zero.
void schedule_c_line(Sheet& s, const char* mask, const std::string& text, float rents,
                     float royalties, float patents, float copyrights) {
  // Each amount is tested on its own rather than as a sum, so a row with 100 and -100 still
  // prints.
  if (rents == 0 && royalties == 0 && patents == 0 && copyrights == 0) {
    s.line_end();
    return;
  }
  s.at_end(1, format(mask, {text, single(rents), single(royalties), single(patents),
                            single(copyrights)}));
}

// Picks the stored values for row k, counted from 1: the text from answers 26-30, the amounts from
// figures 61-65, 66-70, 71-75 and 76-80. Row 2, for example, takes answer 27 and figures 62, 67,
// 72 and 77. The longer overload then decides between a printed and an empty line.
void schedule_c_line(Sheet& s, const char* mask, int k) {
  const Record& r = s.record();
  const auto& f = r.figures;
  schedule_c_line(s, mask, r.answers[25 + k], f[60 + k], f[65 + k], f[70 + k], f[75 + k]);
}

// The totals are read as stored in figures 81-84; nothing is added up here, so they need not match
// the rows on the page. Using the caller's mask keeps them in the same columns as that form's
// rows.
void schedule_c_totals(Sheet& s, const char* mask) {
  const auto& f = s.record().figures;
  schedule_c_line(s, mask, "", f[81], f[82], f[83], f[84]);
}

// Nine lines of one estimate voucher with the amount v.
void voucher_block(Sheet& s, float v) {
  // The body captures the sheet and the amount by reference, so it is valid only while this call
  // is running. It must end exactly nine lines, because print_estimates spaces the vouchers on
  // that count: one for the ids, one empty, three for name and address, three empty, one for the
  // amount.
  s.routine([&] {
    Place place(voucher_block_place);
    const Record& r = s.record();
    s.at(9, r.taxpayer_id);
    s.at_end(27, r.spouse_id);
    s.line_end();
    s.at_end(5, client_name_line(r));
    s.at_end(5, r.street_address);
    s.at_end(5, r.city_state_zip);
    for (int i = 0; i < 3; ++i) s.line_end();
    // A value of 3 leaves the amount off while the ids, name and address still print. The other
    // branch ends the line all the same, which keeps the block at nine lines.
    if (r.estimate_figures[22] != 3)
      s.at_end(55, amount_text(single(v)));
    else
      s.line_end();
  });
}

// Runs two page bodies, each as a routine of its own under its own place number. The number
// belongs to the page and not to its turn: when the resident return is printed in reverse, place
// 4220 comes first and 4210 second.
void two_pages(Sheet& s, int first_place, void (*first)(Sheet&), int second_place,
               void (*second)(Sheet&)) {
  auto page = [&](int place_number, void (*body)(Sheet&)) {
    s.routine([&] {
      Place place(place_number);
      body(s);
    });
  };
  // Only the exact text FORWARD prints the first page first. Any other value, an empty one
  // included, gives the reverse order.
  if (s.record().page_order == "FORWARD") {
    page(first_place, first);
    page(second_place, second);
  } else {
    page(second_place, second);
    page(first_place, first);
  }
}

}  // namespace

// Shared by the first page of both returns, the schedules page and every voucher, so a change in
// the format shows on all of them. The text is not cut here; its length has to suit the narrowest
// place it is printed in.
std::string client_name_line(const Record& r) {
  std::string line = r.last_name + ", " + r.first_name;
  if (r.filing_status == 2) line += " & " + r.spouse_first_name;
  return line;
}

// The numbers at the right margin give the printed line a statement belongs to, counting from 3
// because page_start accounts for the first two. Calls to at and free_number leave the line open,
// while at_end, amount and line_end finish it. Each path through a condition must therefore finish
// the same number of lines, or everything below shifts on the form. A new line has to be taken out
// of a neighbouring skip_lines.
void nj1040_page1(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  s.page_start("LNJ10401", "NJ1040-1 [");
  s.skip_lines(6);                                                  // 3-8
  if (r.answers[2] == "Y") s.at_end(29, "X"); else s.line_end();    // 9
  s.skip_lines(1);                                                  // 10
  s.at(11, r.taxpayer_id);                                          // 11
  s.at_end(30, client_name_line(r));
  s.skip_lines(1);                                                  // 12
  s.at(11, r.spouse_id);                                            // 13
  s.at_end(30, r.street_address);
  s.skip_lines(1);                                                  // 14
  // The cut to 16 characters keeps this text within columns 11-26, clear of the address that
  // starts at 30 on the same line.
  s.at(11, characters(r.answers[6], 1, 16));                        // 15
  s.at_end(30, r.city_state_zip);
  s.skip_lines(4);                                                  // 16-19
  s.at(14, status_mark(r, 1));                                      // 20
  // The mark is optional, but the line is not: the amount that follows finishes it in either case.
  // The lines below that carry optional marks rely on the same order.
  if (r.filing_status == 2) s.at(58, "X");
  s.amount(K::always, 62, a[21]);
  s.at(14, status_mark(r, 2));                                      // 21
  if (r.taxpayer_age >= 65) s.at(50, "X");
  // The spouse's age is tested without regard to the filing status, so the mark depends on the
  // stored age alone. The limit is inclusive: 65 is marked, 64 is not.
  if (r.spouse_age >= 65) s.at(58, "X");
  s.amount(K::blank_when_zero, 62, a[22]);
  s.at(14, status_mark(r, 3));                                      // 22
  if (r.answers[4] == "Y") s.at(50, "X");
  if (r.answers[5] == "Y") s.at(58, "X");
  s.amount(K::blank_when_zero, 62, a[23]);
  if (r.filing_status == 3) s.at(11, r.spouse_name + "," + r.spouse_id);  // 23
  s.amount(K::blank_when_zero, 69, a[24]);
  s.amount(K::blank_when_zero, 69, a[25]);                          // 24
  s.at(14, status_mark(r, 4));                                      // 25
  s.amount(K::blank_when_zero, 62, a[26]);
  s.at_end(14, status_mark(r, 5));                                  // 26
  s.free_number(69, a[27]);                                         // 27
  s.free_number(76, a[28]);
  s.line_end();
  s.at(50, r.answers[7]);                                           // 28
  s.at_end(63, r.answers[8]);
  s.skip_lines(1);                                                  // 29
  // Anything but Y, an unanswered question included, puts the mark in the second column.
  s.at_end(r.taxpayer_checkoff == "Y" ? 55 : 62, "X");              // 30
  // The spouse's answer chooses the column, but the mark itself exists only for status 2. On other
  // returns the line goes out empty.
  s.at_end(r.spouse_checkoff == "Y" ? 55 : 62, joint_mark(r));      // 31
  s.amount(K::losses_as_zero, 67, a[1]);                            // 32
  s.amount(K::losses_as_zero, 67, a[2]);                            // 33
  s.amount(K::losses_as_zero, 52, a[3]);                            // 34
  s.amount(K::losses_as_zero, 67, a[4]);                            // 35
  s.amount(K::losses_as_zero, 67, a[5]);                            // 36
  s.amount(K::losses_as_zero, 67, a[6]);                            // 37
  s.amount(K::losses_as_zero, 52, a[7]);                            // 38
  s.amount(K::losses_as_zero, 52, a[8]);                            // 39
  // This difference is not stored in the record; it is worked out from the two amounts printed
  // just above. With 500 and 120 there, the line shows 380.
  s.amount(K::blank_when_zero, 67, a[7] - a[8]);                    // 40
  s.amount(K::losses_as_zero, 67, a[9]);                            // 41
  // The items follow the order of the form and not that of the array: 13 comes before 10, 11 and
  // 12, and then 16. A loop over consecutive indexes would put amounts on the wrong lines.
  s.amount(K::losses_as_zero, 67, a[13]);                           // 42
  s.amount(K::losses_as_zero, 52, a[10]);                           // 43
  s.amount(K::losses_as_zero, 52, a[11]);                           // 44
  s.amount(K::losses_as_zero, 52, a[12]);                           // 45
  s.amount(K::losses_as_zero, 52, a[16]);                           // 46
  s.amount(K::losses_as_zero, 67, a[19]);                           // 47
  s.amount(K::always, 67, a[20]);                                   // 48
  s.amount(K::blank_when_zero, 67, a[17]);                          // 49
  s.amount(K::always, 67, a[30]);                                   // 50
  s.free_number(27, a[27]);                                         // 51
  s.amount(K::blank_when_zero, 44, a[60]);
  s.free_number(27, a[28]);                                         // 52
  s.amount(K::blank_when_zero, 44, a[61]);
  s.amount(K::always, 52, a[76]);                                   // 53
  s.amount(K::blank_when_zero, 52, a[63]);                          // 54
  s.amount(K::blank_when_zero, 52, a[33]);                          // 55
  s.amount(K::always, 67, a[64]);                                   // 56
  s.amount(K::always, 67, a[66]);                                   // 57
  s.amount(K::always, 67, a[67]);                                   // 58
  s.amount(K::blank_when_zero, 67, a[47]);                          // 59
  s.amount(K::always, 67, a[68]);                                   // 60
  s.amount(K::always, 67, a[36]);                                   // 61
  s.amount(K::always, 67, a[69]);                                   // 62
  s.page_end();
}

void nj1040_page2(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const FirmFields& firm = s.firm();
  s.page_start("LNJ10402", "NJ1040-2 [");
  s.skip_lines(1);                                                  // 3
  s.amount(K::always, 67, a[69]);                                   // 4
  // Written with at instead of amount because amount would end the line, and the mark in column 69
  // still has to go on it. The zero test stands in for the blank_when_zero kind.
  if (a[37] != 0) s.at(52, amount_text(a[37]));                     // 5
  if (r.answers[3] == "Y") s.at_end(69, "X"); else s.line_end();
  s.amount(K::blank_when_zero, 52, a[38]);                          // 6
  s.amount(K::blank_when_zero, 52, a[39]);                          // 7
  s.amount(K::blank_when_zero, 52, a[40]);                          // 8
  s.amount(K::always, 67, a[70]);                                   // 9
  s.amount(K::blank_when_zero, 67, a[71]);                          // 10
  s.skip_lines(1);                                                  // 11
  s.amount(K::blank_when_zero, 67, a[72]);                          // 12
  s.skip_lines(1);                                                  // 13
  s.amount(K::blank_when_zero, 52, single(r.estimate_figures[51])); // 14
  s.skip_lines(1);                                                  // 15
  s.amount(K::blank_when_zero, 52, a[41]);                          // 16
  s.amount(K::blank_when_zero, 52, a[42]);                          // 17
  s.skip_lines(2);                                                  // 18-19
  s.amount(K::blank_when_zero, 52, a[43]);                          // 20
  s.amount(K::blank_when_zero, 67, a[73]);                          // 21
  s.amount(K::blank_when_zero, 67, a[74]);                          // 22
  s.skip_lines(1);                                                  // 23
  s.amount(K::blank_when_zero, 67, a[50]);                          // 24
  s.skip_lines(2);                                                  // 25-26
  // The mark and the amount depend on the same item, so they appear or stay blank together; the
  // amount call ends the line.
  if (a[53] != 0) s.at(56, "X");                                    // 27
  s.amount(K::blank_when_zero, 67, a[53]);
  // The sum is made here from the two items printed above, for example 200 and 50 giving 250. It
  // is left blank when the sum is zero, which includes two amounts that cancel out.
  s.amount(K::blank_when_zero, 67, a[50] + a[53]);                  // 28
  s.skip_lines(3);                                                  // 29-31
  s.at_end(15, r.answers[16]);                                      // 32
  s.at_end(15, r.answers[17]);                                      // 33
  const std::string& designation = r.answers[18];                   // 34
  if (designation == "H") s.at_end(33, "X");
  else if (designation == "T") s.at_end(46, "X");
  else if (designation == "B") s.at_end(56, "X");
  else s.line_end();
  s.skip_lines(1);                                                  // 35
  // One answer carries five texts at fixed positions; 13, 22, 35 and 44 are separators and are
  // skipped. The stored layout and these slices have to change together.
  const std::string& where = r.answers[15];                         // 36
  s.at_end(1, format(block_lot_mask, {characters(where, 1, 12), characters(where, 14, 21),
                                      characters(where, 23, 34), characters(where, 36, 43),
                                      characters(where, 45, 56)}));
  const std::string homestead_mark = designation.empty() ? "" : "X";
  for (int q = 19; q <= 22; ++q)                                    // 37-40
    s.at_end(r.answers[q] == "Y" ? 9 : 14, homestead_mark);
  s.skip_lines(4);                                                  // 41-44
  s.amount(K::blank_when_zero, 67, a[54]);                          // 45
  s.skip_lines(1);                                                  // 46
  s.amount(K::blank_when_zero, 52, a[55]);                          // 47
  s.amount(K::blank_when_zero, 49, a[56]);                          // 48
  s.amount(K::blank_when_zero, 67, a[57]);                          // 49
  s.skip_lines(1);                                                  // 50
  s.amount(K::blank_when_zero, 52, a[58]);                          // 51
  s.amount(K::blank_when_zero, 49, a[59]);                          // 52
  s.skip_lines(4);                                                  // 53-56
  // The test is reversed compared with the other marks: the X appears unless the answer is Y, so
  // an unanswered question is marked too.
  if (r.answers[10] != "Y") s.at_end(53, "X"); else s.line_end();   // 57
  s.skip_lines(1);                                                  // 58
  s.at_end(47, firm.preparer_id);                                   // 59
  s.at_end(10, firm.name);                                          // 60
  s.at_end(10, firm.street);                                        // 61
  // The cut to 36 characters ends the text at column 45, ahead of the firm id at 47. City and
  // state alone can fill 25 + 1 + 10 = 36 positions, and then no part of the zip is printed; a
  // 12-letter city with a 2-letter state and a 5-digit zip takes 21 and fits whole.
  s.at(10, characters(firm.city_line + " " + firm.zip, 1, 36));     // 62
  s.at_end(47, firm.firm_id);
  s.page_end();
}

void nj1040nr_page1(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const auto& f = r.figures;
  const FirmFields& firm = s.firm();
  // The stored value is a fraction, and the masks print it as a percentage with two decimals: 0.25
  // becomes 25.00. It is widened before the multiplication, so the product is made in double
  // precision.
  const double percentage = single(f[29]) * 100;
  s.page_start("LNJNR-1", "NJNR-1 [");
  s.skip_lines(3);                                                  // 3-5
  if (r.answers[2] == "Y") s.at_end(29, "X"); else s.line_end();    // 6
  s.skip_lines(1);                                                  // 7
  s.at(7, r.taxpayer_id);                                           // 8
  s.at_end(26, client_name_line(r));
  s.skip_lines(1);                                                  // 9
  s.at(7, r.spouse_id);                                             // 10
  s.at_end(26, r.street_address);
  s.skip_lines(1);                                                  // 11
  s.at(7, r.answers[9]);                                            // 12
  s.at_end(26, r.city_state_zip);
  if (r.filing_status == 2) s.at(59, "X");                          // 13
  s.amount(K::always, 63, a[21]);
  s.at(10, status_mark(r, 1));                                      // 14
  if (r.taxpayer_age >= 65) s.at(51, "X");
  if (r.spouse_age >= 65) s.at(59, "X");
  s.amount(K::blank_when_zero, 63, a[22]);
  s.at(10, status_mark(r, 2));                                      // 15
  if (r.answers[4] == "Y") s.at(51, "X");
  if (r.answers[5] == "Y") s.at(59, "X");
  s.amount(K::blank_when_zero, 63, a[23]);
  s.at(10, status_mark(r, 3));                                      // 16
  s.amount(K::blank_when_zero, 69, a[24]);
  if (r.filing_status == 3) s.at(10, r.spouse_name + " " + r.spouse_id);  // 17
  s.amount(K::blank_when_zero, 69, a[25]);
  s.amount(K::blank_when_zero, 63, a[26]);                          // 18
  s.at_end(10, status_mark(r, 4));                                  // 19
  s.at(10, status_mark(r, 5));                                      // 20
  s.free_number(70, a[27]);
  s.free_number(76, a[28]);
  s.line_end();
  s.at(51, r.answers[7]);                                           // 21
  s.at_end(68, r.answers[8]);
  s.skip_lines(1);                                                  // 22
  s.at_end(r.taxpayer_checkoff == "Y" ? 50 : 58, "X");              // 23
  s.at_end(r.spouse_checkoff == "Y" ? 50 : 58, joint_mark(r));      // 24
  s.skip_lines(2);                                                  // 25-26
  // The item amount and the figure with the same index go side by side on one line. The first
  // argument says whether the pair prints even when it is zero, as the always parameter of pair_of
  // on the next page shows.
  s.pair(true, 52, a[20], f[20]);                                   // 27
  s.pair(false, 52, a[17], f[17]);                                  // 28
  s.pair(true, 52, a[30], f[30]);                                   // 29
  s.free_number(22, a[27]);                                         // 30
  s.amount(K::always, 33, a[60]);
  s.free_number(22, a[28]);                                         // 31
  s.amount(K::always, 33, a[61]);
  s.amount(K::always, 52, a[76]);                                   // 32
  s.skip_lines(1);                                                  // 33
  s.amount(K::blank_when_zero, 52, a[63]);                          // 34
  s.amount(K::blank_when_zero, 52, a[33]);                          // 35
  s.amount(K::blank_when_zero, 52, a[64]);                          // 36
  s.amount(K::always, 52, a[66]);                                   // 37
  s.amount(K::always, 52, a[65]);                                   // 38
  s.at_end(27, format("##########,   ###.##", {single(f[30]), percentage}));  // 39
  s.at_end(27, format("##########,", {a[30]}));                     // 40
  // Left open with at because the result in column 67 belongs on the same line, and that amount
  // call ends it.
  s.at(32, format("##########,  ###.##", {a[65], percentage}));     // 41
  s.amount(K::always, 67, a[67]);
  if (a[37] != 0) s.at(52, amount_text(a[37]));                     // 42
  if (r.answers[3] == "Y") s.at_end(69, "X"); else s.line_end();
  s.amount(K::blank_when_zero, 52, a[38]);                          // 43
  s.amount(K::blank_when_zero, 52, a[39]);                          // 44
  s.amount(K::blank_when_zero, 52, a[40]);                          // 45
  s.amount(K::always, 67, a[70]);                                   // 46
  s.amount(K::blank_when_zero, 67, a[71]);                          // 47
  s.amount(K::blank_when_zero, 67, a[72]);                          // 48
  s.skip_lines(1);                                                  // 49
  s.amount(K::blank_when_zero, 52, single(r.estimate_figures[51])); // 50
  s.amount(K::blank_when_zero, 52, a[41]);                          // 51
  s.amount(K::blank_when_zero, 52, a[42]);                          // 52
  s.amount(K::blank_when_zero, 52, a[43]);                          // 53
  s.amount(K::blank_when_zero, 67, a[73]);                          // 54
  s.amount(K::blank_when_zero, 67, a[74]);                          // 55
  s.skip_lines(4);                                                  // 56-59
  s.at_end(53, firm.preparer_id);                                   // 60
  // A firm name is at most 35 characters after trimming, so from column 14 it reaches 48 at the
  // furthest and can't run into the id at 51.
  s.at(14, firm.name);                                              // 61
  s.at_end(51, firm.firm_id);
  s.page_end();
}

void nj1040nr_page2(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const auto& f = r.figures;
  // Ties both columns to one index, so an item amount can't be paired with the figure of another
  // item by mistake.
  auto pair_of = [&](bool always, int n) { s.pair(always, 55, a[n], single(f[n])); };
  s.page_start("LNJNR-2", "NJNR-2 [");
  s.skip_lines(4);                                                  // 3-6
  for (int n : {1, 2, 4, 5, 6, 10, 11}) pair_of(false, n);          // 7-13
  // The test looks at item 7 in both columns and not at the difference. With 300 less 300 the pair
  // is still printed, as zero, while a line with nothing in item 7 stays empty even if item 8
  // holds a value.
  if (a[7] != 0 || f[7] != 0)                                       // 14
    s.pair(true, 55, a[7] - a[8], single(f[7]) - single(f[8]));
  else
    s.skip_lines(1);
  for (int n : {9, 13, 12}) pair_of(false, n);                      // 15-17
  // Cut to 27 characters, the text ends at column 51, before the pair that starts at 55 and
  // finishes the line.
  s.at(25, characters(r.answers[11], 1, 27));                       // 18
  pair_of(false, 16);
  pair_of(true, 20);                                                // 19
  s.skip_lines(5);                                                  // 20-24
  // The nonresident form has room for three rows; rows 4 and 5 of the record print only on the
  // schedules page. The figures after the rows are stored values, not sums of the three rows
  // shown.
  for (int k = 1; k <= 3; ++k) schedule_b_line(s, k);               // 25-27
  s.amount(K::blank_when_zero, 67, single(f[46]));                  // 28
  s.amount(K::blank_when_zero, 67, single(f[47]));                  // 29
  s.amount(K::losses_as_zero, 67, single(f[48]));                   // 30
  s.skip_lines(4);                                                  // 31-34
  for (int k = 1; k <= 3; ++k) schedule_c_line(s, nr_schedule_c_mask, k);  // 35-37
  schedule_c_totals(s, nr_schedule_c_mask);                         // 38
  s.amount(K::losses_as_zero, 67, single(f[49]));                   // 39
  s.skip_lines(1);                                                  // 40
  s.amount(K::blank_when_zero, 67, a[32]);                          // 41
  s.amount(K::blank_when_zero, 67, a[62]);                          // 42
  s.amount(K::blank_when_zero, 67, a[63]);                          // 43
  s.skip_lines(3);                                                  // 44-46
  for (int n : {21, 22, 23, 25, 24, 26})                            // 47-52
    s.amount(K::blank_when_zero, 67, single(f[n]));
  if (f[21] != 0 || f[26] != 0) {                                   // 53-54
    s.at_end(23, format(wage_allocation_mask, {single(f[26]), single(f[21]), single(f[27])}));
    s.at_end(23, amount_text(single(f[25])));
  } else {
    s.line_end();
    s.line_end();
  }
  s.skip_lines(5);                                                  // 55-59
  for (int k = 1; k <= 2; ++k) {                                    // 60-61
    // A zero amount in figure 31 or 32 suppresses the whole row, its text included. The line has
    // to be ended before continue, or the second row would move up by one.
    if (f[30 + k] == 0) {
      s.line_end();
      continue;
    }
    // Row k takes its text from answer 12 + k, and its amount, fraction and result from figures 30
    // + k, 32 + k and 34 + k. Row 2 thus uses answer 14 and figures 32, 34 and 36, and a stored
    // fraction of 0.125 prints as 12.50.
    s.at_end(1, format(business_allocation_mask,
                       {r.answers[12 + k], single(f[30 + k]), single(f[32 + k]) * 100,
                        single(f[34 + k])}));
  }
  s.page_end();
}

// Only form code 2 selects the nonresident pages; every other value falls through to the resident
// return.
void print_return(Sheet& s) {
  if (s.record().nj_form_code == 2)
    two_pages(s, nj1040nr_page1_place, nj1040nr_page1, nj1040nr_page2_place, nj1040nr_page2);
  else
    two_pages(s, nj1040_page1_place, nj1040_page1, nj1040_page2_place, nj1040_page2);
}

// Prints all five rows of both schedules through the same helpers as the nonresident page, so a
// change in those helpers affects two forms. The Schedule C mask is this form's own.
void print_schedules(Sheet& s) {
  const Record& r = s.record();
  const auto& a = r.item_amounts;
  const auto& f = r.figures;
  s.page_start("LNJABC", "NJ-ABC [");
  s.skip_lines(1);                                                  // 3
  s.at(5, client_name_line(r));                                     // 4
  s.at_end(63, r.taxpayer_id);
  s.skip_lines(3);                                                  // 5-7
  if (a[34] == 0 && a[35] == 0) {                                   // 8-17
    s.skip_lines(10);
  } else {
    s.at_end(47, r.answers[12]);                                    // 8
    s.amount(K::always, 67, a[34]);                                 // 9
    s.skip_lines(1);                                                // 10
    s.amount(K::always, 67, a[45]);                                 // 11
    s.at_end(25, format(credit_computation_mask, {a[34], a[67]}));  // 12
    s.at(25, amount_text(a[45]));                                   // 13
    s.amount(K::always, 67, a[46]);
    s.skip_lines(1);                                                // 14
    s.amount(K::always, 67, a[35]);                                 // 15
    s.skip_lines(1);                                                // 16
    s.amount(K::always, 67, a[47]);                                 // 17
  }
  s.skip_lines(9);                                                  // 18-26
  for (int k = 1; k <= 5; ++k) {                                    // 27-36
    s.skip_lines(1);
    schedule_b_line(s, k);
  }
  s.amount(K::blank_when_zero, 67, single(f[46]));                  // 37
  s.amount(K::blank_when_zero, 67, single(f[47]));                  // 38
  s.amount(K::losses_as_zero, 67, single(f[48]));                   // 39
  s.skip_lines(7);                                                  // 40-46
  for (int k = 1; k <= 5; ++k) {                                    // 47-56
    s.skip_lines(1);
    schedule_c_line(s, abc_schedule_c_mask, k);
  }
  schedule_c_totals(s, abc_schedule_c_mask);                        // 57
  s.amount(K::losses_as_zero, 67, single(f[49]));                   // 58
  s.page_end();
}

void print_estimates(Sheet& s) {
  const Record& r = s.record();
  // Returning before page_start means that not even an empty page is begun.
  if (r.federal_estimate_only == "Y") return;
  const auto& e = r.estimate_figures;
  s.page_start("LNJEST-1", "NJEST-1 [");
  s.skip_lines(50);                                                 // 3-52
  voucher_block(s, e[42]);                                          // 53-61
  s.page_end();
  s.page_start("LNJEST-2", "NJEST-2 [");
  s.skip_lines(7);                                                  // 3-9
  voucher_block(s, e[39]);                                          // 10-18
  // The gaps between the vouchers are unequal, 12 lines here and 13 below. The second page adds up
  // to 2 + 7 + 9 + 12 + 9 + 13 + 9 = 61 lines, and its last voucher stands at 53-61 just like the
  // one on the first page.
  s.skip_lines(12);                                                 // 19-30
  voucher_block(s, e[36]);                                          // 31-39
  s.skip_lines(13);                                                 // 40-52
  voucher_block(s, e[33]);                                          // 53-61
  s.page_end();
}

}  // namespace kvs::print
