// Print masks. The mask is read once, left to right; literals are copied, and each
// field takes the next value. Number fields round half away from zero on the exact
// binary value of the double, so 0.125 shows as 0.13 but 0.145 (really a little
// below) shows as 0.14.
#include "text/masks.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/failure.h"

namespace kvs {

namespace {

// A number field as written in the mask.
struct NumberField {
  int width = 0;     // columns: every "#", plus one for the comma and one for the point
  int decimals = 0;  // "#"s after the point
  bool commas = false;
};

// The rounded value split into its digits, without sign or leading zeros.
struct Digits {
  std::string whole;      // empty when the whole part is zero
  std::string fraction;   // exactly `decimals` digits
  bool negative = false;  // the value is below zero and does not round to zero
};

void append_unsigned(std::string& out, std::uint64_t n) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  out.append(buf, end);
}

// The exact decimal digits of |v| with `precision` decimals, correctly rounded (a
// tie cannot reach here; see round_value). Returns whole and fraction parts.
void exact_fixed(double magnitude, int precision, std::string& whole, std::string& fraction) {
  // Up to 309 whole digits, the point and the decimals.
  std::string buf(static_cast<std::size_t>(precision) + 320, '\0');
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                 std::chars_format::fixed, precision);
  (void)ec;
  std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
  std::size_t point = text.find('.');
  std::string_view w = text.substr(0, point);
  if (w == "0") w = {};
  whole.assign(w);
  if (point == std::string_view::npos) {
    fraction.clear();
  } else {
    fraction.assign(text.substr(point + 1));
  }
}

// Adds one unit in the last place of the digit string whole.fraction.
void increment(std::string& whole, std::string& fraction) {
  for (std::size_t i = fraction.size(); i-- > 0;) {
    if (fraction[i] != '9') {
      ++fraction[i];
      return;
    }
    fraction[i] = '0';
  }
  for (std::size_t i = whole.size(); i-- > 0;) {
    if (whole[i] != '9') {
      ++whole[i];
      return;
    }
    whole[i] = '0';
  }
  whole.insert(whole.begin(), '1');
}

bool all_zero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

Digits round_value(double v, int decimals) {
  if (!std::isfinite(v)) throw Failure(code::overflow);
  Digits d;
  double magnitude = std::fabs(v);
  double whole_part = std::trunc(magnitude);
  double frac = magnitude - whole_part;  // exact for every double

  if (frac == 0.0 || decimals == 0) {
    // Whole numbers, and any value shown without decimals: the fraction decides
    // alone, and it is exact, so no long conversion is needed.
    if (decimals == 0 && frac >= 0.5) whole_part += 1.0;
    if (whole_part < 18446744073709551616.0) {  // 2^64
      auto n = static_cast<std::uint64_t>(whole_part);
      if (n != 0) append_unsigned(d.whole, n);
    } else {
      std::string unused;
      exact_fixed(whole_part, 0, d.whole, unused);
    }
    d.fraction.assign(static_cast<std::size_t>(decimals), '0');
  } else {
    // A value lies exactly halfway at `decimals` places only when it has exactly
    // decimals + 1 binary fraction digits (v * 2^(decimals+1) is an odd integer);
    // its decimal expansion then ends in a 5 just past the field. The correctly
    // rounded conversion breaks such ties to even, so they are rounded here.
    double scaled = std::ldexp(magnitude, decimals + 1);
    bool tie = std::isfinite(scaled) && std::fmod(scaled, 2.0) == 1.0;
    if (tie) {
      exact_fixed(magnitude, decimals + 1, d.whole, d.fraction);
      d.fraction.pop_back();  // the 5
      increment(d.whole, d.fraction);
    } else {
      exact_fixed(magnitude, decimals, d.whole, d.fraction);
    }
  }
  d.negative = std::signbit(v) && !(d.whole.empty() && all_zero(d.fraction));
  return d;
}

void append_number(std::string& out, const NumberField& field, double v) {
  Digits d = round_value(v, field.decimals);

  // Sign, whole digits (grouped by threes when the field has the comma), point
  // and decimals.
  std::string result;
  result.reserve(d.whole.size() + d.whole.size() / 3 + d.fraction.size() + 4);
  if (d.negative) result.push_back('-');
  if (d.whole.empty()) {
    // A zero whole part: "0" always without decimals; with decimals the "0" is
    // written only when it still fits (".50" in a four-column field for -0.5).
    std::size_t bare = result.size() + 1 + d.fraction.size();
    if (field.decimals == 0 || bare + 1 <= static_cast<std::size_t>(field.width)) {
      result.push_back('0');
    }
  } else if (field.commas) {
    std::size_t n = d.whole.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 0 && (n - i) % 3 == 0) result.push_back(',');
      result.push_back(d.whole[i]);
    }
  } else {
    result += d.whole;
  }
  if (field.decimals > 0) {
    result.push_back('.');
    result += d.fraction;
  }

  auto width = static_cast<std::size_t>(field.width);
  if (result.size() > width) {
    out.push_back('%');
    out += result;
  } else {
    out.append(width - result.size(), ' ');
    out += result;
  }
}

void append_text(std::string& out, std::size_t width, const std::string& text) {
  if (text.size() >= width) {
    out.append(text, 0, width);
  } else {
    out += text;
    out.append(width - text.size(), ' ');
  }
}

}  // namespace

std::string format(std::string_view mask, const std::vector<MaskValue>& values) {
  std::string out;
  out.reserve(mask.size() + 8);
  std::size_t next_value = 0;
  std::size_t i = 0;
  const std::size_t n = mask.size();

  while (i < n) {
    char c = mask[i];
    if (c == '\\') {
      std::size_t j = i + 1;
      while (j < n && mask[j] == ' ') ++j;
      if (j >= n || mask[j] != '\\') {  // a lone backslash is a literal
        out.push_back(c);
        ++i;
        continue;
      }
      if (next_value >= values.size()) break;
      const auto* text = std::get_if<std::string>(&values[next_value++]);
      if (text == nullptr) throw Failure(code::type_mismatch);
      append_text(out, j - i + 1, *text);
      i = j + 1;
    } else if (c == '#') {
      NumberField field;
      std::size_t j = i;
      while (j < n && mask[j] == '#') ++j;
      field.width = static_cast<int>(j - i);
      if (j < n && mask[j] == ',') {
        field.commas = true;
        ++field.width;
        ++j;
      }
      if (j + 1 < n && mask[j] == '.' && mask[j + 1] == '#') {
        std::size_t k = j + 1;
        while (k < n && mask[k] == '#') ++k;
        field.decimals = static_cast<int>(k - j - 1);
        field.width += field.decimals + 1;
        j = k;
      }
      if (next_value >= values.size()) break;
      const auto* number = std::get_if<double>(&values[next_value++]);
      if (number == nullptr) throw Failure(code::type_mismatch);
      append_number(out, field, *number);
      i = j;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace kvs
