// Both grave forms checked once more on what a user meets: every field at its place, the entry
// options that differ between the forms, ACTION lent to the cemetery list and given back,
// numbers taken more than once, a full disk after a refused grave, the name text field after
// the asterisks are gone, and a halt box passed in the update form.
#include <string>
#include <utility>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

constexpr const char* kEntrTitle = "ENTER GRAVES DATA";
constexpr const char* kUpdTitle = "UPDATE GRAVES DATA";
constexpr const char* kListTitle = "SELECT CEMETERY";

// A place of a form and the text expected there.
struct Place {
  int row, column;
  std::string text;
};

class AuditGraves : public GraveTest {
 protected:
  End entr() { return run([&] { program.ENTR_GRAVES(); }); }
  // The grave read by its record number (or a cleared buffer for an add), then the form.
  End upd(int32_t recno, int action) {
    return run([&] {
      if (recno != 0) {
        ASSERT_EQ(records::GET(program.FIELDATA, recno), 0) << records::error_text();
      } else {
        records::clear_variable(program.FIELDATA);
        records::GET(program.FIELDATA, 0);
      }
      program.ACTION = static_cast<int16_t>(action);
      program.UPD_GRAVES();
    });
  }
  int32_t full_grave() {
    records::clear_variable(program.FIELDATA);
    auto& f = program.FLD;
    f.CEMETERY_NUM = "12";
    f.ADD_NUM = 3;
    f.FIRST_NAME = "JOHN HENRY";
    f.LAST_NAME = "SMITH";
    f.DAY_OF_BIRTH = " 5";
    f.MON_OF_BIRTH = "JAN";
    f.YR_OF_BIRTH = "1900";
    f.DAY_OF_DEATH = "12";
    f.MON_OF_DEATH = "FEB";
    f.YR_OF_DEATH = "1970";
    f.WAR_VETERAN = "WW1";
    f.REMARKS = "SON *PETER*";
    EXPECT_EQ(records::ADD(program.FIELDATA), 0) << records::error_text();
    const int32_t recno = records::POINTER(program.FIELDATA);
    records::clear_variable(program.FIELDATA);
    return recno;
  }
  void expect_places(const screen::Grid& g, Origin o, const std::vector<Place>& places, const char* form) {
    ASSERT_TRUE(o.found()) << form << " not on the screen";
    for (const auto& p : places) {
      int width = 0;  // screen columns: one for each character, however many bytes it takes
      for (const char ch : p.text) width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      EXPECT_EQ(at(g, o, p.row, p.column, width), p.text)
          << form << " at row " << p.row << ", column " << p.column;
    }
  }
  // ACTION as it stood at each key read, with the name of the window on top.
  std::vector<std::pair<bool, int>> lent;  // (cemetery list on the screen, ACTION)
  void watch_action() {
    term.on_read = [&] {
      lent.emplace_back(find_window(term.grid(), kListTitle, 13).found(), program.ACTION);
    };
  }
  std::string lent_text() const {
    std::string s;
    for (const auto& [list, action] : lent) s += (list ? "list:" : "form:") + std::to_string(action) + " ";
    return s;
  }
};

