// The record file: reading, checking and atomically writing the return record as one
// JSON object. One table of the record's fields drives both directions, so the name,
// kind and length of every field are stated once.
#include "record_file.h"

#include <nlohmann/json.hpp>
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
#include <functional>
#include <iterator>
#include <memory>
#include <limits>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "atomic_file.h"
#include "cp437.h"
#include "failure.h"
#include "messages.h"
#include "record_file_json.h"
#include "regular_file.h"

namespace kvs {

// The keys of a record file besides the record's own fields, and where the file put
// each key. The values stay in the file's own text, which is kept whole (no copy is
// made of a large value).
class CarriedFields {
 public:
  struct Entry {
    int field;               // the record's field (its index in `fields`), or -1
    std::string key;         // a key the module does not use
    std::size_t offset = 0;  // its value's JSON text, in `text`
    std::size_t length = 0;
  };
  std::string_view value(const Entry& e) const {
    return std::string_view(*text).substr(e.offset, e.length);
  }
  std::shared_ptr<const std::string> text;
  std::vector<Entry> entries;  // in the file's order
};

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------
// The fields of the record, in the record's order.

template <class T, std::size_t N>
using Table = std::array<T, N>;

using Member = std::variant<
    Single Record::*, Double Record::*, Integer Record::*, Text Record::*,
    Table<Single, 11> Record::*, Table<Single, 61> Record::*, Table<Single, 100> Record::*,
    Table<Single, 101> Record::*, Table<Single, 121> Record::*, Table<Double, 121> Record::*,
    Table<Integer, 4> Record::*, Table<Text, 51> Record::*>;

struct Field {
  const char* name;
  Member member;  // its type gives the kind and, for a table, the length
};

constexpr Field fields[] = {
    {"filing_status", &Record::filing_status},
    {"nj_started", &Record::nj_started},
    {"client_title", &Record::client_title},
    {"taxpayer_id", &Record::taxpayer_id},
    {"spouse_id", &Record::spouse_id},
    {"street_address", &Record::street_address},
    {"city_state_zip", &Record::city_state_zip},
    {"county_municipality_code", &Record::county_municipality_code},
    {"spouse_name", &Record::spouse_name},
    {"first_name", &Record::first_name},
    {"spouse_first_name", &Record::spouse_first_name},
    {"last_name", &Record::last_name},
    {"taxpayer_checkoff", &Record::taxpayer_checkoff},
    {"spouse_checkoff", &Record::spouse_checkoff},
    {"federal_estimate_only", &Record::federal_estimate_only},
    {"taxpayer_age", &Record::taxpayer_age},
    {"taxpayer_blind", &Record::taxpayer_blind},
    {"spouse_age", &Record::spouse_age},
    {"spouse_blind", &Record::spouse_blind},
    {"dependent_children_a", &Record::dependent_children_a},
    {"dependent_children_b", &Record::dependent_children_b},
    {"other_dependents", &Record::other_dependents},
    {"federal_figures_a", &Record::federal_figures_a},
    {"federal_figures_b", &Record::federal_figures_b},
    {"federal_medical", &Record::federal_medical},
    {"federal_nj_estimates", &Record::federal_nj_estimates},
    {"federal_totals_a", &Record::federal_totals_a},
    {"federal_totals_b", &Record::federal_totals_b},
    {"federal_detail_count", &Record::federal_detail_count},
    {"nj_form_code", &Record::nj_form_code},
    {"schedule_abc_needed", &Record::schedule_abc_needed},
    {"nj_estimates_needed", &Record::nj_estimates_needed},
    {"marginal_rate", &Record::marginal_rate},
    {"state_summary", &Record::state_summary},
    {"item_amounts", &Record::item_amounts},
    {"figures", &Record::figures},
    {"estimate_figures", &Record::estimate_figures},
    {"answers", &Record::answers},
    {"form_copies", &Record::form_copies},
    {"save_return_flag", &Record::save_return_flag},
    {"file_prefix", &Record::file_prefix},
    {"client_code", &Record::client_code},
    {"firm_record_number", &Record::firm_record_number},
    {"screen_colours", &Record::screen_colours},
    {"state_program_name", &Record::state_program_name},
    {"calc_return_menu", &Record::calc_return_menu},
    {"printer_type", &Record::printer_type},
    {"page_order", &Record::page_order},
    {"collation", &Record::collation},
    {"print_status", &Record::print_status},
    {"copy_pass", &Record::copy_pass},
};

template <class T>
struct is_table : std::false_type {};
template <class T, std::size_t N>
struct is_table<std::array<T, N>> : std::true_type {};

// ---------------------------------------------------------------------------
// Messages.

// A name in double quotes, with control bytes, quotes and backslashes escaped so that
// the message stays on one line.
std::string in_quotes(std::string_view name) { return quoted_utf8(name); }

[[noreturn]] void file_error(const std::string& source, const std::string& what) {
  throw RecordFileError("record file " + in_quotes(source) + ": " + what);
}

// What is wrong with one value of a field, for the messages: "field "item_amounts[5]": ...".
std::string field_message(const char* name, int slot, const std::string& what) {
  std::string field = name;
  if (slot >= 0) field += "[" + std::to_string(slot) + "]";
  return "field " + in_quotes(field) + ": " + what;
}

// ---------------------------------------------------------------------------
// Reading one value.

// A value as the parser gives it.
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
// Parsing: the parser's events go straight into the record's fields. Values of keys the
// module does not use are only checked and located in the text; nothing is built of them.

// Nesting deeper than this is refused on reading: the record's own fields are flat, and
// other programs should not be handed what a reader of theirs may not manage.
constexpr std::size_t max_depth = 512;

constexpr std::size_t field_count = std::size(fields);

// An iterator over the text that leaves where the parser has read up to in `*at`, so
// that the value of a key can be located in the text.
struct Tracked {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p;
  const char** at;

