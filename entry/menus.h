// The four menus of the entry program, drawn and dispatched from the item catalogue,
// with the detail screens the items open.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "record/catalogue.h"
#include "entry/entry.h"
#include "entry/field_routines.h"
#include "entry/help_viewer.h"
#include "entry/menu_engine.h"

namespace kvs::entry {

// Menu titles, as menu_frame shows them.
inline constexpr std::string_view menu_1_title = "BASIC INFORMATION - MENU 1";
inline constexpr std::string_view menu_2_title = "INCOME AMOUNTS - MENU 2";
inline constexpr std::string_view menu_3_title = "PAYMENTS, CREDITS, & OTHER DATA - MENU 3";
inline constexpr std::string_view menu_4_title = "HOMESTEAD PROPERTY TAX REBATE - MENU 4";

// The menu on hand (current_menu, menu 1 for any other number) drawn whole: its frame,
// its item lines and its rule.
void draw_menu(Entry& e);

// The row on which item `number` stands on its menu.
int item_row(int number);
// Item `number`'s line on its menu, from its kind and slot.
std::string item_line(Entry& e, int number);
void rewrite_item_line(Entry& e, int number);

// Selecting item `number` with its menu on the screen: the standard routine of its
// kind, or the routine its catalogue row names. An empty item does nothing.
void handle_item(Entry& e, int number);
// An amount or count item entered and its line rewritten (also item 16 or 20 without
// its schedule).
void enter_amount_item(Entry& e, int number);

// The items with a routine of their own: their entry, and their line where it is not
// the one of their kind ("" then).
void enter_special_item(Entry& e, const CatalogueItem& item);
std::string special_item_line(Entry& e, const CatalogueItem& item);

// Detail screens; each ends by drawing its menu again.
void schedule_b_screen(Entry& e);
void schedule_c_screen(Entry& e);
void nonresident_screen(Entry& e);
void estimate_data_screen(Entry& e);

// The Schedule question of items 16 and 20 ("Do you want to use " + the schedule name +
// "? (Y/N)", starting at "Y"): "N" for the answers N, n and -, "Y" for every other.
std::string schedule_question(Entry& e, std::string_view schedule_name);

// ---- Shared by menus 2 to 4 and their detail screens ----

// The foot of the list screens (Schedules B and C, nonresident data).
inline const std::string list_footer = std::string(55, '\xCD') + " (EN)d or (99) When thru";

// The command loop of a detail screen, drawn already: a selection is read under
// `selection_place`; EN or 99 runs `end` and leaves the loop; a number from 1 to `last`
// that `refused` (when given) does not refuse goes to `select` as a whole number (a
// fraction taken down); any other selection is flagged as invalid.
void detail_screen_loop(Entry& e, int selection_place, int last,
                        const std::function<void(int line)>& select,
                        const std::function<void()>& end,
                        const std::function<bool(double)>& refused = {});

// read_selection for a detail screen's command loop, as a step of its own. A reading
// that is given up leaves no selection (nothing typed, number 0) rather than the last.
void read_screen_selection(Entry& e, int place);

// The prompt of item `number` as the catalogue holds it.
std::string item_label(int number);
// True when the selection line ended a detail screen ("EN" or "99").
bool ends_screen(const Entry& e);
// Characters `first` (counted from 1) to first + length - 1 of `text`; what lies beyond
// its end is missing, so a short or empty text gives a short or empty part.
std::string text_part(const std::string& text, std::size_t first, std::size_t length);
// `text` padded with spaces on the right and cut, to exactly `width` characters.
std::string padded(const std::string& text, std::size_t width);
// a + b in single precision; failure 6 (overflow) when a single cannot hold the sum.
float single_sum(float a, float b);

// Where an entered amount is stored back into its slot, unless a menu says otherwise.
inline constexpr int amount_store_place = 4204;

// The calling pattern of an amount entry: the slot's value is loaded, enter_amount runs
// with `label`, and the result is stored back (under `store_place`). A single-precision
// slot that cannot hold the result is failure 6 and keeps its value.
void enter_amount_into(Entry& e, std::string_view label, double& slot,
                       int store_place = amount_store_place);
void enter_amount_into(Entry& e, std::string_view label, float& slot);
// The same for a text: enter_text (or, with `long_text`, enter_long_text) runs with
// `label` and `width` on the slot's text, and the result is stored back.
void enter_text_into(Entry& e, std::string_view label, int width, std::string& slot,
                     bool long_text = false);

}  // namespace kvs::entry