TEST_F(AuditGraves, UpdateFormShowsEveryItemAtItsPlace) {
  add_cemetery("12", "ST MARY", 5);
  const int32_t rec = full_grave();
  ASSERT_EQ(upd(rec, 2), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = find_window(g, kUpdTitle, 29);
  expect_places(g, o,
                {{1, 1, "╔"}, {1, 74, "╗"}, {3, 1, "╟─"}, {3, 74, "╢"}, {5, 1, "╟"}, {5, 74, "╢"},
                 {18, 1, "╚"}, {18, 74, "╝"},
                 {4, 5, centred30("Record will be Changed")},
                 {6, 3, "CEMETARY ID     :"}, {6, 21, "12  "}, {6, 36, "NAME :"}, {6, 43, std::string(30, ' ')},
                 {7, 3, "FIRST NAME      :"}, {7, 21, "JOHN HENRY          "},
                 {8, 3, "LAST NAME       :"}, {8, 21, "SMITH"},
                 {9, 3, "DATE OF BIRTH   :"}, {9, 21, " 5"}, {9, 24, "JAN"}, {9, 28, "1900"},
                 {9, 34, "DD MMM YYYY"},
                 {10, 3, "DATE OF DEATH   :"}, {10, 21, "12"}, {10, 24, "FEB"}, {10, 28, "1970"},
                 {10, 34, "DD MMM YYYY"},
                 {11, 3, "WAR VETERAN     :"}, {11, 21, "WW1     "},
                 {12, 3, "REMARKS         :"}, {13, 3, "SON *PETER*"}},
                "update form");
  EXPECT_EQ(attr_of(g, o.row + 5, o.column + 20), screen::attribute(screen::kWhite, screen::kBlue));
  EXPECT_TRUE(cursor_at(o, 6, 21)) << "input starts in the cemetery identifier";
}

TEST_F(AuditGraves, EntryFormShowsEveryFieldAtItsPlace) {
  add_cemetery("12", "ST MARY", 5);
  // A whole grave whose remarks are refused, so that the form stands with every field filled.
  term.type("12").press("Enter").type("JOHN HENRY").press("Enter").type("SMITH").press("Enter");
  term.type("5").press("Enter").type("JAN").type("1900").press("Enter");
  term.type("12").type("FEB").type("1970").press("Enter");
  term.type("WW1").press("Enter").type("SEE *PETER").press("Tab");
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = find_window(g, kEntrTitle, 30);
  expect_places(g, o,
                {{1, 1, "╔"}, {1, 75, "╗"}, {3, 75, "╢"}, {5, 1, "╟"}, {18, 1, "╚"}, {18, 75, "╝"},
                 {4, 6, centred30("NO ENDING \"*\"")},
                 {6, 21, "12  "}, {6, 44, std::string(Text<30>("ST MARY").view())},
                 {7, 21, "JOHN HENRY          "}, {8, 21, "SMITH"},
                 {9, 21, " 5"}, {9, 24, "JAN"}, {9, 28, "1900"},
                 {10, 21, "12"}, {10, 24, "FEB"}, {10, 28, "1970"},
                 {11, 21, "WW1     "}, {13, 4, "SEE *PETER"}},
                "entry form");
  EXPECT_TRUE(graves().empty()) << all_graves();
}

// The two forms declare their year and day fields with different options: the entry form's
// years are left-justified and overwritten, the update form's years take inserted characters
// and its days keep a leading blank as typed.
TEST_F(AuditGraves, YearsAndDaysTakeTheirFormsOptions) {
  add_cemetery("12", "ST MARY", 5);
  // Entry form: a year typed after a blank loses the blank.
  term.type("12").press("Enter").type("ANN").press("Enter").type("JONES").press("Enter");
  term.press({"Enter", "Enter"}).type(" 190").press("C-Enter");
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].born, std::string(5, ' ') + "190 ") << "entry form, year typed as \" 190\"";

  // Update form: a character typed at the start of the year "190" is put in front of it.
  const int32_t rec = add_grave("12", 9, "KING");
  records::GET(program.FIELDATA, rec);
  program.FLD.YR_OF_DEATH = "190";
  ASSERT_EQ(records::PUT(program.FIELDATA), 0);
  for (int i = 0; i < 8; ++i) term.press("Enter");  // to the year of death
  term.type("8").press("C-Enter");
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  ASSERT_TRUE(records::GET(program.FIELDATA, rec) == 0);
  EXPECT_EQ(std::string(program.FLD.YR_OF_DEATH.view()), "8190") << "update form, 8 typed before \"190\"";
}

