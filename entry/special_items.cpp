// The items whose entry is more than their kind's standard routine: the part-year
// dates (7), the Schedule question of items 16 and 20, other income (26), the other
// state (34), the two detail screens (44, 45), the property location (46) and the
// designation (49).
#include <array>
#include <string>

#include "record/catalogue.h"
#include "entry/menus.h"

namespace kvs::entry {
namespace {

// Place numbers of these items' steps.
constexpr int from_date_place = 3070;
constexpr int to_date_place = 3071;
constexpr int residency_line_place = 3072;
constexpr int schedule_question_place = 4202;
constexpr int other_income_place = 4203;
constexpr int other_state_place = 4302;
constexpr int block_lot_place = 4401;
constexpr int designation_place = 4403;

void enter_residency_dates(Entry& e, const CatalogueItem& item) {
  e.step(from_date_place, [&] {
    std::string& from = text_slot(e.record, item.first);
    from = enter_date(e, "Part-year NJ resident-From", from);
  });
  e.step(to_date_place, [&] {
    std::string& to = text_slot(e.record, item.second);
    to = enter_date(e, "Part-year NJ resident-To", to);
  });
  e.step(residency_line_place, [&] { rewrite_item_line(e, item.number); });
}

void enter_amount_or_schedule(Entry& e, const CatalogueItem& item) {
  const bool b = item.routine == ItemRoutine::schedule_b;
  std::string answer = "Y";
  e.step(schedule_question_place,
         [&] { answer = schedule_question(e, b ? "NJ Schedule B" : "NJ Schedule C"); });
  if (answer == "Y") {
    b ? schedule_b_screen(e) : schedule_c_screen(e);
  } else {
    enter_amount_item(e, item.number);
  }
}

// The property location text: block before and after the dash, lot before and after
// the dash, qualifier, at fixed character positions (56 characters in all).
struct LocationPart {
  const char* label;
  std::size_t first;  // character position in the text, from 1
  std::size_t width;
};
constexpr std::array<LocationPart, 5> location_parts{{
    {"Block (before -)", 1, 12},
    {"Block (after -)", 14, 8},
    {"Lot (before -)", 23, 12},
    {"Lot (after -)", 36, 8},
    {"Qualifier (if applicable)", 45, 12},
}};

void enter_location(Entry& e, const CatalogueItem& item) {
  std::string& stored = text_slot(e.record, item.first);
  std::array<std::string, 5> parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const LocationPart& part = location_parts[i];
    parts[i] = text_part(stored, part.first, part.width);
  }
  for (std::size_t i = 0; i < parts.size(); ++i)
    enter_text_into(e, location_parts[i].label, static_cast<int>(location_parts[i].width),
                    parts[i]);
  bool all_empty = true;
  for (const std::string& part : parts) all_empty = all_empty && part.empty();
  if (all_empty) {
    stored = "";
  } else {
    stored = padded(parts[0], 12) + "-" + padded(parts[1], 8) + " " + padded(parts[2], 12) + "-" +
             padded(parts[3], 8) + " " + padded(parts[4], 12);
  }
  rewrite_item_line(e, item.number);
}

// H, T or B in either case; any other key leaves no designation.
void enter_designation(Entry& e, const CatalogueItem& item) {
  std::string& stored = text_slot(e.record, item.first);
  const std::string key = enter_key_answer(e, item.prompt, stored);
  std::string designation;
  if (key == "H" || key == "h") designation = "H";
  if (key == "T" || key == "t") designation = "T";
  if (key == "B" || key == "b") designation = "B";
  stored = designation;
  rewrite_item_line(e, item.number);
}

// A text and an amount, the text first: the other income's description, the other
// state's name.
void enter_text_and_amount(Entry& e, const CatalogueItem& item, std::string_view text_label,
                           std::string_view amount_label) {
  enter_text_into(e, text_label, item.width, text_slot(e.record, item.first));
  enter_amount_into(e, amount_label, amount_slot(e.record, item.second));
  rewrite_item_line(e, item.number);
}

}  // namespace

std::string special_item_line(Entry& e, const CatalogueItem& item) {
  switch (item.routine) {
    case ItemRoutine::other_income:
      // "Other income: ", the description and the dots share the label field.
      return amount_line("Other income: " + text_slot(e.record, item.first) + dot_leader,
                         item_number_text(item.number), amount_slot(e.record, item.second));
    case ItemRoutine::other_state:
      // The label, ": " and the state name share the label field.
      return amount_line(
          std::string(item.prompt) + ": " + text_slot(e.record, item.first) + dot_leader,
          item_number_text(item.number), amount_slot(e.record, item.second));
    default: return "";
  }
}

void enter_special_item(Entry& e, const CatalogueItem& item) {
  switch (item.routine) {
    case ItemRoutine::residency_dates: enter_residency_dates(e, item); return;
    case ItemRoutine::schedule_b:
    case ItemRoutine::schedule_c: enter_amount_or_schedule(e, item); return;
    case ItemRoutine::other_income:
      e.step(other_income_place,
             [&] { enter_text_and_amount(e, item, "Description", "amount of other income"); });
      return;
    case ItemRoutine::other_state:
      e.step(other_state_place,
             [&] { enter_text_and_amount(e, item, "Name of other state", item.prompt); });
      return;
    case ItemRoutine::estimate_data: estimate_data_screen(e); return;
    case ItemRoutine::nonresident_data: nonresident_screen(e); return;
    case ItemRoutine::property_location:
      e.step(block_lot_place, [&] { enter_location(e, item); });
      return;
    case ItemRoutine::designation:
      e.step(designation_place, [&] { enter_designation(e, item); });
      return;
    case ItemRoutine::standard: return;
  }
}

std::string schedule_question(Entry& e, std::string_view schedule_name) {
  const std::string a =
      enter_key_answer(e, "Do you want to use " + std::string(schedule_name) + "? (Y/N)", "Y");
  return a == "N" || a == "n" || a == "-" ? "N" : "Y";
}

}  // namespace kvs::entry
