// The record file's reader: RapidJSON's reader gives its events straight to the
// record's fields, and every value is checked as it comes; values of keys the module
// does not use are only checked and located in the file's text, and nothing is built of
// them.
// Whitespace is skipped sixteen bytes at a time (SSE2 is part of every x86-64).
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "text/cp437.h"
#include "text/messages.h"
#include "record/record_fields.h"
#include "record/record_file.h"

namespace kvs {

using namespace record_fields;

void record_file_error(const std::string& source, const std::string& what) {
  throw RecordFileError("record file " + quoted_utf8(source) + ": " + what);
}

namespace {

// ---------------------------------------------------------------------------
// Messages.

// A name in double quotes, with control bytes, quotes and backslashes escaped so that
// the message stays on one line.
std::string in_quotes(std::string_view name) { return quoted_utf8(name); }

[[noreturn]] void file_error(const std::string& source, const std::string& what) {
  record_file_error(source, what);
}

// A text that is not JSON: what is wrong, at the byte that shows it (counted from 1).
[[noreturn]] void not_json(const std::string& source, const char* what, std::size_t offset) {
  file_error(source,
             std::string("not JSON (") + what + " at byte " + std::to_string(offset + 1) + ")");
}

// What is wrong with one value of a field, for the messages: "field "item_amounts[5]": ...".
std::string field_message(const char* name, int slot, const std::string& what) {
  std::string field = name;
  if (slot >= 0) field += "[" + std::to_string(slot) + "]";
  return "field " + in_quotes(field) + ": " + what;
}

// ---------------------------------------------------------------------------
// Reading one value.

// A value as the reader gives it.
struct Value {
  enum Kind { integer, unsigned_integer, floating, text, other };
  Kind kind = other;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  std::string* s = nullptr;

