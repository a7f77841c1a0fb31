// Menus 2 to 4 while they are being built: nothing is drawn or handled yet. Each
// definition leaves this file when its menu's own file takes it over.
#include "menus.h"

namespace kvs::entry {

void draw_menu_2(Entry&) {}
void draw_menu_3(Entry&) {}
void draw_menu_4(Entry&) {}
void handle_menu_2_item(Entry&, int) {}
void handle_menu_3_item(Entry&, int) {}
void handle_menu_4_item(Entry&, int) {}
void schedule_b_screen(Entry&) {}
void schedule_c_screen(Entry&) {}
void nonresident_screen(Entry&) {}
void estimate_data_screen(Entry&) {}

}  // namespace kvs::entry