  reference operator*() const { return *p; }
  Tracked& operator++() {
    *at = ++p;
    return *this;
  }
  Tracked operator++(int) {
    Tracked before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Tracked& other) const { return p == other.p; }
};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Reader {
 public:
  Reader(Record& record, const std::string& source, std::string_view text, const char* const& at)
      : record_(record), source_(source), text_(text), at_(at) {}

  bool null() { return scalar(Value{}); }
  bool boolean(bool) { return scalar(Value{}); }
  bool number_integer(Json::number_integer_t v) {
    return scalar(Value{Value::integer, v, 0, 0, nullptr});
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    return scalar(Value{Value::unsigned_integer, 0, v, 0, nullptr});
  }
  bool number_float(Json::number_float_t v, const std::string&) {
    return scalar(Value{Value::floating, 0, 0, v, nullptr});
  }
  bool string(std::string& v) { return scalar(Value{Value::text, 0, 0, 0, &v}); }
  bool binary(Json::binary_t&) { return scalar(Value{}); }
  bool start_object(std::size_t) { return open(false), true; }
  bool start_array(std::size_t) { return open(true), true; }
  bool end_object() { return close(), true; }
  bool end_array() { return close(), true; }

  bool key(std::string& k) {
    Frame& f = frames_.back();
    f.key = std::move(k);
    if (at_members()) {
      member_ = field_named(f.key);
      if (member_ < 0) {
        // The value starts after the colon that follows the key.
        std::size_t p = offset();
        while (p < text_.size() && is_json_space(text_[p])) ++p;
        if (p < text_.size() && text_[p] == ':') ++p;
        while (p < text_.size() && is_json_space(text_[p])) ++p;
        value_start_ = p;
      }
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const Json::exception& e) {
    if (e.id == 406) {  // a number literal beyond the range of a double
      const std::string field = field_here();
      if (field.empty()) file_error(source_, "not a finite number");
      file_error(source_, "field " + in_quotes(field) + ": not a finite number");
    }
    file_error(source_, "not JSON (syntax error at byte " + std::to_string(position) + ")");
  }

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
  int field_named(std::string_view name) {
    static const auto names = [] {
      std::array<std::string_view, field_count> out;
      for (std::size_t i = 0; i < field_count; ++i) out[i] = fields[i].name;
      return out;
    }();
    const std::size_t guess = static_cast<std::size_t>(latest_field_ + 1);
    if (guess < field_count && names[guess] == name) return latest_field_ = static_cast<int>(guess);
    for (std::size_t i = 0; i < field_count; ++i)
      if (names[i] == name) return latest_field_ = static_cast<int>(i);
    return -1;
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
    if (!first_time)
      file_error(source_, "field " + in_quotes(field_here()) + ": given twice");
  }

  bool scalar(const Value& v) {
    place();
    if (at_members()) {
      if (member_ < 0) {
        std::size_t end = offset();
        // A number is known to have ended only at the character after it.
        if (v.is_number() && end > value_start_ &&
            !(text_[end - 1] >= '0' && text_[end - 1] <= '9'))
          --end;
        carry(end);
      } else {
        take_member_value(v);
      }
    } else if (in_table()) {
      take_element(v);
    }
    return true;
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
          if constexpr (is_table<T>::value) {
            const std::size_t i = slot_++;
            if (i >= out.size()) return;
            // Slot 0 of the answers is unused; other programs may leave the number 0 there.
            if constexpr (std::is_same_v<T, Table<Text, 51>>) {
              if (i == 0 && v.is_number() && v.as_double() == 0) {
                out[0].clear();
                return;
              }
            }
            const char* e = read_value(v, out[i]);
            if (e && element_error_.empty())
              element_error_ = field_message(fields[member_].name, static_cast<int>(i), e);
          }
        },
        fields[member_].member);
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
  int member_ = -1;              // the field whose value is being read, or -1
  int latest_field_ = -1;        // the latest of the record's fields named
  std::bitset<field_count> fields_seen_;  // the record's fields given so far
  std::size_t value_start_ = 0;  // where the value of a key not used starts
  bool table_open_ = false;      // a table field's elements are being read
  std::size_t slot_ = 0;         // its next slot
  std::string element_error_;    // the first of its elements that was refused
  std::array<std::string, field_count> errors_;
  std::vector<CarriedFields::Entry> entries_;
};

// ---------------------------------------------------------------------------
// Long texts of other programs. The parser takes a string one character at a time,
// twice over (the value and the text kept for its messages): a value of a megabyte costs
// it tens of milliseconds, where finding its end costs a scan. So a string of plain
// printable ASCII (no escape, no control byte, nothing beyond ASCII) in the value of a
// key the module does not use is first found by a light scan of the file's top level,
// and the parser is given the text with such strings emptied. Such a string is valid
// JSON whatever it holds, so the emptied text is valid exactly when the file is; should
// it be refused all the same, the whole text is parsed again, for the message.

// The body of one string (between its quotes) that the parser need not read.
struct Cut {
  std::size_t at;
  std::size_t length;
};

// Strings shorter than this are cheap enough to parse.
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
      const std::string_view key = t_.substr(start, end - start);
      bool own = false;
      for (const Field& f : fields) own = own || key == f.name;
      space();
      if (!take(':')) return cuts_;
      space();
      if (!value(!own)) return cuts_;
      space();
      if (take(',')) continue;
      return cuts_;  // the end of the object, or something the parser will refuse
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
// The quick reading. The JSON parser reads the text one character at a time through an
// iterator that tracks its place, which is slow for a program's start. RapidJSON's
// reader gives the Reader the same events, at the same places in the text, several
// times faster. Whatever it cannot be trusted to read exactly as the parser
// does (a \u escape, a NUL byte, a number that cannot be converted exactly) and every
// text that is refused or holds a refused value is read over from the start by the
// parser, so every message stays the parser's own.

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

// RapidJSON's events into the Reader. Numbers come as their text and are converted
// here the way the parser converts them: an integer as a signed (negative) or unsigned
// one when it fits, anything else as the nearest double.
class QuickEvents : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, QuickEvents> {
 public:
  QuickEvents(InPlace& stream, const char* base, const char*& at,
              Reader& reader)
      : stream_(stream), base_(base), at_(at), reader_(reader) {}

