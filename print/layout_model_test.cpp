// A second, separate account of what a clean print run sends to the printer, built here
// from the page layouts alone (its own masks, line model and firm record reading), and
// compared byte for byte with what the program sends for many generated records: both
// returns, the schedules and the vouchers, line and laser printers, image files in
// LASER/ or the current directory, copies, passes, page orders and collation.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "testing/fake_platform.h"
#include "print/kvsprint.h"
#include "record/record_file.h"
#include "record/slots.h"

namespace kvs::print {
namespace {

using namespace slots;

// ---- Masks ----------------------------------------------------------------------------

using Value = std::variant<std::string, double>;

// The digits of a number field: `hashes` "#" before the point or comma, a comma flag and
// `decimals` decimals, right-aligned, "%" and the whole result when it does not fit.
std::string number_field(double value, int hashes, bool comma, int decimals) {
  // The width counts each mask character once: nine hashes and a comma make 10, and "###.##" makes
  // 6. The comma takes up one place however many commas grouping adds, so larger numbers can use
  // up hash places with commas.
  const int width = hashes + decimals + (comma ? 1 : 0) + (decimals > 0 ? 1 : 0);
  // The largest double has 309 digits before the point, and the generated amounts include it, so
  // the buffer must be this long for the digits not to be cut off.
  char buffer[512];
  // Halves round away from zero (the layouts' amounts are whole; only percentages have
  // decimals).
  const double scale = std::pow(10.0, decimals);
  // The digits are made from the absolute value and the sign is handled apart from them, which
  // lets the code below drop the minus or place it in front of the grouped digits.
  std::snprintf(
      buffer, sizeof buffer, "%.*f", decimals,
      decimals == 0 ? std::round(std::fabs(value)) : std::round(std::fabs(value) * scale) / scale);
  std::string digits = buffer;
  std::string whole = digits.substr(0, digits.find('.'));
  const std::string fraction = decimals > 0 ? digits.substr(digits.find('.') + 1) : std::string();
  bool negative = value < 0;
  if (negative) {
    // A value that rounds to nothing loses its minus: -0.4 with no decimals gives the digits "0"
    // and prints as 0, not -0.
    bool all_zero = true;
    for (char c : digits)
      if (c >= '1' && c <= '9') all_zero = false;
    if (all_zero) negative = false;
  }
  if (comma) {
    std::string grouped;
    // A comma goes in front of a digit when a multiple of three digits is left, counting that
    // digit. For 12345678 this happens with 6 and with 3 left, which gives 12,345,678.
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
      grouped += whole[i];
    }
    whole = grouped;
  }
  std::string result = whole;
  if (decimals > 0) result += "." + fraction;
  if (negative) result = "-" + result;
  // The leading zero is dropped only if the field would otherwise overflow. In "#.##", 4 wide,
  // -0.5 gives "-0.50" with 5 characters and so becomes "-.50"; positive 0.5 fits and keeps its
  // zero.
  if (decimals > 0 && whole == "0" && static_cast<int>(result.size()) > width) {
    result = (negative ? "-" : "") + std::string(".") + fraction;  // no room for the 0
  }
  // An overflowing number is sent whole behind the "%", so the result is wider than the mask. Text
  // after it moves right, and callers must measure the result rather than the mask.
  if (static_cast<int>(result.size()) > width) return "%" + result;
  return std::string(static_cast<std::size_t>(width) - result.size(), ' ') + result;
}

// A mask filled with its values, one per field, in order.
std::string format_mask(const std::string& mask, const std::vector<Value>& values) {
  // Scans the mask once from left to right. Text fields and number fields each take the next
  // value, and everything else is copied as it stands. The value must have the type the field
  // needs: std::get throws on a wrong type and at() throws when there are too few values.
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    // A text field is two backslashes with nothing but blanks between them, and both backslashes
    // count in its width. A backslash without such a partner falls through and is copied as a
    // literal character.
    if (c == '\\') {
      std::size_t j = i + 1;
      while (j < mask.size() && mask[j] == ' ') ++j;
      if (j < mask.size() && mask[j] == '\\') {
        const std::size_t width = j - i + 1;
        std::string text = std::get<std::string>(values.at(next++));
        // The text is cut or padded on the right to exactly the field width, so "ABCDEF" in a
        // four-wide field becomes "ABCD" and the columns after it stay in place.
        text.resize(width, ' ');
        out += text;
        i = j + 1;
        continue;
      }
    }
    if (c == '#') {
      int hashes = 0;
      while (i < mask.size() && mask[i] == '#') ++hashes, ++i;
      bool comma = false;
      // A comma belongs to the number only directly after the hashes, and a point only when
      // another hash follows it. Any other comma or point is literal text.
      if (i < mask.size() && mask[i] == ',') comma = true, ++i;
      int decimals = 0;
      if (i + 1 < mask.size() && mask[i] == '.' && mask[i + 1] == '#') {
        ++i;
        while (i < mask.size() && mask[i] == '#') ++decimals, ++i;
      }
      out += number_field(std::get<double>(values.at(next++)), hashes, comma, decimals);
      continue;
    }
    out += c;
    ++i;
  }
  // Surplus values would otherwise go unnoticed, because too few values throw but too many are
  // simply left over.
  EXPECT_EQ(next, values.size()) << mask;
  return out;
}

// ---- The printer line model -----------------------------------------------------------

const std::string amount_mask = "#########,";

// Data bytes that are printer controls print as blanks.
std::string data(std::string text) {
  // One byte is replaced by one blank, so the length, and with it the column count, does not
  // change. The cast matters where char is signed: bytes from 128 up would be negative, pass the
  // test below 32 and be blanked, although they must be printed.
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return text;
}

// The firm's details as read_firm() cuts them from the firm file. The names and address parts are
// trimmed there, while the two IDs keep their full fixed width.
struct Firm {
  std::string name, street, city_line, zip, firm_id, preparer_id;
};