  bool is_number() const { return kind == integer || kind == unsigned_integer || kind == floating; }
  double as_double() const {
    if (kind == integer) return static_cast<double>(i);
    if (kind == unsigned_integer) return static_cast<double>(u);
    return d;
  }
};

// Each reader gives what is wrong with the value, or null when it was taken.
const char* finite_number(const Value& v, double& out) {
  if (!v.is_number()) return "not a number";
  out = v.as_double();
  if (!std::isfinite(out)) return "not a finite number";
  return nullptr;
}

const char* read_value(const Value& v, Single& out) {
  // Read as a double and then narrowed, the way any reader of the file converts it.
  double d = 0;
  if (const char* e = finite_number(v, d)) return e;
  const float f = static_cast<float>(d);
  if (!std::isfinite(f)) return "out of range for a single-precision number";
  out = f;
  return nullptr;
}

const char* read_value(const Value& v, Double& out) { return finite_number(v, out); }

const char* read_value(const Value& v, Integer& out) {
  constexpr auto lo = std::numeric_limits<Integer>::min();
  constexpr auto hi = std::numeric_limits<Integer>::max();
  const char* range = "out of range for an integer (-32768 to 32767)";
  if (v.kind == Value::unsigned_integer) {
    if (v.u > static_cast<std::uint64_t>(hi)) return range;
    out = static_cast<Integer>(v.u);
  } else if (v.kind == Value::integer) {
    if (v.i < lo || v.i > hi) return range;
    out = static_cast<Integer>(v.i);
  } else {
    double d = 0;
    if (const char* e = finite_number(v, d)) return e;
    if (std::trunc(d) != d) return "not a whole number";
    if (d < lo || d > hi) return range;
    out = static_cast<Integer>(d);
  }
  return nullptr;
}

const char* read_value(const Value& v, Text& out) {
  if (v.kind != Value::text) return "not a text";
  auto pc = cp437::from_utf8(*v.s);
  if (!pc) return "holds a character outside the PC character set";
  out = std::move(*pc);
  return nullptr;
}

// ---------------------------------------------------------------------------
// The events of the text go straight into the record's fields.

// Nesting deeper than this is refused on reading: the record's own fields are flat, and
// other programs should not be handed what a reader of theirs may not manage.
constexpr std::size_t max_depth = 512;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Reader {
 public:
  // `at` is where the reading of `text` stands when an event is given.
  Reader(Record& record, const std::string& source, std::string_view text, const char* const& at)
      : record_(record), source_(source), text_(text), at_(at) {
    entries_.reserve(field_count + 16);  // a file of the record's fields and a few more
  }

  void null() { scalar(Value{}); }
  void boolean() { scalar(Value{}); }
  void number_integer(std::int64_t v) { scalar(Value{Value::integer, v, 0, 0, nullptr}); }
  void number_unsigned(std::uint64_t v) {
    scalar(Value{Value::unsigned_integer, 0, v, 0, nullptr});
  }
  void number_float(double v) { scalar(Value{Value::floating, 0, 0, v, nullptr}); }
  void string(std::string& v) { scalar(Value{Value::text, 0, 0, 0, &v}); }
  void start_object() { open(false); }
  void start_array() { open(true); }
  void end_object() { close(); }
  void end_array() { close(); }

  void key(std::string& k) {
    Frame& f = frames_.back();
    f.key.assign(k);  // a copy: both buffers keep their room for the keys to come
    if (at_members()) {
      member_ = field_of(f.key);
      if (member_ < 0) {
        // The value starts after the colon that follows the key.
        std::size_t p = offset();
        while (p < text_.size() && is_json_space(text_[p])) ++p;
        if (p < text_.size() && text_[p] == ':') ++p;
        while (p < text_.size() && is_json_space(text_[p])) ++p;
        value_start_ = p;
      }
    }
  }

  // The next value is a number beyond the range of a double.
  [[noreturn]] void not_finite() const {
    const std::string field = field_here();
    if (field.empty()) file_error(source_, "not a finite number");
    file_error(source_, "field " + in_quotes(field) + ": not a finite number");
  }

  // True while the elements of a table of numbers are being read.
  bool reading_number_table() const { return take_number_ && frames_.size() == 2; }
  bool root_is_object() const { return root_object_; }
  // What is wrong with the field, or nothing.
  const std::string& error(std::size_t field) const { return errors_[field]; }
  std::vector<CarriedFields::Entry>& entries() { return entries_; }

 private:
  struct Frame {
    bool array;
    std::size_t count = 0;                 // elements so far, in an array
    std::string key;                       // the latest key, in an object
    std::unordered_set<std::string> keys;  // every key so far, in an object
  };

  // The field of that name, or -1. A file mostly gives the fields in the record's
  // order, so the one after the latest is tried first.
  int field_of(std::string_view name) {
    const std::size_t guess = static_cast<std::size_t>(latest_field_ + 1);
    if (guess < field_count && name == field_names[guess])
      return latest_field_ = static_cast<int>(guess);
    const int found = field_named(name);
    if (found >= 0) latest_field_ = found;
    return found;
  }

  std::size_t offset() const { return static_cast<std::size_t>(at_ - text_.data()); }

  // True when the next value is that of a key of the record file's object.
  bool at_members() const { return frames_.size() == 1 && root_object_; }

  // Where the next value goes, for the messages: "answers[3]", "carried.inner".
  std::string field_here() const {
    std::string field;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.array) {
        // The value would be the next element; an outer array holds the one being filled.
        const std::size_t slot = f.count - (i + 1 == frames_.size() ? 0 : 1);
        field += "[" + std::to_string(slot) + "]";
      } else {
        field += (i == 0 ? "" : ".") + f.key;
      }
    }
    return field;
  }

  // A value begins in the container being filled.
  void place() {
    if (frames_.empty()) return;
    Frame& f = frames_.back();
    if (f.array) {
      ++f.count;
      return;
    }
    // A key given twice would leave two values for one field, and nothing tells which
    // one is meant. The record's own fields are told apart by their number.
    const bool first_time = at_members() && member_ >= 0
                                ? !fields_seen_[static_cast<std::size_t>(member_)]
                                : f.keys.insert(f.key).second;
    if (at_members() && member_ >= 0) fields_seen_.set(static_cast<std::size_t>(member_));
    if (!first_time) file_error(source_, "field " + in_quotes(field_here()) + ": given twice");
  }

  void scalar(const Value& v) {
    // An element of a table of numbers goes straight to its slot: most of a record file.
    if (reading_number_table()) {
      ++frames_.back().count;
      take_number_(*this, v);
      return;
    }
    place();
    if (at_members()) {
      if (member_ < 0) {
        carry(offset());
      } else {
        take_member_value(v);
      }
    } else if (in_table()) {
      take_element(v);
    }
  }

