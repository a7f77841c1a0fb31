/*
 * Drives the entry program from its selection line. Each pass reads a selection, tries it as a
 * command word, and otherwise takes it as an item number, bringing up that item's menu before
 * handling the item. Work runs in numbered steps, so a failure is reported with its place and an
 * abandoned step lets the loop go on.
 */
#include "entry/command_loop.h"

#include <cmath>
#include <string>
#include <utility>

#include "record/catalogue.h"
#include "entry/field_routines.h"
#include "entry/help_viewer.h"
#include "entry/menu_engine.h"
#include "entry/menus.h"

namespace kvs::entry {
namespace {

// Place numbers of the loop's steps.
constexpr int selection_place = 2100;
constexpr int next_menu_place = 2200;
constexpr int previous_menu_place = 2210;
constexpr int help_place = 2300;
constexpr int help_redraw_place = 2310;
constexpr int calculation_place = 2400;
constexpr int end_place = 2500;
constexpr int invalid_selection_place = 2600;
constexpr int menu_switch_place = 2700;
constexpr int item_place = 2800;

// The record's menu text tells KVSCALCS where to go: a menu number brings the summary and a return
// here, an empty one leads on to KVSTOTL.
void hand_over(Entry& e, std::string calc_return_menu) {
  e.record.calc_return_menu = std::move(calc_return_menu);
  e.next_program = "KVSCALCS";
  start_next_program(e);
}

}  // namespace

void command_loop(Entry& e) {
  for (;;) {
    // Cleared first so that an abandoned reading can't repeat the previous selection.
    e.command_text = "";
    e.selected_number = 0;
    e.step(selection_place, [&] { read_selection(e); });
    const double n = e.selected_number;
    const std::string c = e.command_text;
    const int m = menu_of_item(n);

    if (c == "NE") {
      e.step(next_menu_place, [&] {
        // Wraps from menu 4 to 1.
        e.current_menu = e.current_menu >= 4 ? 1 : e.current_menu + 1;
        draw_menu(e);
      });
      continue;
    }
    if (c == "PR") {
      e.step(previous_menu_place, [&] {
        e.current_menu = e.current_menu <= 1 ? 4 : e.current_menu - 1;
        draw_menu(e);
      });
      continue;
    }
    if (c == "HE") {
      e.step(help_place, [&] {
        e.help_file_name = "KVSHELPF";
        help_viewer(e);
      });
      // A separate step, so the menu comes back even if the help was abandoned.
      e.step(help_redraw_place, [&] { draw_menu(e); });
      continue;
    }
    if (c == "CA") {
      e.step(calculation_place, [&] { hand_over(e, std::to_string(e.current_menu)); });
      continue;
    }
    // "99" is compared as text before the item checks, so it ends the entry.
    if (c == "EN" || c == "99") {
      e.step(end_place, [&] { hand_over(e, ""); });
      continue;
    }
    if (m == 0) {
      e.step(invalid_selection_place, [&] { flag_invalid_selection(e); });
      continue;
    }
    if (m != e.current_menu) {
      e.step(menu_switch_place, [&] {
        e.current_menu = m;
        draw_menu(e);
      });
    }
    // Only a whole item number has a handler; a fraction only brings its menu up.
    if (n != std::floor(n)) continue;
    // The value is whole here, so the cast loses no fraction.
    const int item = static_cast<int>(n);
    e.handled_item = item;
    e.step(item_place, [&] { handle_item(e, item); });
  }
}

}  // namespace kvs::entry
