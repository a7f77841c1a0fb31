// The return record: the one block of client data that the suite's programs hand to
// one another. Field names are the names the programs and the record file use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "record/slots.h"

namespace kvs {

// Kinds of value held in the record. Texts hold bytes of the PC character set
// (code page 437); a Y/N answer is a text holding "Y", "N" or "".
using Single = float;
using Double = double;
using Integer = std::int16_t;
using Text = std::string;

// What a record file held besides the record's own fields: the keys this module does not
// use, with their values as the file spelled them, and the order the file gave every key
// in. Only the record file's sources see inside (record_fields.h); a record made in
// memory carries nothing. Two are equal when they carry the same keys, in the same
// order, with equal JSON values.
class CarriedFields;
class Carried {
 public:
  Carried() = default;
  explicit Carried(std::shared_ptr<const CarriedFields> fields) : fields_(std::move(fields)) {}
  const CarriedFields* fields() const { return fields_.get(); }
  bool operator==(const Carried& other) const;

 private:
  std::shared_ptr<const CarriedFields> fields_;
};

struct Record {
  Single filing_status = 0;
  Single nj_started = 0;
  Text client_title;
  Text taxpayer_id;
  Text spouse_id;
  Text street_address;
  Text city_state_zip;
  Text county_municipality_code;
  Text spouse_name;
  Text first_name;
  Text spouse_first_name;
  Text last_name;
  Text taxpayer_checkoff;
  Text spouse_checkoff;
  Text federal_estimate_only;
  Single taxpayer_age = 0;
  Single taxpayer_blind = 0;
  Single spouse_age = 0;
  Single spouse_blind = 0;
  Single dependent_children_a = 0;
  Single dependent_children_b = 0;
  Single other_dependents = 0;
  std::array<Single, 101> federal_figures_a{};
  std::array<Single, 101> federal_figures_b{};
  Double federal_medical = 0;
  Double federal_nj_estimates = 0;
  std::array<Double, 121> federal_totals_a{};
  std::array<Double, 121> federal_totals_b{};
  Single federal_detail_count = 0;
  Single nj_form_code = 0;
  Single schedule_abc_needed = 0;
  Single nj_estimates_needed = 0;
  Single marginal_rate = 0;
  std::array<Single, 11> state_summary{};
  // The four tables, their slots named in slots.h.
  std::array<Double, 121> item_amounts{};     // slot 0 unused
  std::array<Single, 121> figures{};          // slot 0 unused
  std::array<Single, 61> estimate_figures{};  // slot 0 unused
  std::array<Text, 51> answers{};             // slot 0 unused
  std::array<Single, 100> form_copies{};
  Single save_return_flag = 0;
  Text file_prefix;
  Text client_code;
  Single firm_record_number = 0;
  std::array<Integer, 4> screen_colours{};  // highlight fg, bg; normal fg, bg
  Text state_program_name;
  Text calc_return_menu;
  Text printer_type;
  Text page_order;
  Text collation;
  Single print_status = 0;
  Single copy_pass = 0;

  // Keys of the record file this module does not use: written back unchanged, in
  // their places among the record's own fields.
  Carried carried;

  bool operator==(const Record&) const = default;
};

// A nonresident return is one whose answer to item 1 is "Y".
inline bool is_nonresident(const Record& r) { return r.answers[slots::answer::nonresident] == "Y"; }

}  // namespace kvs