  bool Null() { return mark(), reader_.null(); }
  bool Bool(bool b) { return mark(), reader_.boolean(b); }
  bool RawNumber(const char*, rapidjson::SizeType length, bool) {
    // The number's text ends where the reading stands (RapidJSON's own pointer to it
    // holds only when it reads through a copy of the stream).
    mark();
    const char* const end = at_;
    const char* const text = end - length;
    const bool integral = std::find_if(text, end, [](char c) {
                            return c == '.' || c == 'e' || c == 'E';
                          }) == end;
    if (integral) {
      if (*text == '-') {
        std::int64_t v = 0;
        const auto r = std::from_chars(text, end, v);
        if (r.ec == std::errc{} && r.ptr == end) return reader_.number_integer(v);
      } else {
        std::uint64_t v = 0;
        const auto r = std::from_chars(text, end, v);
        if (r.ec == std::errc{} && r.ptr == end) return reader_.number_unsigned(v);
      }
    }
    double d = 0;
    const auto r = std::from_chars(text, end, d);
    if (r.ec != std::errc{} || r.ptr != end || !std::isfinite(d)) return false;
    return reader_.number_float(d, no_text_);
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    mark();
    text_.assign(text, length);
    return reader_.string(text_);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    mark();
    text_.assign(text, length);
    return reader_.key(text_);
  }
  bool StartObject() { return reader_.start_object(std::size_t(-1)); }
  bool EndObject(rapidjson::SizeType) { return mark(), reader_.end_object(); }
  bool StartArray() { return reader_.start_array(std::size_t(-1)); }
  bool EndArray(rapidjson::SizeType) { return mark(), reader_.end_array(); }