// Builds the expected byte stream in `out`. The page methods move through a page strictly from
// left to right and top to bottom with the small line methods, and `head` is the column, counted
// from 1, where the next byte will go. The record and the files are held by reference and must
// outlive the model. The member order matters, because expected_bytes() fills the struct by
// position.
struct Model {
  const Record& r;
  const std::map<std::string, std::string>& files;
  Firm firm;
  std::string out;
  int head = 1;
  // The laser command for the number of copies, set by run() for each form and sent by page_end()
  // before the form feed. It is empty for line printers.
  std::string copies;
  bool laser() const { return r.printer_type == "LASER"; }

  // Moves to a column by sending blanks. When the line is already past that column, it is ended
  // and the column is reached on the next line. A 25-character ID at column 9 leaves head at 34,
  // so the spouse ID meant for column 27 goes one line lower, and everything after it moves down
  // too.
  void column(int n) {
    if (head > n) end();
    while (head < n) out += ' ', ++head;
  }
  // All record data passes through here, so control bytes cannot reach the printer from it. Image
  // files and the copies command contain real escape sequences and are therefore added to `out`
  // directly.
  void text(const std::string& t) {
    const std::string d = data(t);
    out += d;
    head += static_cast<int>(d.size());
  }
  // Even an empty text moves the head, so the blanks up to the column are sent. That is why an
  // unset mark leaves blanks on its line, while a skipped call leaves nothing.
  void at(int n, const std::string& t) { column(n), text(t); }
  void end() { out += "\r\n", head = 1; }
  // The first of the n line ends closes the current line if something is already on it.
  void skip(int n) {
    for (int i = 0; i < n; ++i) end();
  }
  void masked(const std::string& mask, const std::vector<Value>& values) {
    text(format_mask(mask, values));
  }
  // A count's digits as the value holds them (a fraction keeps its decimals).
  void free_number(double v) {
    char buffer[400];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::fixed).ptr;
    // The number takes a sign place in front, a blank or a minus, and one blank behind it: 3 is
    // sent as " 3 " and 2.5 as " 2.5 ".
    text(std::string(v < 0 ? "-" : " ") + std::string(buffer, end) + " ");
  }
  // The amount-line kinds.
  void amount(int c, double v) { column(c), masked(amount_mask, {v}), end(); }
  // A zero still ends its line. Leaving out the line end would move every later line of the page
  // up by one.
  void blank_when_zero(int c, double v) { v != 0 ? amount(c, v) : end(); }
  void always(int c, double v) { amount(c, v); }
  // A zero leaves the line blank, but a negative amount prints as 0, so the two can be told apart
  // on the page.
  void losses_as_zero(int c, double v) { v != 0 ? amount(c, v < 0 ? 0 : v) : end(); }
  // Puts two amounts on one line, the second always at column 67. The line stays blank only when
  // both are exactly zero; otherwise both are printed, with a loss shown as 0. With
  // `always_printed` set, two zeros print as well.
  void pair(int c, double a, double f, bool always_printed) {
    if (!always_printed && a == 0 && f == 0) return end();
    column(c), masked(amount_mask, {a < 0 ? 0 : a});
    column(67), masked(amount_mask, {f < 0 ? 0 : f});
    end();
  }
  // The same slot number picks the amount from item_amounts and its counterpart from figures, so
  // the two arrays must stay numbered alike for the slots used here.
  void pair_slot(int c, int n, bool always_printed) {
    pair(c, r.item_amounts[n], r.figures[n], always_printed);
  }
  double fig(int n) const { return r.figures[n]; }
  double est(int n) const { return r.estimate_figures[n]; }
  double item(int n) const { return r.item_amounts[n]; }
  std::string ans(int n) const { return r.answers[n]; }
  // Returns an empty string when the start lies past the end, where substr() alone would throw.
  // Short answers therefore give blank fields.
  static std::string cut(const std::string& t, std::size_t from, std::size_t count) {
    return from >= t.size() ? std::string() : t.substr(from, count);
  }

  std::string name_line() const {
    std::string line = r.last_name + ", " + r.first_name;
    if (r.filing_status == 2) line += " & " + r.spouse_first_name;
    return line;
  }
  // Gives the X for one filing status, or an empty string. Passed to at(), the empty string still
  // sends the blanks up to the column.
  std::string mark(int k) const { return r.filing_status == k ? "X" : ""; }
  std::string joint() const { return r.filing_status == 2 ? "X" : ""; }

  // ---- Page start and end -------------------------------------------------------------

  bool send_image(const std::string& name) {
    const auto found = files.find(name);
    if (found == files.end()) return false;
    std::string line;
    const std::string& bytes = found->second;
    std::size_t i = 0;
    while (i < bytes.size()) {
      const std::size_t lf = bytes.find('\n', i);
      std::string piece = bytes.substr(i, lf == std::string::npos ? std::string::npos : lf - i);
      if (lf != std::string::npos && !piece.empty() && piece.back() == '\r') piece.pop_back();
      out += piece + "\r\n";
      head = 1;
      if (lf == std::string::npos) break;
      i = lf + 1;
    }
    return true;
  }
  // Starts a page with its image or, without one, with the plain heading. Both ways use two line
  // ends after any image, so the page methods can count their lines from the same place.
  void page_start(const std::string& stem, const std::string& title) {
    bool missing = true;
    if (!laser()) {
      copies.clear();
    } else {
      // The LASER/ copy goes first, and the short-circuit means that the current directory is
      // tried only when that copy is missing. At most one image is sent.
      missing = !send_image("LASER/" + stem + ".HP") && !send_image(stem + ".HP");
    }
    if (missing) {
      // The title already brings the opening bracket, so only the client code and the closing one
      // are added.
      text(title + r.client_code + "]"), end(), end();
    } else {
      end(), text("[" + r.client_code + "]"), end();
    }
  }
  // The copies command has to come before the form feed that ends the page. It is not cleared
  // here, so both pages of a return carry it.
  void page_end() { out += copies + "\f"; }

  // ---- NJ-1040 ------------------------------------------------------------------------

  void nj1040_page1() {
    page_start("LNJ10401", "NJ1040-1 [");
    skip(6);
    if (ans(2) == "Y") at(29, "X");
    end();
    end();
    at(11, r.taxpayer_id), at(30, name_line()), end();
    end();
    at(11, r.spouse_id), at(30, r.street_address), end();
    end();
    at(11, cut(ans(6), 0, 16)), at(30, r.city_state_zip), end();
    skip(4);
    at(14, mark(1));
    if (r.filing_status == 2) at(58, "X");
    always(62, item(21));
    at(14, mark(2));
    if (r.taxpayer_age >= 65) at(50, "X");
    if (r.spouse_age >= 65) at(58, "X");
    blank_when_zero(62, item(22));
    at(14, mark(3));
    if (ans(4) == "Y") at(50, "X");
    if (ans(5) == "Y") at(58, "X");
    blank_when_zero(62, item(23));
    // This text shares its line with the amount at column 69 below, so no line end follows it.
    if (r.filing_status == 3) at(11, r.spouse_name + "," + r.spouse_id);
    blank_when_zero(69, item(24));
    blank_when_zero(69, item(25));
    at(14, mark(4)), blank_when_zero(62, item(26));
    at(14, mark(5)), end();
    column(69), free_number(item(27)), column(76), free_number(item(28)), end();
    at(50, ans(7)), at(63, ans(8)), end();
    end();
    // An X is sent either way: only a capital "Y" puts it at 55, and every other answer, "y" and
    // empty included, puts it at 62.
    at(r.taxpayer_checkoff == "Y" ? 55 : 62, "X"), end();
    // For any status other than joint the mark is empty, but the blanks up to column 55 or 62 are
    // still sent.
    at(r.spouse_checkoff == "Y" ? 55 : 62, joint()), end();
    const std::pair<int, int> lines32[] = {{67, 1}, {67, 2}, {52, 3}, {67, 4},
                                           {67, 5}, {67, 6}, {52, 7}, {52, 8}};
    for (auto [c, n] : lines32) losses_as_zero(c, item(n));
    // The difference of the two slots above. Unlike them it keeps its minus sign when it is
    // negative, and it is blank when the two are equal.
    blank_when_zero(67, item(7) - item(8));
    const std::pair<int, int> lines41[] = {{67, 9},  {67, 13}, {52, 10}, {52, 11},
                                           {52, 12}, {52, 16}, {67, 19}};
    for (auto [c, n] : lines41) losses_as_zero(c, item(n));
    always(67, item(20));
    blank_when_zero(67, item(17));
    always(67, item(30));
    column(27), free_number(item(27)), blank_when_zero(44, item(60));
    column(27), free_number(item(28)), blank_when_zero(44, item(61));
    always(52, item(76));
    blank_when_zero(52, item(63));
    blank_when_zero(52, item(33));
    always(67, item(64));
    always(67, item(66));
    always(67, item(67));
    blank_when_zero(67, item(47));
    always(67, item(68));
    always(67, item(36));
    always(67, item(69));
    page_end();
  }

  void nj1040_page2() {
    page_start("LNJ10402", "NJ1040-2 [");
    end();
    always(67, item(69));
    // The amount leaves its line open, so that the X at column 69 and the line end below complete
    // the same line.
    if (item(37) != 0) column(52), masked(amount_mask, {item(37)});
    if (ans(3) == "Y") at(69, "X");
    end();
    blank_when_zero(52, item(38));
    blank_when_zero(52, item(39));
    blank_when_zero(52, item(40));
    always(67, item(70));
    blank_when_zero(67, item(71));
    end();
    blank_when_zero(67, item(72));
    end();
    blank_when_zero(52, est(51));
    end();
    blank_when_zero(52, item(41));
    blank_when_zero(52, item(42));
    skip(2);
    blank_when_zero(52, item(43));
    blank_when_zero(67, item(73));
    blank_when_zero(67, item(74));
    end();
    blank_when_zero(67, item(50));
    skip(2);
    if (item(53) != 0) at(56, "X"), column(67), masked(amount_mask, {item(53)});
    end();
    blank_when_zero(67, item(50) + item(53));
    skip(3);
    at(15, ans(16)), end();
    at(15, ans(17)), end();
    if (ans(18) == "H") at(33, "X");
    if (ans(18) == "T") at(46, "X");
    if (ans(18) == "B") at(56, "X");
    end();
    end();
    // One answer holds five pieces at fixed positions: 12, 8, 12, 8 and 12 characters with one
    // character between neighbours, 56 in all. The separators at 12, 21, 34 and 43 are skipped,
    // and a short answer gives empty pieces. The mask line is sent even if they are all empty.
    const std::string block = ans(15);
    column(1);
    masked("          \\         \\ \\       \\    \\         \\ \\       \\      \\         \\",
           {cut(block, 0, 12), cut(block, 13, 8), cut(block, 22, 12), cut(block, 35, 8),
            cut(block, 44, 12)});
    end();
    // With no designation the four lines carry only blanks. Any other value, even one that is not
    // H, T or B, puts an X on each line, at 9 for "Y" and at 14 otherwise.
    const std::string homestead = ans(18).empty() ? "" : "X";
    for (int n = 19; n <= 22; ++n) at(ans(n) == "Y" ? 9 : 14, homestead), end();
    skip(4);
    blank_when_zero(67, item(54));
    end();
    blank_when_zero(52, item(55));
    blank_when_zero(49, item(56));
    blank_when_zero(67, item(57));
    end();
    blank_when_zero(52, item(58));
    blank_when_zero(49, item(59));
    skip(4);
    if (ans(10) != "Y") at(53, "X");
    end();
    end();
    at(47, firm.preparer_id), end();
    at(10, firm.name), end();
    at(10, firm.street), end();
    // Cutting the text to 36 characters ends it at column 45, so the firm ID at column 47 stays on
    // the same line.
    at(10, cut(firm.city_line + " " + firm.zip, 0, 36)), at(47, firm.firm_id), end();
    page_end();
  }

  // ---- NJ-1040NR ----------------------------------------------------------------------

  void nr_page1() {
    page_start("LNJNR-1", "NJNR-1 [");
    skip(3);
    if (ans(2) == "Y") at(29, "X");
    end();
    end();
    at(7, r.taxpayer_id), at(26, name_line()), end();
    end();
    at(7, r.spouse_id), at(26, r.street_address), end();
    end();
    at(7, ans(9)), at(26, r.city_state_zip), end();
    if (r.filing_status == 2) at(59, "X");
    always(63, item(21));
    at(10, mark(1));
    if (r.taxpayer_age >= 65) at(51, "X");
    if (r.spouse_age >= 65) at(59, "X");
    blank_when_zero(63, item(22));
    at(10, mark(2));
    if (ans(4) == "Y") at(51, "X");
    if (ans(5) == "Y") at(59, "X");
    blank_when_zero(63, item(23));
    at(10, mark(3)), blank_when_zero(69, item(24));
    // The spouse of a separate filer stands on the line of item 25 here, while the NJ-1040 page
    // puts it on the line of item 24.
    if (r.filing_status == 3) at(10, r.spouse_name + " " + r.spouse_id);
    blank_when_zero(69, item(25));
    blank_when_zero(63, item(26));
    at(10, mark(4)), end();
    at(10, mark(5)), column(70), free_number(item(27)), column(76), free_number(item(28));
    end();
    at(51, ans(7)), at(68, ans(8)), end();
    end();
    at(r.taxpayer_checkoff == "Y" ? 50 : 58, "X"), end();
    at(r.spouse_checkoff == "Y" ? 50 : 58, joint()), end();
    skip(2);
    pair_slot(52, 20, true);
    pair_slot(52, 17, false);
    pair_slot(52, 30, true);
    column(22), free_number(item(27)), always(33, item(60));
    column(22), free_number(item(28)), always(33, item(61));
    always(52, item(76));
    end();
    blank_when_zero(52, item(63));
    blank_when_zero(52, item(33));
    blank_when_zero(52, item(64));
    always(52, item(66));
    always(52, item(65));
    // The percentage is stored as a fraction, so 0.25 is multiplied to 25 and prints as " 25.00".
    column(27), masked("##########,   ###.##", {fig(30), fig(29) * 100}), end();
    column(27), masked("##########,", {item(30)}), end();
    column(32), masked("##########,  ###.##", {item(65), fig(29) * 100});
    always(67, item(67));
    if (item(37) != 0) column(52), masked(amount_mask, {item(37)});
    if (ans(3) == "Y") at(69, "X");
    end();
    blank_when_zero(52, item(38));
    blank_when_zero(52, item(39));
    blank_when_zero(52, item(40));
    always(67, item(70));
    blank_when_zero(67, item(71));
    blank_when_zero(67, item(72));
    end();
    blank_when_zero(52, est(51));
    blank_when_zero(52, item(41));
    blank_when_zero(52, item(42));
    blank_when_zero(52, item(43));
    blank_when_zero(67, item(73));
    blank_when_zero(67, item(74));
    skip(4);
    at(53, firm.preparer_id), end();
    at(14, firm.name), at(51, firm.firm_id), end();
    page_end();
  }

  // Prints line k of Schedule B from one packed answer and three amounts. For k = 1 these are
  // answer 31 and figures 51, 56 and 41. The answer holds 20, 8 and 8 characters, starting at 0,
  // 21 and 30. If all three amounts are zero the line stays blank, even when the answer has text.
  void schedule_b_line(const std::string& mask, int k) {
    if (fig(50 + k) != 0 || fig(55 + k) != 0 || fig(40 + k) != 0) {
      const std::string a = ans(30 + k);
      column(1);
      masked(mask,
             {cut(a, 0, 20), cut(a, 21, 8), cut(a, 30, 8), fig(50 + k), fig(55 + k), fig(40 + k)});
    }
    end();
  }
  // The caller passes the four figure slots, so the same method prints the detail lines and the
  // totals line, which has an empty kind. The text is dropped when all four amounts are zero, but
  // the line end is always sent.
  void schedule_c_line(const std::string& mask, const std::string& kind, int a, int b, int c,
                       int d) {
    if (fig(a) != 0 || fig(b) != 0 || fig(c) != 0 || fig(d) != 0)
      column(1), masked(mask, {kind, fig(a), fig(b), fig(c), fig(d)});
    end();
  }

  void nr_page2() {
    page_start("LNJNR-2", "NJNR-2 [");
    skip(4);
    for (int n : {1, 2, 4, 5, 6, 10, 11}) pair_slot(55, n, false);
    // Slot 7 alone decides whether this line prints. If it does, the pair shows slot 7 less slot
    // 8, with a negative result shown as 0 and a zero result printed rather than left blank.
    if (item(7) != 0 || fig(7) != 0)
      pair(55, item(7) - item(8), fig(7) - fig(8), true);
    else
      end();
    for (int n : {9, 13, 12}) pair_slot(55, n, false);
    // The description is sent even if both amounts are zero. Cut to 27 characters it ends at
    // column 51, before the amounts at 55.
    at(25, cut(ans(11), 0, 27)), pair_slot(55, 16, false);
    pair_slot(55, 20, true);
    skip(5);
    const std::string b_mask =
        "      \\                  \\\\      \\\\      \\#########,  #########,  #########,";
    for (int k = 1; k <= 3; ++k) schedule_b_line(b_mask, k);
    blank_when_zero(67, fig(46));
    blank_when_zero(67, fig(47));
    losses_as_zero(67, fig(48));
    skip(4);
    const std::string c_mask =
        "      \\                     \\##########,  #########,  #########,  #########,";
    for (int k = 1; k <= 3; ++k)
      schedule_c_line(c_mask, ans(25 + k), 60 + k, 65 + k, 70 + k, 75 + k);
    schedule_c_line(c_mask, "", 81, 82, 83, 84);
    losses_as_zero(67, fig(49));
    end();
    blank_when_zero(67, item(32));
    blank_when_zero(67, item(62));
    blank_when_zero(67, item(63));
    skip(3);
    // Slot 25 comes before slot 24 here; the list follows the lines of the page, not the slot
    // numbers.
    for (int n : {21, 22, 23, 25, 24, 26}) blank_when_zero(67, fig(n));
    // Both branches use exactly two lines, so the part below starts at the same place with or
    // without this calculation.
    if (fig(21) != 0 || fig(26) != 0) {
      column(23), masked("#########,      #########,    #########,", {fig(26), fig(21), fig(27)});
      end();
      column(23), masked(amount_mask, {fig(25)}), end();
    } else {
      skip(2);
    }
    skip(5);
    // For k = 1 the line uses answer 13 and figures 31, 33 and 35. Only the first of these figures
    // decides whether the line prints, and a blank line takes its place otherwise.
    for (int k = 1; k <= 2; ++k) {
      if (fig(30 + k) != 0) {
        column(1);
        masked("             \\    \\    #########,   ###.##   ##########,",
               {ans(12 + k), fig(30 + k), fig(32 + k) * 100, fig(34 + k)});
      }
      end();
    }
    page_end();
  }

  // ---- NJ-ABC -------------------------------------------------------------------------

  void schedules() {
    page_start("LNJABC", "NJ-ABC [");
    end();
    at(5, name_line()), at(63, r.taxpayer_id), end();
    skip(3);
    // Without both amounts the whole block is replaced by ten line ends, the same number that the
    // other branch sends. A line added to or removed from that branch must be matched in the skip.
    if (item(34) == 0 && item(35) == 0) {
      skip(10);
    } else {
      at(47, ans(12)), end();
      always(67, item(34));
      end();
      always(67, item(45));
      column(25), masked("#########,      #########,", {item(34), item(67)}), end();
      column(25), masked(amount_mask, {item(45)}), always(67, item(46));
      end();
      always(67, item(35));
      end();
      always(67, item(47));
    }
    skip(9);
    const std::string b_mask =
        "      \\                  \\\\      \\\\      \\#########,  #########,  #########,";
    // Each detail line has a blank line above it, and there are five of them here against three on
    // the back of the NJ-1040NR, though they come from the same slots.
    for (int k = 1; k <= 5; ++k) end(), schedule_b_line(b_mask, k);
    blank_when_zero(67, fig(46));
    blank_when_zero(67, fig(47));
    losses_as_zero(67, fig(48));
    skip(7);
    // Close to the NJ-1040NR mask but not the same: the kind field has another width and the last
    // two amounts are one blank apart instead of two.
    const std::string c_mask =
        "      \\                      \\##########,  #########,  #########, #########,";
    for (int k = 1; k <= 5; ++k)
      end(), schedule_c_line(c_mask, ans(25 + k), 60 + k, 65 + k, 70 + k, 75 + k);
    schedule_c_line(c_mask, "", 81, 82, 83, 84);
    losses_as_zero(67, fig(49));
    page_end();
  }

  // ---- Estimate vouchers --------------------------------------------------------------

  void voucher(double v) {
    at(9, r.taxpayer_id), at(27, r.spouse_id), end();
    end();
    at(5, name_line()), end();
    at(5, r.street_address), end();
    at(5, r.city_state_zip), end();
    skip(3);
    // With option 3 the amount is left out but its line is still ended. In all other cases even a
    // zero amount is printed.
    if (est(22) != 3) column(55), masked(amount_mask, {v});
    end();
  }
  void estimates() {
    // Nothing at all is sent in this case, not even a form feed.
    if (r.federal_estimate_only == "Y") return;
    page_start("LNJEST-1", "NJEST-1 [");
    skip(50);
    // The first voucher is alone at the foot of its own page, and the other three share the second
    // one. Their amounts lie three slots apart, from 42 down to 33.
    voucher(est(42));
    page_end();
    page_start("LNJEST-2", "NJEST-2 [");
    skip(7);
    voucher(est(39));
    skip(12);
    voucher(est(36));
    skip(13);
    voucher(est(33));
    page_end();
  }

  // ---- Firm record and the form loop --------------------------------------------------

  // Up to the last character of the first 35 that is neither a blank nor a NUL (a
  // position that holds nothing); a field of blanks keeps one.
  static std::string trimmed(const std::string& field) {
    std::string t = field.substr(0, 35);
    std::size_t last = 0;  // one past the last kept character
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i] != ' ' && t[i] != '\0') last = i + 1;
    return last == 0 ? " " : t.substr(0, last);
  }
  // Records are 209 bytes long and numbered from 1, so number 2 starts at byte 209. A missing
  // file, or a number past the end as with record 3 of a two-record file, gives a record of
  // blanks.
  void read_firm() {
    const auto found = files.find("KVSFIRM.DTA");
    const long n = std::lround(r.firm_record_number);
    std::string record;
    if (found != files.end() && static_cast<std::size_t>(n - 1) * 209 < found->second.size())
      record = found->second.substr(static_cast<std::size_t>(n - 1) * 209, 209);
    // A record cut short by the end of the file is filled up with blanks. Without this, the
    // substr() calls below would throw for a start position past the end.
    record.resize(209, ' ');
    firm.name = trimmed(record.substr(0, 35));
    firm.street = trimmed(record.substr(35, 35));
    firm.city_line = trimmed(record.substr(70, 25)) + " " + trimmed(record.substr(95, 10));
    firm.zip = trimmed(record.substr(105, 10));
    firm.firm_id = record.substr(115, 10);
    firm.preparer_id = record.substr(125, 11);
  }

  // Goes through the 20 form slots, in form_copies 71 to 90, and prints those that are due in this
  // pass. The pages of all forms go one after the other into `out`.
  void run() {
    read_firm();
    // Only the exact word "FORWARD" counts; an empty order or "Forward" prints in reverse.
    const bool forward = r.page_order == "FORWARD";
    for (int i = 1; i <= 20; ++i) {
      // Both orders keep k equal to 70 + s. Forward runs s from 1 to 20; in reverse, i = 1 gives k
      // = 90 and s = 20, and i = 20 gives k = 71 and s = 1.
      const int k = forward ? 70 + i : 91 - i;
      const int s = forward ? i : 21 - i;
      const float count = r.form_copies[k];
      if (count == 0) continue;
      copies.clear();
      if (laser()) {
        char digits[64] = {};  // the count as written, 3.5 as "3.5": its first digit
        std::to_chars(digits, digits + sizeof digits - 1, std::fabs(count));
        // A collated run asks for one copy of each page whatever the count is. Otherwise only the
        // first digit of the count is sent: 12 asks for 1 copy, and 0.5 asks for 0.
        copies = r.collation == "COLLATED" ? "\x1b&l1X" : std::string("\x1b&l") + digits[0] + "X";
      }
      // A form takes part in a pass only while its count reaches the pass number: with a count of
      // 2 it is printed in pass 2 and left out in pass 3. Negative counts drop out here too, as
      // the generated passes start at 0.
      if (count < r.copy_pass) continue;
      if (s == 1) {
        // Every form code other than 2 prints the NJ-1040, including the 0 that the generator
        // sometimes sets.
        const bool nr = r.nj_form_code == 2;
        if (forward) {
          nr ? nr_page1() : nj1040_page1();
          nr ? nr_page2() : nj1040_page2();
        } else {
          nr ? nr_page2() : nj1040_page2();
          nr ? nr_page1() : nj1040_page1();
        }
      } else if (s == 2) {
        schedules();
      } else if (s == 3) {
        // The two voucher pages keep their order in a reverse run; only the two pages of the
        // return are swapped.
        estimates();
      }
    }
  }
};

