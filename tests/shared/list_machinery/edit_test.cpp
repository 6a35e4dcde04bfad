// What the list does around its form: the add offered by an empty page, changes and deletes
// that rebuild the page (a record moved on a short list, before the page or out of the key),
// forms left without writing, and a row whose record cannot be read.
#include "list_fixture.h"

namespace tmb::shared {
namespace {

using records::ADD;
using records::DELETE;
using records::POINTER;
using records::PUT;

class EditTest : public ListTest {
 protected:
  // The form double's delete; it leaves ACTION 0 as a form that wrote does.
  void delete_on_del() {
    on_form = [this] {
      if (ACTION != 3) return;
      ASSERT_EQ(DELETE(LOC_DAT), 0) << records::error_detail();
      ACTION = 0;
    };
  }
};

// ---- The empty page ----

struct EmptyCase {
  const char* name;
  // Also the value expected in ACTION after the list returns.
  int16_t action_at_entry;
};

class EmptyFile : public EditTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyFile, AddFormOpensAtOnceAndLeavingItClosesTheList) {
  const EmptyCase c = GetParam();
  ACTION = c.action_at_entry;
  // The form must still see POINTER 0 and a blank identifier, or a new record would start out with
  // this leftover value.
  LDT.CEMT_ID_NUM = "C05";  // whatever the caller left in the buffer
  // With no keys pressed, true means the list returned by itself. The terminal takes a snapshot at
  // each wait for a key, so an empty snapshot list proves that none was waited for.
  EXPECT_TRUE(run({}));
  EXPECT_TRUE(term.snapshots.empty()) << "the form opened only after a key";
  ASSERT_EQ(form_actions, std::vector<int>{1});
  EXPECT_EQ(form_pointers[0], 0) << "the add form found a current record";
  EXPECT_EQ(form_ids[0], "") << "the add form found a filled buffer";
  EXPECT_EQ(ACTION, c.action_at_entry);
}

INSTANTIATE_TEST_SUITE_P(Modes, EmptyFile,
                         ::testing::Values(EmptyCase{"browse", 0}, EmptyCase{"pick", 4},
                                           EmptyCase{"browse_with_another_value", 2}),
                         [](const ::testing::TestParamInfo<EmptyCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(EditTest, RecordAddedOnAnEmptyPageShowsOnRow1UnderTheBar) {
  // No test of ACTION is needed: once C07 is written the page has a row, and the list waits for a
  // key instead of calling the form again.
  on_form = [this] {
    LDT.CEMT_ID_NUM = "C07";
    ASSERT_EQ(records::ADD(LOC_DAT), 0);
    ACTION = 0;
  };
  ASSERT_FALSE(run({}));
  EXPECT_EQ(form_actions, std::vector<int>{1});
  EXPECT_EQ(shown(page(last())), shown(shown_ids({"C07"})));
  EXPECT_EQ(bar_row(last()), 1);
}

TEST_F(EditTest, DeletingTheOnlyRecordOffersTheAddFormAtOnce) {
  add("C01");
  delete_on_del();
  // Del calls the form with 3 and C01 goes. The rebuilt page is empty, so the form is called with
  // 1, returns without adding, and the list closes without a second key.
  EXPECT_TRUE(run({"Del"}));
  EXPECT_EQ(form_actions, (std::vector<int>{3, 1}));
  EXPECT_EQ(ACTION, 0) << "browse mode returns ACTION as found";
  EXPECT_EQ(LOC_DAT.record_count(), 0u);
}

// ---- Changes ----

struct ChangeCase {
  const char* name;
  std::vector<std::string> keys;  // up to the change form
  // Changing the identifier changes the record's place in key order, and so the page that must
  // follow.
  std::string new_id;             // "" keeps the identifier
  std::vector<std::string> page;
  int bar;
};

class Change : public EditTest, public ::testing::WithParamInterface<ChangeCase> {};

// After a change the page starts at the changed record with the bar on row 1, unless fewer than a
// page of records follow it. Then the last full page is shown and the bar goes to the record's own
// row.
TEST_P(Change, PageIsBuiltAtTheChangedRecord) {
  const ChangeCase& c = GetParam();
  add_numbered(20);
  // Capturing c by reference is sound because the parameter outlives the run, and the form is
  // called only within it.
  on_form = [this, &c] {
    if (ACTION != 2) return;
    if (!c.new_id.empty()) LDT.CEMT_ID_NUM = c.new_id;
    LDT.CEMT_NAME = "CHANGED";
    ASSERT_EQ(PUT(LOC_DAT), 0) << records::error_detail();
    ACTION = 0;
  };
  ASSERT_FALSE(run_keys(c.keys)) << c.name;
  ASSERT_EQ(form_actions, std::vector<int>{2}) << c.name;
  EXPECT_EQ(shown(page(last())), shown(c.page)) << c.name << " after " << term.keys_read();
  EXPECT_EQ(bar_row(last()), c.bar) << c.name << " after " << term.keys_read();
  EXPECT_EQ(ACTION, 0) << "ACTION is put back at every cycle";
}

// Unlike ids(), this takes the exact numbers, so it can describe pages with gaps, and it adds no
// blank rows.
std::vector<std::string> numbered(std::initializer_list<int> n) {
  std::vector<std::string> out;
  for (int i : n) out.push_back(id_of(i));
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Change,
    ::testing::Values(
        ChangeCase{"among the last three the last page shows",
                   {"C-PgDn", "Up", "Up", "Enter"},
                   "",
                   numbered({13, 14, 15, 16, 17, 18, 19, 20}),
                   6},
        ChangeCase{"Ctrl-Enter changes as Enter does",
                   {"C-PgDn", "Up", "Up", "C-Enter"},
                   "",
                   numbered({13, 14, 15, 16, 17, 18, 19, 20}),
                   6},
        ChangeCase{"on the first page the page starts at it",
                   {"Down", "Down", "Enter"},
                   "",
                   numbered({3, 4, 5, 6, 7, 8, 9, 10}),
                   1},
        [] {
          ChangeCase c{"a new identifier moves it", {"Down", "Down", "Enter"}, "C115", {}, 1};
          c.page = {"C115", "C12", "C13", "C14", "C15", "C16", "C17", "C18"};
          return c;
        }(),
        [] {
          ChangeCase c{
              "moved past the end it shows on the last page", {"Down", "Enter"}, "D", {}, 8};
          c.page = {"C14", "C15", "C16", "C17", "C18", "C19", "C20", "D"};
          return c;
        }()),
    [](const ::testing::TestParamInfo<ChangeCase>& i) { return test_name(i.param.name); });

TEST_F(EditTest, ChangeFormGetsTheRowsRecordCurrent) {
  const auto recnos = add_numbered(5);
  ASSERT_FALSE(run({"Down", "Down", "Enter"}));
  ASSERT_EQ(form_actions, std::vector<int>{2});
  // Record numbers are indexed from 0, so list row 3 of the first page is recnos[2].
  EXPECT_EQ(form_pointers[0], recnos[2]);
  EXPECT_EQ(form_ids[0], "C03");
}

// ---- Deletes ----

struct DeleteCase {
  const char* name;
  int records;
  std::vector<std::string> keys;  // up to Del
  std::vector<int> page;          // identifiers shown afterwards, by number
  int bar;
};

class Delete : public EditTest, public ::testing::WithParamInterface<DeleteCase> {};

// The bar keeps its row number, so it comes to stand on the record that moved up into the gap. Two
// things can alter this: too few records below, which fills the page from above, and a bar left on
// a blank row, which returns to row 1.
TEST_P(Delete, PageIsRebuiltFromItsFirstRow) {
  const DeleteCase& c = GetParam();
  add_numbered(c.records);
  delete_on_del();
  ASSERT_FALSE(run_keys(c.keys)) << c.name;
  // A single call also proves that no add form was offered, since records remain.
  ASSERT_EQ(form_actions, std::vector<int>{3}) << c.name;
  std::vector<std::string> expected;
  for (int i : c.page) expected.push_back(id_of(i));
  while (expected.size() < page_rows) expected.push_back("");
  EXPECT_EQ(shown(page(last())), shown(expected)) << c.name << " after " << term.keys_read();
  EXPECT_EQ(bar_row(last()), c.bar) << c.name << " after " << term.keys_read();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Delete,
    ::testing::Values(
        DeleteCase{"row 5 of a full page",
                   20,
                   {"Down", "Down", "Down", "Down", "Del"},
                   {1, 2, 3, 4, 6, 7, 8, 9},
                   5},
        DeleteCase{"the first row", 20, {"PgDn", "Del"}, {10, 11, 12, 13, 14, 15, 16, 17}, 1},
        DeleteCase{"the first row of the last page",
                   20,
                   {"C-PgDn", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Del"},
                   {12, 14, 15, 16, 17, 18, 19, 20},
                   1},
        DeleteCase{"the last record of the last page",
                   20,
                   {"C-PgDn", "Del"},
                   {12, 13, 14, 15, 16, 17, 18, 19},
                   8},
        DeleteCase{"the last of a short list", 3, {"Down", "Down", "Del"}, {1, 2}, 1},
        DeleteCase{"the middle of a short list", 3, {"Down", "Del"}, {1, 3}, 2}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return test_name(i.param.name); });

TEST_F(EditTest, DeleteFormGetsTheRowsRecordCurrent) {
  const auto recnos = add_numbered(12);
  // With 12 records the last full page starts at 12 - 8 + 1 = 5, so PgDn shows C05 to C12 and Down
  // reaches C06, which is recnos[5].
  ASSERT_FALSE(run({"PgDn", "Down", "Del"}));
  ASSERT_EQ(form_actions, std::vector<int>{3});
  EXPECT_EQ(form_pointers[0], recnos[5]);
  EXPECT_EQ(form_ids[0], "C06");
}

// ---- Forms left without writing ----

struct LeftCase {
  const char* name;
  std::vector<std::string> keys;
  int form_action;
};

class FormLeft : public EditTest, public ::testing::WithParamInterface<LeftCase> {};

TEST_P(FormLeft, PageAndBarStayAndTheListReadsANewKey) {
  const LeftCase& c = GetParam();
  add_numbered(20);
  on_form = [this] { LDT.CEMT_NAME = "TYPED BUT NOT WRITTEN"; };  // ACTION stays: the user left
  ASSERT_FALSE(run_keys(c.keys)) << c.name;
  ASSERT_EQ(form_actions, std::vector<int>{c.form_action}) << c.name;
  // One snapshot for each key plus the final wait. One fewer would mean that the list did not come
  // back to reading keys after the form.
  ASSERT_EQ(term.snapshots.size(), c.keys.size() + 1) << c.name << ": no key read after the form";
  // The last key is the one that opens the form, so this is the screen just before it.
  const screen::Grid& before_form = before_key(c.keys.size() - 1);
  EXPECT_EQ(shown(page(last())), shown(page(before_form))) << c.name;
  EXPECT_EQ(bar_row(last()), bar_row(before_form)) << c.name;
  EXPECT_EQ(ACTION, 0) << "ACTION is put back before input";
}

INSTANTIATE_TEST_SUITE_P(Cases, FormLeft,
                         ::testing::Values(LeftCase{"change", {"PgDn", "Down", "Down", "Enter"}, 2},
                                           LeftCase{"change by Ctrl-Enter", {"Down", "C-Enter"}, 2},
                                           LeftCase{"delete", {"C-PgDn", "Up", "Del"}, 3}),
                         [](const ::testing::TestParamInfo<LeftCase>& i) {
                           return test_name(i.param.name);
                         });

// A row whose record went away without the page being rebuilt: Enter opens no form and builds
// the page at the key value left in the buffer; Del does nothing.
TEST_F(EditTest, RowWhoseRecordCannotBeReadOpensNoForm) {
  add_numbered(20);
  int calls = 0;
  on_form = [this, &calls] {
    // The first call deletes C03 but leaves ACTION at 3, so the list keeps its old page with C03
    // still on row 3. The second Del and the Enter then meet a row whose record is gone.
    if (++calls == 1) {
      ASSERT_EQ(DELETE(LOC_DAT), 0);  // ... and reports that nothing was done
    }
  };
  ASSERT_FALSE(run({"Down", "Down", "Del", "Del", "Enter"}));
  EXPECT_EQ(form_actions, std::vector<int>{3}) << "a form opened on a record that is gone";
  // C03 is still the key value in the buffer, and the next record at or after it is C04, so the
  // page starts there.
  EXPECT_EQ(shown(page(last())), shown(ids(4, 11)));
  EXPECT_EQ(bar_row(last()), 1);
}

// ---- Ins, for the members that add from the bar ----

TEST_F(EditTest, InsAddsThroughTheFormAndShowsTheNewRecordUnderTheBar) {
  add_numbered(20);
  ListMember m = member();
  // Ins adds only when the member asks for it; the default from member() ignores the key.
  m.insert_adds = true;
  on_form = [this] {
    // Checked inside the form, because the ADD below changes both the current record and the
    // buffer.
    EXPECT_EQ(records::POINTER(LOC_DAT), 0);
    EXPECT_TRUE(LDT.CEMT_ID_NUM.is_blank());
    LDT.CEMT_ID_NUM = "C095";
    ASSERT_EQ(records::ADD(LOC_DAT), 0);
    ACTION = 0;
  };
  ASSERT_FALSE(run({"C-PgDn", "Ins"}, std::move(m)));
  EXPECT_EQ(form_actions, std::vector<int>{1});
  // C095 sorts between C09 and C10, so the page leaves C13 to C20 and is built at the new record.
  EXPECT_EQ(shown(page(last())), shown({"C095", "C10", "C11", "C12", "C13", "C14", "C15", "C16"}));
  EXPECT_EQ(bar_row(last()), 1);
}

TEST_F(EditTest, InsLeftWithoutAddingKeepsThePage) {
  add_numbered(20);
  ListMember m = member();
  m.insert_adds = true;
  // on_form is unset, so ACTION comes back as 1: nothing was added, and the page C09 to C16 stays
  // with the bar on row 2.
  ASSERT_FALSE(run({"PgDn", "Down", "Ins"}, std::move(m)));
  EXPECT_EQ(form_actions, std::vector<int>{1});
  EXPECT_EQ(shown(page(last())), shown(ids(9, 16)));
  EXPECT_EQ(bar_row(last()), 2);
}

TEST_F(EditTest, WithoutInsAddingInsDoesNothing) {
  add_numbered(3);
  ASSERT_FALSE(run({"Ins"}));
  EXPECT_TRUE(form_actions.empty());
}

// ---- A member without change or delete form ----

TEST_F(EditTest, WithoutFormsEnterOnlyReadsTheRowAndDelDoesNothing) {
  const auto recnos = add_numbered(10);
  ListMember m = member();
  // The form function itself is still set, so a call made in spite of these flags would show up in
  // form_actions.
  m.change_form = false;
  m.delete_form = false;
  // Enter comes last so that the checks find what it read: record C02 current and in the buffer,
  // with the list still open.
  ASSERT_FALSE(run({"Down", "Del", "Enter"}, std::move(m)));
  EXPECT_TRUE(form_actions.empty());
  EXPECT_EQ(records::POINTER(LOC_DAT), recnos[1]);
  EXPECT_EQ(LDT.CEMT_ID_NUM.str(), "C02") << "the row's record stays in the buffer";
  EXPECT_EQ(bar_row(last()), 2);
}

struct ShortChange {
  const char* name;
  std::vector<std::string> keys;
  std::string new_id;
  std::vector<std::string> page;
  int bar;
};

class ChangeOnAShortList : public ListTest, public ::testing::WithParamInterface<ShortChange> {};

// A page built at a record of a list shorter than a page is the whole list, with the bar on
// the record wherever it now stands.
TEST_P(ChangeOnAShortList, ShowsTheWholeListWithTheBarOnTheRecord) {
  const ShortChange& c = GetParam();
  add_numbered(3);
  change_to(c.new_id);
  ASSERT_FALSE(run_keys(c.keys)) << c.name;
  ASSERT_EQ(form_actions, std::vector<int>{2}) << c.name;
  EXPECT_EQ(shown(page(last())), shown(shown_ids(c.page)))
      << c.name << " after " << term.keys_read();
  EXPECT_EQ(bar_row(last()), c.bar) << c.name << " after " << term.keys_read();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeOnAShortList,
    ::testing::Values(
        ShortChange{"kept in place", {"Down", "Enter"}, "C02", {"C01", "C02", "C03"}, 2},
        ShortChange{"moved to the end", {"Enter"}, "C99", {"C02", "C03", "C99"}, 3},
        ShortChange{"moved to the start", {"Down", "Down", "Enter"}, "A", {"A", "C01", "C02"}, 1},
        ShortChange{"blanked out of the key", {"Down", "Enter"}, "", {"C01", "C03"}, 2}),
    [](const ::testing::TestParamInfo<ShortChange>& i) { return test_name(i.param.name); });

TEST_F(ListTest, ChangeThatMovesTheRecordBeforeThePageBuildsThePageThere) {
  add_numbered(20);
  change_to("A");
  ASSERT_FALSE(run({"PgDn", "Down", "Down", "Enter"}));
  ASSERT_EQ(form_ids, std::vector<std::string>{"C11"});
  EXPECT_EQ(shown(page(last())), shown({"A", "C01", "C02", "C03", "C04", "C05", "C06", "C07"}));
  EXPECT_EQ(bar_row(last()), 1);
}

// A blank identifier takes the record out of the key: the page is built at the blank value,
// that is from the start, and the bar keeps its row.
TEST_F(ListTest, ChangeToABlankIdentifierShowsTheFirstPage) {
  add_numbered(20);
  change_to("");
  ASSERT_FALSE(run({"PgDn", "Down", "Down", "Enter"}));
  ASSERT_EQ(form_ids, std::vector<std::string>{"C11"});
  EXPECT_EQ(shown(page(last())), shown(ids(1, 8)));
  EXPECT_EQ(bar_row(last()), 3);
  EXPECT_EQ(LOC_DAT.record_count(), 20u) << "the record is kept";
}

TEST_F(ListTest, EmptyFileInPickModeAddsThenPicksTheNewRecord) {
  int32_t added = 0;
  on_form = [this, &added] {
    EXPECT_EQ(POINTER(LOC_DAT), 0) << "the add form has a current record";
    EXPECT_TRUE(LDT.CEMT_ID_NUM.is_blank());
    EXPECT_TRUE(LDT.LOCATION_DAT.is_blank()) << "the memo is not cleared for the add";
    LDT.CEMT_ID_NUM = "C05";
    LDT.CEMT_NAME = "NEW";
    ASSERT_EQ(ADD(LOC_DAT), 0);
    added = POINTER(LOC_DAT);
    ACTION = 0;
  };
  ACTION = 4;
  LDT.LOCATION_DAT = "left over from the caller";
  ASSERT_TRUE(run({"Enter"}));
  EXPECT_EQ(form_actions, std::vector<int>{1});
  EXPECT_EQ(bar_row(last()), 1);
  EXPECT_EQ(shown(page(last())), shown(shown_ids({"C05"})));
  EXPECT_EQ(ACTION, 0) << "the pick";
  EXPECT_EQ(LDT.CEMT_ID_NUM.str(), "C05");
  EXPECT_EQ(POINTER(LOC_DAT), added);
}

// A record added with a blank identifier is stored but never listed, so the page stays empty.
TEST_F(ListTest, AddOfABlankIdentifierOnAnEmptyPageClosesTheList) {
  on_form = [this] {
    LDT.CEMT_NAME = "NO IDENTIFIER";
    ASSERT_EQ(ADD(LOC_DAT), 0);
    ACTION = 0;
  };
  ACTION = 4;
  ASSERT_TRUE(run({}));
  EXPECT_EQ(form_actions, std::vector<int>{1});
  EXPECT_EQ(ACTION, 4) << "left as at entry";
  EXPECT_EQ(LOC_DAT.record_count(), 1u);
}

}  // namespace
}  // namespace tmb::shared
