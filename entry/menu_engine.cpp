// The menu engine: the item line layouts, the menu frame and detail-screen title, the
// command loop on the selection line with the dispatch of items to their menus, and
// the hand-over to the next program.
#include <cmath>
#include <string>

#include "masks.h"
#include "menus.h"
#include "numbers.h"

namespace kvs::entry {
namespace {

// Place numbers of the engine's steps.
constexpr int menu_frame_place = 2000;
constexpr int screen_title_place = 2010;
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
constexpr int wait_box_place = 6900;

constexpr std::string_view command_line =
    "(+)(NE)xt menu: (-)(PR)evious menu: (CA)lc display: (EN)d/(99) when thru:(HE)lp";

// The menu (1 to 4) that shows item number n, 0 when none does. The tests are on the
// number as typed, so a fraction falls in the range around it.
int menu_of(double n) {
  if (n > 0 && n < 11) return 1;
  if (n > 10 && n < 28) return 2;
  if (n > 30 && n < 46) return 3;
  if (n > 45 && n < 61) return 4;
  return 0;
}

void step(Entry& e, int place, const std::function<void()>& body) {
  attempt(e.handler, [&] {
    Place here(place);
    body();
  });
}

void hand_over(Entry& e, std::string calc_return_menu) {
  e.record.calc_return_menu = std::move(calc_return_menu);
  e.next_program = "KVSCALCS";
  start_next_program(e);
}

}  // namespace

std::string with_leader(std::string_view label) { return std::string(label) + dot_leader; }

std::string item_number_text(int number) {
  return (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
}

std::string answer_line(std::string_view label_field, std::string_view number,
                        std::string_view answer) {
  return format(answer_line_mask,
                {std::string(label_field), std::string(number), std::string(answer)});
}

std::string text_line(std::string_view label_field, std::string_view number,
                      std::string_view text) {
  return format(text_line_mask, {std::string(label_field), std::string(number), std::string(text)});
}

std::string amount_line(std::string_view label_field, std::string_view number, double amount) {
  return format(amount_line_mask, {std::string(label_field), std::string(number), amount});
}

void menu_frame(Entry& e, std::string_view title) {
  Place here(menu_frame_place);
  clear_screen(e);
  use_highlight_colours(e);
  e.console().write_line(command_line);
  use_normal_colours(e);
  const std::string t = "NEW JERSEY TAX: " + std::string(title);
  const int l = static_cast<int>(t.size());
  const int p = l > 77 ? 0 : (77 - l) / 2;
  const int rest = 77 - l - p > 0 ? 77 - l - p : 0;
  e.console().write_line(std::string(p, '\xCD') + " " + t + " " + std::string(rest, '\xCD'));
}

void screen_title(Entry& e, std::string_view title) {
  Place here(screen_title_place);
  clear_screen(e);
  const int length = static_cast<int>(title.size());
  e.cursor_row = 1;
  e.cursor_column = length > 79 ? 0 : (79 - length) / 2;
  position_cursor(e);
  use_highlight_colours(e);
  e.console().write_line(title);
  use_normal_colours(e);
  e.console().write_line(rule_line);
}

void draw_menu(Entry& e) {
  switch (e.current_menu) {
    case 2: draw_menu_2(e); break;
    case 3: draw_menu_3(e); break;
    case 4: draw_menu_4(e); break;
    default: draw_menu_1(e); break;
  }
}

void start_next_program(Entry& e) {
  attempt(e.handler, [&] {
    {
      Place here(wait_box_place);
      use_highlight_colours(e);
      e.console().locate(11, 21);
      e.console().write(std::string(40, ' '));
      e.console().locate(12, 21);
      e.console().write("         WAIT ONE MOMENT, PLEASE        ");
      e.console().locate(13, 21);
      e.console().write_line(std::string(40, ' '));  // the cursor below the box
      use_normal_colours(e);
    }
    Place here(next_program_place);
    e.platform.programs.start(e.next_program, e.record);
  });
}

void command_loop(Entry& e) {
  for (;;) {
    e.command_text = "";
    e.selected_number = 0;
    step(e, selection_place, [&] { read_selection(e); });
    const double n = e.selected_number;
    const std::string c = e.command_text;
    const int m = menu_of(n);

    if (c == "NE") {
      step(e, next_menu_place, [&] {
        e.current_menu = e.current_menu >= 4 ? 1 : e.current_menu + 1;
        draw_menu(e);
      });
      continue;
    }
    if (c == "PR") {
      step(e, previous_menu_place, [&] {
        e.current_menu = e.current_menu <= 1 ? 4 : e.current_menu - 1;
        draw_menu(e);
      });
      continue;
    }
    if (c == "HE") {
      step(e, help_place, [&] {
        e.help_file_name = "KVSHELPF";
        help_viewer(e);
      });
      step(e, help_redraw_place, [&] { draw_menu(e); });
      continue;
    }
    if (c == "CA") {
      step(e, calculation_place, [&] { hand_over(e, std::to_string(e.current_menu)); });
      continue;
    }
    if (c == "EN" || c == "99") {
      step(e, end_place, [&] { hand_over(e, ""); });
      continue;
    }
    if (m == 0) {
      step(e, invalid_selection_place, [&] { flag_invalid_selection(e); });
      continue;
    }
    if (m != e.current_menu) {
      step(e, menu_switch_place, [&] {
        e.current_menu = m;
        draw_menu(e);
      });
    }
    // Only a whole item number has a handler; a fraction only brings its menu up.
    if (n != std::floor(n)) continue;
    const int item = static_cast<int>(n);
    step(e, item_place, [&] {
      switch (m) {
        case 1: handle_menu_1_item(e, item); break;
        case 2: handle_menu_2_item(e, item); break;
        case 3: handle_menu_3_item(e, item); break;
        case 4: handle_menu_4_item(e, item); break;
      }
    });
  }
}

}  // namespace kvs::entry
