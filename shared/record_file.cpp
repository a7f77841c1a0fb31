// The record file: reading, checking and atomically writing the return record as one
// JSON object. One table of the record's fields drives both directions, so the name,
// kind and length of every field are stated once.
#include "record_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include "atomic_file.h"
#include "cp437.h"
#include "failure.h"
#include "messages.h"
#include "regular_file.h"

namespace kvs {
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

// Where a value sits, for the messages: "item_amounts[5]".
struct Where {
  const std::string& source;
  const char* name;
  int slot;  // -1 for a field that is not a table

  [[noreturn]] void fail(const std::string& what) const {
    std::string field = name;
    if (slot >= 0) field += "[" + std::to_string(slot) + "]";
    file_error(source, "field " + in_quotes(field) + ": " + what);
  }
};

// ---------------------------------------------------------------------------
// Parsing.

// Nesting deeper than this is refused on reading: the record's own fields are flat,
// and writing a deeply nested carried value back would exhaust the stack.
constexpr std::size_t max_depth = 512;

// Builds the document from the parser's events, keeping track of where it is so that
// a number too large to hold can be reported with the field that holds it.
class Reader {
 public:
  Reader(Json& root, const std::string& source) : root_(root), source_(source) {}

  bool null() { return put(nullptr), true; }
  bool boolean(bool v) { return put(v), true; }
  bool number_integer(Json::number_integer_t v) { return put(v), true; }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v), true; }
  bool number_float(Json::number_float_t v, const std::string&) { return put(v), true; }
  bool string(std::string& v) { return put(std::move(v)), true; }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))), true; }
  bool start_object(std::size_t) { return open(Json::object()), true; }
  bool start_array(std::size_t) { return open(Json::array()), true; }
  bool end_object() { return frames_.pop_back(), true; }
  bool end_array() { return frames_.pop_back(), true; }
  bool key(std::string& k) { return frames_.back().key = std::move(k), true; }

  bool parse_error(std::size_t position, const std::string&, const Json::exception& e) {
    if (e.id == 406) {  // a number literal beyond the range of a double
      const std::string field = field_here();
      if (field.empty()) file_error(source_, "not a finite number");
      file_error(source_, "field " + in_quotes(field) + ": not a finite number");
    }
    file_error(source_, "not JSON (syntax error at byte " + std::to_string(position) + ")");
  }

 private:
  struct Frame {
    Json* container;
    std::string key;                      // the latest key, in an object
    std::unordered_set<std::string> keys;  // every key so far, in an object
  };

  // Where the next value goes, for the messages: "answers[3]", "carried.inner".
  std::string field_here() const {
    std::string field;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      bool innermost = i + 1 == frames_.size();
      if (f.container->is_array()) {
        // The value would be the next element; an outer array holds the one being filled.
        std::size_t slot = f.container->size() - (innermost ? 0 : 1);
        field += "[" + std::to_string(slot) + "]";
      } else {
        field += (i == 0 ? "" : ".") + f.key;
      }
    }
    return field;
  }

  // Places a value in the container being filled, and gives where it went.
  template <class V>
  Json* put(V&& v) {
    if (frames_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.container->is_array()) {
      f.container->push_back(Json(std::forward<V>(v)));
      return &f.container->back();
    }
    // A key given twice would leave two values for one field, and nothing tells which
    // one is meant.
    if (!f.keys.insert(f.key).second)
      file_error(source_, "field " + in_quotes(field_here()) + ": given twice");
    // Appended directly: the key is known to be new, and looking it up again in the
    // ordered object would make a file of many keys slow to read.
    auto& object = f.container->get_ref<Json::object_t&>();
    object.emplace_back(f.key, Json(std::forward<V>(v)));
    return &object.back().second;
  }

  void open(Json empty) {
    if (frames_.size() >= max_depth) file_error(source_, "nested too deeply");
    Json* container = put(std::move(empty));
    frames_.push_back(Frame{container, {}, {}});
  }

  Json& root_;
  const std::string& source_;
  std::vector<Frame> frames_;
};

// ---------------------------------------------------------------------------
// Reading one value.

double finite_number(const Json& j, const Where& at) {
  if (!j.is_number()) at.fail("not a number");
  double d = j.get<double>();
  if (!std::isfinite(d)) at.fail("not a finite number");
  return d;
}

void read_value(const Json& j, Single& out, const Where& at) {
  // Read as a double and then narrowed, the way any reader of the file converts it.
  float f = static_cast<float>(finite_number(j, at));
  if (!std::isfinite(f)) at.fail("out of range for a single-precision number");
  out = f;
}

void read_value(const Json& j, Double& out, const Where& at) { out = finite_number(j, at); }

