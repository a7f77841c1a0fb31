#include "record/federal_carry.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "record/catalogue.h"

namespace kvs {
namespace {

// The carry's rows fill exactly the amount items whose prompts say the carry fills
// them (" *"), each once; the other marked items are the texts the carry fills from the
// client's own fields.
TEST(FederalCarry, RowsFillTheItemsTheCatalogueMarks) {
  std::set<int> rows;
  for (const FederalCarryRow& row : federal_carry_rows()) {
    EXPECT_TRUE(rows.insert(row.item).second) << "item " << row.item << " twice";
    EXPECT_NE(std::string_view(row.label), "") << row.item;
  }
  std::set<int> marked;
  for (int n = 1; n <= item_count(); ++n) {
    const CatalogueItem& item = catalogue_item(n);
    const bool amount = item.kind == ItemKind::amount || item.kind == ItemKind::count ||
                        item.kind == ItemKind::amount_or_schedule ||
                        item.kind == ItemKind::description_and_amount;
    if (item.prompt.ends_with(" *") && amount) marked.insert(n);
  }
  EXPECT_EQ(rows, marked);
}

struct AmountCase {
  int item;
  double amount;
};

double carried(const Record& r, int item) {
  for (const FederalCarryRow& row : federal_carry_rows())
    if (row.item == item) return federal_carry_amount(r, row);
  ADD_FAILURE() << "no row for item " << item;
  return 0;
}

// Each rule from a record whose Federal columns all hold figures of their own.
TEST(FederalCarry, EachRuleAddsItsSlots) {
  Record r;
  for (int k = 0; k < 101; ++k) {
    r.federal_figures_a[k] = float(10 + k);
    r.federal_figures_b[k] = float(1000 + k);
  }
  for (int k = 0; k < 121; ++k) {
    r.federal_totals_a[k] = 20 + k;
    r.federal_totals_b[k] = 2000 + k;
  }
  r.federal_medical = 17;
  r.federal_nj_estimates = 18;
  const AmountCase with_detail[] = {
      {11, 72 + 2052},              // total 52
      {12, 20 + 2000},              // total 0
      {14, 30 + 2010},              // total 10
      {15, 16 + 1006 + 26 + 1016},  // figures 6 and 16
      {16, 17 + 1007 + 18 + 1008 + 19 + 1009},
      {19, 95 + 2075},
      {26, 97 + 2077 + 48 + (1038 - 30 - 1020 - 31 - 1021)},  // total 77 and figure 38's rest
      {32, 17},
      {38, 18},
  };
  r.federal_detail_count = 1;
  for (const AmountCase& c : with_detail) EXPECT_EQ(carried(r, c.item), c.amount) << c.item;

  r.federal_detail_count = 0;  // interest and dividends from the figures
  r.federal_totals_a[52] = 0;  // wages from figure 0
  r.federal_totals_b[52] = 0;
  const AmountCase without_detail[] = {{11, 10 + 1000}, {12, 11 + 1001}, {14, 13 + 1003}};
  for (const AmountCase& c : without_detail) EXPECT_EQ(carried(r, c.item), c.amount) << c.item;
}

}  // namespace
}  // namespace kvs
