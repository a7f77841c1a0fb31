#include "text/numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/failure.h"

namespace kvs {

double whole_part(double x) { return std::floor(x); }

double checked(double x) {
  if (!std::isfinite(x)) throw Failure(code::overflow);
  return x;
}

float to_single(double x) {
  float s = static_cast<float>(checked(x));
  if (std::isinf(s)) throw Failure(code::overflow);
  return s;
}

float round_to_cents(double x) {
  const float s = to_single(x);
  const float whole = std::floor(s);
  const float cents = std::nearbyint((s - whole) * 100.0f);  // ties to even
  return whole + cents / 100.0f;
}

double round_to_dollars(double x) {
  const double c = round_to_cents(x);
  const double whole = whole_part(c);
  return c - whole >= 0.5 ? whole + 1 : whole;
}

double numeric_value(std::string_view text) {
  // Gather the characters that matter, skipping blanks, tabs and line feeds, into the
  // plain form strtod reads.
  std::string number;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  auto digits = [&] {
    size_t n = 0;
    for (skip(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skip()) {
      number += text[i++];
      ++n;
    }
    return n;
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  size_t mantissa = digits();
  skip();
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  skip();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    ++i;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    std::string before = number;
    number += exponent;
    if (digits() == 0) number = before;  // an exponent letter without digits counts for nothing
  }
  double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) throw Failure(code::overflow);
  return value == 0 ? 0.0 : value;
}

int clamped_integer(double value, int lo, int hi) {
  // Compared as doubles first: every int is exact as a double, so only a value known
  // to lie within lo to hi is ever converted.
  if (!(value > lo)) return lo;  // NaN too
  if (value >= hi) return hi;
  return static_cast<int>(value);
}

double typed_amount(std::string_view typed) {
  double result = 0;
  char operation = '+';
  std::string number;
  auto apply = [&] {
    const double v = numeric_value(number);
    switch (operation) {
      case '+': result = result + v; break;
      case '-': result = result - v; break;
      case '*':
        if (v != 0) result = result * v;
        break;
      case '/':
        if (v != 0) result = result / v;
        break;
    }
    result = checked(result);
  };
  for (char c : typed) {
    if (c == '+' || c == '-' || c == '*' || c == '/') {
      apply();
      operation = c;
      number.clear();
    } else {
      number += c;
    }
  }
  apply();
  if (result > 0 && result < static_cast<double>(0.01f)) return result;
  return round_to_dollars(result);
}

}  // namespace kvs
