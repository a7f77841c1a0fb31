// The estimate data screen: how next year's New Jersey estimate is formed, what is done
// with this year's overpayment, the number of installments and whether only the Federal
// estimate is calculated. Options are chosen with single keys; the screen is drawn
// again from the record after every change.
#include <array>
#include <string>

#include "text/masks.h"
#include "entry/menus.h"
#include "text/numbers.h"
#include "record/slots.h"

namespace kvs::entry {

namespace {

using namespace slots;

// Place numbers of the estimate data screen's steps.
constexpr int draw_place = 4900;
constexpr int selection_place = 4901;
constexpr int option_choice_place = 4902;  // the choices shown, the key read
constexpr int typed_amount_place = 4903;   // an amount typed after a choice
constexpr int installments_place = 4904;
constexpr int federal_only_place = 4905;
constexpr int wipe_place = 4906;  // rows 20 and 21 wiped, cursor to row 15

constexpr std::string_view estimate_amount_mask = "[#######,]";

constexpr std::array<std::string_view, 5> estimate_option_texts{
    "No estimate produced", "Estimate=Last year's tax", "Estimate amt entered", "Blank estimates",
    "Est=Last yr tax & round up to amt"};
constexpr std::array<std::string_view, 4> overpayment_option_texts{
    "Apply all", "Don't apply", "Apply to 1st & refund balance", "Amount to apply entered"};

float& estimate_option(Entry& e) { return e.record.estimate_figures[estimate::option]; }
float& estimate_amount(Entry& e) { return e.record.estimate_figures[estimate::amount_or_step]; }
float& overpayment_option(Entry& e) { return e.record.estimate_figures[estimate::application]; }
float& installments(Entry& e) { return e.record.estimate_figures[estimate::installments]; }
float& overpayment_amount(Entry& e) { return e.record.estimate_figures[estimate::amount_to_apply]; }

// The text of an option; an option that is not one of the codes (a record may bring
// any number) has an empty text.
template <std::size_t N>
std::string_view option_text(const std::array<std::string_view, N>& texts, float option) {
  for (std::size_t i = 0; i < N; ++i) {
    if (option == static_cast<float>(i)) return texts[i];
  }
  return "";
}

void prepare(Entry& e) {
  if (e.record.federal_estimate_only.empty()) e.record.federal_estimate_only = "N";
  if (installments(e) < 1 || installments(e) > 3) installments(e) = 4;
}

void draw(Entry& e) {
  e.step(draw_place, [&] {
    prepare(e);
    Console& c = e.console();
    clear_screen(e);
    c.locate(4, 31);
    use_highlight_colours(e);
    c.write("ESTIMATE DATA");
    use_normal_colours(e);
    write_at_row(e, 5, rule_line);
    write_at_row(e, 6,
                 "(01) Estimate option         -[" +
                     std::string(option_text(estimate_option_texts, estimate_option(e))) + "]");
    if (estimate_option(e) == 2 || estimate_option(e) == 4) {
      c.locate(7, 31);
      c.write(format(estimate_amount_mask, {double(estimate_amount(e))}));
    }
    write_at_row(e, 8,
                 "(02) Apply overpayment option-[" +
                     std::string(option_text(overpayment_option_texts, overpayment_option(e))) +
                     "]");
    if (overpayment_option(e) == 3) {
      c.locate(9, 31);
      c.write(format(estimate_amount_mask, {double(overpayment_amount(e))}));
    }
    write_at_row(e, 10,
                 "(03) Number of installments (default=4) "
                 "....................................[" +
                     format("#", {double(installments(e))}) + "]");
    write_at_row(e, 12,
                 "(04) Calculate Federal estimate only (No print) "
                 "............................[" +
                     e.record.federal_estimate_only + "]");
    c.locate(13, 5);
    c.write("(EN)d or (99) When thru");
    write_at_row(e, 14, rule_line);
  });
}

// A chosen key's value: its digit, 0 for any key that is not a digit.
int key_value(int key) { return key >= '0' && key <= '9' ? key - '0' : 0; }

// Reads keys, not echoed, until one has a value from `low` to `high`.
int choose(Entry& e, int low, int high) {
  for (;;) {
    const int value = key_value(e.keyboard().read_key());
    if (value >= low && value <= high) return value;
  }
}

// Shows the choices from row 15: option 0 after the heading, the others from column 30
// on the rows below. The last line is ended only when `end_last` is set.
template <std::size_t N>
void show_choices(Entry& e, const std::array<std::string_view, N>& texts, bool end_last) {
  Console& c = e.console();
  c.write("Choose one of the following: (0) " + std::string(texts[0]));
  c.line_end();
  for (std::size_t i = 1; i < N; ++i) {
    c.locate(15 + static_cast<int>(i), 30);
    c.write("(" + std::to_string(i) + ") " + std::string(texts[i]));
    if (i + 1 < N || end_last) c.line_end();
  }
}

// An amount typed after a choice, on `row`: the prompt, "? " and the typed line (kept
// within the row). The amount is the numeric value of the line (0 for a text that is
// not a number, and for Enter alone), kept as typed, without rounding.
void typed_amount(Entry& e, int row, std::string_view prompt, float& slot) {
  e.step(typed_amount_place, [&] {
    Console& c = e.console();
    const std::string question = std::string(prompt) + "? ";
    c.locate(row, 1);
    c.write(question);
    const std::string typed = read_line(e.keyboard(), c, Console::columns - 1 - question.size());
    c.line_end();  // Enter ends the line on the screen too
    slot = to_single(numeric_value(typed));
  });
}

void choose_estimate_option(Entry& e) {
  int option = 0;
  e.step(option_choice_place, [&] {
    show_choices(e, estimate_option_texts, true);
    option = choose(e, 0, 4);
    estimate_option(e) = static_cast<float>(option);
  });
  if (option == 2) typed_amount(e, 22, "Enter appropriate amount", estimate_amount(e));
  if (option == 4) {
    typed_amount(e, 22, "Enter value to round up to (10, 100, or 1000)", estimate_amount(e));
  }
}

void choose_overpayment_option(Entry& e) {
  int option = 0;
  e.step(option_choice_place, [&] {
    show_choices(e, overpayment_option_texts, false);
    option = choose(e, 0, 3);
    overpayment_option(e) = static_cast<float>(option);
  });
  if (option == 3) {
    typed_amount(e, 20, "Enter amount of overpayment to be applied to estimates",
                 overpayment_amount(e));
  }
}

void choose_installments(Entry& e) {
  e.step(installments_place, [&] {
    e.console().write("Enter number of installments to be made (1-4)");
    installments(e) = static_cast<float>(choose(e, 1, 4));
  });
}

void toggle_federal_only(Entry& e) {
  e.step(federal_only_place, [&] {
    std::string& flag = e.record.federal_estimate_only;
    flag = flag == "N" ? "Y" : "N";
  });
}

}  // namespace

void estimate_data_screen(Entry& e) {
  draw(e);
  detail_screen_loop(
      e, selection_place, 4,
      [&](int line) {
        e.step(wipe_place, [&] {
          write_at_row(e, 20, blank_line);
          write_at_row(e, 21, blank_line);
          e.console().locate(15, 1);
        });
        switch (line) {
          case 1: choose_estimate_option(e); break;
          case 2: choose_overpayment_option(e); break;
          case 3: choose_installments(e); break;
          default: toggle_federal_only(e); break;
        }
        draw(e);
      },
      [&] { draw_menu(e); });
}

}  // namespace kvs::entry