// Whoever lends ACTION to the cemetery list gets it back: the list runs with 4, the form goes on
// with its own code, and the update form's write is still the one it was called for.
TEST_F(AuditGraves, CemeteryListBorrowsActionAndGivesItBack) {
  struct Case {
    const char* what;
    int action;  // 5: the entry form
    std::size_t graves;
  };
  const Case cases[] = {{"entry form", 5, 1}, {"update form adding", 1, 2}, {"update form changing", 2, 2}};
  add_cemetery("20", "TWENTY", 7);
  int32_t rec = 0;
  for (const auto& c : cases) {
    lent.clear();
    watch_action();
    if (c.action == 2) {
      term.press({"Del", "Del"}).type("99").press("Enter");  // not found: the list opens on 20
      term.press("Enter");                                    // picked
      term.press("Enter");                                    // field 3: the form's own code again
      term.press("C-Enter");
    } else {
      term.type("99").press("Enter").press("Enter");
      term.type("JOHN").press("Enter").type("SMITH").press("C-Enter");
    }
    const End end = c.action == 5 ? entr() : upd(c.action == 1 ? 0 : rec, c.action);
    term.on_read = {};
    EXPECT_EQ(end, c.action == 5 ? End::kKeysRanOut : End::kReturned) << c.what << "; " << keys();
    bool list_seen = false;
    for (const auto& [list, action] : lent) {
      if (list) {
        list_seen = true;
        EXPECT_EQ(action, 4) << c.what << ": " << lent_text();
      }
    }
    EXPECT_TRUE(list_seen) << c.what << ": " << lent_text();
    ASSERT_FALSE(lent.empty());
    EXPECT_FALSE(lent.back().first) << c.what;
    if (c.action == 5) {
      EXPECT_EQ(lent.back().second, 5) << c.what << ": " << lent_text();
      EXPECT_EQ(program.ACTION, 5) << c.what;
    } else {
      EXPECT_EQ(program.ACTION, 0) << c.what << ": written";
    }
    const auto stored = graves();
    ASSERT_EQ(stored.size(), c.graves) << c.what << ": " << all_graves();
    if (c.action == 5) {
      // The grave's record number, for the change below.
      records::SET(program.CEMT_KEY);
      records::NEXT(program.FIELDATA);
      rec = records::POINTER(program.FIELDATA);
    }
  }
  // The change kept its cemetery (the pick found the same one): no new number.
  const auto stored = graves();
  EXPECT_EQ(stored[0].show(),
            (StoredGrave{"20  ", 8, "SMITH", "JOHN", "S5300", std::string(9, ' '), std::string(9, ' '), "", 0, ""}
                 .show()));
  EXPECT_EQ(stored[1].number, 9) << all_graves();
  EXPECT_EQ(counter("20"), 9);
}

// The picked cemetery stands in field 2 as stored, so the pass before the write finds it
// directly: the list opens once.
TEST_F(AuditGraves, UpdatePickIsFoundAgainByThePass) {
  add_cemetery(" 12", "ENTERED BY NUMBER", 3);
  add_cemetery("7", "OLD CHURCH", 1);
  const int32_t rec = add_grave("7", 1, "SMITH", "JOHN");
  // "12  " finds nothing: the list opens with the bar on 7, the one above is " 12".
  term.press("Del").type("12").press("Enter");
  term.press({"Up", "Enter"});  // picked
  term.press("C-Enter");
  int openings = 0;
  bool shown = false;
  term.on_read = [&] {
    const bool now = find_window(term.grid(), kListTitle, 13).found();
    openings += now && !shown;
    shown = now;
  };
  ASSERT_EQ(upd(rec, 2), End::kReturned) << keys();
  term.on_read = {};
  EXPECT_EQ(openings, 1) << "the list opened once; " << keys();
  const auto& picked = term.shots()[term.shots().size() - 1];
  const Origin o = find_window(picked, kUpdTitle, 29);
  EXPECT_EQ(at(picked, o, 6, 21, 4), " 12 ") << "field 2 shows the stored identifier";
  EXPECT_EQ(at(picked, o, 6, 43, 30), std::string(Text<30>("ENTERED BY NUMBER").view()));
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, " 12 ");
  EXPECT_EQ(stored[0].number, 4);
  EXPECT_EQ(counter(" 12"), 4);
  EXPECT_EQ(counter("7"), 1);
}

// The cemetery list opened by the pass that Ctrl-Enter starts: the pick goes into field 2, the
// pass goes on, the full pass before the write finds the picked cemetery directly, and the
// grave is added without another key.
TEST_F(AuditGraves, ListOpenedDuringAPassThenTheGraveIsAdded) {
  add_cemetery("20", "TWENTY", 7);
  term.type("20").press("Enter").type("JOHN").press("Enter").type("SMITH").press("Enter");
  term.press({"Up", "Up", "Up", "Del", "Del"}).type("99").press("C-Enter");  // "99" finds nothing
  term.press("Enter");  // the list stands on 20: picked
  int openings = 0;
  bool shown = false;
  term.on_read = [&] {
    const bool now = find_window(term.grid(), kListTitle, 13).found();
    openings += now && !shown;
    shown = now;
  };
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  term.on_read = {};
  EXPECT_EQ(openings, 1) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].show(),
            (StoredGrave{"20  ", 8, "SMITH", "JOHN", "S5300", std::string(9, ' '), std::string(9, ' '), "", 0, ""}
                 .show()));
  EXPECT_EQ(counter("20"), 8);
  const auto& g = last_shot();
  const Origin o = find_window(g, kEntrTitle, 30);
  EXPECT_EQ(at(g, o, 6, 21, 4), "20  ");
  EXPECT_EQ(at(g, o, 7, 21, 4), "    ") << "cleared for the next grave";
  EXPECT_EQ(program.ACTION, 5);
}

