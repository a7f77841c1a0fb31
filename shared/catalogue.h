// The entry items 1 to 60: the prompt of each, its kind, and where the record holds it.
// The entry program draws its prompts and its item storage from this one table. The
// table is checked as it is compiled: every number from 1 to 60 once, every slot inside
// its record table, slots that fit the item's kind, and no slot held by two items.
#pragma once

#include <array>
#include <string_view>

namespace kvs {

enum class ItemKind {
  none,                    // an empty item: no prompt, no storage; selecting it does nothing
  yes_no,                  // a Y/N answer
  text,                    // a text answer
  two_dates,               // From and To dates, MM-DD-YY
  count,                   // a count typed as an amount
  amount,
  amount_or_schedule_b,    // an amount, or the total of NJ Schedule B
  amount_or_schedule_c,    // an amount, or the total of NJ Schedule C
  description_and_amount,  // a description text and an amount
  state_and_amount,        // a state name and an amount
  sub_screen,              // a detail screen of its own
  block_lot_qualifier,     // three texts joined into one
  one_letter,              // a one-letter code
};

// The record table a slot belongs to.
enum class Table { none, answers, item_amounts, figures, estimate_figures };

struct Slot {
  Table table = Table::none;
  int index = 0;
};

struct CatalogueItem {
  int number = 0;
  std::string_view prompt;  // "" for the empty items; " *" at the end: the federal carry fills it
  ItemKind kind = ItemKind::none;
  Slot first;   // the item's value (for two values: the first of them, e.g. the From date)
  Slot second;  // the second value of a two-value item (the To date, the amount of 26 and 34)
};

// Items 1 to 60; entry 0 is an empty item.
const std::array<CatalogueItem, 61>& item_catalogue();
const CatalogueItem& catalogue_item(int number);

// The menu (1 to 4) that shows an item, 0 for items 28 to 30 and numbers out of range.
int menu_of_item(int number);

}  // namespace kvs