void read_value(const Json& j, Integer& out, const Where& at) {
  constexpr auto lo = std::numeric_limits<Integer>::min();
  constexpr auto hi = std::numeric_limits<Integer>::max();
  const char* range = "out of range for an integer (-32768 to 32767)";
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) at.fail(range);
    out = static_cast<Integer>(u);
  } else if (j.is_number_integer()) {
    auto i = j.get<std::int64_t>();
    if (i < lo || i > hi) at.fail(range);
    out = static_cast<Integer>(i);
  } else {
    double d = finite_number(j, at);
    if (std::trunc(d) != d) at.fail("not a whole number");
    if (d < lo || d > hi) at.fail(range);
    out = static_cast<Integer>(d);
  }
}

void read_value(const Json& j, Text& out, const Where& at) {
  if (!j.is_string()) at.fail("not a text");
  auto pc = cp437::from_utf8(j.get_ref<const std::string&>());
  if (!pc) at.fail("holds a character outside the PC character set");
  out = std::move(*pc);
}

template <class T>
void read_field(const Json& j, T& out, const Where& at) {
  if constexpr (is_table<T>::value) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    if (!j.is_array()) at.fail("not a table of " + std::to_string(n) + " values");
    if (j.size() != n)
      at.fail("a table of " + std::to_string(j.size()) + " values, not " + std::to_string(n));
    for (std::size_t i = 0; i < n; ++i) {
      Where slot{at.source, at.name, static_cast<int>(i)};
      // Slot 0 of the answers is unused; other programs may leave the number 0 there.
      if constexpr (std::is_same_v<T, Table<Text, 51>>) {
        if (i == 0 && j[i].is_number() && j[i].template get<double>() == 0) {
          out[0].clear();
          continue;
        }
      }
      read_value(j[i], out[i], slot);
    }
  } else {
    read_value(j, out, at);
  }
}

// ---------------------------------------------------------------------------
// Writing one value.

constexpr double whole_limit = 9007199254740992.0;  // 2^53

// A value that is neither infinite nor NaN; anything else in the record is an
// arithmetic overflow that escaped, and is refused rather than written.
void require_finite(double v) {
  if (!std::isfinite(v)) throw Failure(code::overflow);
}

// A whole number below 2^53 as a JSON integer; zero of either sign as 0.
bool write_whole(double v, Json& out) {
  if (v == 0) {
    out = 0;
    return true;
  }
  if (std::fabs(v) < whole_limit && std::trunc(v) == v) {
    out = static_cast<std::int64_t>(v);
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
Json single_json(float v) {
  require_finite(v);
  Json out;
  if (write_whole(v, out)) return out;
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
    double d = std::strtod(candidate.c_str(), nullptr);
    if (gives_back(double_text(d), v)) return Json(d);
  }
  // The single's exact value always does.
  return Json(static_cast<double>(v));
}

Json double_json(double v) {
  require_finite(v);
  Json out;
  if (write_whole(v, out)) return out;
  return Json(v);
}

Json value_json(Single v) { return single_json(v); }
Json value_json(Double v) { return double_json(v); }
Json value_json(Integer v) { return Json(static_cast<std::int64_t>(v)); }
Json value_json(const Text& v) { return Json(cp437::to_utf8(v)); }

template <class T>
Json field_json(const T& value) {
  if constexpr (is_table<T>::value) {
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(value.size());
    for (const auto& v : value) out.push_back(value_json(v));
    return out;
  } else {
    return value_json(value);
  }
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

}  // namespace

std::string record_path() {
  const char* env = std::getenv("KVS_RECORD");
  if (env && *env) return env;
  return "KVSRETRN.JSON";
}

Record record_from_json(std::string_view text, const std::string& source) {
  Json parsed;
  Reader reader(parsed, source);
  Json::sax_parse(text.begin(), text.end(), &reader);
  if (!parsed.is_object()) file_error(source, "not a JSON object");

  Record record;
  for (const Field& f : fields) {
    auto it = parsed.find(f.name);
    if (it == parsed.end()) continue;  // a missing field keeps its empty value
    std::visit([&](auto member) { read_field(*it, record.*member, Where{source, f.name, -1}); },
               f.member);
  }
  record.carried = std::move(parsed);
  return record;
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
  return record_from_json(file.bytes, path);
}

std::string record_to_json(const Record& record) {
  Json out = record.carried.is_object() ? record.carried : Json::object();
  for (const Field& f : fields)
    std::visit([&](auto member) { out[f.name] = field_json(record.*member); }, f.member);
  std::string text;
  text.reserve(65536);
  append_json(text, out, 0);
  return text + "\n";
}

void save_record(const std::string& path, const Record& record) {
  // Everything that can fail before the disk is touched comes first.
  write_file_atomically(path, record_to_json(record));
}

}  // namespace kvs
