// The four menus of the entry program: how each is drawn, and the handler of each of
// its items, with the detail screens the items open.
#pragma once

#include "entry.h"

namespace kvs::entry {

// Menu titles, as menu_frame shows them.
inline constexpr std::string_view menu_1_title = "BASIC INFORMATION - MENU 1";
inline constexpr std::string_view menu_2_title = "INCOME AMOUNTS - MENU 2";
inline constexpr std::string_view menu_3_title = "PAYMENTS, CREDITS, & OTHER DATA - MENU 3";
inline constexpr std::string_view menu_4_title = "HOMESTEAD PROPERTY TAX REBATE - MENU 4";

// Each draws its menu whole: frame, item lines, rule line.
void draw_menu_1(Entry& e);
void draw_menu_2(Entry& e);
void draw_menu_3(Entry& e);
void draw_menu_4(Entry& e);

// The handler of item `number` of the menu; the engine calls it with that menu on the
// screen. A number the menu does not handle (an empty item) does nothing.
void handle_menu_1_item(Entry& e, int number);
void handle_menu_2_item(Entry& e, int number);
void handle_menu_3_item(Entry& e, int number);
void handle_menu_4_item(Entry& e, int number);

// Detail screens; each ends by drawing its menu again.
void schedule_b_screen(Entry& e);
void schedule_c_screen(Entry& e);
void nonresident_screen(Entry& e);
void estimate_data_screen(Entry& e);

}  // namespace kvs::entry
