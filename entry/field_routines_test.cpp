// The field routines of the prompt area and the selection line: what each takes from
// the typing, what it shows where, and what happens when a field cannot be had.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "entry/entry_test_fixture.h"
#include "entry/menus_test_fixture.h"
#include "record/slots.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

struct Fields : EntryTest, ::testing::Test {};

// ---- enter_text ----

TEST_F(Fields, TextTakesTheLastCharactersOfTheWidthAndKeepsOrClears) {
  struct Case {
    std::string stored;
    int width;
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {"ABC", 19, "\r", "ABC"},  // Enter alone
      {"ABC", 0, "\r", "ABC"},
      {"ABC", 19, " \r", ""},  // a space clears
      {"ABC", 0, " \r", ""},
      {"ABC", 19, "    \r", ""},  // so do several
      {"ABC", 0, "    \r", ""},
      {"ABC", 19, "XY Z\r", "XY Z"},
      {"", 19, "ABCDEFGHIJKLMNOPQRSTUVWXY\r", "GHIJKLMNOPQRSTUVWXY"},  // last 19 of 25
      {"", 5, "ab\bcd\r", "acd"},                                      // Backspace edits
      {"ABC", 0, "AB\bC\r", "AC"},
      {"OLD", 3, "xy   \r", ""},  // the last 3 are spaces: the value is cleared
      {"ABC", 3, "XY   \r", ""},
  };
  for (const Case& c : cases) {
    EntryTest t;
    std::string value = "unset";
    t.keys.type(c.typed);
    t.call([&] { value = enter_text(t.e, "Name", c.width, c.stored); });
    EXPECT_EQ(value, c.expected) << c.typed;
    EXPECT_EQ(t.keys.remaining(), 0u);
  }
}

TEST_F(Fields, TextPromptFieldAndWipe) {
  keys.type("ab");
  call([&] { enter_text(e, "County", 19, ""); });  // stops while the line is being typed
  EXPECT_EQ(row(21), "Type County: ab");
  // The field: 19 highlighted cells from column 14 (L = 6 + 7); the echo is normal.
  EXPECT_FALSE(highlighted(21, 13));
  EXPECT_FALSE(highlighted(21, 14));
  EXPECT_EQ(cell(21, 14).foreground, 7);
  EXPECT_TRUE(highlighted(21, 16));
  EXPECT_TRUE(highlighted(21, 32));
  EXPECT_FALSE(highlighted(21, 33));
  EXPECT_EQ(fake.console.column(), 16);

  EntryTest done;
  done.fake.console.locate(22, 1);
  done.fake.console.write("old message");
  done.keys.type("x\r");
  std::string value;
  done.call([&] { value = enter_text(done.e, "County", 0, "OLD"); });  // up to column 78
  EXPECT_EQ(done.row(21), "");
  EXPECT_EQ(done.row(22), "");
  EXPECT_FALSE(done.highlighted(21, 40));
  EXPECT_EQ(value, "x");
}

TEST_F(Fields, TextWithWidthZeroEndsAtColumn78) {
  call([&] { enter_text(e, "Name", 0, ""); });  // L = 11: W = 67, columns 12 to 78
  EXPECT_TRUE(highlighted(21, 12));
  EXPECT_TRUE(highlighted(21, 78));
  EXPECT_FALSE(highlighted(21, 79));
}

// A field that cannot be drawn is given up: the value stays, no key is read, the
// prompt rows are not wiped, and the program goes on.
TEST_F(Fields, FieldThatCannotBeDrawnIsAbandoned) {
  struct Case {
    std::string label;
    int width;
  };
  const Case cases[] = {
      {std::string(72, 'L'), 0},   // W = 78 - 79 is negative
      {std::string(74, 'L'), 19},  // the field would start at column 82
  };
  for (const Case& c : cases) {
    EntryTest t;
    std::string value = "unset";
    t.keys.type("new\r");
    t.call([&] { value = enter_text(t.e, c.label, c.width, "KEEP"); });
    EXPECT_EQ(value, "KEEP");
    EXPECT_EQ(t.keys.remaining(), 4u);
    EXPECT_EQ(t.row(21).substr(0, 6), "Type L");
    EXPECT_FALSE(t.fake.programs.started);
  }
  // The same for an amount: nothing is rounded or changed.
  EntryTest t;
  double amount = 0;
  t.keys.type("5\r");
  t.call([&] { amount = enter_amount(t.e, std::string(71, 'L'), 12.25); });
  EXPECT_EQ(amount, 12.25);
  EXPECT_EQ(t.keys.remaining(), 2u);
}