 private:
  // The reader has read up to here when it gives its event.
  void mark() { at_ = base_ + stream_.Tell(); }

  InPlace& stream_;
  const char* const base_;
  const char*& at_;
  Reader& reader_;
  std::string text_;     // the latest string or key
  std::string no_text_;  // the number's text, which the Reader does not look at
};

// The record read from `text` by the quick reading; false when it leaves the text to
// the parser.
bool read_quickly(std::string_view text, const std::string& source, Record& record,
                  std::vector<CarriedFields::Entry>& entries) {
  // RapidJSON takes a NUL byte for the end of the text, and it turns an escaped
  // surrogate that stands alone into bytes that are not UTF-8, where the parser
  // refuses both.
  if (std::memchr(text.data(), '\0', text.size()) != nullptr ||
      std::string_view::npos != text.find("\\u"))
    return false;
  const char* at = text.data();
  Reader reader(record, source, text, at);
  // The reader works on a copy that it may change: strings are unescaped in place and
  // numbers are given where they stand, with nothing copied. The copy ends in enough
  // NUL bytes for the whitespace to be read sixteen bytes at a time.
  constexpr std::size_t padding = 16;
  const std::unique_ptr<char[]> copy(new char[text.size() + padding]);
  std::memcpy(copy.get(), text.data(), text.size());
  std::memset(copy.get() + text.size(), 0, padding);
  InPlace stream(copy.get());
  QuickEvents events(stream, text.data(), at, reader);
  rapidjson::Reader json;
  // The recursive reading (not the iterative one) gives the end of an object or an
  // array once its bracket is read; its depth is bounded by the Reader's.
  constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                             rapidjson::kParseNumbersAsStringsFlag;
  try {
    if (json.Parse<flags>(stream, events).IsError()) return false;
  } catch (const RecordFileError&) {
    return false;
  }
  if (!reader.root_is_object()) return false;
  for (std::size_t i = 0; i < field_count; ++i)
    if (!reader.error(i).empty()) return false;
  entries = std::move(reader.entries());
  return true;
}

// The parser's events for `text`, into `record`; the entries located in `text`.
std::vector<CarriedFields::Entry> parse_events(std::string_view text, const std::string& source,
                                               Record& record) {
  const char* at = text.data();
  Reader reader(record, source, text, at);
  Json::sax_parse(Tracked{text.data(), &at}, Tracked{text.data() + text.size(), &at}, &reader);
  if (!reader.root_is_object()) file_error(source, "not a JSON object");
  for (std::size_t i = 0; i < field_count; ++i)
    if (!reader.error(i).empty()) file_error(source, reader.error(i));
  return std::move(reader.entries());
}

// One way of reading a text into a record and its entries; false when it refuses it.
using Reading = std::function<bool(std::string_view, Record&, std::vector<CarriedFields::Entry>&)>;

// The record read by `read` from the text with the long strings emptied, its entries
// placed in the whole text.
bool read_without(std::string_view text, const std::vector<Cut>& cuts, const Reading& read,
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
  if (!read(shorter, record, entries)) return false;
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

// The record and its entries read from `text`: quickly when `quickly` is set and the
// quick reading takes the text, otherwise by the parser, which gives the message for a
// text that is refused. Either reading is given the text with its long strings emptied
// first.
void read_text(std::string_view text, const std::string& source, bool quickly, Record& record,
               std::vector<CarriedFields::Entry>& entries) {
  const Reading quick = [&](std::string_view t, Record& r,
                            std::vector<CarriedFields::Entry>& e) {
    return read_quickly(t, source, r, e);
  };
  const Reading by_parser = [&](std::string_view t, Record& r,
                                std::vector<CarriedFields::Entry>& e) {
    try {
      e = parse_events(t, source, r);
      return true;
    } catch (const RecordFileError&) {
      return false;
    }
  };
  const std::vector<Cut> cuts =
      text.size() <= short_text ? std::vector<Cut>{} : LongStrings(text).find();
  const auto read = [&](const Reading& reading) {
    record = Record{};
    return cuts.empty() ? reading(text, record, entries)
                        : read_without(text, cuts, reading, record, entries);
  };
  if (quickly && read(quick)) return;
  if (!cuts.empty() && read(by_parser)) return;
  // The whole text by the parser: the record, or the parser's message.
  record = Record{};
  entries = parse_events(text, source, record);
}

Record parse_record(std::string_view text, const std::string& source,
                    std::shared_ptr<const std::string> owner, bool quickly = true) {
  Record record;
  std::vector<CarriedFields::Entry> entries;
  read_text(text, source, quickly, record, entries);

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

// ---------------------------------------------------------------------------
// Writing one value.

constexpr double whole_limit = 9007199254740992.0;  // 2^53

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

// A JSON value made in memory, as the file's writer lays it out at `depth`.
void append_json(std::string& out, const Json& j, int depth) {
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(2 * level), ' ');
  };
  switch (j.type()) {
    case Json::value_t::object: {
      if (j.empty()) {
        out += "{}";
        break;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, value] : j.items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_string(out, key);
        out += ": ";
        append_json(out, value, depth + 1);
      }
      newline(depth);
      out += '}';
      break;
    }
    case Json::value_t::array: {
      if (j.empty()) {
        out += "[]";
        break;
      }
      out += '[';
      bool first = true;
      for (const auto& value : j) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_json(out, value, depth + 1);
      }
      newline(depth);
      out += ']';
      break;
    }
    case Json::value_t::string: append_string(out, j.get_ref<const std::string&>()); break;
    case Json::value_t::number_float: append_double(out, j.get<double>()); break;
    default: out += j.dump(); break;  // null, booleans, integers
  }
}

