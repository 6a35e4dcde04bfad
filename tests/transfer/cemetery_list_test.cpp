// The master cemetery list of the transfer program, always in pick mode as DUP_CEMT opens it:
// its screen, the pick, and the adds, changes and deletes through the master cemetery form,
// with CEM_LOC read back after each.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/display.h"
#include "tests/transfer/cemetery_support.h"

namespace tmb::transfer {
namespace {

// The list's window on a kept screen, found by its title.
struct ListView {
  Shot s;
  std::pair<int, int> at = s.window("SELECT CEMETERY", 2, 13);

  bool open() const { return at.first != 0; }
  std::string row(int row) const { return s.text(at.first + row - 1, at.second, 39); }
  // The 8 list rows as "identifier name" (identifier in its 3 places), "_" for a blank row.
  std::vector<std::string> page() const {
    std::vector<std::string> out;
    for (int i = 1; i <= 8; ++i) {
      const std::string id = s.text(at.first + 6 + i - 1, at.second + 2, 3);
      std::string name = s.text(at.first + 6 + i - 1, at.second + 7, 30);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      out.push_back(id == "   " && name.empty() ? "_" : id + " " + name);
    }
    return out;
  }
  // The list row under the bar, 0 for none.
  int bar() const {
    const uint8_t plain = s.attr(at.first + 1, at.second + 1);
    for (int i = 1; i <= 8; ++i)
      if (s.attr(at.first + 6 + i - 1, at.second + 1) != plain) return i;
    return 0;
  }
};

// The master cemetery form's window on a kept screen.
struct FormView {
  Shot s;
  std::pair<int, int> at = s.window("UPDATE CEMETERY LOCATION DATA", 2, 26);