// Typing past the field: the echo stops at column 79, the last column the wipe of the
// prompt rows reaches (no wrap, no scroll, nothing left behind), the line takes 255
// characters and rings the bell for more, and the last W characters count.
TEST_F(Fields, TypingPastTheFieldNeverWrapsOrScrolls) {
  fake.console.locate(1, 1);
  fake.console.write("top row");
  fake.console.locate(22, 1);
  fake.console.write("row 22");
  std::string typed;
  for (int i = 0; i < 260; ++i) typed += static_cast<char>('a' + i % 26);
  keys.type(typed + "\r");
  std::string value;
  call([&] { value = enter_text(e, "Name", 19, ""); });
  EXPECT_EQ(fake.console.bells(), 5);
  EXPECT_EQ(value, typed.substr(255 - 19, 19));
  EXPECT_EQ(row(1), "top row");  // nothing scrolled

  EntryTest t;
  t.fake.console.locate(22, 1);
  t.fake.console.write("row 22");
  t.keys.type(typed.substr(0, 80));
  t.call([&] { enter_text(t.e, "Name", 19, ""); });
  EXPECT_EQ(t.row(21), "Type Name: " + typed.substr(0, 68));  // columns 12 to 79
  EXPECT_EQ(t.row(22), "row 22");
  EXPECT_EQ(t.fake.console.row(), 21);

  // After Enter the prompt rows are blank to their last column.
  EntryTest w;
  w.keys.type(typed.substr(0, 100) + "\r");
  w.call([&] { enter_text(w.e, "Name", 19, ""); });
  EXPECT_EQ(w.fake.console.full_line(21), std::string(80, ' '));
  EXPECT_EQ(w.fake.console.full_line(22), std::string(80, ' '));
}

TEST_F(Fields, BackspacePastTheEchoTakesBackWhatWasShown) {
  const std::string typed(80, 'a');
  fake.console.locate(21, 12);
  // Columns 12 to 79 show the first 68 characters; the 13th Backspace takes back the
  // last of them.
  keys.type(typed + std::string(13, '\b') + "Z\r");
  std::string line;
  call([&] { line = read_line(keys, fake.console); });
  EXPECT_EQ(line, std::string(67, 'a') + "Z");
  EXPECT_EQ(row(21), std::string(11, ' ') + std::string(67, 'a') + "Z");
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(fake.console.row(), 21);
}

// A name never holds an invisible byte: control keys and special keys ring the bell and
// are neither stored nor shown.
TEST_F(Fields, ControlAndSpecialKeysInATextRingTheBellAndAreNotStored) {
  keys.type(
      "\x01"
      "A\x07");
  keys.press(key_up);
  keys.type("NN\r");
  std::string value;
  call([&] { value = enter_text(e, "Name", 10, "OLD"); });
  EXPECT_EQ(value, "ANN");
  EXPECT_EQ(fake.console.bells(), 3);
}

