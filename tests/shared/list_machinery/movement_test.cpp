// Moving through a list: the page shown and the row under the bar after each key, against a
// model of what the keys must do, over files shorter than, as long as and longer than a page;
// the order of identifiers as both cemetery forms store them, keys of no use in a list, and a
// key whose entries all share one value.
#include <random>

#include "list_fixture.h"

namespace tmb::shared {
namespace {

using records::ADD;
using records::POINTER;

struct MoveCase {
  const char* name;
  std::vector<std::string> keys;
  // Expected pages are always full here: with 20 records the highest possible first row is C13.
  int first;  // the page shows C<first> .. C<first + 7>
  int bar;
};

class MovementOn20 : public ListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovementOn20, PageAndBarAfterKeys) {
  const MoveCase& c = GetParam();
  add_numbered(20);
  ASSERT_FALSE(run_keys(c.keys)) << c.name;
  EXPECT_EQ(shown(page(last())), shown(ids(c.first, c.first + 7)))
      << c.name << " after " << term.keys_read();
  EXPECT_EQ(bar_row(last()), c.bar) << c.name << " after " << term.keys_read();
  EXPECT_TRUE(form_actions.empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MovementOn20,
    ::testing::Values(
        MoveCase{"opens on the first page", {}, 1, 1},
        MoveCase{"Down moves within the page",
                 {"Down", "Down", "Down", "Down", "Down", "Down", "Down"},
                 1,
                 8},
        MoveCase{"Down on row 8 scrolls one line",
                 {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"},
                 2,
                 8},
        MoveCase{"Up on row 1 at the start does nothing", {"Up"}, 1, 1},
        MoveCase{"Up on row 1 scrolls back",
                 {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Up",
                  "Up", "Up", "Up", "Up", "Up", "Up", "Up"},
                 2,
                 1},
        MoveCase{"Up on row 1 after two scrolls shows the row before",
                 {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Up",
                  "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up"},
                 1,
                 1},
        MoveCase{"PgDn shows the next page", {"PgDn"}, 9, 1},
        MoveCase{"PgDn keeps the bar's row", {"Down", "Down", "PgDn"}, 9, 3},
        MoveCase{"PgDn with 4 left shows the last 8", {"PgDn", "PgDn"}, 13, 1},
        MoveCase{"PgDn at the end draws the same page", {"PgDn", "PgDn", "PgDn"}, 13, 1},
        MoveCase{"PgUp at the start draws the same page", {"Down", "PgUp"}, 1, 2},
        MoveCase{"PgUp from the last page", {"C-PgDn", "PgUp"}, 5, 8},
        MoveCase{"Ctrl-PgDn: last page, bar on its last row", {"C-PgDn"}, 13, 8},
        MoveCase{"Ctrl-PgUp: first page, bar on row 1", {"PgDn", "Down", "C-PgUp"}, 1, 1},
        MoveCase{"Ctrl-PgUp after Ctrl-PgDn", {"C-PgDn", "C-PgUp"}, 1, 1}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return test_name(i.param.name); });

TEST_F(ListTest, ShortPageRunsTheBarOverBlankRowsAndBackToTheTop) {
  add_numbered(3);
  ASSERT_FALSE(run({"Down", "Down", "Down", "PgDn", "PgUp", "Down"}));
  const std::vector<std::string> three = ids(1, 3);
  const int bars[] = {1, 2, 3, 1, 1, 1, 2};
  for (std::size_t k = 0; k < term.snapshots.size(); ++k) {
    EXPECT_EQ(shown(page(before_key(k))), shown(three))
        << "before key " << k << " of " << term.keys_read();
    EXPECT_EQ(bar_row(before_key(k)), bars[k]) << "before key " << k << " of " << term.keys_read();
  }
}

// A one-row move reads one record for the new row; paging reads one page; nothing reads the
// whole file, however long it is.
TEST_F(ListTest, MovesReadOnlyWhatThePageNeeds) {
  // 99 is the most that id_of can keep in order: C100 would sort as text between C10 and C11.
  add_numbered(99);
  ASSERT_FALSE(run({}));
  EXPECT_EQ(rows_read, 8) << "opening";
  EXPECT_EQ(lists::list_count(vars.PAGE_TABLE), 8u);

  // The counter adds up over runs, and every run opens a new list that reads its first page again.
  rows_read = 0;
  ASSERT_FALSE(run({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}));
  // The first seven Downs only move the bar and read nothing; the eighth reads C09.
  EXPECT_EQ(rows_read, 8 + 1) << "opening, then one scroll";
  EXPECT_EQ(lists::list_count(vars.PAGE_TABLE), 8u);

  rows_read = 0;
  // Ctrl-PgDn shows C92 to C99 and PgUp C84 to C91, both with the bar on row 8. Seven Ups reach
  // row 1 and the eighth scrolls to C83, which makes 25 reads in all.
  ASSERT_FALSE(run({"C-PgDn", "PgUp", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up"}));
  EXPECT_EQ(rows_read, 8 + 8 + 8 + 1) << "opening, two pages, one scroll";
  EXPECT_EQ(lists::list_count(vars.PAGE_TABLE), 8u);
  EXPECT_EQ(shown(page(last())), shown(ids(83, 90)));
}

// The scroll moves the rows on screen rather than redrawing them: what stood on row 2 now
// stands on row 1, in the list area only, and the window's frame is untouched.
TEST_F(ListTest, OneRowScrollMovesTheAreaByOneLine) {
  add_numbered(9);
  ASSERT_FALSE(run({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}));
  const screen::Grid& before = before_key(7);
  const screen::Grid& after = last();
  for (int i = 1; i < 8; ++i)
    EXPECT_EQ(after[kFirstListRow - 1 + i - 1][2].ch, before[kFirstListRow - 1 + i][2].ch)
        << "list row " << i;
  EXPECT_EQ(after[kFirstListRow - 1][0].ch, before[kFirstListRow - 1][0].ch) << "the box's side";
  EXPECT_EQ(shown(page(after)), shown(ids(2, 9)));
}

// Random walks over the movement keys, compared after every key with a model of the page.
struct WalkCase {
  int records;
  uint8_t page_rows;
};

class RandomWalk : public ListTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(RandomWalk, PageFollowsTheModel) {
  const WalkCase c = GetParam();
  page_rows = c.page_rows;
  add_numbered(c.records);
  const int n = c.records, p = c.page_rows;
  const bool short_file = n < p;
  std::mt19937 rng(static_cast<unsigned>(n * 31 + p));
  const char* names[] = {"Up", "Down", "PgUp", "PgDn", "C-PgUp", "C-PgDn", "Down", "Up"};
  std::vector<std::string> keys;
  for (int i = 0; i < 150; ++i) keys.emplace_back(names[rng() % 8]);
  for (const auto& k : keys) term.press(k);

  ScrollingList list(program(), member(), vars);
  ASSERT_EQ(term.run([&] { list.run(screen()); }), terminal::ScriptedTerminal::RunEnd::kKeysRanOut);
  ASSERT_EQ(term.snapshots.size(), keys.size() + 1);

  int first = 1, bar = 1;
  const int last_first = std::max(n - p + 1, 1);
  auto expected_page = [&] {
    std::vector<std::string> out;
    for (int i = first; i < first + p && i <= n; ++i) out.push_back(id_of(i));
    while (out.size() < static_cast<std::size_t>(p)) out.push_back("");
    return out;
  };
  std::string walked;
  for (std::size_t k = 0; k <= keys.size(); ++k) {
    ASSERT_EQ(shown(page(before_key(k))), shown(expected_page())) << "after: " << walked;
    ASSERT_EQ(bar_row(before_key(k)), bar) << "after: " << walked;
    if (k == keys.size()) break;
    const std::string& key = keys[k];
    walked += key + " ";
    const int shown_rows = std::min(n, p);
    if (key == "Down") {
      if (bar < shown_rows)
        ++bar;
      else if (short_file)
        bar = 1;
      else if (first < last_first)
        ++first;
    } else if (key == "Up") {
      if (bar > 1)
        --bar;
      else if (first > 1)
        --first;
    } else if (key == "PgDn") {
      first = std::min(first + p, last_first);
    } else if (key == "PgUp") {
      first = std::max(first - p, 1);
    } else if (key == "C-PgDn") {
      first = last_first;
      bar = shown_rows;
    } else if (key == "C-PgUp") {
      first = 1;
      bar = 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RandomWalk,
                         ::testing::Values(WalkCase{20, 8}, WalkCase{9, 8}, WalkCase{8, 8},
                                           WalkCase{3, 8}, WalkCase{1, 8}, WalkCase{17, 4},
                                           WalkCase{40, 1}),
                         [](const ::testing::TestParamInfo<WalkCase>& i) {
                           return std::to_string(i.param.records) + "_records_pages_of_" +
                                  std::to_string(i.param.page_rows);
                         });

TEST_F(ListTest, KeyOrdersStoredIdentifiersByteForByteIgnoringCaseAndLeavesOutBlankOnes) {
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
  EXPECT_EQ(shown(page(last())), shown(shown_ids({"  5", " 12", "12", "AA", "ab", "AC"})));
  EXPECT_EQ(bar_row(last()), 1);
}

TEST_F(ListTest, KeysOfNoUseInThisMemberLeavePageAndBar) {
  add_numbered(20);
  ASSERT_FALSE(run({"PgDn", "Down", "a", "Backspace", "Ins", "9"}));
  EXPECT_TRUE(form_actions.empty());
  for (std::size_t k = 2; k < term.snapshots.size(); ++k) {
    EXPECT_EQ(shown(page(before_key(k))), shown(ids(9, 16)))
        << "before key " << k << " of " << term.keys_read();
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
        EqualCase{
            "Down on row 8 scrolls one grave", keys_of({"Down"}, 8), {2, 3, 4, 5, 6, 7, 8, 9}, 8},
        EqualCase{"PgDn twice reaches the last page",
                  keys_of({"PgDn"}, 2),
                  {13, 14, 15, 16, 17, 18, 19, 20},
                  1},
        EqualCase{
            "PgUp from the last page", keys_of({"C-PgDn", "PgUp"}), {5, 6, 7, 8, 9, 10, 11, 12}, 8},
        EqualCase{"Up on row 1 scrolls back one grave",
                  keys_of({"PgDn", "Up"}),
                  {8, 9, 10, 11, 12, 13, 14, 15},
                  1},
        EqualCase{"Del on row 5 moves the next grave up",
                  keys_of({"PgDn", "Down", "Down", "Down", "Down", "Del"}),
                  {9, 10, 11, 12, 14, 15, 16, 17},
                  5},
        EqualCase{"Del on row 1 starts the page at the next grave",
                  keys_of({"PgDn", "Del"}),
                  {10, 11, 12, 13, 14, 15, 16, 17},
                  1}),
    [](const ::testing::TestParamInfo<EqualCase>& i) { return test_name(i.param.name); });

}  // namespace
}  // namespace tmb::shared