  void open(bool array) {
    if (frames_.size() >= max_depth) file_error(source_, "nested too deeply");
    place();
    if (frames_.empty()) {
      root_object_ = !array;
    } else if (at_members() && member_ >= 0) {
      std::visit(
          [&](auto member) {
            using T = std::remove_reference_t<decltype(record_.*member)>;
            if constexpr (is_table<T>::value) {
              if (array) {
                table_open_ = true;
                slot_ = 0;
                element_error_.clear();
                using E = typename T::value_type;
                if constexpr (!std::is_same_v<E, Text>) {
                  take_number_ = &number_element<E>;
                  table_data_ = (record_.*member).data();
                  table_size_ = std::tuple_size_v<T>;
                }
              } else {
                fail_member(table_refusal<T>());
              }
            } else {
              take_member_value(Value{});
            }
          },
          fields[member_].member);
    } else if (in_table()) {
      take_element(Value{});
    }
    frames_.push_back(Frame{array, 0, {}, {}});
  }

  void close() {
    frames_.pop_back();
    if (!at_members()) return;
    if (member_ < 0) {
      carry(offset());
    } else if (table_open_) {
      table_open_ = false;
      take_number_ = nullptr;
      std::visit(
          [&](auto member) {
            using T = std::remove_reference_t<decltype(record_.*member)>;
            if constexpr (is_table<T>::value) {
              constexpr std::size_t n = std::tuple_size_v<T>;
              if (slot_ != n)
                fail_member("a table of " + std::to_string(slot_) + " values, not " +
                            std::to_string(n));
              else if (!element_error_.empty())
                errors_[static_cast<std::size_t>(member_)] = std::move(element_error_);
            }
          },
          fields[member_].member);
      entries_.push_back({member_, {}, 0, 0});
    }
  }

  template <class T>
  static std::string table_refusal() {
    return "not a table of " + std::to_string(std::tuple_size_v<T>) + " values";
  }

  void fail_member(const std::string& what) {
    errors_[static_cast<std::size_t>(member_)] = field_message(fields[member_].name, -1, what);
  }

  // The whole value of one of the record's fields that is not a table (or, for a table,
  // a value that is not one).
  void take_member_value(const Value& v) {
    std::visit(
        [&](auto member) {
          auto& out = record_.*member;
          using T = std::remove_reference_t<decltype(out)>;
          if constexpr (is_table<T>::value) {
            fail_member(table_refusal<T>());
          } else if (const char* e = read_value(v, out)) {
            fail_member(e);
          }
        },
        fields[member_].member);
    entries_.push_back({member_, {}, 0, 0});
  }

  bool in_table() const { return table_open_ && frames_.size() == 2; }

  // The next element of the table being read.
  void take_element(const Value& v) {
    std::visit(
        [&](auto member) {
          auto& out = record_.*member;
          using T = std::remove_reference_t<decltype(out)>;
          if constexpr (is_table<T>::value) element(out.data(), out.size(), v);
        },
        fields[member_].member);
  }

  // The next element of the table being read, of `size` slots at `slots`.
  template <class E>
  void element(E* slots, std::size_t size, const Value& v) {
    const std::size_t i = slot_++;
    if (i >= size) return;
    // Slot 0 of the answers is unused; other programs may leave the number 0 there.
    if constexpr (std::is_same_v<E, Text>) {
      if (i == 0 && v.is_number() && v.as_double() == 0) {
        slots[0].clear();
        return;
      }
    }
    const char* e = read_value(v, slots[i]);
    if (e && element_error_.empty())
      element_error_ = field_message(fields[member_].name, static_cast<int>(i), e);
  }

  // The next element of the table of numbers being read (of elements E).
  template <class E>
  static void number_element(Reader& r, const Value& v) {
    r.element(static_cast<E*>(r.table_data_), r.table_size_, v);
  }

  // The value of a key the module does not use ends at `end`.
  void carry(std::size_t end) {
    entries_.push_back({-1, frames_.back().key, value_start_, end - value_start_});
  }