// Escape drops a typed line: each field routine goes on as for Enter alone, so the
// stored value stays, and the prompt rows are wiped as after Enter.
TEST_F(Fields, EscapeKeepsTheStoredValue) {
  enum Kind { text, long_text, date, amount, decimal };
  struct Case {
    const char* what;
    Kind kind;
    std::string typed;
    std::string text_after;  // text and date fields
    double amount_after;     // amount and decimal fields
  };
  const Case cases[] = {
      {"text", text, "XY\x1b", "ABC", 0},
      {"text after Ctrl-U", text, "XY\x15\x1b", "ABC", 0},
      {"long text", long_text, "12 MAIN\x1b", "ABC", 0},
      {"date", date, "0101\x1b", "12-25-92", 0},
      // After a refused date the old one is gone, as for Enter alone.
      {"date after a refusal", date, "133193\r\x1b", "", 0},
      {"amount", amount, "5+5\x1b", "", 1200},
      {"amount, Escape at once", amount, "\x1b", "", 1200},
      {"decimal", decimal, ".5\x1b", "", 0.25},
  };
  for (const Case& c : cases) {
    EntryTest t;
    t.keys.type(c.typed);
    t.keys.stop_at_end = false;  // a routine that read on would meet the end of input
    std::string text_value = "unset";
    double amount_value = -1;
    t.call([&] {
      switch (c.kind) {
        case text: text_value = enter_text(t.e, "Name", 10, "ABC"); break;
        case long_text: text_value = enter_long_text(t.e, "Name", 10, "ABC"); break;
        case date: text_value = enter_date(t.e, "Date", "12-25-92"); break;
        case amount: amount_value = enter_amount(t.e, "Name", 1200); break;
        case decimal: amount_value = enter_decimal(t.e, "Name", 0.25); break;
      }
    });
    EXPECT_FALSE(t.fake.programs.started) << c.what;
    if (c.kind == amount || c.kind == decimal) {
      EXPECT_EQ(amount_value, c.amount_after) << c.what;
    } else {
      EXPECT_EQ(text_value, c.text_after) << c.what;
    }
    for (int r = 21; r <= 23; ++r) EXPECT_EQ(t.row(r), "") << c.what << " row " << r;
  }
}

// The whole program: Escape, Escape, Enter at an item's amount (item 37's 1,200) or
// count (item 10's 3 dependents) keeps what it held; the second Escape and the Enter go
// to the selection line.
TEST(FieldsInTheProgram, EscapeAtAnItemKeepsItsAmount) {
  struct Case {
    int menu;
    std::string item;
    int slot;
    float stored;
    int row;
    std::string shown;
  };
  const Case cases[] = {{3, "37", 37, 1200, 9, "1,200"}, {1, "10", 26, 3, 12, "|10|          3"}};
  for (const Case& c : cases) {
    Session s(c.menu);
    s.record.item_amounts[c.slot] = c.stored;
    const Record before = s.record;
    s.run_keys(c.item + "\x1b\x1b\r");
    EXPECT_EQ(s.record.item_amounts, before.item_amounts) << c.item;
    EXPECT_TRUE(s.row(c.row).ends_with(c.shown)) << s.row(c.row);
    EXPECT_FALSE(s.fake.programs.started) << c.item;
  }
}

TEST_F(Fields, LongTextPromptsOnRow21AndTakesRow22) {
  keys.type("12 MAIN");
  call([&] { enter_long_text(e, "NJ Addr. (if diff)", 0, "OLD"); });
  EXPECT_EQ(row(21), "Type NJ Addr. (if diff):");
  EXPECT_EQ(row(22), "12 MAIN");
  EXPECT_TRUE(highlighted(22, 78));
  EXPECT_FALSE(highlighted(22, 79));

  EntryTest t;
  t.fake.console.locate(23, 1);
  t.fake.console.write("row 23");
  t.keys.type("12 MAIN ST\r");
  std::string value;
  t.call([&] { value = enter_long_text(t.e, "Address", 0, "OLD"); });
  EXPECT_EQ(value, "12 MAIN ST");
  for (int r = 21; r <= 23; ++r) EXPECT_EQ(t.row(r), "") << r;
}

// ---- enter_key_answer ----

TEST_F(Fields, KeyAnswerMapping) {
  struct Case {
    int key;
    std::string expected;
  };
  const Case cases[] = {
      {'y', "Y"},
      {'+', "Y"},
      {'Y', "Y"},
      {'n', "N"},
      {'-', "N"},
      {'N', "N"},
      {'x', "x"},
      {'h', "h"},
      {key_enter, "OLD"},
      {' ', ""},
      {key_up, std::string{'\0', 72}},  // a special key is a key like any other
  };
  for (const Case& c : cases) {
    EntryTest t;
    std::string value = "unset";
    t.keys.press(c.key);
    t.call([&] { value = enter_key_answer(t.e, "Designation", "OLD"); });
    EXPECT_EQ(value, c.expected) << c.key;
    EXPECT_EQ(t.row(21), "");
    EXPECT_EQ(t.row(22), "");
  }
}

