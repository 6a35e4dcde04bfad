// The grave update form called as the list by name calls it: every item at its place, a
// change, a move to another cemetery and back, a delete (confirmed or left), an add, numbers
// taken once and more than once, the marked-name check, a full disk and a halt box passed.
#include <string>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

constexpr const char* kTitle = "UPDATE GRAVES DATA";
// find_window takes this column off to get the window's corner: a title found at screen row 5,
// column 33 gives the origin row 4, column 5.
constexpr int kTitleColumn = 29;

class UpdGraves : public GraveTest {
 protected:
  const screen::Grid& shot(std::size_t back) const {
    return term.shots()[term.shots().size() - 1 - back];
  }
  Origin form(const screen::Grid& g) const { return find_window(g, kTitle, kTitleColumn); }
  // Field 2 emptied and `id` typed into it.
  void retype_cemetery(const std::string& id) { term.press({"Del", "Del", "Del", "Del"}).type(id); }
};

TEST_F(UpdGraves, ChangeKeepsNumberAndCounterAndRecodesTheLastName) {
  add_cemetery("12", "ST MARY", 5);
  const int32_t rec = add_grave("12", 3, "SMITH", "JOHN", "SON *PETER*");
  term.press({"Enter", "Enter"}).type("SMYTHE").press("C-Enter");
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].show(),
            (StoredGrave{"12  ", 3, "SMYTHE", "JOHN", "S5300", std::string(9, ' '),
                         std::string(9, ' '), "", 0, "SON *PETER*"}
                 .show()));
  EXPECT_EQ(counter("12"), 5);
}

TEST_F(UpdGraves, MovedToAnotherCemeteryAndBackGetsNewNumbers) {
  add_cemetery("12", "ST MARY", 1);
  add_cemetery("7", "OLD CHURCH", 10);
  const int32_t rec = add_grave("12", 1, "SMITH", "JOHN");
  // The new number is the target's counter plus one: 10 gives 11 in cemetery 7. The counter of the
  // cemetery left behind stays at 1.
  retype_cemetery("7");
  term.press("C-Enter");
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, "7   ");
  EXPECT_EQ(stored[0].number, 11);
  EXPECT_EQ(counter("7"), 11);
  EXPECT_EQ(counter("12"), 1);

  retype_cemetery("12");
  term.press("C-Enter");
  // The same record number still finds the grave, although its cemetery and number have changed.
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, "12  ");
  EXPECT_EQ(stored[0].number, 2) << "a new number again in its first cemetery";
  EXPECT_EQ(counter("12"), 2);
  EXPECT_EQ(counter("7"), 11) << "no counter goes back";
}

TEST_F(UpdGraves, TakenNumberRetriedWithTheNext) {
  add_cemetery("12", "ST MARY", 1);
  add_cemetery("7", "OLD CHURCH", 0);
  add_grave("7", 1, "LEFT", "BEHIND");
  const int32_t rec = add_grave("12", 1, "SMITH", "JOHN");
  retype_cemetery("7");
  term.press("C-Enter");
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 2u) << all_graves();
  EXPECT_EQ(stored[1].show(), (StoredGrave{"7   ", 2, "SMITH", "JOHN", "S5300", std::string(9, ' '),
                                           std::string(9, ' '), "", 0, ""}
                                   .show()));
  EXPECT_EQ(counter("7"), 2);
}

TEST_F(UpdGraves, DeleteAsksThenDeletes) {
  struct Case {
    std::vector<std::string_view> keys;
    int action;
    bool deleted;
    int beeps;
  };
  // The cases share one grave, so the one that deletes it has to come last.
  const Case cases[] = {
      {{"Esc"}, 3, false, 0},
      {{"Up", "Esc"}, 3, false, 0},
      {{"X", "Esc"}, 3, false, 1},
      {{"Enter"}, 0, true, 0},
  };
  add_cemetery("12", "ST MARY", 1);
  const int32_t rec = add_grave("12", 1, "SMITH", "JOHN");
  for (const auto& c : cases) {
    // The terminal is shared by the cases and its beeps add up, so each case counts from here.
    const int beeps = term.beeps();
    for (auto k : c.keys) term.press(k);
    ASSERT_EQ(upd(rec, 3), End::kReturned) << keys();
    const auto& g = shot(0);
    const Origin o = form(g);
    // The message has 21 characters, so centring puts (30 - 21 + 1) / 2 = 5 blanks before it and 4
    // after.
    EXPECT_EQ(at(g, o, 4, 5, 30), centred30("Press Enter to Delete")) << keys();
    EXPECT_EQ(at(g, o, 6, 43, 30), std::string(30, ' ')) << "the cemetery name field is blank";
    EXPECT_EQ(at(g, o, 8, 21, 5), "SMITH");
    EXPECT_EQ(program.ACTION, c.action) << keys();
    EXPECT_EQ(graves().size(), c.deleted ? 0u : 1u) << keys();
    EXPECT_EQ(term.beeps() - beeps, c.beeps) << keys();
  }
  // The counter doesn't go back after a delete, so number 1 is not given out again.
  EXPECT_EQ(counter("12"), 1);
}

