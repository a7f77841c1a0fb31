// The four menus, drawn and dispatched from the item catalogue: each item's line comes
// from its kind and slot, and selecting it runs the standard routine of its kind or
// the routine of its own that its row names. Also the small helpers that the menus and
// their detail screens share.
#include "entry/menus.h"

#include <array>
#include <string>

#include "record/catalogue.h"
#include "text/masks.h"
#include "text/numbers.h"

namespace kvs::entry {
namespace {

// What each menu's screen and steps are called: its title and the place numbers of
// its steps (0 where the menu has no item of that kind).
struct MenuScreen {
  std::string_view title;
  int draw_place;
  int toggle_place;        // a Y/N answer switched
  int text_place;          // a text or long text entered, its line rewritten
  int amount_place;        // an amount or count entered, its line rewritten
  int amount_store_place;  // the entered amount stored in its slot
};

constexpr std::array<MenuScreen, 5> menu_screens{{
    {},
    {menu_1_title, 3000, 3010, 3060, 3100, 3101},
    {menu_2_title, 4200, 0, 0, 4201, amount_store_place},
    {menu_3_title, 4300, 0, 0, 4301, amount_store_place},
    {menu_4_title, 4400, 4404, 4402, 4405, amount_store_place},
}};

const MenuScreen& screen_of(int menu) {
  return menu_screens.at(static_cast<std::size_t>(menu >= 1 && menu <= 4 ? menu : 1));
}

// Label (18), item number, text (57): the long texts and the property location.
constexpr std::string_view location_line_mask =
    R"(\                \|\\|\                                                       \)";

// The part-year text of item 7: empty when both dates are, otherwise both dates with
// their words (a missing date leaves its place empty).
std::string residency_text(Record& r, const CatalogueItem& item) {
  const std::string& from = text_slot(r, item.first);
  const std::string& to = text_slot(r, item.second);
  if (from.empty() && to.empty()) return "";
  return "From: " + from + "    To: " + to;
}

void toggle_answer(Entry& e, const CatalogueItem& item) {
  e.step(screen_of(item.menu).toggle_place, [&] {
    std::string& answer = text_slot(e.record, item.first);
    const std::string unset(1, item.unset_means);
    const std::string other = item.unset_means == 'Y' ? "N" : "Y";
    answer = answer == other ? unset : other;
    rewrite_item_line(e, item.number);
  });
}

void enter_text_item(Entry& e, const CatalogueItem& item) {
  e.step(screen_of(item.menu).text_place, [&] {
    enter_text_into(e, item.prompt, item.width, text_slot(e.record, item.first),
                    item.kind == ItemKind::long_text);
    rewrite_item_line(e, item.number);
  });
}

}  // namespace

// ---- Shared helpers ----

void read_screen_selection(Entry& e, int place) {
  e.command_text = "";
  e.selected_number = 0;
  e.step(place, [&] { read_selection(e); });
}

void detail_screen_loop(Entry& e, int selection_place, int last,
                        const std::function<void(int line)>& select,
                        const std::function<void()>& end,
                        const std::function<bool(double)>& refused) {
  for (;;) {
    read_screen_selection(e, selection_place);
    if (ends_screen(e)) {
      end();
      return;
    }
    const double n = e.selected_number;
    if (n < 1 || n > last || (refused && refused(n))) {
      flag_invalid_selection(e);
    } else {
      select(static_cast<int>(n));
    }
  }
}

std::string item_label(int number) { return std::string(catalogue_item(number).prompt); }

bool ends_screen(const Entry& e) { return e.command_text == "EN" || e.command_text == "99"; }

std::string text_part(const std::string& text, std::size_t first, std::size_t length) {
  if (first == 0 || first > text.size()) return "";
  return text.substr(first - 1, length);
}

std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

float single_sum(float a, float b) {
  const float sum = a + b;
  return to_single(sum);  // an infinite sum is failure 6
}

void enter_amount_into(Entry& e, std::string_view label, double& slot, int store_place) {
  const double amount = enter_amount(e, label, slot);
  Place here(store_place);
  slot = checked(amount);
}

void enter_amount_into(Entry& e, std::string_view label, float& slot) {
  const double amount = enter_amount(e, label, slot);
  Place here(amount_store_place);
  slot = to_single(amount);
}

void enter_text_into(Entry& e, std::string_view label, int width, std::string& slot,
                     bool long_text) {
  slot = long_text ? enter_long_text(e, label, width, slot) : enter_text(e, label, width, slot);
}

// ---- The menus ----

int item_row(int number) {
  const CatalogueItem& item = catalogue_item(number);
  return number - menu_items(item.menu).first + 3;
}

std::string item_line(Entry& e, int number) {
  const CatalogueItem& item = catalogue_item(number);
  if (item.routine != ItemRoutine::standard) {
    if (const std::string line = special_item_line(e, item); !line.empty()) return line;
  }
  const std::string label = with_leader(item.prompt);
  const std::string n = item_number_text(number);
  switch (item.kind) {
    case ItemKind::yes_no:
    case ItemKind::text:
    case ItemKind::one_letter: return answer_line(label, n, text_slot(e.record, item.first));
    case ItemKind::long_text:
    case ItemKind::block_lot_qualifier:
      return format(location_line_mask, {label, n, text_slot(e.record, item.first)});
    case ItemKind::two_dates: return text_line(label, n, residency_text(e.record, item));
    case ItemKind::detail_screen: return answer_line(label, n, "");
    default: return amount_line(label, n, amount_slot(e.record, item.first));
  }
}

void rewrite_item_line(Entry& e, int number) {
  write_at_row(e, item_row(number), item_line(e, number));
}

void draw_menu(Entry& e) {
  const int menu = e.current_menu >= 2 && e.current_menu <= 4 ? e.current_menu : 1;
  const MenuItems items = menu_items(menu);
  e.step(screen_of(menu).draw_place, [&] {
    menu_frame(e, screen_of(menu).title);
    for (int n = items.first; n <= items.last; ++n) rewrite_item_line(e, n);
    write_at_row(e, items.last - items.first + 4, rule_line);
  });
}

void enter_amount_item(Entry& e, int number) {
  const CatalogueItem& item = catalogue_item(number);
  const MenuScreen& screen = screen_of(item.menu);
  e.step(screen.amount_place, [&] {
    enter_amount_into(e, item.prompt, amount_slot(e.record, item.first), screen.amount_store_place);
    rewrite_item_line(e, number);
  });
}

void handle_item(Entry& e, int number) {
  const CatalogueItem& item = catalogue_item(number);
  if (item.routine != ItemRoutine::standard) {
    enter_special_item(e, item);
    return;
  }
  switch (item.kind) {
    case ItemKind::yes_no: toggle_answer(e, item); return;
    case ItemKind::text:
    case ItemKind::long_text: enter_text_item(e, item); return;
    case ItemKind::count:
    case ItemKind::amount: enter_amount_item(e, number); return;
    default: return;  // an empty item
  }
}

}  // namespace kvs::entry