TEST_F(Fields, KeyAnswerFieldStandsAfterTheLabel) {
  call([&] { enter_key_answer(e, "Do you want to use NJ Schedule B? (Y/N)", "Y"); });
  EXPECT_EQ(row(21), "Do you want to use NJ Schedule B? (Y/N)");
  EXPECT_FALSE(highlighted(21, 40));
  EXPECT_TRUE(highlighted(21, 41));
  EXPECT_FALSE(highlighted(21, 42));
  EXPECT_EQ(fake.console.column(), 41);
}

// ---- enter_date ----

// Each case is typed whole (the date taken in the end), and its first line alone: a
// refused first line leaves the message on row 22 and reads on for the next asking.
TEST_F(Fields, DateTyping) {
  struct Case {
    std::string typed;
    std::string expected;
    bool refused;
  };
  const Case cases[] = {
      {"013193\r", "01-31-93", false},
      {"023193\r", "02-31-93", false},    // no day-of-month check
      {"1/1/93\r", "1/-1/-93", false},    // the pairs as typed
      {"99013193\r", "01-31-93", false},  // only the last six count
      {"\r", "12-25-92", false},          // Enter alone: unchanged
      {" \r", "", false},                 // one space clears
      {"133193\r\r", "", true},           // month 13; then Enter: the old date is gone
      {"010093\r\r", "", true},           // day 00
      {"013100\r\r", "", true},           // year 00
      {"01319\r\r", "", true},            // five characters
      {"  \r\r", "", true},               // two spaces
      {"133193\r063093\r", "06-30-93", true},
      {"133193\r013193\r", "01-31-93", true},
  };
  for (const Case& c : cases) {
    EntryTest t;
    std::string value = "unset";
    t.keys.type(c.typed);
    t.keys.stop_at_end = false;
    t.call([&] { value = enter_date(t.e, "Part-year NJ resident-From", "12-25-92"); });
    EXPECT_EQ(value, c.expected) << c.typed;
    EXPECT_EQ(t.keys.remaining(), 0u) << c.typed;
    EXPECT_FALSE(t.fake.programs.started) << c.typed;
    EXPECT_EQ(t.row(22), "") << c.typed;  // the next entry wipes a refusal's message

    const std::string first = c.typed.substr(0, c.typed.find('\r') + 1);
    EntryTest once;
    once.keys.type(first);
    once.call([&] { enter_date(once.e, "Date", "12-01-90"); });
    EXPECT_EQ(once.row(22) == "INVALID DATE-PLEASE TRY AGAIN", c.refused) << c.typed;
    EXPECT_EQ(once.keys.reads, static_cast<int>(first.size()) + (c.refused ? 1 : 0)) << c.typed;
  }
}

TEST_F(Fields, RefusedDateShowsTheMessageWhileTheDateIsAskedAgain) {
  keys.type("1393\r");
  std::string value;
  const auto date = [&] { value = enter_date(e, "Part-year NJ resident-To", "12-25-92"); };
  call(date);
  EXPECT_EQ(row(21), "Type Part-year NJ resident-To (e.g. MMDDYY):");
  EXPECT_EQ(row(22), "INVALID DATE-PLEASE TRY AGAIN");
  EXPECT_TRUE(highlighted(21, 46));
  EXPECT_TRUE(highlighted(21, 51));
  EXPECT_FALSE(highlighted(21, 52));
  keys.type("123193\r");
  call(date);
  EXPECT_EQ(value, "12-31-93");
  EXPECT_EQ(row(22), "");
}

// ---- enter_amount and enter_decimal ----

