#include "kvsmain/federal_figures.h"

#include <functional>
#include <vector>

#include "record/federal_carry.h"
#include "text/numbers.h"

namespace kvs::suite {
namespace {

void clear(Record& r, FederalSlot s) {
  if (s.total) {
    r.federal_totals_a[s.index] = 0;
    r.federal_totals_b[s.index] = 0;
  } else {
    r.federal_figures_a[s.index] = 0;
    r.federal_figures_b[s.index] = 0;
  }
}

// The amount in the first column of `s`, the second column emptied.
void put(Record& r, FederalSlot s, double amount) {
  clear(r, s);
  if (s.total)
    r.federal_totals_a[s.index] = amount;
  else
    r.federal_figures_a[s.index] = to_single(amount);
}

// A figure of the screen: the amount the carry takes, and where a typed one is stored
// so that the carry takes exactly that amount.
struct Figure {
  const char* label;
  std::function<double(const Record&)> carried;
  std::function<void(Record&, double)> store;
};

// A sum of slots goes to the first of them and the others are emptied; of the detail
// slots the one in use takes it; other income's total takes the difference, so that
// the figures it adds stay as they are.
void store(Record& r, const FederalCarryRow& row, double amount) {
  switch (row.rule) {
    case CarryRule::sum:
    case CarryRule::first_not_zero:
      for (int i = 0; i < row.source_count; ++i) clear(r, row.sources[i]);
      put(r, row.sources[0], amount);
      break;
    case CarryRule::by_detail: put(r, detail_slot(r, row), amount); break;
    case CarryRule::other_income:
      put(r, row.sources[0], checked(amount - other_income_beyond_its_total(r)));
      break;
    case CarryRule::medical: r.federal_medical = amount; break;
    case CarryRule::nj_estimates: r.federal_nj_estimates = amount; break;
  }
}

std::vector<Figure> figures() {
  std::vector<Figure> all;
  for (const FederalCarryRow& row : federal_carry_rows())
    all.push_back({row.label, [&row](const Record& r) { return federal_carry_amount(r, row); },
                   [&row](Record& r, double amount) { store(r, row, amount); }});
  return all;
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
