// The record's fields as the record file names them, and what a record file carries
// besides: shared by the record file's reader and writer, and seen by no one else.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "record/record.h"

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

namespace record_fields {

template <class T, std::size_t N>
using Table = std::array<T, N>;

using Member = std::variant<Single Record::*, Double Record::*, Integer Record::*, Text Record::*,
                            Table<Single, 11> Record::*, Table<Single, 61> Record::*,
                            Table<Single, 100> Record::*, Table<Single, 101> Record::*,
                            Table<Single, 121> Record::*, Table<Double, 121> Record::*,
                            Table<Integer, 4> Record::*, Table<Text, 51> Record::*>;

struct Field {
  const char* name;
  Member member;  // its type gives the kind and, for a table, the length
};

// The fields of the record, in the record's order.
inline constexpr Field fields[] = {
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

inline constexpr std::size_t field_count = std::size(fields);

template <class T>
struct is_table : std::false_type {};
template <class T, std::size_t N>
struct is_table<std::array<T, N>> : std::true_type {};

// The fields' names, in the record's order, their lengths known.
inline constexpr auto field_names = [] {
  std::array<std::string_view, field_count> out{};
  for (std::size_t i = 0; i < field_count; ++i) out[i] = fields[i].name;
  return out;
}();

// The field of that name (its index in `fields`), or -1.
inline int field_named(std::string_view name) {
  for (std::size_t i = 0; i < field_count; ++i)
    if (name == field_names[i]) return static_cast<int>(i);
  return -1;
}

// The keys not used, with their values as the file spelled them, in the file's order.
inline std::vector<std::pair<const std::string*, std::string_view>> unknown_members(
    const Carried& c) {
  std::vector<std::pair<const std::string*, std::string_view>> out;
  if (const CarriedFields* f = c.fields())
    for (const auto& e : f->entries)
      if (e.field < 0) out.emplace_back(&e.key, f->value(e));
  return out;
}

}  // namespace record_fields

// The reader and the writer, for the record file's own doors (record_file.cpp).

// The shortest decimal that reads back as the same double, kept a floating-point
// number for every reader ("5.0", "1e+300").
void append_double(std::string& out, double d);
// A JSON string of the bytes `s`, escaping only what JSON requires.
void append_string(std::string& out, const std::string& s);

// A record file that cannot be used: "record file "<source>": <what>".
[[noreturn]] void record_file_error(const std::string& source, const std::string& what);

// The record read from `text`; `owner`, when given, holds `text` and may be kept for
// the values carried.
Record parse_record(std::string_view text, const std::string& source,
                    std::shared_ptr<const std::string> owner);

// The text of the record file, less the carried values at least `large` bytes long when
// `breaks` is given: they go in at the places it is given (a place in `out`, and the
// value). Failure 6 when the record holds a value that is not finite.
void write_record_text(const Record& record, std::string& out,
                       std::vector<std::pair<std::size_t, std::string_view>>* breaks,
                       std::size_t large);

}  // namespace kvs
