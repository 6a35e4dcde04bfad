// The list over the cemetery file's own key: identifiers as both cemetery forms store them,
// blank and mixed-case identifiers, changes that move a record on a short list or before the
// page, the add offered by an empty page in pick mode, and what the buffer holds on leaving.
#include "list_fixture.h"

namespace tmb::shared {
namespace {

using records::ADD;
using records::POINTER;
using records::PUT;

class AuditList : public ListTest {
 protected:
  void change_to(const std::string& id) {
    on_form = [this, id] {
      if (ACTION != 2) return;
      LDT.CEMT_ID_NUM = id;
      ASSERT_EQ(PUT(LOC_DAT), 0) << id << ": " << records::error_detail();
      ACTION = 0;
    };
  }
  static std::vector<std::string> page_of(std::vector<std::string> ids_on_page) {
    while (ids_on_page.size() < 8) ids_on_page.push_back("");
    return ids_on_page;
  }
};

TEST_F(AuditList, KeyOrdersStoredIdentifiersByteForByteIgnoringCaseAndLeavesOutBlankOnes) {
  add("AC");
  add("12  ");  // as the update form stores 12
  add("");      // blank identifiers: stored, never listed
  add(" 12 ");  // as the entry form stores 12
  add("ab");
  add("    ");
  add("  5 ");
  add("AA");
  ASSERT_EQ(LOC_DAT.record_count(), 8u);
  ASSERT_FALSE(run({}));
  EXPECT_EQ(shown(page(last())), shown(page_of({"  5", " 12", "12", "AA", "ab", "AC"})));
  EXPECT_EQ(bar_row(last()), 1);
}

TEST_F(AuditList, PickModeOpensAtTheTypedValueWhateverItsCase) {
  add_numbered(20);
  struct Case {
    const char* typed;
    int first, bar;
  };
  for (const Case& c : {Case{"c05", 5, 1}, Case{"C05", 5, 1}, Case{"c195", 13, 8}}) {
    no_current_record();
    LDT.CEMT_ID_NUM = c.typed;
    ACTION = 4;
    ASSERT_FALSE(run({})) << c.typed;
    EXPECT_EQ(shown(page(last())), shown(ids(c.first, c.first + 7))) << "typed " << c.typed;
    EXPECT_EQ(bar_row(last()), c.bar) << "typed " << c.typed;
    term.snapshots.clear();
  }
}

struct ShortChange {
  const char* name;
  std::vector<std::string> keys;
  std::string new_id;
  std::vector<std::string> page;
  int bar;
};

class ChangeOnAShortList : public AuditList, public ::testing::WithParamInterface<ShortChange> {};

// A page built at a record of a list shorter than a page is the whole list, with the bar on
// the record wherever it now stands.
TEST_P(ChangeOnAShortList, ShowsTheWholeListWithTheBarOnTheRecord) {
  const ShortChange& c = GetParam();
  add_numbered(3);
  change_to(c.new_id);
  ASSERT_FALSE(run_keys(c.keys)) << c.name;
  ASSERT_EQ(form_actions, std::vector<int>{2}) << c.name;
  EXPECT_EQ(shown(page(last())), shown(page_of(c.page))) << c.name << " after " << term.keys_read();
  EXPECT_EQ(bar_row(last()), c.bar) << c.name << " after " << term.keys_read();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeOnAShortList,
    ::testing::Values(ShortChange{"kept in place", {"Down", "Enter"}, "C02", {"C01", "C02", "C03"}, 2},
                      ShortChange{"moved to the end", {"Enter"}, "C99", {"C02", "C03", "C99"}, 3},
                      ShortChange{"moved to the start", {"Down", "Down", "Enter"}, "A", {"A", "C01", "C02"}, 1},
                      ShortChange{"blanked out of the key", {"Down", "Enter"}, "", {"C01", "C03"}, 2}),
    [](const ::testing::TestParamInfo<ShortChange>& i) { return test_name(i.param.name); });

TEST_F(AuditList, ChangeThatMovesTheRecordBeforeThePageBuildsThePageThere) {
  add_numbered(20);
  change_to("A");
  ASSERT_FALSE(run({"PgDn", "Down", "Down", "Enter"}));
  ASSERT_EQ(form_ids, std::vector<std::string>{"C11"});
  EXPECT_EQ(shown(page(last())), shown({"A", "C01", "C02", "C03", "C04", "C05", "C06", "C07"}));
  EXPECT_EQ(bar_row(last()), 1);
}

// A blank identifier takes the record out of the key: the page is built at the blank value,
// that is from the start, and the bar keeps its row.
TEST_F(AuditList, ChangeToABlankIdentifierShowsTheFirstPage) {
  add_numbered(20);
  change_to("");
  ASSERT_FALSE(run({"PgDn", "Down", "Down", "Enter"}));
  ASSERT_EQ(form_ids, std::vector<std::string>{"C11"});
  EXPECT_EQ(shown(page(last())), shown(ids(1, 8)));
  EXPECT_EQ(bar_row(last()), 3);
  EXPECT_EQ(LOC_DAT.record_count(), 20u) << "the record is kept";
}

TEST_F(AuditList, EmptyFileInPickModeAddsThenPicksTheNewRecord) {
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
  EXPECT_EQ(shown(page(last())), shown(page_of({"C05"})));
  EXPECT_EQ(ACTION, 0) << "the pick";
  EXPECT_EQ(LDT.CEMT_ID_NUM.str(), "C05");
  EXPECT_EQ(POINTER(LOC_DAT), added);
}

// A record added with a blank identifier is stored but never listed, so the page stays empty.
TEST_F(AuditList, AddOfABlankIdentifierOnAnEmptyPageClosesTheList) {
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

TEST_F(AuditList, BufferOnLeavingHoldsWhatTheLastActRead) {
  add_numbered(20);
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    const char* id;  // the buffer's identifier after the list returned
  };
  const Case cases[] = {
      {"a page drawn last", {"Down", "PgDn", "Esc"}, ""},
      {"a scroll down last", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Esc"}, "C09"},
      {"a scroll up last", {"PgDn", "Up", "Esc"}, "C08"},
      {"Down at the end reads the last row once more", {"C-PgDn", "Down", "Esc"}, "C20"},
  };
  for (const Case& c : cases) {
    ACTION = 0;
    term.snapshots.clear();
    for (const auto& k : c.keys) term.press(k);
    ASSERT_TRUE(run({})) << c.name;
    EXPECT_EQ(LDT.CEMT_ID_NUM.str(), c.id) << c.name;
  }
}

TEST_F(AuditList, KeysOfNoUseInThisMemberLeavePageAndBar) {
  add_numbered(20);
  ASSERT_FALSE(run({"PgDn", "Down", "a", "Backspace", "Ins", "9"}));
  EXPECT_TRUE(form_actions.empty());
  for (std::size_t k = 2; k < term.snapshots.size(); ++k) {
    EXPECT_EQ(shown(page(before_key(k))), shown(ids(9, 16))) << "before key " << k << " of " << term.keys_read();
    EXPECT_EQ(bar_row(before_key(k)), 2) << "before key " << k << " of " << term.keys_read();
  }
}

// A list over a key with duplicates: graves that all share one name are told apart only by
// record number, so every move depends on positioning at a record among equal values.
class EqualNames : public ListTest {
 protected:
  FieldataRecord FLD;
  records::File FIELDATA{fieldata_decl(), FLD.bytes(), options()};
  records::Key& NAME_KEY = FIELDATA.key("NAME_KEY");

  void SetUp() override {
    ListTest::SetUp();
    ASSERT_EQ(records::CREATE(FIELDATA), 0) << records::error_detail();
    for (int i = 1; i <= 20; ++i) add_grave(i);
  }
  // Grave i, named like every other, marked C<i> in its cemetery field.
  int32_t add_grave(int i) {
    records::clear_variable(FIELDATA);
    FLD.CEMETERY_NUM = id_of(i);
    FLD.ADD_NUM = i;
    FLD.LAST_NAME = "smith";
    FLD.FIRST_NAME = "JOHN";
    EXPECT_EQ(ADD(FIELDATA), 0) << i << ": " << records::error_detail();
    return POINTER(FIELDATA);
  }
  ListMember graves() {
    ListMember m = member();
    m.file = &FIELDATA;
    m.key = &NAME_KEY;
    m.row_from_record = [this] {
      row.ID = FLD.CEMETERY_NUM;
      row.NAME = FLD.LAST_NAME.view();
    };
    m.key_from_row = [this] {
      FLD.LAST_NAME = row.NAME.view().substr(0, 19);
      FLD.FIRST_NAME = "JOHN";
    };
    m.form = [this] {
      form_actions.push_back(ACTION);
      if (ACTION == 3) {
        ASSERT_EQ(records::DELETE(FIELDATA), 0) << records::error_detail();
        ACTION = 0;
      }
    };
    return m;
  }
};

struct EqualCase {
  const char* name;
  std::vector<std::string> keys;
  std::vector<int> page;  // graves shown, by number
  int bar;
};

class EqualNamesMove : public EqualNames, public ::testing::WithParamInterface<EqualCase> {};

TEST_P(EqualNamesMove, PageAndBarAfterKeys) {
  const EqualCase& c = GetParam();
  for (const auto& k : c.keys) term.press(k);
  ASSERT_FALSE(run({}, graves())) << c.name;
  std::vector<std::string> expected;
  for (int i : c.page) expected.push_back(id_of(i));
  EXPECT_EQ(shown(page(last())), shown(expected)) << c.name << " after " << term.keys_read();
  EXPECT_EQ(bar_row(last()), c.bar) << c.name << " after " << term.keys_read();
}

std::vector<std::string> keys_of(std::initializer_list<const char*> k, int repeat_last = 1) {
  std::vector<std::string> out(k.begin(), k.end());
  for (int i = 1; i < repeat_last; ++i) out.push_back(out.back());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EqualNamesMove,
    ::testing::Values(
        EqualCase{"Down on row 8 scrolls one grave", keys_of({"Down"}, 8), {2, 3, 4, 5, 6, 7, 8, 9}, 8},
        EqualCase{"PgDn twice reaches the last page", keys_of({"PgDn"}, 2), {13, 14, 15, 16, 17, 18, 19, 20}, 1},
        EqualCase{"PgUp from the last page", keys_of({"C-PgDn", "PgUp"}), {5, 6, 7, 8, 9, 10, 11, 12}, 8},
        EqualCase{"Up on row 1 scrolls back one grave", keys_of({"PgDn", "Up"}), {8, 9, 10, 11, 12, 13, 14, 15}, 1},
        EqualCase{"Del on row 5 moves the next grave up",
                  keys_of({"PgDn", "Down", "Down", "Down", "Down", "Del"}),
                  {9, 10, 11, 12, 14, 15, 16, 17},
                  5},
        EqualCase{"Del on row 1 starts the page at the next grave", keys_of({"PgDn", "Del"}),
                  {10, 11, 12, 13, 14, 15, 16, 17}, 1}),
    [](const ::testing::TestParamInfo<EqualCase>& i) { return test_name(i.param.name); });

}  // namespace
}  // namespace tmb::shared