  bool open() const { return at.first != 0; }
  std::string text(int row, int column, int width) const {
    return s.text(at.first + row - 1, at.second + column - 1, width);
  }
  // While input is in it the field shows the number from its first place ("70 ").
  std::string identifier() const { return text(6, 19, 3); }
  std::string name() const { return text(6, 43, 30); }
  std::string message() const { return text(4, 25, 30); }
};

class MasterCemeteryList : public MasterCemeteryTest {
 protected:
  // Cemeteries 10, 20, ... 120 named "C10" ... "C120"; 70 has graves and a location.
  void add_twelve() {
    for (int id = 10; id <= 120; id += 10)
      rec_[id] = add_master(id, "C" + std::to_string(id), id == 70 ? 33 : 0,
                            id == 70 ? "BY THE RIVER" : "");
  }
  // Opens the list as DUP_CEMT does: on the master cemetery just found, in pick mode.
  End pick_from(int32_t id) {
    look_up_master(id);
    program.ACTION = shared::action::kPick;
    return run([&] { program.SEL_CEMETERY(); });
  }
  std::vector<int32_t> ids() {
    std::vector<int32_t> out;
    for (const Stored& s : stored()) out.push_back(s.id);
    return out;
  }
  std::map<int32_t, int32_t> rec_;
};

TEST_F(MasterCemeteryList, ScreenShowsTheSetTheHelpLinesAndIdentifiersAsNumbersInThreePlaces) {
  add_master(7, "SAINT MARY");
  add_master(120, "HILLSIDE");
  add_master(0, "UNKNOWN");
  add_master(1234, "FOUR DIGITS");
  add_master(-5, "BELOW ZERO");
  ASSERT_EQ(pick_from(7), End::kKeysRanOut);
  const ListView v{last_shot()};
  ASSERT_TRUE(v.open()) << "no list on screen";
  const std::vector<std::string> rows = {
      "╔═════════════════════════════════════╗",  //
      "║           SELECT CEMETERY           ║",  //
      "╟─────────────────────────────────────╢",  //
      "║ DATA FILE COUNTY RECORDS            ║",  //
      "╟─────────────────────────────────────╢",  //
      "║ ID  NAME                            ║",  //
      "║  -5  BELOW ZERO                     ║",  //
      "║      UNKNOWN                        ║",  //
      "║   7  SAINT MARY                     ║",  //
      "║ 120  HILLSIDE                       ║",  //
      "║ ***  FOUR DIGITS                    ║",  //
      "║                                     ║",  //
      "║                                     ║",  //
      "║                                     ║",  //
      "╟─────────────────────────────────────╢",  //
      "║  USE ARROW KEYS TO SELECT CEMETERY  ║",  //
      "║  THEN PRESS 'ENTER' OR PRESS 'INS'  ║",  //
      "║       TO ENTER A NEW CEMETERY.      ║",  //
      "╚═════════════════════════════════════╝",
  };
  for (int r = 1; r <= 19; ++r) EXPECT_EQ(v.row(r), rows[static_cast<std::size_t>(r - 1)]) << r;
  EXPECT_EQ(v.bar(), 3) << "the bar rests on the cemetery just found";
  EXPECT_EQ(last_shot().attr(v.at.first + 3, v.at.second + 4),
            screen::attribute(screen::kWhite, screen::kBlue));
  EXPECT_FALSE(term.cursor().visible);
}

struct PickCase {
  const char* name;
  int32_t found;    // the master cemetery the list opens on
  int opening_bar;  // the row it shows on
  std::vector<std::string> keys;
  int16_t action;
  int32_t picked;  // the identifier in the buffer after a pick
};

class Pick : public MasterCemeteryList, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, EnterPicksOtherWaysOutCancel) {
  const PickCase& c = GetParam();
  add_twelve();
  for (const auto& k : c.keys) term.press(k);
  ASSERT_EQ(pick_from(c.found), End::kReturned) << keys();
  const ListView first{shot(0)};
  ASSERT_EQ(first.bar(), c.opening_bar);
  EXPECT_EQ(first.page()[static_cast<std::size_t>(c.opening_bar - 1)],
            forms::number_picture(c.found, 3) + " C" + std::to_string(c.found));
  EXPECT_EQ(program.ACTION, c.action) << keys();
  if (c.action != 0) return;
  EXPECT_EQ(program.CLC.CEMT_ID_NUM, c.picked) << keys();
  EXPECT_EQ(records::POINTER(program.CEM_LOC), rec_[c.picked]) << "the picked record is current";
  EXPECT_EQ(ids().size(), 12u) << "nothing was written";
}

// Opening on 70, the 6 cemeteries from it to the end make too short a page: the last page
// shows, 50 to 120, with the bar on row 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pick,
    ::testing::Values(PickCase{"Enter picks the cemetery found", 70, 3, {"Enter"}, 0, 70},
                      PickCase{"Down then Enter picks the next", 70, 3, {"Down", "Enter"}, 0, 80},
                      PickCase{"Esc cancels", 70, 3, {"Esc"}, 4, 0},
                      PickCase{"Ctrl-Esc cancels", 70, 3, {"C-Esc"}, 4, 0},
                      PickCase{"Ctrl-Enter opens the change form; after it the list still picks",
                               70,
                               3,
                               {"C-Enter", "Esc", "Enter"},
                               0,
                               70},
                      PickCase{"a change form left with Ctrl-Esc keeps the list",
                               70,
                               3,
                               {"C-Enter", "C-Esc", "Up", "Enter"},
                               0,
                               60},
                      PickCase{"Esc after a form cancels", 70, 3, {"C-Enter", "Esc", "Esc"}, 4, 0},
                      PickCase{"a page opened at the start", 10, 1, {"Enter"}, 0, 10}),
    [](const ::testing::TestParamInfo<PickCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(MasterCemeteryList, CtrlEnterOpensTheChangeFormOnTheRowsCemetery) {
  add_twelve();
  term.press({"C-Enter"});
  ASSERT_EQ(pick_from(70), End::kKeysRanOut);
  const FormView f{last_shot()};
  ASSERT_TRUE(f.open()) << keys();
  EXPECT_EQ(f.message(), "    Record will be Changed    ");
  EXPECT_EQ(f.identifier(), "70 ");
  EXPECT_EQ(f.name(), "C70" + std::string(27, ' '));
  EXPECT_EQ(f.text(8, 3, 12), "BY THE RIVER");
}

TEST_F(MasterCemeteryList, AChangeKeepingItsIdentifierIsWrittenWithItsLastNumberAndLocation) {
  add_twelve();
  term.press({"C-Enter", "Enter"}).type("NEW FIELD").press("C-Enter");
  ASSERT_EQ(pick_from(70), End::kKeysRanOut) << keys();
  EXPECT_EQ(term.beeps(), 0) << "its own identifier is no duplicate";
  std::vector<Stored> s = stored();
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s[6], (Stored{70, "NEW FIELD", 33, "BY THE RIVER"}));
  const ListView v{last_shot()};
  EXPECT_EQ(v.page()[2], " 70 NEW FIELD");
  EXPECT_EQ(v.bar(), 3);
}

TEST_F(MasterCemeteryList, AChangedIdentifierMovesTheCemeteryWithItsLastNumberAndTheBarFollows) {
  add_twelve();
  // The identifier field shows " 70" and edits "70 ": two Del clear it.
  term.press({"C-Enter", "Del", "Del"}).type("135").press("C-Enter");
  ASSERT_EQ(pick_from(70), End::kKeysRanOut) << keys();
  const std::vector<int32_t> expected = {10, 20, 30, 40, 50, 60, 80, 90, 100, 110, 120, 135};
  EXPECT_EQ(ids(), expected);
  EXPECT_EQ(stored().back(), (Stored{135, "C70", 33, "BY THE RIVER"}));
  const ListView v{last_shot()};
  const std::vector<std::string> page = {" 50 C50",  " 60 C60",  " 80 C80",  " 90 C90",
                                         "100 C100", "110 C110", "120 C120", "135 C70"};
  EXPECT_EQ(v.page(), page);
  EXPECT_EQ(v.bar(), 8);
  // Enter now picks the moved cemetery.
  term.press("Enter");
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kReturned) << keys();
}

