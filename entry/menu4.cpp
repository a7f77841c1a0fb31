// Menu 4, the homestead property tax rebate (items 46 to 60): the property's Block, Lot
// and Qualifier, the New Jersey address and municipality, the designation, four yes/no
// questions and the amounts and day counts.
#include <array>
#include <string>

#include "masks.h"
#include "menus.h"

namespace kvs::entry {

namespace {

// Place numbers of menu 4's steps.
constexpr int draw_menu_4_place = 4400;
constexpr int block_lot_place = 4401;     // item 46: five parts, the text, its line
constexpr int long_text_place = 4402;     // items 47 and 48
constexpr int designation_place = 4403;   // item 49
constexpr int toggle_place = 4404;        // items 50 to 53
constexpr int amount_item_place = 4405;   // items 54 to 60

// Label (18), item number, text (57).
constexpr std::string_view location_line_mask =
    R"(\                \|\\|\                                                       \)";

int row_of(int n) { return n - 43; }

// Items 46 to 53 keep their texts in answers[n - 31].
std::string& answer_of(Entry& e, int n) { return e.record.answers[n - 31]; }

std::string item_line(Entry& e, int n) {
  const std::string label = with_leader(item_label(e, n));
  const std::string number = item_number_text(n);
  if (n <= 48) return format(location_line_mask, {label, number, answer_of(e, n)});
  if (n <= 53) return answer_line(label, number, answer_of(e, n));
  return amount_line(label, number, e.record.item_amounts[n - 1]);
}

void rewrite_line(Entry& e, int n) { write_at_row(e, row_of(n), item_line(e, n)); }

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

void enter_location(Entry& e) {
  std::string& stored = e.record.answers[15];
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
    stored = padded(parts[0], 12) + "-" + padded(parts[1], 8) + " " + padded(parts[2], 12) +
             "-" + padded(parts[3], 8) + " " + padded(parts[4], 12);
  }
  rewrite_line(e, 46);
}

}  // namespace

void draw_menu_4(Entry& e) {
  run_step(e, draw_menu_4_place, [&] {
    menu_frame(e, menu_4_title);
    for (int n = 46; n <= 60; ++n) rewrite_line(e, n);
    write_at_row(e, 18, rule_line);
  });
}

void handle_menu_4_item(Entry& e, int number) {
  if (number == 46) {
    run_step(e, block_lot_place, [&] { enter_location(e); });
  } else if (number == 47 || number == 48) {
    run_step(e, long_text_place, [&] {
      enter_text_into(e, item_label(e, number), 50, answer_of(e, number), true);
      rewrite_line(e, number);
    });
  } else if (number == 49) {
    run_step(e, designation_place, [&] {
      e.field_label = item_label(e, 49);
      e.field_text = answer_of(e, 49);
      enter_key_answer(e);
      const std::string& key = e.field_text;
      std::string designation;
      if (key == "H" || key == "h") designation = "H";
      if (key == "T" || key == "t") designation = "T";
      if (key == "B" || key == "b") designation = "B";
      answer_of(e, 49) = designation;
      rewrite_line(e, 49);
    });
  } else if (number >= 50 && number <= 53) {
    run_step(e, toggle_place, [&] {
      std::string& answer = answer_of(e, number);
      answer = answer == "Y" ? "N" : "Y";
      rewrite_line(e, number);
    });
  } else if (number >= 54 && number <= 60) {
    run_step(e, amount_item_place, [&] {
      enter_amount_into(e, item_label(e, number), e.record.item_amounts[number - 1]);
      rewrite_line(e, number);
    });
  }
}

}  // namespace kvs::entry
