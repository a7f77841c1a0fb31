// The entry items (1 to 60), one row each: the number, the prompt, the kind, where the
// record holds the value (a slot named in slots.h), the menu that shows it, and the
// routine that enters it. The entry program draws its menus and dispatches its items
// from this one table, and the table is checked as it is compiled: every number from 1
// to the count once, every slot inside its record table, slots that fit the item's
// kind, no slot held by two items, none that the computation writes, and each menu's
// items one unbroken run of numbers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "record/record.h"

namespace kvs {

enum class ItemKind {
  none,       // an empty item: no prompt; its line shows its slot's amount
  yes_no,     // a Y/N answer, switched by selecting it
  text,       // a text answer
  long_text,  // a text answer entered on a line of its own
  two_dates,  // From and To dates, MM-DD-YY
  count,      // a count typed as an amount
  amount,
  amount_or_schedule,      // an amount, or the total of a schedule screen
  description_and_amount,  // a description text and an amount
  state_and_amount,        // a state name and an amount
  block_lot_qualifier,     // three texts joined into one
  one_letter,              // a one-letter code
  detail_screen,           // a detail screen of its own
};

// The routine that enters an item: the standard one of its kind, or one of its own.
enum class ItemRoutine {
  standard,           // toggle a Y/N answer, enter a text, a long text, an amount, a count
  residency_dates,    // item 7
  schedule_b,         // item 16: the Schedule question, then NJ Schedule B or the amount
  schedule_c,         // item 20: the same with NJ Schedule C
  other_income,       // item 26
  other_state,        // item 34
  estimate_data,      // item 44's screen
  nonresident_data,   // item 45's screen
  property_location,  // item 46
  designation,        // item 49
};

// The record table a slot belongs to.
enum class Table { none, answers, item_amounts, figures, estimate_figures };

struct Slot {
  Table table = Table::none;
  int index = 0;
};

struct CatalogueItem {
  int number = 0;
  int menu = 0;             // 1 to 4; 0 for the items no menu shows (28 to 30)
  std::string_view prompt;  // "" for the empty items; " *" at the end: the federal carry fills it
  ItemKind kind = ItemKind::none;
  Slot first;     // the item's value (for two values: the first of them, e.g. the From date)
  Slot second;    // the second value of a two-value item (the To date, the amount of 26 and 34)
  int width = 0;  // the longest text a text item takes
  char unset_means = 0;  // a Y/N answer that is neither "Y" nor "N" counts as this one
  ItemRoutine routine = ItemRoutine::standard;
};

// The items by number, from 1 to item_count(); entry 0 is an empty item.
std::span<const CatalogueItem> item_catalogue();
int item_count();
// Item `number`; an empty item for numbers out of range.
const CatalogueItem& catalogue_item(int number);

// The first and last item numbers of a menu (1 to 4).
struct MenuItems {
  int first = 0;
  int last = 0;
};
MenuItems menu_items(int menu);

// The menu (1 to 4) that shows item number n, 0 when none does. The test is on the
// number as typed, so a fraction falls in the menu of the range around it.
int menu_of_item(double n);

// The record's value in a slot: a text of `answers`, or an amount of `item_amounts`.
// Any other table is a programming error.
Text& text_slot(Record& record, Slot slot);
Double& amount_slot(Record& record, Slot slot);

// Item `number`'s text (its first slot) and amount (the slot of `item_amounts` it
// holds: the first, or the second of a text-and-amount item), for the code that fills
// items by number (the Federal carry). An item without one is a programming error.
Text& item_text(Record& record, int number);
Double& item_amount(Record& record, int number);
// The slot of `item_amounts` that item `number` holds its amount in (an empty slot for
// an item without one). A nonresident's NJ-source figure of a menu 2 item lies in the
// same slot of `figures`.
Slot item_amount_slot(int number);

}  // namespace kvs
