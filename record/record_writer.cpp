// The record file's writer: the record as pretty JSON in UTF-8, its fields in the
// file's order, every number in its shortest form, and carried values as the file
// spelled them.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "text/cp437.h"
#include "platform/failure.h"
#include "record/record_fields.h"
#include "record/record_file.h"

namespace kvs {

using namespace record_fields;

namespace {

constexpr double whole_limit = 9007199254740992.0;  // 2^53

}  // namespace

// The shortest decimal that reads back as the same double. One that would look like an
// integer is kept a floating-point number for every reader: "5.0" below 2^53 (the
// record's own whole values are written as integers before they get here), an
// exponent above.
void append_double(std::string& out, double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  if (std::string_view(buf, r.ptr).find_first_of(".e") == std::string_view::npos) {
    if (std::fabs(d) >= whole_limit) {
      r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    } else {
      *r.ptr++ = '.';
      *r.ptr++ = '0';
    }
  }
  out.append(buf, r.ptr);
}

// ---------------------------------------------------------------------------
// The text of the file: pretty JSON in UTF-8, non-ASCII characters as they are, and
// every floating-point number in its shortest form.

void append_string(std::string& out, const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes written as they are
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b != '"' && b != '\\') continue;
    out.append(s, plain, i - plain);
    plain = i + 1;
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[b >> 4];
        out += hex[b & 15];
    }
  }
  out.append(s, plain, s.size() - plain);
  out += '"';
}

namespace {

// ---------------------------------------------------------------------------
// Writing one value.

// A value that is neither infinite nor NaN; anything else in the record is an
// arithmetic overflow that escaped, and is refused rather than written.
void require_finite(double v) {
  if (!std::isfinite(v)) throw Failure(code::overflow);
}

void append_integer(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A whole number below 2^53 as a JSON integer; zero of either sign as 0.
bool append_whole(std::string& out, double v) {
  if (v == 0) {
    out += '0';
    return true;
  }
  if (std::fabs(v) < whole_limit && std::trunc(v) == v) {
    append_integer(out, static_cast<std::int64_t>(v));
    return true;
  }
  return false;
}

std::string double_text(double d) {
  std::string out;
  append_double(out, d);
  return out;
}

// True when a reader gets `v` back from `text` both by reading a double and narrowing
// it and by reading a single directly.
bool gives_back(const std::string& text, float v) {
  float via_double = static_cast<float>(std::strtod(text.c_str(), nullptr));
  float direct = std::strtof(text.c_str(), nullptr);
  return via_double == v && direct == v;
}

// A single as the double whose written form is the shortest decimal that gives the
// same single back (0.019f is written 0.019).
void append_value(std::string& out, Single v) {
  require_finite(v);
  if (append_whole(out, v)) return;
  char buf[64];
  // The shortest form for a single, then longer ones, until the text written for the
  // double nearest the decimal gives the single back by both routes.
  auto shortest = std::to_chars(buf, buf + sizeof buf, v);
  std::string candidate(buf, shortest.ptr);
  for (int precision = 0; precision <= 9; ++precision) {
    if (precision > 0) {
      auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
      candidate.assign(buf, r.ptr);
    }
    const double d = std::strtod(candidate.c_str(), nullptr);
    std::string text = double_text(d);
    if (gives_back(text, v)) {
      out += text;
      return;
    }
  }
  // The single's exact value always does.
  append_double(out, static_cast<double>(v));
}

void append_value(std::string& out, Double v) {
  require_finite(v);
  if (!append_whole(out, v)) append_double(out, v);
}

void append_value(std::string& out, Integer v) { append_integer(out, v); }

void append_value(std::string& out, const Text& v) { append_string(out, cp437::to_utf8(v)); }

// One of the record's fields, its key and value, as a member of the file's object.
void append_field(std::string& out, const Record& record, const Field& f) {
  out += "\n  \"";
  out += f.name;
  out += "\": ";
  std::visit(
      [&](auto member) {
        const auto& value = record.*member;
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (is_table<T>::value) {
          out += '[';
          bool first = true;
          for (const auto& v : value) {
            out += first ? "\n    " : ",\n    ";
            first = false;
            append_value(out, v);
          }
          out += "\n  ]";
        } else {
          append_value(out, value);
        }
      },
      f.member);
}

}  // namespace

void write_record_text(const Record& record, std::string& out,
                       std::vector<std::pair<std::size_t, std::string_view>>* breaks,
                       std::size_t large) {
  const CarriedFields* carried = record.carried.fields();
  out.reserve(32768 + (carried && !breaks ? carried->text->size() : 0));
  out += '{';
  std::array<bool, field_count> written{};
  bool first = true;
  if (carried) {
    for (const auto& e : carried->entries) {
      if (!first) out += ',';
      first = false;
      if (e.field >= 0) {
        append_field(out, record, fields[e.field]);
        written[static_cast<std::size_t>(e.field)] = true;
      } else {
        out += "\n  ";
        append_string(out, e.key);
        out += ": ";
        if (breaks && e.length >= large)
          breaks->emplace_back(out.size(), carried->value(e));
        else
          out += carried->value(e);
      }
    }
  }
  for (std::size_t i = 0; i < field_count; ++i) {
    if (written[i]) continue;
    if (!first) out += ',';
    first = false;
    append_field(out, record, fields[i]);
  }
  out += "\n}\n";
}

std::string record_to_json(const Record& record) {
  std::string out;
  write_record_text(record, out, nullptr, 0);
  return out;
}

}  // namespace kvs