// The keys not used, with their values, in the file's order.
std::vector<std::pair<const std::string*, std::string_view>> unknown_members(const Carried& c) {
  std::vector<std::pair<const std::string*, std::string_view>> out;
  if (const CarriedFields* f = c.fields())
    for (const auto& e : f->entries)
      if (e.field < 0) out.emplace_back(&e.key, f->value(e));
  return out;
}

}  // namespace

bool Carried::operator==(const Carried& other) const {
  if (fields_ == other.fields_) return true;
  const auto mine = unknown_members(*this);
  const auto theirs = unknown_members(other);
  if (mine.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (*mine[i].first != *theirs[i].first) return false;
    if (mine[i].second != theirs[i].second &&
        Json::parse(mine[i].second) != Json::parse(theirs[i].second))
      return false;
  }
  return true;
}

std::string record_path() {
  const char* env = std::getenv("KVS_RECORD");
  if (env && *env) return env;
  return "KVSRETRN.JSON";
}

Record record_from_json(std::string_view text, const std::string& source) {
  return parse_record(text, source, nullptr);
}

Record record_from_json_by_parser(std::string_view text, const std::string& source) {
  return parse_record(text, source, nullptr, false);
}

bool read_quickly_whole(std::string_view text) {
  Record record;
  std::vector<CarriedFields::Entry> entries;
  return read_quickly(text, "", record, entries);
}