  Record& record_;
  const std::string& source_;
  std::string_view text_;
  const char* const& at_;
  std::vector<Frame> frames_;
  bool root_object_ = false;
  int member_ = -1;                       // the field whose value is being read, or -1
  int latest_field_ = -1;                 // the latest of the record's fields named
  std::bitset<field_count> fields_seen_;  // the record's fields given so far
  std::size_t value_start_ = 0;           // where the value of a key not used starts
  bool table_open_ = false;               // a table field's elements are being read
  std::size_t slot_ = 0;                  // its next slot
  std::string element_error_;             // the first of its elements that was refused
  // While a table of numbers is read: its elements' taker, its slots and how many.
  void (*take_number_)(Reader&, const Value&) = nullptr;
  void* table_data_ = nullptr;
  std::size_t table_size_ = 0;
  std::array<std::string, field_count> errors_;
  std::vector<CarriedFields::Entry> entries_;
};

// ---------------------------------------------------------------------------
// Long texts of other programs. A string is read one character at a time, checked as
// UTF-8 and copied for its event: a value of a megabyte costs that and two copies of
// itself in memory, where finding its end costs a scan. So a string of plain printable
// ASCII (no escape, no control byte, nothing beyond ASCII) in the value of a key the
// module does not use is first found by a light scan of the file's top level, and the
// reader is given the text with such strings emptied. Such a string is valid JSON
// whatever it holds, so the emptied text is valid exactly when the file is; a text
// refused all the same is read again whole, so that its message places the fault in the
// file's own text.

// The body of one string (between its quotes) that the reader need not read.
struct Cut {
  std::size_t at;
  std::size_t length;
};

// Strings shorter than this are cheap enough to read.
constexpr std::size_t long_string = 256;
// A text no longer than this is read whole: the scan for its long strings would cost
// more than it saves, and what they add to the memory in use is small.
constexpr std::size_t short_text = 64 * 1024;

class LongStrings {
 public:
  explicit LongStrings(std::string_view text) : t_(text) {}

  std::vector<Cut> find() {
    space();
    if (!take('{')) return cuts_;
    space();
    if (take('}')) return cuts_;
    for (;;) {
      space();
      std::size_t start = 0, end = 0;
      bool plain = false;
      if (!string(start, end, plain) || !plain) return cuts_;
      const bool own = field_named(t_.substr(start, end - start)) >= 0;
      space();
      if (!take(':')) return cuts_;
      space();
      if (!value(!own)) return cuts_;
      space();
      if (take(',')) continue;
      return cuts_;  // the end of the object, or something the reader will refuse
    }
  }

 private:
  void space() {
    while (p_ < t_.size() && is_json_space(t_[p_])) ++p_;
  }
  bool take(char c) {
    if (p_ >= t_.size() || t_[p_] != c) return false;
    ++p_;
    return true;
  }

  // A string from its opening quote at p_; its body is [start, end). False when it has
  // no end.
  bool string(std::size_t& start, std::size_t& end, bool& plain) {
    if (!take('"')) return false;
    start = p_;
    plain = true;
    const char* const base = t_.data();
    while (p_ < t_.size()) {
      const auto* q = static_cast<const char*>(std::memchr(base + p_, '"', t_.size() - p_));
      const std::size_t stop = q ? static_cast<std::size_t>(q - base) : t_.size();
      // A run up to the next quote: does it hold an escape or any byte that is not
      // plain printable ASCII?
      std::size_t i = p_;
      for (; i < stop; ++i) {
        const auto b = static_cast<unsigned char>(t_[i]);
        if (b < 0x20 || b >= 0x7f || b == '\\') break;
      }
      if (i == stop) {
        if (!q) return false;
        end = stop;
        p_ = stop + 1;
        return true;
      }
      // Something else in it: the string's end is found escape by escape.
      plain = false;
      for (p_ = i; p_ < t_.size(); ++p_) {
        if (t_[p_] == '\\') {
          ++p_;
        } else if (t_[p_] == '"') {
          end = p_++;
          return true;
        }
      }
      return false;
    }
    return false;
  }