struct AddCase {
  const char* name;
  const char* typed;  // the identifier typed in the add form
  int32_t id;
  bool added;
};

class Add : public MasterCemeteryList, public ::testing::WithParamInterface<AddCase> {};

TEST_P(Add, InsAddsACemeteryUnlessAnotherHasItsIdentifier) {
  const AddCase& c = GetParam();
  add_twelve();
  term.press("Ins").type(c.typed).press("Enter").type("NEW ONE").press("C-Enter");
  ASSERT_EQ(pick_from(70), End::kKeysRanOut) << keys();
  EXPECT_TRUE(FormView{shot(1)}.open()) << "Ins opened the form";
  EXPECT_EQ(FormView{shot(1)}.message(), "     Record will be Added     ");
  const std::vector<Stored> s = stored();
  const bool found = std::find(s.begin(), s.end(), Stored{c.id, "NEW ONE", 0, ""}) != s.end();
  EXPECT_EQ(found, c.added) << keys();
  EXPECT_EQ(s.size(), c.added ? 13u : 12u);
  if (c.added) {
    EXPECT_EQ(term.beeps(), 0);
    const ListView v{last_shot()};
    ASSERT_TRUE(v.open());
    ASSERT_NE(v.bar(), 0);
    EXPECT_EQ(v.page()[static_cast<std::size_t>(v.bar() - 1)],
              forms::number_picture(c.id, 3) + " NEW ONE");
  } else {
    // Refused at the identifier: the name went into the identifier field, and the pass
    // started by Ctrl-Enter stopped there again.
    EXPECT_GE(term.beeps(), 1);
    const FormView f{last_shot()};
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.message(), "    CREATES DUPLICATE ENTRY   ");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Add,
                         ::testing::Values(AddCase{"a new identifier", "45", 45, true},
                                           AddCase{"a taken identifier", "40", 40, false},
                                           AddCase{"identifier 0, typed as nothing", "", 0, true}),
                         [](const ::testing::TestParamInfo<AddCase>& i) {
                           return "case" + std::to_string(i.index);
                         });