Record load_record(const std::string& path) {
  RegularFile file = read_regular_file(path);
  switch (file.status) {
    case RegularFile::read: break;
    case RegularFile::cannot_open:
      file_error(path, "cannot be read: " + std::generic_category().message(file.error));
    case RegularFile::not_regular: file_error(path, "is not a regular file");
    case RegularFile::too_large:
      file_error(path, "is larger than " + std::to_string(regular_file_limit >> 20) + " MiB");
  }
  auto text = std::make_shared<const std::string>(std::move(file.bytes));
  return parse_record(*text, path, text);
}

namespace {

// Carried values this long are written from where they are kept rather than copied
// into the file's text.
constexpr std::size_t large_value = 65536;

// The text of the record file as `out`, less the large carried values, which go in at
// the places `breaks` gives (a place in `out`, and the value).
void build_json(const Record& record, std::string& out,
                std::vector<std::pair<std::size_t, std::string_view>>* breaks) {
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
        if (breaks && e.length >= large_value)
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

template <class Write>
void save_with(const Record& record, Write write) {
  // Everything that can fail before the disk is touched comes first.
  std::string text;
  std::vector<std::pair<std::size_t, std::string_view>> breaks;
  build_json(record, text, &breaks);
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * breaks.size() + 1);
  std::size_t from = 0;
  for (const auto& [at, value] : breaks) {
    pieces.push_back(std::string_view(text).substr(from, at - from));
    pieces.push_back(value);
    from = at;
  }
  pieces.push_back(std::string_view(text).substr(from));
  write(Pieces(pieces));
}

}  // namespace

std::string record_to_json(const Record& record) {
  std::string out;
  build_json(record, out, nullptr);
  return out;
}

void save_record(const std::string& path, const Record& record) {
  save_with(record, [&](Pieces p) { write_file_atomically(path, p); });
}

void save_record_for_next_program(const std::string& path, const Record& record) {
  save_with(record, [&](Pieces p) { write_file_atomically_leaving_strays(path, p); });
}

Json carried_json(const Record& record) {
  Json out = Json::object();
  for (const auto& [key, value] : unknown_members(record.carried)) out[*key] = Json::parse(value);
  return out;
}

void set_carried(Record& record, const Json& object) {
  auto carried = std::make_shared<CarriedFields>();
  auto text = std::make_shared<std::string>();
  for (const auto& [key, value] : object.items()) {
    int field = -1;
    for (std::size_t i = 0; i < field_count; ++i)
      if (key == fields[i].name) field = static_cast<int>(i);
    CarriedFields::Entry e{field, field < 0 ? key : std::string(), text->size(), 0};
    if (field < 0) append_json(*text, value, 1);
    e.length = text->size() - e.offset;
    carried->entries.push_back(std::move(e));
  }
  carried->text = std::move(text);
  record.carried = Carried(std::move(carried));
}

std::optional<std::string> carried_text(const Record& record, std::string_view key) {
  const Json carried = carried_json(record);
  const auto it = carried.find(key);
  if (it == carried.end() || !it->is_string()) return std::nullopt;
  return cp437::from_utf8(it->get_ref<const std::string&>());
}

void set_carried_text(Record& record, std::string_view key, std::optional<std::string> value) {
  Json carried = carried_json(record);
  if (value)
    carried[std::string(key)] = cp437::to_utf8(*value);
  else
    carried.erase(std::string(key));
  set_carried(record, carried);
}

}  // namespace kvs