  // One value from p_; the long plain strings in it are cut when `cut` is set (but not
  // the keys of an object in it). False when the scan cannot go on.
  bool value(bool cut) {
    int depth = 0;
    do {
      space();
      if (p_ >= t_.size()) return false;
      const char c = t_[p_];
      if (c == '"') {
        std::size_t start = 0, end = 0;
        bool plain = false;
        if (!string(start, end, plain)) return false;
        space();
        const bool is_key = depth > 0 && p_ < t_.size() && t_[p_] == ':';
        if (cut && plain && !is_key && end - start >= long_string)
          cuts_.push_back({start, end - start});
      } else if (c == '{' || c == '[') {
        ++depth;
        ++p_;
      } else if (c == '}' || c == ']') {
        if (--depth < 0) return false;
        ++p_;
      } else if (c == ',' || c == ':') {
        if (depth == 0) return false;
        ++p_;
      } else {
        // A number or a literal: up to the next structural character or space.
        while (p_ < t_.size() && !is_json_space(t_[p_]) && t_[p_] != ',' && t_[p_] != '}' &&
               t_[p_] != ']' && t_[p_] != '"' && t_[p_] != '{' && t_[p_] != '[')
          ++p_;
      }
    } while (depth > 0);
    return true;
  }

  std::string_view t_;
  std::size_t p_ = 0;
  std::vector<Cut> cuts_;
};

// ---------------------------------------------------------------------------
// RapidJSON's reader, on a copy of the text that it reads in place.

// The copy of the text that RapidJSON reads in place. RapidJSON reads the stream it is
// given through a copy of the stream object unless told otherwise, and the place it
// has read up to must be seen from the events; the whitespace is still skipped sixteen
// bytes at a time.
struct InPlace : rapidjson::InsituStringStream {
  using rapidjson::InsituStringStream::InsituStringStream;
};

void SkipWhitespace(InPlace& stream) {  // found by RapidJSON's reader for this stream
  stream.src_ = const_cast<char*>(rapidjson::SkipWhitespace_SIMD(stream.src_));
}

// The length of the number at `p` in `text` as JSON spells one,
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, or 0 when none starts there.
std::size_t number_length(std::string_view text, std::size_t p) {
  const std::size_t start = p;
  const auto digits = [&](std::size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at;
  };
  if (p < text.size() && text[p] == '-') ++p;
  std::size_t end = digits(p);
  if (end == p || (end > p + 1 && text[p] == '0')) return 0;
  p = end;
  if (p + 1 < text.size() && text[p] == '.' && (end = digits(p + 1)) > p + 1) p = end;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
    if ((end = digits(q)) > q) p = end;
  }
  return p - start;
}

// The nearest double to a number literal, as any reader of the file converts it: zero
// for one too small to be told from it, an infinity for one too large.
double nearest_double(const char* text, const char* end) {
  double d = 0;
  const auto r = std::from_chars(text, end, d);
  if (r.ec == std::errc{} && r.ptr == end) return d;
  return std::strtod(std::string(text, end).c_str(), nullptr);
}

// A finite number that RapidJSON's reader may take for too large to read: one with an
// exponent ("0e400", or 400 digits before "e-400"), or of more than 308 digits. RapidJSON
// judges the size from the digits read so far. Such a literal is given to it as a 0
// followed by spaces, and read from the file's own text.
bool refused_though_finite(std::string_view literal) {
  return (literal.find_first_of("eE") != std::string_view::npos || literal.size() > 308) &&
         std::isfinite(nearest_double(literal.data(), literal.data() + literal.size()));
}

// The places in `text` of every number literal that refused_though_finite.
std::vector<std::pair<std::size_t, std::size_t>> finite_numbers_refused(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t p = 0; p < text.size();) {
    const char c = text[p];
    if (c == '"') {
      for (++p; p < text.size() && text[p] != '"'; ++p)
        if (text[p] == '\\') ++p;
      ++p;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t n = number_length(text, p);
      if (n > 0 && refused_though_finite(text.substr(p, n))) out.emplace_back(p, n);
      p += std::max<std::size_t>(n, 1);
    } else {
      ++p;
    }
  }
  return out;
}

// RapidJSON's events into the Reader. Numbers come as their text and are converted
// here: an integer as a signed (negative) or unsigned one when it fits, anything else as
// the nearest double. The places in the events are places in the file's own text.
class Events : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Events> {
 public:
  Events(InPlace& stream, const char* copy, std::string_view text, const char*& at, Reader& reader,
         const std::string& source,
         const std::vector<std::pair<std::size_t, std::size_t>>& replaced)
      : stream_(stream),
        copy_(copy),
        text_(text),
        at_(at),
        reader_(reader),
        source_(source),
        replaced_(replaced) {}

