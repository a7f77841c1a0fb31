#include "calc/compute_golden.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <sstream>

#include "calc/compute.h"
#include "platform/failure.h"
#include "record/slots.h"

namespace kvs::calc::golden {
namespace {

using namespace slots;

// Draws from a standard engine whose output sequence the language fixes, mapped to values
// by plain arithmetic (the standard distributions differ from library to library).
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t bits() { return engine_(); }
  // 0 to n - 1.
  int below(int n) { return int(bits() % std::uint64_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  // [0, 1) with 53 bits.
  double unit() { return double(bits() >> 11) * 0x1p-53; }
  // Whether this return may hold amounts beyond a single or near the top of a double.
  bool giants = false;
  // Whether this return holds few amounts, most of them thresholds: the exact edges.
  bool sparse = false;

  template <typename T, std::size_t N>
  T pick(const T (&choices)[N]) {
    return choices[below(int(N))];
  }

 private:
  std::mt19937_64 engine_;
};

// 10 to the power k by repeated multiplication, the same on every machine.
double power_of_ten(int k) {
  double p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// The thresholds of the computation and one dollar above, and fractions at the edges of
// the rounding.
constexpr double edge_amounts[] = {
    7500,  7501,  3750,  3751,  20000, 20001, 35000,  35001,  40000,  40001, 50000,
    50001, 70000, 75000, 75001, 80000, 80001, 150000, 150001, 100,    101,   1200,
    0.5,   0.49,  0.495, 0.496, 12.49, 1605,  1,      0.01,   99.995, 2.5,   1e6 + 0.5,
};

// An amount: often 0, mostly everyday figures with or without cents, now and then a
// threshold of the computation or a large value; on a return with giants, also values
// near the top of a single or (for a double slot) of a double. A fifth of them (apart
// from the edges of a sparse return) are negative.
double amount(Draw& d, bool single_slot) {
  double x;
  if (d.sparse) {
    if (d.chance(90)) return 0;
    if (d.chance(70)) return d.pick(edge_amounts);
  }
  const int kind = d.below(1000);
  if (d.giants && kind < 250) {
    const double mantissa = 1 + 9 * d.unit();
    if (single_slot || kind < 150)
      x = mantissa * power_of_ten(37 + d.below(4));  // 1e37 to 1e41
    else
      x = mantissa * 0.179 * power_of_ten(305 + d.below(4));  // 1.79e304 to 1.79e308
    if (single_slot && x > 3.3e38) x = 3.3e38;
  } else if (kind < 250) {
    x = 0;
  } else if (kind < 450) {
    x = d.below(2001);
  } else if (kind < 650) {
    const int dollars = d.below(200001);
    x = dollars + d.below(100) / 100.0;
  } else if (kind < 720) {
    x = d.pick(edge_amounts);
  } else if (kind < 850) {
    x = d.unit() * 1e6;
  } else if (kind < 920) {
    x = d.unit() * 1e9;
  } else {
    const double mantissa = 1 + 9 * d.unit();
    x = mantissa * power_of_ten(10 + d.below(20));  // up to 1e30
  }
  if (d.chance(20)) x = -x;
  return x;
}

float single_amount(Draw& d) { return float(amount(d, true)); }

// A small count, now and then a fraction, a negative or a large one.
float count(Draw& d) {
  if (d.chance(85)) return float(d.below(6));
  constexpr float odd[] = {-1, 0.5f, 2.5f, 99, 1e5f, 1e30f};
  return d.pick(odd);
}

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// A part-year date, MM-DD-YY as typed (mostly in the given year), or a text the piece
// reading must cope with.
std::string date(Draw& d, int year) {
  const int kind = d.below(100);
  if (kind < 75) {
    const std::string month = two_digits(d.below(14));
    const std::string day = two_digits(d.below(33));
    return month + "-" + day + "-" + two_digits(d.chance(75) ? year : 90 + d.below(10));
  }
  constexpr const char* odd[] = {"",         "AB-CD-EF", "1/-1/-93", "6/-30-93",  "06-3",    "12",
                                 "  -  -  ", "-1-05-94", "1E-12-94", "06-30-94X", "00-00-00"};
  return d.pick(odd);
}

constexpr const char* yes_no[] = {"Y", "N", "", "y"};

}  // namespace

Record generated_record(std::uint64_t seed, int index) {
  Draw d(seed * 1000003 + std::uint64_t(index));
  d.giants = d.chance(12);
  d.sparse = !d.giants && d.chance(30);
  Record r;
  auto& a = r.item_amounts;
  auto& f = r.figures;
  auto& e = r.estimate_figures;

  // The leftovers of an earlier run (or of anything) in every slot, results included.
  if (d.chance(15)) {
    for (int slot = 1; slot < int(a.size()); ++slot) a[slot] = amount(d, false);
    for (int slot = 1; slot < int(f.size()); ++slot) f[slot] = single_amount(d);
    for (int slot = 1; slot < int(e.size()); ++slot) e[slot] = single_amount(d);
    for (auto& s : r.state_summary) s = single_amount(d);
    r.marginal_rate = float(d.unit());
    r.nj_form_code = count(d);
    r.schedule_abc_needed = count(d);
    r.nj_estimates_needed = count(d);
  } else if (d.chance(20)) {
    r.marginal_rate = 0.5f;  // left alone when there is no taxable income
  }

  constexpr float statuses[] = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 0, 6, 9, -1, 2.5f};
  r.filing_status = d.pick(statuses);
  constexpr float ages[] = {0, 30, 64, 65, 66, 64.99f, 65.0f, 90, -1, 120};
  r.taxpayer_age = d.chance(50) ? float(d.below(101)) : d.pick(ages);
  r.spouse_age = d.chance(50) ? float(d.below(101)) : d.pick(ages);
  r.dependent_children_a = count(d);
  r.dependent_children_b = count(d);
  r.other_dependents = count(d);

  constexpr const char* residency[] = {"Y", "Y", "Y", "N", "N", "N", "N", "", "", "y"};
  r.answers[answer::nonresident] = d.pick(residency);
  r.answers[answer::taxpayer_blind] = d.pick(yes_no);
  r.answers[answer::spouse_blind] = d.pick(yes_no);
  if (d.chance(35)) {
    // Periods at the edges of the month count: spreads of 14 and 15 days, February, days
    // 13 and 14 apart, the whole year.
    constexpr const char* periods[][2] = {
        {"02-15-94", "03-01-94"}, {"02-14-94", "03-01-94"}, {"04-20-94", "05-04-94"},
        {"05-20-94", "06-04-94"}, {"01-01-94", "01-15-94"}, {"01-01-94", "01-14-94"},
        {"01-01-94", "06-30-94"}, {"07-01-94", "12-31-94"}, {"01-25-94", "06-05-94"},
        {"01-01-94", "12-31-94"}, {"12-31-93", "01-01-94"}, {"06-15-94", "06-15-94"},
    };
    if (d.chance(30)) {
      const int period = d.below(int(std::size(periods)));
      r.answers[answer::residency_from] = periods[period][0];
      r.answers[answer::residency_to] = periods[period][1];
    } else {
      const int year = 90 + d.below(10);
      r.answers[answer::residency_from] = date(d, year);
      r.answers[answer::residency_to] = date(d, year);
    }
  }
  constexpr const char* designation[] = {"", "", "H", "T", "B", " "};
  r.answers[answer::designation] = d.pick(designation);

  for (int slot = amount::wages; slot <= amount::other_retirement_exclusion; ++slot)
    a[slot] = amount(d, false);
  a[amount::dependents_at_college] = d.chance(80) ? d.below(3) : amount(d, false);
  for (int slot = amount::medical_expenses; slot <= amount::excess_disability_insurance; ++slot)
    a[slot] = d.chance(40) ? amount(d, false) : 0;
  for (int slot = amount::nj_withheld; slot <= amount::excess_disability_insurance; ++slot)
    if (d.chance(d.sparse ? 30 : 10)) a[slot] = d.below(5000) + 0.5;  // ties in the rounding
  for (int slot = amount::wildlife_fund; slot <= amount::vietnam_veterans_fund; ++slot)
    a[slot] = d.chance(60) ? 0 : d.chance(80) ? d.below(101) : amount(d, false);

  // NJ-source amounts: a share of the item amounts, or amounts of their own.
  const bool share = d.chance(60);
  const double fraction = d.chance(20) ? 1 : d.unit();
  for (int slot = figure::wages; slot <= figure::other_retirement_exclusion; ++slot) {
    const double x = a[slot] * fraction;
    f[slot] = share && x > -3e38 && x < 3e38 ? float(x) : single_amount(d);
  }
  if (d.sparse && d.chance(40) && a[amount::wages] > -3e38 && a[amount::wages] < 3e38) {
    // NJ-source wages 100 apart from the wages, give or take one: the percentage's edge.
    constexpr double apart[] = {0, 99, 100, 101};
    f[figure::wages] = float(a[amount::wages] - d.pick(apart));
  }
  auto schedule_total = [&](double item) {
    const int kind = d.below(100);
    if (kind < 30 && item > -3e38 && item < 3e38) return float(item);  // the schedule in use
    if (kind < 60) return 0.0f;
    return single_amount(d);
  };
  f[figure::schedule_b_total] = schedule_total(a[amount::property_gains]);
  f[figure::schedule_c_total] = schedule_total(a[amount::rents_and_royalties]);

  if (d.chance(65)) {
    constexpr float options[] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 5, -1, 2.5f, 100, 4.0001f};
    constexpr float round_steps[] = {0, 10, 100, 1000, 0.5f, 1, 99, 1e4f};
    constexpr float applications[] = {0, 1, 2, 3, 0, 1, 2, 3, 4, -1, 1.5f};
    constexpr float installments[] = {1, 2, 3, 4, 1, 2, 3, 4, 0, 5, 9, -1, 2.5f};
    e[estimate::option] = d.pick(options);
    e[estimate::amount_or_step] = d.chance(50) ? d.pick(round_steps) : single_amount(d);
    e[estimate::application] = d.pick(applications);
    e[estimate::installments] = d.pick(installments);
    e[estimate::amount_to_apply] = single_amount(d);
  }
  return r;
}

namespace {

// FNV-1a over the bytes of each value, least significant first, so that the digest is
// the same whatever the machine's byte order.
class Digest {
 public:
  void add(std::uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      value_ ^= (bits >> (8 * i)) & 0xff;
      value_ *= 0x100000001b3ULL;
    }
  }
  void add(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    add(bits, 8);
  }
  void add(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    add(bits, 4);
  }
  void add(int n) { add(std::uint64_t(std::uint32_t(n)), 4); }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Every field the computation may write.
void add_results(Digest& digest, const Record& r) {
  for (double x : r.item_amounts) digest.add(x);
  for (float x : r.figures) digest.add(x);
  for (float x : r.estimate_figures) digest.add(x);
  for (float x : r.state_summary) digest.add(x);
  for (float x : {r.nj_form_code, r.schedule_abc_needed, r.nj_estimates_needed, r.marginal_rate})
    digest.add(x);
}

}  // namespace

Outcome outcome_of(const Record& input) {
  Outcome outcome;
  Digest digest;
  Record r = input;
  for (int run = 1; run <= 2 && outcome.code == 0; ++run) {
    try {
      compute_return(r);
    } catch (const Failure& failure) {
      outcome.code = failure.code;
      outcome.place = failure.place;
      digest.add(run);
    }
    add_results(digest, r);
  }
  outcome.digest = digest.value();
  return outcome;
}

std::string golden_line(int index, const Outcome& outcome) {
  char line[64];
  std::snprintf(line, sizeof line, "%d %d %d %016" PRIx64, index, outcome.code, outcome.place,
                outcome.digest);
  return line;
}

bool parse_golden_line(const std::string& line, int& index, Outcome& outcome) {
  std::uint64_t digest = 0;
  char rest = 0;
  if (std::sscanf(line.c_str(), "%d %d %d %16" SCNx64 "%c", &index, &outcome.code, &outcome.place,
                  &digest, &rest) != 4)
    return false;
  outcome.digest = digest;
  return true;
}

void write_golden(std::ostream& out, std::uint64_t seed, int count) {
  out << "# The computation's results on generated returns: index, failure code and place\n"
         "# (0 0 for none), digest of every result bit after a first and a second run.\n"
         "# Written by compute_golden; checked by compute_golden_test.\n"
      << "# seed " << seed << " count " << count << "\n";
  for (int i = 0; i < count; ++i)
    out << golden_line(i, outcome_of(generated_record(seed, i))) << "\n";
}

std::string describe_inputs(const Record& r) {
  std::ostringstream out;
  out.precision(17);
  out << "filing_status " << r.filing_status << ", ages " << r.taxpayer_age << " " << r.spouse_age
      << ", dependents " << r.dependent_children_a << " " << r.dependent_children_b << " "
      << r.other_dependents << "\n";
  for (int slot : {1, 4, 5, 7, 8, 18})
    if (!r.answers[slot].empty()) out << "answers[" << slot << "] \"" << r.answers[slot] << "\"\n";
  for (size_t slot = 1; slot < r.item_amounts.size(); ++slot)
    if (r.item_amounts[slot] != 0)
      out << "item_amounts[" << slot << "] " << r.item_amounts[slot] << "\n";
  for (size_t slot = 1; slot < r.figures.size(); ++slot)
    if (r.figures[slot] != 0) out << "figures[" << slot << "] " << r.figures[slot] << "\n";
  for (size_t slot = 1; slot < r.estimate_figures.size(); ++slot)
    if (r.estimate_figures[slot] != 0)
      out << "estimate_figures[" << slot << "] " << r.estimate_figures[slot] << "\n";
  return out.str();
}

}  // namespace kvs::calc::golden
