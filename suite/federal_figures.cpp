#include "federal_figures.h"

#include <functional>
#include <initializer_list>
#include <vector>

#include "numbers.h"

namespace kvs::suite {
namespace {

// A slot of the Federal columns: a figure (single precision) or a total (double).
struct Slot {
  bool total;
  int k;
};

double column_sum(const Record& r, Slot s) {
  return s.total ? r.federal_totals_a[s.k] + r.federal_totals_b[s.k]
                 : double(r.federal_figures_a[s.k]) + double(r.federal_figures_b[s.k]);
}

void clear(Record& r, Slot s) {
  if (s.total) {
    r.federal_totals_a[s.k] = 0;
    r.federal_totals_b[s.k] = 0;
  } else {
    r.federal_figures_a[s.k] = 0;
    r.federal_figures_b[s.k] = 0;
  }
}

// The amount in the first column of `s`, the second column emptied.
void put(Record& r, Slot s, double amount) {
  clear(r, s);
  if (s.total)
    r.federal_totals_a[s.k] = amount;
  else
    r.federal_figures_a[s.k] = to_single(amount);
}

// A figure the carry takes as the sum of `slots`: typed, it goes to the first of them
// and the others are emptied.
struct Figure {
  const char* label;
  std::function<double(const Record&)> carried;
  std::function<void(Record&, double)> store;
};

Figure summed(const char* label, std::initializer_list<Slot> slots) {
  const std::vector<Slot> list(slots);
  return {label,
          [list](const Record& r) {
            double total = 0;
            for (Slot s : list) total += column_sum(r, s);
            return total;
          },
          [list](Record& r, double amount) {
            for (Slot s : list) clear(r, s);
            put(r, list.front(), amount);
          }};
}

// Interest and dividends come from the totals when the Federal return has their detail
// there, otherwise from the figures.
Figure detailed(const char* label, int total_slot, int figure_slot) {
  auto slot = [total_slot, figure_slot](const Record& r) {
    return r.federal_detail_count > 0 ? Slot{true, total_slot} : Slot{false, figure_slot};
  };
  return {label, [slot](const Record& r) { return column_sum(r, slot(r)); },
          [slot](Record& r, double amount) { put(r, slot(r), amount); }};
}

constexpr Slot figure(int k) { return {false, k}; }
constexpr Slot total(int k) { return {true, k}; }

// The part of the carried other income that is not in its own total: figure 38 less
// the gambling winnings (figure 20) and figure 21.
double other_income_rest(const Record& r) {
  const auto& a = r.federal_figures_a;
  const auto& b = r.federal_figures_b;
  return double(a[38]) + (double(b[38]) - double(a[20]) - double(b[20]) - double(a[21]) -
                          double(b[21]));
}

std::vector<Figure> figures() {
  return {
      // Wages come from total 52, or from figure 0 when that total is 0.
      {"Wages, salaries, tips",
       [](const Record& r) {
         const double wages = column_sum(r, total(52));
         return wages != 0 ? wages : column_sum(r, figure(0));
       },
       [](Record& r, double amount) {
         clear(r, figure(0));
         put(r, total(52), amount);
       }},
      detailed("Taxable interest", 0, 1),
      detailed("Tax-exempt interest", 2, 2),
      detailed("Dividends", 10, 3),
      summed("Business income", {figure(6), figure(16)}),
      summed("Gains on property sold", {figure(7), figure(8), figure(9)}),
      summed("Pensions, annuities, IRA", {figure(11), figure(13)}),
      summed("Partnership income", {total(75)}),
      summed("Rents and royalties", {total(74)}),
      summed("Gambling winnings", {figure(20)}),
      summed("Alimony received", {figure(5)}),
      summed("S corporation income", {total(76)}),
      // Other income is total 77 plus what figure 38 holds beyond the gambling winnings
      // and figure 21: the total takes the difference, so that the carry gives the
      // amount typed while those figures stay as they are.
      {"Other income",
       [](const Record& r) { return column_sum(r, total(77)) + other_income_rest(r); },
       [](Record& r, double amount) { put(r, total(77), checked(amount - other_income_rest(r))); }},
      {"Medical expenses", [](const Record& r) { return r.federal_medical; },
       [](Record& r, double amount) { r.federal_medical = amount; }},
      summed("Alimony paid", {figure(35)}),
      summed("NJ income tax withheld", {total(73)}),
      {"NJ estimated payments", [](const Record& r) { return r.federal_nj_estimates; },
       [](Record& r, double amount) { r.federal_nj_estimates = amount; }},
  };
}

}  // namespace

std::vector<ScreenField> federal_figure_fields(Record& r) {
  std::vector<ScreenField> fields;
  const std::vector<Figure> all = figures();
  const int per_column = static_cast<int>((all.size() + 1) / 2);
  for (int i = 0; i < static_cast<int>(all.size()); ++i) {
    ScreenField f;
    f.label = all[i].label;
    f.row = 5 + i % per_column;
    f.column = i < per_column ? 1 : 41;
    f.label_width = 24;
    f.kind = ScreenField::Kind::amount;
    f.shown_width = 11;
    f.number = [&r, get = all[i].carried] { return get(r); };
    f.set_number = [&r, set = all[i].store](double amount) { set(r, amount); };
    fields.push_back(std::move(f));
  }
  return fields;
}

void federal_figures(Platform& platform, Record& record) {
  FieldScreen screen;
  screen.title = "KVS TAX SUITE - FEDERAL FIGURES";
  screen.fields = federal_figure_fields(record);
  run_field_screen(platform, record, screen);
}

}  // namespace kvs::suite
