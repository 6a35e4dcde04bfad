// The grave update form called as the list by name calls it: a change, a move to another
// cemetery and back, a delete, an add, a taken number, the marked-name check and a full disk.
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
  // Reads the grave and calls the form with `action`, as the list does.
  End upd(int32_t recno, int action) {
    return run([&] {
      if (recno != 0) {
        // A failed assertion leaves only this lambda: the form is skipped and run still answers
        // kReturned, though the test is marked as failed.
        ASSERT_EQ(records::GET(program.FIELDATA, recno), 0) << records::error_text();
      } else {
        // Record number 0 stands for an add: the form starts from a cleared record instead of a
        // stored grave.
        records::clear_variable(program.FIELDATA);
        records::GET(program.FIELDATA, 0);
      }
      // The tests pass 1 for an add, 2 for a change and 3 for a delete. The form sets ACTION to 0
      // when it has written or deleted, and leaves the request as it was when the user backs out.
      program.ACTION = static_cast<int16_t>(action);
      program.UPD_GRAVES();
    });
  }
  // Counts back from the latest shot, 0 being the last one. `back` must be smaller than the number
  // of shots, because the subtraction is unsigned.
  const screen::Grid& shot(std::size_t back) const { return term.shots()[term.shots().size() - 1 - back]; }
  Origin form(const screen::Grid& g) const { return find_window(g, kTitle, kTitleColumn); }
  // Field 2 emptied and `id` typed into it.
  void retype_cemetery(const std::string& id) { term.press({"Del", "Del", "Del", "Del"}).type(id); }
};

TEST_F(UpdGraves, ChangeKeepsNumberAndCounterAndRecodesTheLastName) {
  add_cemetery("12", "ST MARY", 5);
  const int32_t rec = add_grave("12", 3, "SMITH", "JOHN", "SON *PETER*");
  // Two Enters pass the cemetery identifier and the first name, so the typing lands in the last
  // name.
  term.press({"Enter", "Enter"}).type("SMYTHE").press("C-Enter");
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  // add_grave leaves the soundex blank, so S5300 can only come from the form: S, 5 for M, 3 for T,
  // then zeros up to five characters.
  EXPECT_EQ(stored[0].show(),
            (StoredGrave{"12  ", 3, "SMYTHE", "JOHN", "S5300", std::string(9, ' '), std::string(9, ' '), "", 0,
                         "SON *PETER*"}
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
  // Stored directly, this grave takes number 1 while the counter of cemetery 7 stays at 0. The
  // form's first choice, 0 + 1, is therefore taken and it has to go on to 2.
  add_grave("7", 1, "LEFT", "BEHIND");
  const int32_t rec = add_grave("12", 1, "SMITH", "JOHN");
  retype_cemetery("7");
  term.press("C-Enter");
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 2u) << all_graves();
  // graves() lists by cemetery and number, so the moved grave comes second, after LEFT with number
  // 1.
  EXPECT_EQ(stored[1].show(),
            (StoredGrave{"7   ", 2, "SMITH", "JOHN", "S5300", std::string(9, ' '), std::string(9, ' '), "", 0, ""}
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
  // The first Enter completes the day and the others move on through the date before Ctrl-Enter
  // finishes the form.
  term.press({"Enter", "Enter", "Enter"}).press("C-Enter");
  ASSERT_EQ(upd(0, 1), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  // The typed day "3" is stored right-justified as " 3", followed by seven blanks for the month
  // and year. JONES gives J5200: 5 for N, 2 for S.
  EXPECT_EQ(stored[0].show(),
            (StoredGrave{"12  ", 5, "JONES", "ANN", "J5200", " 3" + std::string(7, ' '), std::string(9, ' '), "", 0,
                         ""}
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
    // Each round stores its grave under the same cemetery and number, which works because the
    // round before deleted its own.
    const int32_t rec = add_grave("12", 1, "SMITH", "JOHN", c.remarks);
    const int beeps = term.beeps();
    term.press("C-Enter");  // the pass stops in the remarks
    ASSERT_EQ(upd(rec, 2), End::kKeysRanOut) << keys();
    const auto& g = last_shot();
    const Origin o = form(g);
    // The longest message here has 29 characters, so one blank stands before it. The ">>" that
    // marked_name_message puts after it is not expected on the line.
    EXPECT_EQ(at(g, o, 4, 5, 30), centred30(c.message)) << c.remarks;
    EXPECT_EQ(at(g, o, 4, 36, 35), Text<35>(c.name_text).view()) << c.remarks;
    // The cursor counts rows from 0 and the window from 1, so this is row 13 of the window.
    EXPECT_EQ(term.cursor().row + 1, o.row + 12) << c.remarks << ": the cursor stays in the remarks";
    EXPECT_EQ(term.beeps(), beeps + 1) << c.remarks;
    // Reading the grave again replaces what the form left in the record, so the remarks compared
    // are those on disk. It also makes this grave the one DELETE removes.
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

}  // namespace
}  // namespace tmb::field
