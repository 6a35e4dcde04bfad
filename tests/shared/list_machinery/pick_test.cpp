// Pick mode: where the page opens (whatever the case of the value typed), what a pick leaves
// for the caller, the ways out, and what the buffer holds on leaving.
#include "list_fixture.h"

namespace tmb::shared {
namespace {

struct OpenCase {
  const char* name;
  int current;            // number of the cemetery made current before the call, 0 for none
  const char* in_buffer;  // the identifier the buffer holds when there is no current record
  int first;              // the page shows C<first> .. C<first + 7>
  int bar;
};

class PickOpens : public ListTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PickOpens, AtTheCurrentRecordOrTheBuffersKeyValue) {
  const OpenCase& c = GetParam();
  const auto recnos = add_numbered(20);
  if (c.current > 0) {
    ASSERT_EQ(records::GET(LOC_DAT, recnos[static_cast<std::size_t>(c.current - 1)]), 0);
  } else {
    no_current_record();
    // Set after no_current_record(), which blanks the buffer.
    LDT.CEMT_ID_NUM = c.in_buffer;
  }
  ACTION = 4;
  ASSERT_FALSE(run({})) << c.name;
  EXPECT_EQ(shown(page(last())), shown(ids(c.first, c.first + 7))) << c.name;
  EXPECT_EQ(bar_row(last()), c.bar) << c.name;
  EXPECT_TRUE(LDT.CEMT_ID_NUM.is_blank()) << c.name << ": the drawn page leaves the buffer blank";
}

// C12 has a full page after it and opens on row 1. C18 does not, so C13 to C20 are shown with the
// bar on row 18 - 13 + 1 = 6. C075 leads to C08, and C195 to C20 on row 8. Z has no record at or
// above it, so the last page opens with the bar on row 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickOpens,
    ::testing::Values(OpenCase{"current record in the middle", 12, "", 12, 1},
                      OpenCase{"current record among the last", 18, "", 13, 6},
                      OpenCase{"current record first", 1, "", 1, 1},
                      OpenCase{"no current record, value between keys", 0, "C075", 8, 1},
                      OpenCase{"no current record, value equal to a key", 0, "C05", 5, 1},
                      OpenCase{"no current record, blank buffer", 0, "", 1, 1},
                      OpenCase{"no current record, value above every key", 0, "Z", 13, 1},
                      OpenCase{"no current record, value near the end", 0, "C195", 13, 8}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return test_name(i.param.name); });

TEST_F(ListTest, EnterPicksTheRowsRecordAndLeavesItCurrentInTheBuffer) {
  const auto recnos = add_numbered(20);
  // Without this C20 would still be current from the adding, and pick mode would open on the last
  // page.
  no_current_record();
  ACTION = 4;
  ASSERT_TRUE(run({"PgDn", "Down", "Down", "Enter"}));
  // 0 tells the caller that a record was picked; leaving the list gives back 4 instead.
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(LDT.CEMT_ID_NUM.str(), "C11");
  EXPECT_EQ(LDT.CEMT_NAME.str(), "CEMETERY C11");
  // PgDn shows C09 to C16 and two Downs reach C11, which is recnos[10].
  EXPECT_EQ(records::POINTER(LOC_DAT), recnos[10]);
  EXPECT_TRUE(form_actions.empty());
  EXPECT_EQ(lists::list_count(vars.PAGE_TABLE), 0u) << "the page outlived the call";
}

struct LeaveCase {
  const char* name;
  int16_t action_at_entry;
  std::vector<std::string> keys;
};

class WaysOut : public ListTest, public ::testing::WithParamInterface<LeaveCase> {};

// ACTION must come back unchanged even when a form was opened in between and left its own task
// number there.
TEST_P(WaysOut, ReturnActionAsFoundAtEntry) {
  const LeaveCase& c = GetParam();
  add_numbered(10);
  ACTION = c.action_at_entry;
  ASSERT_TRUE(run_keys(c.keys)) << c.name << ": still open after " << term.keys_read();
  EXPECT_EQ(ACTION, c.action_at_entry) << c.name;
  EXPECT_EQ(lists::list_count(vars.PAGE_TABLE), 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaysOut,
    ::testing::Values(LeaveCase{"pick, Esc", 4, {"Down", "Esc"}},
                      LeaveCase{"pick, Ctrl-Esc", 4, {"PgDn", "C-Esc"}},
                      LeaveCase{"pick, Esc after a cancelled change", 4, {"C-Enter", "Esc"}},
                      LeaveCase{"browse, Esc", 0, {"Esc"}},
                      LeaveCase{"browse, Ctrl-Esc", 0, {"C-Esc"}},
                      LeaveCase{"browse, Enter opens the form, then Esc", 0, {"Enter", "Esc"}}),
    [](const ::testing::TestParamInfo<LeaveCase>& i) { return test_name(i.param.name); });

TEST_F(ListTest, CtrlEnterInPickModeOpensTheChangeFormAndTheListStaysInPickMode) {
  add_numbered(10);
  on_form = [this] {
    LDT.CEMT_NAME = "RENAMED";
    ASSERT_EQ(records::PUT(LOC_DAT), 0);
    // The form reports its write with the same 0 that a pick returns. The list must not confuse
    // the two: it stays open and puts 4 back.
    ACTION = 0;
  };
  no_current_record();
  ACTION = 4;
  // Down reaches C02, and after the change the page is rebuilt from there, so the bar moves from
  // row 2 to row 1.
  ASSERT_FALSE(run({"Down", "C-Enter"}));
  EXPECT_EQ(form_actions, std::vector<int>{2});
  EXPECT_EQ(ACTION, 4) << "pick mode is put back after the form";
  EXPECT_EQ(bar_row(last()), 1) << "the page is built at the changed record";
  EXPECT_EQ(shown(page(last())), shown(ids(2, 9)));
}

TEST_F(ListTest, PickModeOpensAtTheTypedValueWhateverItsCase) {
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

TEST_F(ListTest, BufferOnLeavingHoldsWhatTheLastActRead) {
  add_numbered(20);
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    const char* id;  // the buffer's identifier after the list returned
  };
  const Case cases[] = {
      {"a page drawn last", {"Down", "PgDn", "Esc"}, ""},
      {"a scroll down last",
       {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Esc"},
       "C09"},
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

}  // namespace
}  // namespace tmb::shared