TEST_F(MasterCemeteryList, IdentifierZeroShowsBlankInTheListAndTheForm) {
  add_master(0, "NO NUMBER", 4);
  add_master(5, "FIVE");
  term.press({"C-Enter", "Tab"}).type("ED").press("C-Enter");
  ASSERT_EQ(pick_from(0), End::kKeysRanOut) << keys();
  const ListView v{shot(0)};
  EXPECT_EQ(v.page()[0], "    NO NUMBER");
  EXPECT_EQ(v.bar(), 1);
  EXPECT_EQ(FormView{shot(1)}.identifier(), "   ");
  const std::vector<Stored> expected = {{0, "ED NUMBER", 4, ""}, {5, "FIVE", 0, ""}};
  EXPECT_EQ(stored(), expected) << "the change kept identifier 0 without complaint";
  EXPECT_EQ(term.beeps(), 0);
}

TEST_F(MasterCemeteryList, InsAfterACancelledChangeOpensABlankForm) {
  add_twelve();
  term.press({"C-Enter", "Esc", "Ins"});
  ASSERT_EQ(pick_from(70), End::kKeysRanOut) << keys();
  const FormView change{shot(1)};
  EXPECT_EQ(change.name(), "C70" + std::string(27, ' '));
  const FormView add{last_shot()};
  ASSERT_TRUE(add.open());
  EXPECT_EQ(add.message(), "     Record will be Added     ");
  EXPECT_EQ(add.identifier(), "   ");
  EXPECT_EQ(add.name(), std::string(30, ' '));
  EXPECT_EQ(add.text(8, 3, 70), std::string(70, ' '));
}

TEST_F(MasterCemeteryList, DeletingTheOnlyCemeteryOpensTheAddFormAndLeavingItCancels) {
  add_master(10, "LAST ONE");
  term.press({"Del", "Enter", "Esc"});
  ASSERT_EQ(pick_from(10), End::kReturned) << keys();
  EXPECT_EQ(FormView{shot(1)}.message(), "     Press Enter to Delete    ");
  EXPECT_EQ(FormView{shot(2)}.message(), "     Record will be Added     ");
  EXPECT_EQ(program.ACTION, shared::action::kPick) << "a cancelled choice";
  EXPECT_TRUE(stored().empty());
}