// The confirm field of a delete: Ctrl-Enter confirms like Enter, Ctrl-Esc leaves like Esc.
TEST_F(AuditGraves, DeleteConfirmedOrLeftWithTheControlKeys) {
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
TEST_F(AuditGraves, UpdateRetriesPastEveryTakenNumber) {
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
    EXPECT_EQ(stored[2].show(),
              (StoredGrave{"7   ", 3, "SMITH", "JOHN", "S5300", std::string(9, ' '), std::string(9, ' '), "", 0, ""}
                   .show()));
    EXPECT_EQ(counter("7"), 3);
    EXPECT_EQ(counter("12"), 1);
  }
}

// The free-space check follows the counter and comes before the grave's result: a grave refused
// as taken on a disk just filled closes the form at once, the counter moved on.
TEST_F(AuditGraves, DiskFullAfterATakenNumberClosesAtOnce) {
  add_cemetery("12", "ST MARY", 0);
  add_grave("12", 1, "OLDER");
  space_in_turn({5000, 900});
  term.type("12").press("Enter").type("JOHN").press("Enter").type("SMITH").press("C-Enter");
  term.press("C-Esc");  // leaves the disk-full notice
  ASSERT_EQ(entr(), End::kReturned) << keys();
  EXPECT_EQ(term.keys_left(), 0u);
  EXPECT_EQ(program.ACTION, 5);
  EXPECT_TRUE(find_window(last_shot(), "THIS DATA DISK IS FULL!", 10).found());
  EXPECT_EQ(graves().size(), 1u) << all_graves();
  EXPECT_EQ(counter("12"), 1);
}

// Remarks cleared of every asterisk are accepted and examine no name, so the name text field
// keeps the text of the refused name.
TEST_F(AuditGraves, AsterisksRemovedAfterARefusal) {
  add_cemetery("12", "ST MARY", 0);
  for (const bool entry : {true, false}) {
    SCOPED_TRACE(entry ? "entry form" : "update form");
    const int beeps = term.beeps();
    int32_t rec = 0;
    if (entry) {
      term.type("12").press("Enter").type("JOHN").press("Enter").type("SMITH").press("Enter");
      for (int i = 0; i < 7; ++i) term.press("Enter");
      term.type("WIFE *MARY *").press("Tab");
    } else {
      rec = add_grave("12", 5, "SMITH", "JOHN", "WIFE *MARY *");
      term.press("C-Enter");
    }
    // Back over "*MARY *" and on with plain text.
    term.press("End");
    for (int i = 0; i < 7; ++i) term.press("Backspace");
    term.type("MARY").press("Tab");
    const End end = entry ? entr() : upd(rec, 2);
    ASSERT_EQ(end, entry ? End::kKeysRanOut : End::kReturned) << keys();
    EXPECT_EQ(term.beeps(), beeps + 1);
    const auto& g = last_shot();
    const Origin o = entry ? find_window(g, kEntrTitle, 30) : find_window(g, kUpdTitle, 29);
    // The update form has closed; its last screen before the write is the one before the end.
    const auto& shown = entry ? g : term.shots()[term.shots().size() - 1];
    const Origin so = entry ? o : find_window(shown, kUpdTitle, 29);
    if (so.found()) {
      EXPECT_EQ(at(shown, so, 4, entry ? 37 : 36, 35), std::string(Text<35>("MARY ").view())) << "the name text stays";
    }
    bool written = false;
    for (const auto& s : graves()) written = written || s.remarks == "WIFE MARY";
    EXPECT_TRUE(written) << all_graves();
  }
}

// A write that fails otherwise than by a taken number shows the halt box; Enter there returns
// from the update form as after a write, though the grave stands unchanged.
TEST_F(AuditGraves, UpdateHaltBoxPassedWithEnter) {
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