TEST_F(Fields, AmountExpressions) {
  struct Case {
    std::string typed;
    double expected;
  };
  const Case cases[] = {
      {"100+25-5", 120}, {"2+3*4", 20},  {"-500", -500},  {"100/0", 100},  {"100*0", 100},
      {"10/3", 3},       {"12.50", 13},  {"12.49", 12},   {".005", 0.005}, {".01", 0},
      {" ", 0},          {"1,234", 1},   {"100+", 100},   {"100*", 100},   {"100/", 100},
      {"1 000", 1000},   {"2.6", 3},     {"12AB", 12},    {"-2.7", -3},    {"0.0099", 0.0099},
      {"2*-3", -1},      {"12.496", 13}, {".004", 0.004}, {"", 777},  // Enter alone
  };
  for (const Case& c : cases) {
    EntryTest t;
    double amount = -1;
    t.keys.type(c.typed + "\r");
    t.call([&] { amount = enter_amount(t.e, "Taxable interest *", 777); });
    EXPECT_EQ(amount, c.expected) << c.typed;
  }
}

TEST_F(Fields, AmountPromptAndField) {
  keys.type("2");
  // 29 characters: the field from column 38
  call([&] { enter_amount(e, "Dependents attending colleges", 0); });
  EXPECT_EQ(row(21), "Enter Dependents attending colleges: 2");
  EXPECT_FALSE(highlighted(21, 37));
  EXPECT_TRUE(highlighted(21, 39));
  EXPECT_TRUE(highlighted(21, 78));
  EXPECT_FALSE(highlighted(21, 79));
}

TEST_F(Fields, AmountTooLargeForADoubleIsAnOverflow) {
  keys.type("1E300*1E300\rx");
  call([&] { enter_amount(e, "Wages", 5); });
  EXPECT_TRUE(saved_before_exit());
  EXPECT_TRUE(shows("An unrecoverable error < 6 > on line < 6110 >"));
}

TEST_F(Fields, DecimalTakesTheNumericValue) {
  struct Case {
    std::string typed;
    double expected;
  };
  const Case cases[] = {
      {".5\r", 0.5}, {"50%\r", 50}, {"\r", 0.25}, {"1+1\r", 1}, {"1.2345\r", 1.2345}};
  for (const Case& c : cases) {
    EntryTest t;
    double value = -1;
    t.keys.type(c.typed);
    t.call([&] { value = enter_decimal(t.e, "Decimal", 0.25); });
    EXPECT_EQ(value, c.expected) << c.typed;
  }
  call([&] { enter_decimal(e, "Decimal", 0.25); });
  EXPECT_EQ(row(21), "Enter Decimal:");
  EXPECT_TRUE(highlighted(21, 16));
  EXPECT_TRUE(highlighted(21, 23));
  EXPECT_FALSE(highlighted(21, 24));
}

// ---- End of input inside a protected field ----

// Nobody is there to type: the field is not abandoned (so the date cannot ask again and
// again); the report and the save before exit follow at once.
TEST_F(Fields, EndOfInputInAFieldGoesToTheSave) {
  const std::function<void(Entry&)> routines[] = {
      [](Entry& f) { enter_text(f, "Name", 10, ""); },
      [](Entry& f) { enter_long_text(f, "Name", 10, ""); },
      [](Entry& f) { enter_key_answer(f, "Name", ""); },
      [](Entry& f) { enter_date(f, "Date", ""); },
      [](Entry& f) { enter_amount(f, "Name", 0); },
      [](Entry& f) { enter_decimal(f, "Name", 0); },
  };
  for (const auto& routine : routines) {
    EntryTest t;
    t.keys.stop_at_end = false;
    t.record.answers[answer::county_municipality] = "kept";
    t.call([&] { attempt(t.e.handler, [&] { routine(t.e); }); });
    EXPECT_TRUE(t.saved_before_exit());
    EXPECT_EQ(t.fake.programs.handed_over->answers[answer::county_municipality], "kept");
    EXPECT_TRUE(t.shows("An unrecoverable error < 62 >"));
    EXPECT_TRUE(t.shows("The system will now save this clients data"));
  }
}