  bool Null() { return mark(), reader_.null(), true; }
  bool Bool(bool) { return mark(), reader_.boolean(), true; }
  bool RawNumber(const char*, rapidjson::SizeType length, bool) {
    // The number's text ends where the reading stands (RapidJSON's own pointer to it
    // holds only when it reads through a copy of the stream).
    mark();
    const char* end = at_;
    const char* const text = end - length;
    if (!replaced_.empty()) {
      const std::size_t start = static_cast<std::size_t>(text - text_.data());
      const auto it = std::lower_bound(replaced_.begin(), replaced_.end(),
                                       std::make_pair(start, std::size_t{0}));
      if (it != replaced_.end() && it->first == start) at_ = end = text + it->second;
    }
    // An integer (digits to the end, with no point and no exponent) that fits; anything
    // else stops the integer's reading short or overflows it.
    if (*text == '-') {
      std::int64_t v = 0;
      const auto r = std::from_chars(text, end, v);
      if (r.ec == std::errc{} && r.ptr == end) return reader_.number_integer(v), true;
    } else {
      std::uint64_t v = 0;
      const auto r = std::from_chars(text, end, v);
      if (r.ec == std::errc{} && r.ptr == end) return reader_.number_unsigned(v), true;
    }
    const double d = nearest_double(text, end);
    if (!std::isfinite(d)) reader_.not_finite();
    return reader_.number_float(d), true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    mark();
    check_surrogates(text, length);
    text_buffer_.assign(text, length);
    return reader_.string(text_buffer_), true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    mark();
    check_surrogates(text, length);
    text_buffer_.assign(text, length);
    return reader_.key(text_buffer_), true;
  }
  bool StartObject() { return reader_.start_object(), true; }
  bool EndObject(rapidjson::SizeType) { return mark(), reader_.end_object(), true; }
  bool StartArray() {
    reader_.start_array();
    if (reader_.reading_number_table() && replaced_.empty()) take_plain_integers();
    return true;
  }
  bool EndArray(rapidjson::SizeType) { return mark(), reader_.end_array(), true; }

 private:
  // The reader has read up to here when it gives its event.
  void mark() { at_ = text_.data() + stream_.Tell(); }

  // The elements of the table of numbers just opened that are plain integers of up to
  // 18 digits ("0", "-12", "1250"), read here rather than by RapidJSON: a record file is
  // mostly such elements, and RapidJSON spends some 150 instructions on each. An element
  // is taken only when a comma and the start of another number follow it, or the end of
  // the table; from the first element that is anything else (a point, an exponent, a
  // fault), RapidJSON reads on from that element's place, as it would have read it, and
  // the events and any refusal are the same.
  void take_plain_integers() {
    const char* const t = text_.data();
    const std::size_t size = text_.size();
    const auto space = [&](std::size_t p) {
      while (p < size && is_json_space(t[p])) ++p;
      return p;
    };
    const auto digit = [&](std::size_t p) { return p < size && t[p] >= '0' && t[p] <= '9'; };
    const auto number_starts = [&](std::size_t p) { return digit(p) || (p < size && t[p] == '-'); };
    std::size_t go_on = stream_.Tell();  // where RapidJSON is to read on: after the bracket
    for (std::size_t p = space(go_on); number_starts(p);) {
      std::size_t q = p;
      const bool negative = t[q] == '-';
      if (negative && !digit(++q)) break;
      std::uint64_t v = 0;
      if (t[q] == '0') {
        ++q;
      } else {
        const std::size_t first = q;
        for (; digit(q) && q - first < 18; ++q) v = v * 10 + static_cast<unsigned>(t[q] - '0');
      }
      const std::size_t end = q;
      q = space(q);
      if (q >= size || (t[q] != ']' && t[q] != ',')) break;  // a point, an exponent, a fault
      const bool last = t[q] == ']';
      const std::size_t next = last ? q : space(q + 1);
      if (!last && !number_starts(next)) break;
      at_ = t + end;
      if (negative)
        reader_.number_integer(-static_cast<std::int64_t>(v));
      else
        reader_.number_unsigned(v);
      // The closing bracket is RapidJSON's, which ends the table.
      go_on = last ? end : next;
      if (last) break;
      p = next;
    }
    stream_.src_ = stream_.head_ + go_on;
  }

