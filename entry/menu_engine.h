// The menu engine: the item line layouts, the menu frame and detail-screen title, and
// the hand-over to the next program. The command loop, which dispatches to the menus,
// stands above them in command_loop.h.
#pragma once

#include <string>
#include <string_view>

#include "entry/entry.h"

namespace kvs::entry {

// Item label followed by the dot leader, for a line's label field.
std::string with_leader(std::string_view label);
std::string item_number_text(int number);
// The three item line layouts, filled.
std::string answer_line(std::string_view label_field, std::string_view number,
                        std::string_view answer);
std::string text_line(std::string_view label_field, std::string_view number, std::string_view text);
std::string amount_line(std::string_view label_field, std::string_view number, double amount);

void menu_frame(Entry& e, std::string_view title);
void screen_title(Entry& e, std::string_view title);
// Shows the wait box and starts next_program; comes back only when its file is missing
// (after the not-available message, a key and the menu redrawn).
void start_next_program(Entry& e);

}  // namespace kvs::entry