TEST_F(MasterCemeteryList, DelOnAFullPageDeletesAndTheBarKeepsItsRow) {
  add_twelve();
  term.press({"Down", "Down", "Del", "Enter"});
  ASSERT_EQ(pick_from(10), End::kKeysRanOut) << keys();
  const std::vector<int32_t> expected = {10, 20, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  EXPECT_EQ(ids(), expected);
  const ListView v{last_shot()};
  EXPECT_EQ(v.page()[2], " 40 C40");
  EXPECT_EQ(v.bar(), 3);
}

// Identifiers that a transfer can bring from a 4-character data-disk identifier.
struct WideCase {
  const char* name;
  int32_t id;
  std::vector<std::string> form_keys;  // in the change form, on its identifier field
  Stored after;
};

class Wide : public MasterCemeteryList, public ::testing::WithParamInterface<WideCase> {};

TEST_P(Wide, ShowsByThePictureRuleAndAChangeKeepsItUnlessTypedOver) {
  const WideCase& c = GetParam();
  add_master(c.id, "ODD ONE", 9);
  term.press("C-Enter");
  for (const auto& k : c.form_keys) term.press(k);
  ASSERT_EQ(pick_from(c.id), End::kKeysRanOut) << keys();
  const std::string shown = forms::number_picture(c.id, 3);
  EXPECT_EQ(ListView{shot(0)}.page()[0], shown + " ODD ONE");
  std::string editing = shown.substr(shown.find_first_not_of(' '));
  editing.resize(3, ' ');
  EXPECT_EQ(FormView{shot(1)}.identifier(), editing);
  EXPECT_EQ(stored(), std::vector<Stored>{c.after}) << keys();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wide,
    ::testing::Values(
        WideCase{"4 digits, name changed",
                 1234,
                 {"Enter", "Home", "N", "C-Enter"},
                 {1234, "NDD ONE", 9, ""}},
        WideCase{"4 digits, accepted at once", 1234, {"C-Enter"}, {1234, "ODD ONE", 9, ""}},
        WideCase{"4 digits, typed over", 1234, {"4", "4", "C-Enter"}, {44, "ODD ONE", 9, ""}},
        WideCase{"negative that fits", -5, {"C-Enter"}, {-5, "ODD ONE", 9, ""}},
        WideCase{"negative too wide", -123, {"C-Enter"}, {-123, "ODD ONE", 9, ""}},
        WideCase{"negative too wide, typed over", -123, {"7", "C-Enter"}, {7, "ODD ONE", 9, ""}}),
    [](const ::testing::TestParamInfo<WideCase>& i) { return "case" + std::to_string(i.index); });

// Cemetery 0 without a name is an all-blank row, so the bar has nowhere to rest; the list
// still waits for keys and answers the ways out and Ins.
struct BlankCase {
  const char* name;
  std::vector<std::string> keys;
  int16_t action;
  std::vector<int32_t> ids;
};

class OnlyBlank : public MasterCemeteryList, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(OnlyBlank, TheListWaitsForKeysAndOnlyInsAndTheWaysOutAct) {
  const BlankCase& c = GetParam();
  add_master(0, "");
  for (const auto& k : c.keys) term.press(k);
  ASSERT_EQ(pick_from(0), End::kReturned) << keys();
  EXPECT_EQ(term.keys_left(), 0u) << keys();
  EXPECT_EQ(program.ACTION, c.action) << keys();
  EXPECT_EQ(ids(), c.ids) << keys();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnlyBlank,
    ::testing::Values(BlankCase{"Esc leaves", {"Esc"}, 4, {0}},
                      BlankCase{"Ctrl-Esc leaves", {"C-Esc"}, 4, {0}},
                      BlankCase{"Enter, Del and Ctrl-Enter do nothing",
                                {"Enter", "Del", "C-Enter", "Down", "Esc"},
                                4,
                                {0}},
                      BlankCase{"a form left with Esc", {"Ins", "Esc", "Esc"}, 4, {0}},
                      BlankCase{
                          "a form left with Ctrl-Esc", {"Ins", "C-Esc", "Enter", "Esc"}, 4, {0}},
                      BlankCase{"F1 shows the help", {"F1", "Esc", "Esc"}, 4, {0}},
                      BlankCase{"Ins adds, and the new cemetery is picked",
                                {"Ins", "8", "Enter", "C-Enter", "Enter"},
                                0,
                                {0, 8}}),
    [](const ::testing::TestParamInfo<BlankCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(MasterCemeteryList, HelpShowsTheListsAndTheFormsTopics) {
  forms::set_help_file(TMB_SOURCE_DIR "/transfer/TMBXFER.HLP");
  add_twelve();
  term.press({"F1", "Esc", "C-Enter", "F1"});
  ASSERT_EQ(pick_from(70), End::kKeysRanOut) << keys();
  EXPECT_TRUE(shot(1).shows("The cemeteries of the master set")) << "SEL_CEMT";
  EXPECT_TRUE(last_shot().shows("One cemetery of the master set")) << "UPD_LOC";
}

}  // namespace
}  // namespace tmb::transfer