  // RapidJSON turns an escaped low surrogate that stands alone ("\udc00") into the
  // three bytes that would encode it, which are not UTF-8; the bytes of the file itself
  // are checked as UTF-8, so such bytes in a string come from such an escape.
  void check_surrogates(const char* text, rapidjson::SizeType length) const {
    const char* const end = text + length;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\xED', end - p)));
         ++p) {
      if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) {
        // The string's text starts where its unescaped form starts, in the copy.
        const auto start = static_cast<std::size_t>(text - copy_);
        not_json(source_, "a lone surrogate", lone_surrogate(start));
      }
    }
  }

  // The place of the first escaped low surrogate without a high one before it, in the
  // string that starts at `start`.
  std::size_t lone_surrogate(std::size_t start) const {
    const auto escaped = [&](std::size_t p, unsigned lo, unsigned hi) {
      if (p + 6 > text_.size() || text_[p] != '\\' || text_[p + 1] != 'u') return false;
      unsigned v = 0;
      const auto r = std::from_chars(text_.data() + p + 2, text_.data() + p + 6, v, 16);
      return r.ptr == text_.data() + p + 6 && v >= lo && v <= hi;
    };
    for (std::size_t p = start; p < text_.size() && text_[p] != '"'; ++p) {
      if (text_[p] != '\\') continue;
      if (escaped(p, 0xD800, 0xDBFF) && escaped(p + 6, 0xDC00, 0xDFFF)) {
        p += 11;
      } else if (escaped(p, 0xDC00, 0xDFFF)) {
        return p;
      } else {
        ++p;
      }
    }
    return start;
  }

  InPlace& stream_;
  const char* const copy_;
  std::string_view text_;
  const char*& at_;
  Reader& reader_;
  const std::string& source_;
  const std::vector<std::pair<std::size_t, std::size_t>>& replaced_;
  std::string text_buffer_;  // the latest string or key
};

// What RapidJSON's error says is wrong with the text.
const char* what_is_wrong(rapidjson::ParseErrorCode code) {
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty: return "no value";
    case rapidjson::kParseErrorDocumentRootNotSingular: return "more after the value";
    case rapidjson::kParseErrorObjectMissName: return "a key expected";
    case rapidjson::kParseErrorObjectMissColon: return "a colon expected";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket: return "a comma or } expected";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket: return "a comma or ] expected";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      return "a \\u escape without 4 hex digits";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid: return "a lone surrogate";
    case rapidjson::kParseErrorStringEscapeInvalid:
      return "a control byte or unknown escape in a text";
    case rapidjson::kParseErrorStringMissQuotationMark: return "a text without its closing quote";
    case rapidjson::kParseErrorStringInvalidEncoding: return "not UTF-8";
    case rapidjson::kParseErrorNumberMissFraction: return "a number without digits after its point";
    case rapidjson::kParseErrorNumberMissExponent: return "a number without digits in its exponent";
    default: return "syntax error";
  }
}

// A fresh record in place of `record`, made in a frame of its own: a record is two
// pages of the stack, which the reading need not touch when it reads a text once.
[[gnu::noinline]] void renew(Record& record) { record = Record{}; }

// The record and the entries located in `text`, or a RecordFileError naming the first
// fault that the reading meets. `record` is a fresh one.
void read_events(std::string_view text, const std::string& source, Record& record,
                 std::vector<CarriedFields::Entry>& entries) {
  // The reader works on a copy that it may change: strings are unescaped in place and
  // numbers are given where they stand, with nothing copied. The copy ends in enough
  // NUL bytes for the whitespace to be read sixteen bytes at a time; a NUL byte in the
  // text ends what RapidJSON reads.
  constexpr std::size_t padding = 16;
  const std::unique_ptr<char[]> copy(new char[text.size() + padding]);
  std::vector<std::pair<std::size_t, std::size_t>> replaced;
  for (bool again = false;; again = true) {
    std::memcpy(copy.get(), text.data(), text.size());
    std::memset(copy.get() + text.size(), 0, padding);
    // A UTF-8 byte order mark may start the text: it is read as white space.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") std::memset(copy.get(), ' ', 3);
    for (const auto& [at, length] : replaced) {
      copy[at] = '0';
      std::memset(copy.get() + at + 1, ' ', length - 1);
    }
    if (again) renew(record);  // the first reading fills the fresh record it is given
    const char* at = text.data();
    Reader reader(record, source, text, at);
    InPlace stream(copy.get());
    Events events(stream, copy.get(), text, at, reader, source, replaced);
    rapidjson::Reader json;
    // The recursive reading (not the iterative one) gives the end of an object or an
    // array once its bracket is read; its depth is bounded by the Reader's.
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                               rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = json.Parse<flags>(stream, events);
    const std::size_t nul = text.find('\0');
    if (result.IsError()) {
      const std::size_t place = result.Offset();
      if (nul != std::string_view::npos && place >= nul) not_json(source, "a NUL byte", nul);
      if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
        const std::string_view literal = text.substr(place, number_length(text, place));
        if (!std::isfinite(nearest_double(literal.data(), literal.data() + literal.size())))
          reader.not_finite();
        if (replaced.empty()) {
          replaced = finite_numbers_refused(text);
          if (!replaced.empty()) continue;
        }
      }
      not_json(source, what_is_wrong(result.Code()), place);
    }
    if (nul != std::string_view::npos) not_json(source, "a NUL byte", nul);
    if (!reader.root_is_object()) file_error(source, "not a JSON object");
    for (std::size_t i = 0; i < field_count; ++i)
      if (!reader.error(i).empty()) file_error(source, reader.error(i));
    entries = std::move(reader.entries());
    return;
  }
}