// Names the program that must be started after printing. In reverse order it is the highest slot
// from 99 down to 91 with a count: with 93 and 97 set, "KVSOUT7". The test is for exactly
// "REVERSE", so an empty order, which prints its pages in reverse, still leads to plain "KVSOUT".
std::string next_program(const Record& r) {
  if (r.page_order == "REVERSE")
    for (int n = 9; n >= 1; --n)
      if (r.form_copies[90 + n] != 0) return "KVSOUT" + std::to_string(n);
  return "KVSOUT";
}

// ---- Generated records ----------------------------------------------------------------

class Maker {
 public:
  // Everything is drawn from this one generator, so the seed in a failure message is enough to
  // repeat a case. Adding, removing or moving a draw changes all later values of every seed. How
  // the distributions turn bits into numbers is left to the standard library, so another library
  // may give other records for the same seed.
  explicit Maker(unsigned seed) : g_(seed) {}
  int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(g_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // Gives an empty text in 15 of 100 cases and otherwise 1 to `longest` bytes. Callers often allow
  // more than the layout has room for, so that cutting and wrapping to a new line are tried too.
  std::string text(std::size_t longest) {
    static const char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789-&,.'/";
    if (chance(15)) return "";
    std::string t;
    const std::size_t length = static_cast<std::size_t>(pick(1, static_cast<int>(longest)));
    for (std::size_t i = 0; i < length; ++i) {
      if (chance(2)) {
        t += static_cast<char>(chance(90) ? pick(0, 31) : 127);  // a control byte in the data
      } else if (chance(3)) {
        t += static_cast<char>(pick(128, 255));  // a PC character
      } else {
        // The array size includes the closing NUL, so the last usable index is the size less 2.
        t += letters[pick(0, sizeof letters - 2)];
      }
    }
    return t;
  }
  std::string yes_no() {
    const char* const answers[] = {"Y", "N", "", "y"};
    return answers[pick(0, 3)];
  }
  // The bands give many zeros, for the blank-when-zero lines, and some values that overflow.
  // 99,999,999 just fills the ten places of the usual amount mask, while the same amount with a
  // minus needs 11 and gets the "%".
  double amount() {
    const int kind = pick(1, 100);
    if (kind <= 40) return 0;
    if (kind <= 67) return pick(1, 99999);
    if (kind <= 70) return pick(-9999, 9999) + (chance(50) ? 0.25 : 0.75);  // cents
    if (kind <= 82) return -pick(1, 99999);
    if (kind <= 92) return pick(1, 99999999);
    if (kind <= 96) return -pick(1, 99999999);
    // A whole number below or equal to 2 to the 50th, which a double holds exactly.
    if (kind <= 98) return std::ldexp(static_cast<double>(pick(1, 1 << 20)), pick(10, 30));
    const double extremes[] = {
        1e300, -1e300, 1.7976931348623157e308, -4503599627370497.0, 9007199254740993.0, 1e15};
    return extremes[pick(0, 5)];  // far beyond any field
  }
  float figure() {
    const int kind = pick(1, 100);
    if (kind <= 40) return 0;
    if (kind <= 75) return static_cast<float>(pick(1, 99999));
    if (kind <= 88) return static_cast<float>(-pick(1, 99999));
    if (kind <= 97) return static_cast<float>(pick(1, 9999999));
    return static_cast<float>(pick(100000000, 1999999999));  // beyond the field
  }
  // Mostly ordinary counts from 0 to 4, but also negative ones, two-digit ones and halves, which
  // reach the first-digit rule and the free number format.
  float count() {
    if (chance(90)) return static_cast<float>(pick(0, 4));
    return chance(80) ? static_cast<float>(pick(-3, 60)) : static_cast<float>(pick(0, 9)) + 0.5f;
  }
  // Both ends are possible, so the percentages run from 0.00 to 100.00 and still fit "###.##".
  float fraction() { return static_cast<float>(pick(0, 1000)) / 1000.0f; }

  Record record() {
    Record r;
    r.filing_status = static_cast<float>(chance(90) ? pick(1, 5) : pick(0, 9));
    r.nj_form_code = static_cast<float>(chance(90) ? pick(1, 2) : 0);
    r.client_code = chance(95) ? text(8) : text(30);
    r.last_name = text(chance(80) ? 15 : 40);
    r.first_name = text(chance(80) ? 12 : 30);
    r.spouse_first_name = text(12);
    r.spouse_name = text(20);
    r.taxpayer_id = text(chance(90) ? 11 : 25);
    r.spouse_id = text(chance(90) ? 11 : 25);
    r.street_address = text(chance(85) ? 30 : 60);
    r.city_state_zip = text(chance(85) ? 30 : 60);
    r.taxpayer_checkoff = yes_no();
    r.spouse_checkoff = yes_no();
    r.federal_estimate_only = chance(25) ? "Y" : yes_no();
    r.taxpayer_age = static_cast<float>(pick(20, 90));
    r.spouse_age = static_cast<float>(pick(0, 90));
    for (int n : {2, 3, 4, 5, 10, 19, 20, 21, 22}) r.answers[n] = yes_no();
    r.answers[answer::county_municipality] = text(24);
    r.answers[answer::residency_from] = chance(50) ? "" : "01-15-93";
    r.answers[answer::residency_to] = chance(50) ? "" : "12-31-93";
    r.answers[answer::residency_state] = text(chance(90) ? 18 : 30);
    r.answers[answer::other_income] = text(39);
    r.answers[answer::other_state] = text(chance(90) ? 20 : 40);
    r.answers[answer::business_line(1)] = text(chance(90) ? 5 : 9);
    r.answers[answer::business_line(2)] = text(5);
    r.answers[answer::property_location] = text(chance(70) ? 56 : 70);
    r.answers[answer::nj_address] = text(40);
    r.answers[answer::nj_municipality] = text(30);
    const char* const designations[] = {"H", "T", "B", "", "X"};
    r.answers[answer::designation] = designations[pick(0, 4)];
    for (int n = 26; n <= 30; ++n) r.answers[n] = text(30);
    for (int n = 31; n <= 35; ++n) r.answers[n] = text(40);
    for (int n = 1; n <= 120; ++n) r.item_amounts[n] = amount();
    // Has to follow the loop above, which fills these slots with amounts; the layouts print slots
    // 21 to 28 as counts. The percentages below replace general figures in the same way.
    for (int n = 21; n <= 28; ++n) r.item_amounts[n] = count();
    for (int n = 1; n <= 120; ++n) r.figures[n] = figure();
    r.figures[figure::nonresident_percentage] = fraction();
    r.figures[figure::business_percentage(1)] = fraction();
    r.figures[figure::business_percentage(2)] = fraction();
    if (chance(30)) {  // a schedule line with data but no amounts, or no schedules at all
      for (int n = 41; n <= 84; ++n) r.figures[n] = chance(50) ? 0 : r.figures[n];
    }
    if (chance(25))
      r.item_amounts[amount::income_taxed_elsewhere] = r.item_amounts[amount::tax_paid_elsewhere] =
          0;
    if (chance(25)) r.item_amounts[amount::pensions] = r.figures[figure::pensions] = 0;
    if (chance(20)) r.figures[figure::wages_to_allocate] = r.figures[figure::days_worked_in_nj] = 0;
    for (int n = 1; n <= 60; ++n) r.estimate_figures[n] = figure();
    r.estimate_figures[estimate::option] = static_cast<float>(pick(0, 4));
    for (int k = 71; k <= 73; ++k) r.form_copies[k] = count();
    // Slots 74 to 90 belong to no form printed here, so a count in one of them must add no bytes.
    if (chance(20)) r.form_copies[pick(74, 90)] = count();
    for (int k = 91; k <= 99; ++k) r.form_copies[k] = chance(15) ? 1.0f : 0.0f;
    r.copy_pass = static_cast<float>(pick(0, 3));
    // Repeated entries raise the chance of a value. The lower-case "laser" has to be treated as a
    // line printer, since the comparison is exact.
    const char* const printers[] = {"LASER", "LASER", "LINE", "", "laser"};
    r.printer_type = printers[pick(0, 4)];
    const char* const orders[] = {"FORWARD", "FORWARD", "REVERSE", "REVERSE", "", "Forward"};
    r.page_order = orders[pick(0, 5)];
    r.collation = chance(50) ? "COLLATED" : (chance(50) ? "" : "UNCOLLATED");
    r.firm_record_number = static_cast<float>(pick(1, 3));
    r.screen_colours = {15, 1, 7, 0};
    return r;
  }

  // The files of the current directory: the firm file (sometimes missing) and some
  // image files in LASER/ and here, with LF or CR LF lines, with or without a last LF.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> f;
    if (chance(90)) {
      std::string firm;
      for (int record = 0; record < 2; ++record) {
        // The widths add up to 209, the record length that read_firm() steps by, and the first
        // seven match the fields it cuts out.
        const int widths[] = {35, 35, 25, 10, 10, 10, 11, 35, 12, 1, 15, 10};
        for (int w : widths) {
          std::string field = chance(10) ? "" : text(static_cast<std::size_t>(w));
          for (char& c : field)
            if (c == '\0') c = '?';
          field.resize(static_cast<std::size_t>(w), ' ');
          firm += field;
        }
      }
      // Shortens the last record by up to 100 bytes, so at least 109 remain, and the firm ID and
      // preparer ID may be partly or wholly missing.
      if (chance(20)) firm.resize(firm.size() - static_cast<std::size_t>(pick(1, 100)));
      f["KVSFIRM.DTA"] = firm;
    }
    for (const char* stem :
         {"LNJ10401", "LNJ10402", "LNJNR-1", "LNJNR-2", "LNJABC", "LNJEST-1", "LNJEST-2"}) {
      // The two places are drawn separately, so an image may be in both, in one or in neither. Its
      // text contains the place, so the bytes show which copy was sent.
      for (const std::string place : {"LASER/", ""}) {
        if (!chance(40)) continue;
        std::string image = "\x1b&f" + std::to_string(pick(1, 9)) + "y2X " + place + stem;
        const int lines = pick(0, 3);
        for (int i = 0; i < lines; ++i)
          image +=
              (chance(50) ? "\r\n" : "\n") + std::string(static_cast<std::size_t>(pick(0, 5)), 'x');
        if (chance(50)) image += "\n";
        f[place + stem + ".HP"] = image;
      }
    }
    return f;
  }