// A programming error inside a field is never abandoned like a failed field.
TEST_F(Fields, ProgrammingErrorInAFieldIsReported) {
  // The first read meets a fault in the program's own code; later reads find no input.
  struct Broken : Keyboard {
    int read_key() override {
      if (reads++ == 0) throw std::logic_error("broken");
      throw Failure(code::input_past_end);
    }
    bool f1_pressed() override { return false; }
    int reads = 0;
  } broken;
  Platform p{fake.console, broken, fake.files, fake.programs, fake.printer};
  Entry b(p, record);
  b.handler = [&](const Failure& f) { return handle_failure(b, f); };
  call([&] { enter_text(b, "Name", 0, ""); });
  EXPECT_TRUE(saved_before_exit());
  EXPECT_TRUE(shows("An unrecoverable error < 51 > on line < 9022 >"));
}

// ---- The selection line ----

TEST_F(Fields, SelectionKeystrokes) {
  struct Case {
    std::string typed;
    std::string command;
    double number;
    int bells;
  };
  const Case cases[] = {
      {"05", "05", 5, 0},     {"+", "NE", 0, 0},      {"-", "PR", 0, 0},         {"ca", "CA", 0, 0},
      {"1\b23", "23", 23, 0}, {"\r0\r5", "05", 5, 2}, {"\b12", "12", 12, 1},     {"1+", "NE", 0, 0},
      {"1-", "PR", 0, 0},     {"99", "99", 99, 0},    {"en", "EN", 0, 0},        {"x1", "X1", 0, 0},
      {".5", ".5", 0.5, 0},   {"5a", "5A", 5, 0},     {"\b\b\r34", "34", 34, 3},
  };
  for (const Case& c : cases) {
    EntryTest t;
    t.keys.type(c.typed);
    t.call([&] { read_selection(t.e); });
    EXPECT_EQ(t.e.command_text, c.command) << c.typed;
    EXPECT_EQ(t.e.selected_number, c.number) << c.typed;
    EXPECT_EQ(t.fake.console.bells(), c.bells) << c.typed;
    EXPECT_EQ(t.keys.remaining(), 0u) << c.typed;
    EXPECT_EQ(t.row(20), "Make a selection, Please: " + c.command) << c.typed;
  }
}

TEST_F(Fields, SelectionLineShowsTheTypingAndTheMessage) {
  flag_invalid_selection(e);
  keys.type("2");
  call([&] { read_selection(e); });  // stops after the first keystroke
  EXPECT_EQ(row(20), "Make a selection, Please: 2" + std::string(17, ' ') +
                         "INVALID SELECTION, TRY AGAIN PLEASE");
  for (int c = 1; c <= 79; ++c) EXPECT_TRUE(highlighted(20, c)) << c;
  EXPECT_FALSE(highlighted(20, 80));
  EXPECT_EQ(fake.console.column(), 27);
  EXPECT_EQ(fake.console.row(), 20);

  EntryTest t;
  flag_invalid_selection(t.e);
  t.keys.type("28");
  t.call([&] { read_selection(t.e); });
  EXPECT_EQ(t.e.selection_message, "");
  EXPECT_EQ(t.row(20), "Make a selection, Please: 28");
  EXPECT_EQ(t.fake.console.column(), 27);
}

TEST_F(Fields, ToUpperLetterChangesOnlyLetters) {
  EXPECT_EQ(to_upper_letter("a"), "A");
  EXPECT_EQ(to_upper_letter("z"), "Z");
  EXPECT_EQ(to_upper_letter("Q"), "Q");
  EXPECT_EQ(to_upper_letter("5"), "5");
  EXPECT_EQ(to_upper_letter("\x84"), "\x84");  // a PC letter with a mark stays
}

TEST_F(Fields, PositionCursorCountsColumnsFromZero) {
  e.cursor_row = 0;
  e.cursor_column = 0;
  position_cursor(e);
  EXPECT_EQ(fake.console.row(), 1);
  EXPECT_EQ(fake.console.column(), 1);
  e.cursor_row = 25;
  e.cursor_column = 79;
  position_cursor(e);
  EXPECT_EQ(fake.console.row(), 25);
  EXPECT_EQ(fake.console.column(), 80);
}

}  // namespace
}  // namespace kvs::entry::testing