// The record read from `text` with the long strings emptied, its entries placed in the
// whole text; false when that text is refused.
bool read_without(std::string_view text, const std::vector<Cut>& cuts, const std::string& source,
                  Record& record, std::vector<CarriedFields::Entry>& entries) {
  std::string shorter;
  std::size_t removed = 0;
  for (const Cut& c : cuts) removed += c.length;
  shorter.reserve(text.size() - removed);
  // Where each cut falls in the shorter text, and how much was removed up to it.
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  marks.reserve(cuts.size());
  std::size_t from = 0;
  removed = 0;
  for (const Cut& c : cuts) {
    shorter.append(text.substr(from, c.at - from));
    removed += c.length;
    marks.emplace_back(shorter.size(), removed);
    from = c.at + c.length;
  }
  shorter.append(text.substr(from));
  try {
    read_events(shorter, source, record, entries);
  } catch (const RecordFileError&) {
    return false;
  }
  // A position past a cut moves on by everything removed up to it.
  auto whole = [&](std::size_t p) {
    auto it = std::lower_bound(marks.begin(), marks.end(), p,
                               [](const auto& m, std::size_t v) { return m.first < v; });
    return p + (it == marks.begin() ? 0 : std::prev(it)->second);
  };
  for (auto& e : entries) {
    if (e.field >= 0) continue;
    const std::size_t end = whole(e.offset + e.length);
    e.offset = whole(e.offset);
    e.length = end - e.offset;
  }
  return true;
}

}  // namespace

Record parse_record(std::string_view text, const std::string& source,
                    std::shared_ptr<const std::string> owner) {
  Record record;
  std::vector<CarriedFields::Entry> entries;
  const std::vector<Cut> cuts =
      text.size() <= short_text ? std::vector<Cut>{} : LongStrings(text).find();
  if (cuts.empty() || !read_without(text, cuts, source, record, entries)) {
    if (!cuts.empty()) renew(record);  // what the refused reading left goes
    read_events(text, source, record, entries);
  }

  // A file of the record's own fields in the record's order is written back the same
  // without anything carried.
  std::size_t carried_bytes = 0;
  bool in_order = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].field != static_cast<int>(i)) in_order = false;
    carried_bytes += entries[i].length;
  }
  if (in_order) return record;

  auto carried = std::make_shared<CarriedFields>();
  if (carried_bytes == 0) {
    carried->text = std::make_shared<const std::string>();
  } else if (owner && carried_bytes > text.size() / 2) {
    carried->text = std::move(owner);  // mostly carried values: kept as read
  } else {
    // A few values among the record's own fields: only they are kept.
    auto values = std::make_shared<std::string>();
    values->reserve(carried_bytes);
    for (auto& e : entries) {
      if (e.field >= 0) continue;
      const std::size_t start = values->size();
      values->append(text.substr(e.offset, e.length));
      e.offset = start;
    }
    carried->text = std::move(values);
  }
  carried->entries = std::move(entries);
  record.carried = Carried(std::move(carried));
  return record;
}

Record record_from_json(std::string_view text, const std::string& source) {
  return parse_record(text, source, nullptr);
}

}  // namespace kvs