 private:
  std::mt19937 g_;
};

// The first line where two printer streams part, with a few lines of each around it.
std::string first_difference(const std::string& want, const std::string& got) {
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  // The search starts one byte before the difference, so a differing line feed still counts as
  // part of the line it ends.
  const std::size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  auto show = [&](const std::string& s) {
    std::string piece = s.substr(std::min(from, s.size()), 240);
    std::string shown;
    for (char c : piece) {
      if (c == '\r')
        shown += "<CR>";
      else if (c == '\n')
        shown += "<LF>\n";
      else if (c == '\f')
        shown += "<FF>";
      else if (c == '\x1b')
        shown += "<ESC>";
      else
        shown += c;
    }
    return shown;
  };
  std::ostringstream o;
  std::size_t line = 1;
  for (std::size_t i = 0; i < from && i < want.size(); ++i) line += want[i] == '\n';
  o << "first difference at byte " << at << " (line " << line << " of the run; sizes "
    << want.size() << " and " << got.size() << ")\nexpected:\n"
    << show(want) << "\nsent:\n"
    << show(got);
  return o.str();
}

// What can be seen of one program run from outside. `started` stays empty if no other program was
// started, and `handed_over` is then a default record.
struct Outcome {
  std::string bytes;
  std::optional<std::string> started;
  bool came_back = false;
  std::string screen;
  Record handed_over;
};

