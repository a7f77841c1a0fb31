/*
 * Binds the client screen's fields straight to the record. Each field carries small functions that
 * hold a reference into the record, so a typed value is stored there at once and the record must
 * outlive the fields. client_info_fields sets their order, which the check for a missing filing
 * status counts on. client_information runs the screen over them, and settles before it starts
 * whether the client's title is to be remade from the names afterwards.
 */
#include "kvsmain/client_info.h"

#include "text/numbers.h"

namespace kvs::suite {
namespace {

// The widths fit the two columns: a left half ends at 1 + 20 + 15 = 36, short of 41, and a right
// half and a full row both come to 76.
constexpr int left = 1;
constexpr int right = 41;
constexpr int label_width = 20;
constexpr int half_width = 15;  // a value in one half of a row
constexpr int full_width = 55;  // a value across the row

// A field's label and place on the screen.
ScreenField placed(std::string label, int row, int column) {
  ScreenField f;
  f.label = std::move(label);
  f.row = row;
  f.column = column;
  f.label_width = label_width;
  return f;
}

// `length` and `shown` are separate: a name has length 30 but a shown width of 15.
ScreenField text(std::string label, int row, int column, Text& value, std::size_t length,
                 int shown) {
  ScreenField f = placed(std::move(label), row, column);
  f.kind = ScreenField::Kind::text;
  f.length = length;
  f.shown_width = shown;
  f.text = [&value] { return value; };
  f.set_text = [&value](const std::string& typed) { value = typed; };
  return f;
}

// The screen works in double and the record in Single, so a typed number goes through to_single.
ScreenField count(std::string label, int row, int column, Single& value) {
  ScreenField f = placed(std::move(label), row, column);
  f.kind = ScreenField::Kind::count;
  f.shown_width = half_width;
  f.number = [&value] { return double(value); };
  f.set_number = [&value](double typed) { value = to_single(typed); };
  return f;
}

// Keeps the text itself, so an empty answer stays empty, where flag would show it as N.
ScreenField yes_no(std::string label, int row, int column, Text& value) {
  ScreenField f = text(std::move(label), row, column, value, 1, half_width);
  f.kind = ScreenField::Kind::yes_no;
  return f;
}

// A flag held as 1 or 0, shown and typed as Y or N.
ScreenField flag(std::string label, int row, int column, Single& value) {
  ScreenField f = placed(std::move(label), row, column);
  f.kind = ScreenField::Kind::yes_no;
  f.shown_width = half_width;
  // Only 1 reads as Y; storing likewise takes exactly "Y" as 1 and anything else, an empty text
  // included, as 0.
  f.text = [&value] { return std::string(value == 1 ? "Y" : "N"); };
  f.set_text = [&value](const std::string& typed) { value = typed == "Y" ? 1 : 0; };
  return f;
}

// "SMITH" and "JOHN" give "SMITH, JOHN"; without a first name the last name stands alone, with no
// comma.
std::string title_from_names(const Record& r) {
  std::string title = r.last_name;
  if (!r.first_name.empty()) title += ", " + r.first_name;
  return title;
}

}  // namespace

std::vector<ScreenField> client_info_fields(Record& r) {
  std::vector<ScreenField> fields = {
      text("Last name", 5, left, r.last_name, 30, half_width),
      text("First name", 5, right, r.first_name, 30, half_width),
      text("Spouse's name", 6, left, r.spouse_name, 30, half_width),
      text("Spouse's first name", 6, right, r.spouse_first_name, 30, half_width),
      text("Taxpayer's id number", 7, left, r.taxpayer_id, 13, half_width),
      text("Spouse's id number", 7, right, r.spouse_id, 13, half_width),
      text("Street address", 8, left, r.street_address, 40, full_width),
      text("City, state and ZIP", 9, left, r.city_state_zip, 40, full_width),
      text("County/muni. code", 10, left, r.county_municipality_code, 10, half_width),
      count("Firm record number", 10, right, r.firm_record_number),
  };
  ScreenField status;
  status.label = "Filing status";
  status.row = 12;
  status.column = left;
  status.label_width = label_width;
  status.kind = ScreenField::Kind::choice;
  status.shown_width = full_width;
  // The order of the names is the order of the codes: the first is code 1, and 0 means none chosen
  // yet.
  status.choices.assign(filing_status_names.begin(), filing_status_names.end());
  status.number = [&r] { return double(r.filing_status); };
  status.set_number = [&r](double code) { r.filing_status = to_single(code); };
  fields.push_back(status);

  fields.push_back(count("Taxpayer's age", 13, left, r.taxpayer_age));
  fields.push_back(count("Spouse's age", 13, right, r.spouse_age));
  fields.push_back(flag("Taxpayer blind", 14, left, r.taxpayer_blind));
  fields.push_back(flag("Spouse blind", 14, right, r.spouse_blind));
  // The two counts of dependent children are always added: one figure here, kept in
  // the first.
  ScreenField children = count("Dependent children", 15, left, r.dependent_children_a);
  // Replaces the functions count made, which see the first figure only. With 2 and 1 held, 3 is
  // shown; typing 4 stores 4 and 0, since a 1 left in the second would make it show 5.
  children.number = [&r] { return double(r.dependent_children_a) + r.dependent_children_b; };
  children.set_number = [&r](double typed) {
    r.dependent_children_a = to_single(typed);
    r.dependent_children_b = 0;
  };
  fields.push_back(children);
  fields.push_back(count("Other dependents", 15, right, r.other_dependents));
  fields.push_back(yes_no("Taxpayer check-off", 16, left, r.taxpayer_checkoff));
  fields.push_back(yes_no("Spouse check-off", 16, right, r.spouse_checkoff));
  return fields;
}

bool client_information(Platform& platform, Record& record, bool new_client) {
  // Settled before the screen runs, because typing changes the names in the record and the old
  // title would no longer match them. "SMITH, JOHN" becomes "JONES, JOHN" with a new last name,
  // while a title worded otherwise is kept.
  const bool title_follows =
      record.client_title.empty() || record.client_title == title_from_names(record);
  FieldScreen screen;
  screen.title = "KVS TAX SUITE - CLIENT INFORMATION";
  screen.fields = client_info_fields(record);
  screen.walk_first = new_client;
  // Counted from 1, as 0 says that nothing is missing: ten fields come before the filing status. A
  // field added or removed above it must change this number.
  const int status_field = 11;
  screen.unfinished = [&record](std::string& message) {
    if (record.filing_status != 0) return 0;
    message = "Choose the client's filing status (1-5) before leaving";
    return status_field;
  };
  const bool kept = run_field_screen(platform, record, screen, new_client);
  // When the client is given up the title is left alone, but values already typed stay in the
  // record; putting the former client back is the caller's work.
  if (kept && title_follows) record.client_title = title_from_names(record);
  return kept;
}

}  // namespace kvs::suite
