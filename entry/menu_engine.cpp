// The menu engine: the item line layouts, the menu frame and detail-screen title, and
// the hand-over to the next program.
#include "entry/menu_engine.h"

#include <string>

#include "entry/field_routines.h"
#include "text/masks.h"

namespace kvs::entry {
namespace {

// Place numbers of the engine's steps.
constexpr int menu_frame_place = 2000;
constexpr int screen_title_place = 2010;
constexpr int wait_box_place = 6900;

constexpr std::string_view command_line =
    "(+)(NE)xt menu: (-)(PR)evious menu: (CA)lc display: (EN)d/(99) when thru:(HE)lp";

}  // namespace

std::string with_leader(std::string_view label) { return std::string(label) + dot_leader; }

// One-digit numbers get a leading zero, so 7 gives "07" and 16 gives "16". A negative number is
// left without one.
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
  // The bars, the title and its two spaces fill 79 columns. Menu 3's title line has 56 characters,
  // so 21 are left: 10 bars go on the left and the odd one makes 11 on the right. A title over 77
  // characters gets no bars, which also keeps both counts from going negative.
  const int p = l > 77 ? 0 : (77 - l) / 2;
  const int rest = 77 - l - p > 0 ? 77 - l - p : 0;
  e.console().write_line(std::string(p, '\xCD') + " " + t + " " + std::string(rest, '\xCD'));
}

void screen_title(Entry& e, std::string_view title) {
  Place here(screen_title_place);
  clear_screen(e);
  const int length = static_cast<int>(title.size());
  e.cursor_row = 1;
  // The column is the number of blanks left of the title: 48 characters give (79 - 48) / 2 = 15.
  e.cursor_column = length > 79 ? 0 : (79 - length) / 2;
  position_cursor(e);
  use_highlight_colours(e);
  e.console().write_line(title);
  use_normal_colours(e);
  e.console().write_line(rule_line);
}

void start_next_program(Entry& e) {
  // The wait box and the start are one routine: a failure while the box is drawn gives
  // the start up too.
  e.attempt([&] {
    {
      // The inner block limits this place to the drawing of the box; the start below it runs under
      // a place of its own.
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

}  // namespace kvs::entry
