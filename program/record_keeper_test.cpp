/*
 * Checks the naming of changes, the account's text form and the moments at which the keeper
 * writes. A table of single edits drives changed_fields, and a round trip covers reading and
 * clearing the account. The keeper's tests go through Keeping, which types keys into a fake
 * keyboard and reads one back through the keeper, so that each read gives keep its chance to
 * write. What was written is then looked up in the fake programs' record_writes.
 */
#include "program/record_keeper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "record/catalogue.h"
#include "testing/fake_platform.h"
#include "record/record_file.h"

namespace kvs {
namespace {

using Names = std::vector<std::string>;

TEST(ChangedFields, NamesWhatThePreparerChanged) {
  struct Case {
    const char* what;
    std::function<void(Record&)> change;
    int context_item;
    Names names;
  };
  const Case cases[] = {
      {"an amount item", [](Record& r) { item_amount(r, 11) = 34000; }, 0, {"item 11"}},
      {"a Y/N item", [](Record& r) { item_text(r, 4) = "Y"; }, 0, {"item 04"}},
      {"two items, by number",
       [](Record& r) {
         // Set in descending order, so the expected list shows that names are sorted by number and
         // not by the order of the edits.
         item_amount(r, 12) = 1;
         item_amount(r, 11) = 1;
       },
       0,
       {"item 11", "item 12"}},
      {"an item's own slot whatever screen is on hand",
       [](Record& r) { item_amount(r, 11) = 1; },
       16,
       {"item 11"}},
      {"a detail screen's line", [](Record& r) { r.figures[51] = 1000; }, 16, {"item 16"}},
      {"a line with no item on hand", [](Record& r) { r.figures[51] = 1000; }, 0, {}},
      {"client information",
       [](Record& r) {
         r.last_name = "JONES";
         r.filing_status = 2;
       },
       0,
       {"last name", "filing status"}},
      {"both counts of children are one field",
       [](Record& r) {
         // The two fields share one label, and add keeps a name only once.
         r.dependent_children_a = 1;
         r.dependent_children_b = 2;
       },
       0,
       {"dependent children"}},
      {"the Federal figures",
       [](Record& r) {
         // Slots in two different Federal tables, which are compared as one group and so give a
         // single name.
         r.federal_figures_a[0] = 5;
         r.federal_totals_a[52] = 7;
       },
       0,
       {"the Federal figures"}},
      {"book-keeping",
       [](Record& r) {
         // changed_fields compares none of these, so the list stays empty although the record did
         // change.
         r.nj_started = 1;
         r.calc_return_menu = "2";
         r.state_program_name = "KVSALTIN";
         r.form_copies[71] = 1;
         r.nj_form_code = 1;
         set_carried_text(r, "client_file", "KVA.JSN");
       },
       0,
       {}},
  };
  for (const Case& c : cases) {
    Record before;
    // Both start out equal, so whatever is named comes from this case's edit alone.
    Record after = before;
    c.change(after);
    EXPECT_EQ(changed_fields(before, after, c.context_item), c.names) << c.what;
  }
}

TEST(ChangedFields, TheAccountReadsBackAndIsCleared) {
  Record r;
  EXPECT_FALSE(unsaved_changes(r));
  // Item 12 stands before item 11 on purpose: reading back keeps the order of the text and does
  // not sort.
  set_carried_text(r, unsaved_changes_key, "10:42;item 12;item 11");
  const std::optional<UnsavedChanges> changes = unsaved_changes(r);
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes->time, "10:42");
  EXPECT_EQ(changes->names, (Names{"item 12", "item 11"}));
  clear_unsaved_changes(r);
  EXPECT_FALSE(carried_text(r, unsaved_changes_key));
  EXPECT_TRUE(r == Record{});
}

struct Keeping {
  Keeping() { keys.stop_at_end = true; }
  int read(const std::string& typed) {
    keys.type(typed);
    return keeper.read_key();
  }
  FakeKeyboard keys;
  FakePrograms programs;
  Record record;
  int shown = 0;
  // Declared last because members are built in order of declaration, and the keeper's constructor
  // takes the three others and copies the record.
  RecordKeeper keeper{keys, programs, record, [this](const Failure&, Keyboard& k) {
                        ++shown;
                        k.read_key();
                      }};
};

TEST(RecordKeeper, WritesBeforeAKeyOnlyWhatChanged) {
  Keeping k;
  EXPECT_EQ(k.read("a"), 'a');
  EXPECT_TRUE(k.programs.record_writes.empty());  // nothing changed yet
  item_amount(k.record, 11) = 5;
  k.read("b");
  ASSERT_EQ(k.programs.record_writes.size(), 1u);
  EXPECT_EQ(item_amount(k.programs.record_writes[0], 11), 5);
  k.read("c");
  EXPECT_EQ(k.programs.record_writes.size(), 1u);  // written already

  // A change that is no field of the preparer's is written without an account.
  Keeping quiet;
  quiet.record.calc_return_menu = "1";
  quiet.read("a");
  ASSERT_EQ(quiet.programs.record_writes.size(), 1u);
  EXPECT_FALSE(carried_text(quiet.record, unsaved_changes_key));

  // Written another way: not again. Started over: the account is gone, the change not
  // counted, but the record file still written.
  Keeping other;
  item_amount(other.record, 11) = 5;
  other.keeper.written();
  other.read("a");
  EXPECT_TRUE(other.programs.record_writes.empty());
  set_carried_text(other.record, unsaved_changes_key, "09:00;item 11");
  // The name differs from the copy last written, so the next key writes; start_over then makes it
  // part of the counted copy, so no new account is made.
  other.record.last_name = "NEW";
  other.keeper.start_over();
  other.read("b");
  ASSERT_EQ(other.programs.record_writes.size(), 1u);
  EXPECT_FALSE(carried_text(other.programs.record_writes[0], unsaved_changes_key));
}

TEST(RecordKeeper, AFailureIsShownOnceForEachChange) {
  Keeping k;
  k.programs.fail_keep(70);
  item_amount(k.record, 11) = 5;
  EXPECT_EQ(k.read("xa"), 'a');  // x is the key that the failure waits for
  EXPECT_EQ(k.shown, 1);
  EXPECT_EQ(item_amount(k.record, 11), 5);
  // The record still equals the one that failed, so no write is tried and no extra key is needed
  // for a failure.
  EXPECT_EQ(k.read("b"), 'b');
  EXPECT_EQ(k.shown, 1);
  // Now the record differs from the failed one, so the write is tried, and its failure shown, once
  // more.
  item_amount(k.record, 12) = 6;
  k.read("xc");
  EXPECT_EQ(k.shown, 2);
  // Item 12 is found against the copy counted at the first failure and goes after item 11, which
  // the account kept.
  EXPECT_EQ(carried_text(k.record, unsaved_changes_key), "10:42;item 11;item 12");
}

}  // namespace
}  // namespace kvs