TEST_F(UpdGraves, AddGetsTheCountersNext) {
  add_cemetery("12", "ST MARY", 4);
  term.type("12").press("Enter").type("ANN").press("Enter").type("JONES").press("Enter").type("3");
  term.press({"Enter", "Enter", "Enter"}).press("C-Enter");
  ASSERT_EQ(upd(0, 1), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].show(),
            (StoredGrave{"12  ", 5, "JONES", "ANN", "J5200", " 3" + std::string(7, ' '),
                         std::string(9, ' '), "", 0, ""}
                 .show()));
  EXPECT_EQ(counter("12"), 5);
}

TEST_F(UpdGraves, LeftWithoutWriting) {
  add_cemetery("12", "ST MARY", 1);
  const int32_t rec = add_grave("12", 1, "SMITH", "JOHN");
  for (const char* way : {"Esc", "C-Esc"}) {
    term.press("Enter").type("MARY").press(way);
    // The Esc way gets three presses in all, Ctrl-Esc a single one.
    if (std::string_view(way) == "Esc") term.press({"Esc", "Esc"});
    ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
    // ACTION still holding 2 tells the caller that nothing was written.
    EXPECT_EQ(program.ACTION, 2) << way;
    EXPECT_EQ(graves()[0].first, "JOHN") << way;
  }
}

TEST_F(UpdGraves, MarkedNamesRefusedWithTheirTextBesideTheMessage) {
  struct Case {
    std::string remarks, message, name_text;
  };
  const Case cases[] = {
      {"WIFE *MARY *", "SPACE BEFORE ENDING \"*\"", "MARY "},
      {"SEE *MARY", "NO ENDING \"*\"", ""},
      {"*" + std::string(36, 'A') + "*", "THIS NAME IS > 35 CHARACTERS.", std::string(35, 'A')},
  };
  add_cemetery("12", "ST MARY", 1);
  for (const auto& c : cases) {
    const int32_t rec = add_grave("12", 1, "SMITH", "JOHN", c.remarks);
    const int beeps = term.beeps();
    term.press("C-Enter");  // the pass stops in the remarks
    ASSERT_EQ(upd(rec, 2), End::kKeysRanOut) << keys();
    const auto& g = last_shot();
    const Origin o = form(g);
    EXPECT_EQ(at(g, o, 4, 5, 30), centred30(c.message)) << c.remarks;
    EXPECT_EQ(at(g, o, 4, 36, 35), Text<35>(c.name_text).view()) << c.remarks;
    EXPECT_EQ(term.cursor().row + 1, o.row + 12)
        << c.remarks << ": the cursor stays in the remarks";
    EXPECT_EQ(term.beeps(), beeps + 1) << c.remarks;
    records::GET(program.FIELDATA, rec);
    EXPECT_EQ(program.FLD.REMARKS.str(), c.remarks) << "nothing written";
    records::DELETE(program.FIELDATA);
  }
}

TEST_F(UpdGraves, DiskFullAtOpeningOfAnAdd) {
  add_cemetery("12", "ST MARY", 1);
  // A single figure serves every later measurement, so the disk stays at 10 free bytes however
  // often the form asks.
  space_in_turn({10});
  term.press("C-Esc");  // leaves the disk-full notice
  ASSERT_EQ(upd(0, 1), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 1);
  // No key left over shows that something did wait for the Ctrl-Esc, rather than the form
  // returning without a notice.
  EXPECT_EQ(term.keys_left(), 0u);
  EXPECT_TRUE(graves().empty());
}