// Runs the program on its own copy of the record and on a fake platform filled with the given
// files. The fake is declared outside the try block, because the normal end of a run is an
// exception and its printer, screen and program data are read afterwards.
Outcome run_program(const Record& record, const std::map<std::string, std::string>& files) {
  FakePlatform fake;
  for (const auto& [name, bytes] : files) fake.files.add(name, bytes);
  Record r = record;
  Outcome result;
  try {
    Platform platform = fake.platform();
    run(platform, r);
    // Reached only when run() returns by itself. Starting the next program throws ProgramStarted
    // instead, so both a plain return and an exit count as having come back.
    result.came_back = true;
  } catch (const ProgramStarted&) {
  } catch (const ProgramExit&) {
    result.came_back = true;
  }
  result.bytes = fake.printer.bytes;
  result.started = fake.programs.started;
  if (fake.programs.handed_over) result.handed_over = *fake.programs.handed_over;
  result.screen = fake.console.dump();
  return result;
}

std::string expected_bytes(const Record& r, const std::map<std::string, std::string>& files) {
  // The values follow the member order of Model: record, files, firm, output, head and copies. A
  // new member in between has to be added here as well.
  Model model{r, files, {}, {}, 1, {}};
  model.run();
  return model.out;
}

// Checks the mask code by itself against fixed results, so that a mistake in it shows up here and
// not only as a difference in thousands of generated runs.
TEST(LayoutModel, MasksAsLaidOut) {
  EXPECT_EQ(format_mask("##########,", {0.0}), "          0");
  EXPECT_EQ(format_mask("##########,", {-250.0}), "       -250");
  EXPECT_EQ(format_mask("##########,", {1500.0}), "      1,500");
  EXPECT_EQ(format_mask("###.##", {0.5}), "  0.50");
  EXPECT_EQ(format_mask("###.##", {50.0}), " 50.00");
  EXPECT_EQ(format_mask("#########,", {-1234.0}), "    -1,234");
  EXPECT_EQ(format_mask("#########,", {12345678.0}), "12,345,678");
  EXPECT_EQ(format_mask("#########,", {123456789.0}), "%123,456,789");
  EXPECT_EQ(format_mask("\\  \\|x", {std::string("ABCDEF")}), "ABCD|x");
  EXPECT_EQ(format_mask("\\\\.", {std::string("")}), "  .");
}

