// The NJ Schedule B screen: income from the disposition of property. Five property
// lines (description and two dates in one text, sales price, cost, gain or loss) and
// two single amounts; ending the screen forms the schedule total, which becomes the
// amount of menu 2's item 16.
#include <string>

#include "text/masks.h"
#include "entry/menus.h"
#include "text/numbers.h"
#include "record/slots.h"

namespace kvs::entry {

namespace {

using namespace slots;

// Place numbers of the Schedule B screen's steps.
constexpr int draw_place = 4600;
constexpr int selection_place = 4601;
constexpr int property_line_place = 4602;  // editing a property line
constexpr int gain_place = 4603;           // a line's gain or loss
constexpr int single_amount_place = 4604;  // lines 6 and 7
constexpr int total_place = 4605;          // the schedule total and item 16

constexpr std::string_view title = "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)";

// Line number, property line record (40), sales price, cost, gain or loss.
constexpr std::string_view property_line_mask =
    R"(\\|\                                      \|##########,|##########,|##########,)";

constexpr const char* single_labels[] = {"Capital gain distributions", "Other net gains"};

// Property line n: its text and its three figures.
std::string& text_of(Entry& e, int n) { return e.record.answers[answer::schedule_b_property(n)]; }
float& price_of(Entry& e, int n) { return e.record.figures[figure::schedule_b_sales_price(n)]; }
float& cost_of(Entry& e, int n) { return e.record.figures[figure::schedule_b_cost(n)]; }
float& gain_of(Entry& e, int n) { return e.record.figures[figure::schedule_b_gain(n)]; }

// Line 6 is the capital gain distributions, line 7 the other net gains.
float& single_amount_of(Entry& e, int n) {
  return e.record.figures[n == 6 ? figure::capital_gain_distributions : figure::other_net_gains];
}

std::string line_text(Entry& e, int n) {
  if (n >= 6) {
    return amount_line(with_leader(single_labels[n - 6]), item_number_text(n),
                       single_amount_of(e, n));
  }
  return format(property_line_mask, {item_number_text(n), text_of(e, n), double(price_of(e, n)),
                                     double(cost_of(e, n)), double(gain_of(e, n))});
}

void rewrite_line(Entry& e, int n) { write_at_row(e, n + 2, line_text(e, n)); }

void draw(Entry& e) {
  e.step(draw_place, [&] {
    screen_title(e, title);
    for (int n = 1; n <= 7; ++n) rewrite_line(e, n);
    write_at_row(e, 10, list_footer);
  });
}

void edit_property_line(Entry& e, int n) {
  e.step(property_line_place, [&] {
    const std::string& stored = text_of(e, n);
    std::string description = text_part(stored, 1, 20);
    std::string acquired = text_part(stored, 22, 8);
    std::string sold = text_part(stored, 31, 8);

    enter_text_into(e, "description", 20, description);
    acquired = enter_date(e, "date acquired", acquired);
    sold = enter_date(e, "date sold", sold);

    // A line whose parts hold no characters at all is empty; blanks are kept.
    if (description.empty() && acquired.empty() && sold.empty()) {
      text_of(e, n) = "";
    } else {
      text_of(e, n) = padded(description, 20) + " " + padded(acquired, 8) + " " + padded(sold, 8);
    }
    enter_amount_into(e, "Gross sales price", price_of(e, n));
    enter_amount_into(e, "Cost or other basis", cost_of(e, n));
  });
  e.step(gain_place, [&] {
    gain_of(e, n) = single_sum(price_of(e, n), -cost_of(e, n));
    rewrite_line(e, n);
  });
}

void edit_single_amount(Entry& e, int n) {
  e.step(single_amount_place, [&] {
    enter_amount_into(e, single_labels[n - 6], single_amount_of(e, n));
    rewrite_line(e, n);
  });
}

// Lines 1 to 5, then lines 6 and 7, added in single precision in this order.
void form_total(Entry& e) {
  e.step(total_place, [&] {
    auto& f = e.record.figures;
    float total = f[figure::schedule_b_gain(1)];
    for (int slot = figure::schedule_b_gain(2); slot <= figure::other_net_gains; ++slot)
      total = single_sum(total, f[slot]);
    f[figure::schedule_b_total] = total;
    e.record.item_amounts[amount::property_gains] = f[figure::schedule_b_total];
  });
}

}  // namespace

void schedule_b_screen(Entry& e) {
  draw(e);
  detail_screen_loop(
      e, selection_place, 7,
      [&](int line) { line <= 5 ? edit_property_line(e, line) : edit_single_amount(e, line); },
      [&] {
        form_total(e);
        draw_menu(e);
      });
}

}  // namespace kvs::entry