TEST_F(UpdGraves, UpdateFormShowsEveryItemAtItsPlace) {
  add_cemetery("12", "ST MARY", 5);
  const int32_t rec = full_grave();
  ASSERT_EQ(upd(rec, 2), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = find_window(g, kUpdTitle, 29);
  expect_places(g, o,
                {{1, 1, "╔"},
                 {1, 74, "╗"},
                 {3, 1, "╟─"},
                 {3, 74, "╢"},
                 {5, 1, "╟"},
                 {5, 74, "╢"},
                 {18, 1, "╚"},
                 {18, 74, "╝"},
                 {4, 5, centred30("Record will be Changed")},
                 {6, 3, "CEMETARY ID     :"},
                 {6, 21, "12  "},
                 {6, 36, "NAME :"},
                 {6, 43, std::string(30, ' ')},
                 {7, 3, "FIRST NAME      :"},
                 {7, 21, "JOHN HENRY          "},
                 {8, 3, "LAST NAME       :"},
                 {8, 21, "SMITH"},
                 {9, 3, "DATE OF BIRTH   :"},
                 {9, 21, " 5"},
                 {9, 24, "JAN"},
                 {9, 28, "1900"},
                 {9, 34, "DD MMM YYYY"},
                 {10, 3, "DATE OF DEATH   :"},
                 {10, 21, "12"},
                 {10, 24, "FEB"},
                 {10, 28, "1970"},
                 {10, 34, "DD MMM YYYY"},
                 {11, 3, "WAR VETERAN     :"},
                 {11, 21, "WW1     "},
                 {12, 3, "REMARKS         :"},
                 {13, 3, "SON *PETER*"}},
                "update form");
  EXPECT_EQ(attr_of(g, o.row + 5, o.column + 20), screen::attribute(screen::kWhite, screen::kBlue));
  EXPECT_TRUE(cursor_at(o, 6, 21)) << "input starts in the cemetery identifier";
}

// The confirm field of a delete: Ctrl-Enter confirms like Enter, Ctrl-Esc leaves like Esc.
TEST_F(UpdGraves, DeleteConfirmedOrLeftWithTheControlKeys) {
  struct Case {
    const char* key;
    int action;
    std::size_t left;
  };
  const Case cases[] = {{"C-Esc", 3, 1}, {"C-Enter", 0, 0}};
  add_cemetery("12", "ST MARY", 1);
  const int32_t rec = add_grave("12", 1, "SMITH", "JOHN", "WIFE *MARY*");
  for (const auto& c : cases) {
    term.press(c.key);
    ASSERT_EQ(upd(rec, 3), End::kReturned) << c.key << "; " << keys();
    EXPECT_EQ(program.ACTION, c.action) << c.key;
    EXPECT_EQ(graves().size(), c.left) << c.key << ": " << all_graves();
  }
  EXPECT_EQ(counter("12"), 1) << "no counter goes back";
}

// Numbers 1 and 2 of the cemetery are held by graves left behind: the update form tries each in
// turn and writes the grave under 3, whether it adds or moves it.
TEST_F(UpdGraves, UpdateRetriesPastEveryTakenNumber) {
  for (const int action : {1, 2}) {
    SCOPED_TRACE(action == 1 ? "adding" : "moving");
    records::SET(program.CEMT_KEY);
    while (records::NEXT(program.FIELDATA) == 0) records::DELETE(program.FIELDATA);
    records::SET(program.ID_KEY);
    while (records::NEXT(program.LOC_DAT) == 0) records::DELETE(program.LOC_DAT);
    add_cemetery("7", "OLD CHURCH", 0);
    add_cemetery("12", "ST MARY", 1);
    add_grave("7", 1, "LEFT", "ONE");
    add_grave("7", 2, "LEFT", "TWO");
    int32_t rec = 0;
    if (action == 1) {
      term.type("7").press("Enter").type("JOHN").press("Enter").type("SMITH").press("C-Enter");
    } else {
      rec = add_grave("12", 1, "SMITH", "JOHN");
      term.press({"Del", "Del"}).type("7").press("C-Enter");
    }
    ASSERT_EQ(upd(rec, action), End::kReturned) << keys();
    EXPECT_EQ(program.ACTION, 0);
    const auto stored = graves();
    ASSERT_EQ(stored.size(), 3u) << all_graves();
    EXPECT_EQ(stored[2].show(), (StoredGrave{"7   ", 3, "SMITH", "JOHN", "S5300",
                                             std::string(9, ' '), std::string(9, ' '), "", 0, ""}
                                     .show()));
    EXPECT_EQ(counter("7"), 3);
    EXPECT_EQ(counter("12"), 1);
  }
}

// A write that fails otherwise than by a taken number shows the halt box; Enter there returns
// from the update form as after a write, though the grave stands unchanged.
TEST_F(UpdGraves, UpdateHaltBoxPassedWithEnter) {
  add_cemetery("12", "ST MARY", 5);
  const int32_t rec = add_grave("12", 3, "SMITH", "JOHN");
  term.press("Enter").type("MARY").press("C-Enter");
  term.press("Enter");  // in the halt box
  bool armed = false;
  term.on_read = [&] {
    if (!armed && term.keys_left() == 2) {
      armed = true;
      faults.count_only(storage::FaultStorage::kWrite);
      faults.fail_at(1, tmb::kIoError, false);
    }
  };
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  term.on_read = {};
  faults.clear_fault();
  EXPECT_TRUE(faults.fault_fired());
  EXPECT_EQ(program.ACTION, 0);
  EXPECT_EQ(term.keys_left(), 0u);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].first, "JOHN") << "the change was not written";
  EXPECT_EQ(counter("12"), 5);
}

}  // namespace
}  // namespace tmb::field