// Many generated clients, each printed by the program and by the model above.
TEST(LayoutModel, GeneratedRecordsPrintByteForByte) {
  // Counts the runs that were expected to send something. A record whose counts are all zero or
  // below the pass sends nothing, and two empty streams would match without testing a layout.
  int compared = 0;
  for (unsigned seed = 1; seed <= 4000; ++seed) {
    Maker maker(seed);
    // The record is drawn before the files from the same generator, so swapping these two lines
    // would change every case.
    const Record r = maker.record();
    const auto files = maker.files();
    const Outcome done = run_program(r, files);
    const std::string want = expected_bytes(r, files);
    ASSERT_FALSE(done.came_back) << "seed " << seed << "\n" << done.screen;
    ASSERT_EQ(done.started, next_program(r)) << "seed " << seed;
    ASSERT_EQ(record_to_json(done.handed_over), record_to_json(r))
        << "seed " << seed << ": the record is handed on unchanged";
    ASSERT_EQ(done.screen, std::string(25, '\n')) << "seed " << seed << ": nothing on screen";
    // Compares inside ASSERT_TRUE so that a failure prints the short excerpt from
    // first_difference() instead of both complete streams with their control bytes.
    ASSERT_TRUE(done.bytes == want) << "seed " << seed << " printer " << r.printer_type << " order "
                                    << r.page_order << " form " << r.nj_form_code << "\n"
                                    << first_difference(want, done.bytes);
    compared += !want.empty();
  }
  EXPECT_GT(compared, 3000);  // most runs print something
}

}  // namespace
}  // namespace kvs::print
