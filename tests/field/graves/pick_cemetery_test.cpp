// The grave forms reaching a cemetery through the cemetery list when the typed identifier
// finds none: picked, added from an empty list, left without a pick, a grave whose cemetery
// is gone, the pick found again by the completion pass, and ACTION lent to the list and
// given back.
#include <string>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

class PickCemetery : public GraveTest {
 protected:
  using GraveTest::upd;
  End upd(int32_t recno) { return upd(recno, 2); }
  // The rest of a grave after field 2: first and last name, then Ctrl-Enter.
  void rest_of_grave() { term.type("JOHN").press("Enter").type("SMITH").press("C-Enter"); }
  bool list_shown(const screen::Grid& g) const {
    return find_window(g, "SELECT CEMETERY", 13).found();
  }
};

TEST_F(PickCemetery, IdentifierWithALeadingBlankReachedThroughTheList) {
  add_cemetery(" 12", "ENTERED BY NUMBER", 3);
  term.type("12").press("Enter");
  term.press("Enter");  // picks the cemetery under the bar
  rest_of_grave();
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, " 12 ");
  EXPECT_EQ(stored[0].number, 4);
  EXPECT_EQ(counter(" 12"), 4);
  const auto& g = last_shot();
  const Origin o = find_window(g, "ENTER GRAVES DATA", 30);
  EXPECT_EQ(at(g, o, 6, 21, 4), " 12 ") << "field 2 shows the stored identifier";
  EXPECT_EQ(at(g, o, 6, 44, 30), Text<30>("ENTERED BY NUMBER").view());
  EXPECT_EQ(program.ACTION, 5) << "the list gave ACTION back";
}

TEST_F(PickCemetery, ListOpensAtTheFirstCemeteryAfterTheTypedOne) {
  add_cemetery("10", "TEN");
  add_cemetery("20", "TWENTY", 7);
  add_cemetery("30", "THIRTY");
  term.type("15").press("Enter");
  term.press("Enter");  // the bar stands on 20
  rest_of_grave();
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, "20  ");
  EXPECT_EQ(stored[0].number, 8);
  EXPECT_EQ(counter("20"), 8);
}

TEST_F(PickCemetery, BlankIdentifierAlwaysOpensTheList) {
  add_cemetery("12", "ST MARY");
  term.press("Enter");
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  EXPECT_TRUE(list_shown(last_shot()));
}

TEST_F(PickCemetery, LeftWithoutAPickKeepsTheTypedText) {
  add_cemetery("12", "ST MARY", 2);
  term.type("99").press("Enter");
  term.press("Esc");  // leaves the list
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  EXPECT_FALSE(list_shown(g));
  const Origin o = find_window(g, "ENTER GRAVES DATA", 30);
  EXPECT_EQ(at(g, o, 6, 21, 4), "99  ");
  EXPECT_EQ(at(g, o, 6, 44, 30), std::string(30, ' '));
  EXPECT_TRUE(cursor_at(o, 6, 21)) << "the cursor stays in field 2";
  EXPECT_EQ(at(g, o, 4, 6, 30), centred30("Adding Records - ESC to Exit"));
  EXPECT_EQ(program.ACTION, 5);
  EXPECT_EQ(counter("12"), 2);
}

TEST_F(PickCemetery, EmptyCemeteryFileOpensTheAddFormAndTheGraveBelongsToTheNewOne) {
  term.type("5").press("Enter");
  // The cemetery form of the empty list: identifier, name, location, then the list's Enter.
  term.type("5").press("Enter").type("HILL TOP").press("C-Enter");
  term.press("Enter");
  rest_of_grave();
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, "5   ");
  EXPECT_EQ(stored[0].number, 1);
  EXPECT_EQ(counter("5"), 1);
}

TEST_F(PickCemetery, UpdateOfAGraveWhoseCemeteryWasDeleted) {
  add_cemetery("7", "OLD CHURCH", 10);
  const int32_t rec = add_grave("12", 4, "SMITH", "JOHN");
  term.press("C-Enter");  // the pass finds no cemetery 12: the list opens on 7
  term.press("Enter");
  ASSERT_EQ(upd(rec), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, "7   ");
  EXPECT_EQ(stored[0].number, 11);
  EXPECT_EQ(counter("7"), 11);
}

TEST_F(PickCemetery, UpdateLeftWithoutAPickChangesNothing) {
  add_cemetery("7", "OLD CHURCH", 10);
  const int32_t rec = add_grave("7", 4, "SMITH", "JOHN");
  term.press({"Del"}).type("9").press("Enter");  // "9   " finds nothing
  term.press("Esc");                             // no pick
  ASSERT_EQ(upd(rec), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = find_window(g, "UPDATE GRAVES DATA", 29);
  EXPECT_EQ(at(g, o, 6, 21, 4), "9   ");
  EXPECT_EQ(at(g, o, 6, 43, 30), std::string(30, ' '));
  EXPECT_TRUE(cursor_at(o, 6, 21));
  EXPECT_EQ(program.ACTION, 2);
  EXPECT_EQ(graves()[0].show(), (StoredGrave{"7   ", 4, "SMITH", "JOHN", "     ",
                                             std::string(9, ' '), std::string(9, ' '), "", 0, ""}
                                     .show()));
  EXPECT_EQ(counter("7"), 10);
}

// Whoever lends ACTION to the cemetery list gets it back: the list runs with 4, the form goes on
// with its own code, and the update form's write is still the one it was called for.
TEST_F(PickCemetery, CemeteryListBorrowsActionAndGivesItBack) {
  struct Case {
    const char* what;
    int action;  // 5: the entry form
    std::size_t graves;
  };
  const Case cases[] = {
      {"entry form", 5, 1}, {"update form adding", 1, 2}, {"update form changing", 2, 2}};
  add_cemetery("20", "TWENTY", 7);
  int32_t rec = 0;
  for (const auto& c : cases) {
    lent.clear();
    watch_action();
    if (c.action == 2) {
      term.press({"Del", "Del"}).type("99").press("Enter");  // not found: the list opens on 20
      term.press("Enter");                                   // picked
      term.press("Enter");                                   // field 3: the form's own code again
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
  EXPECT_EQ(stored[0].show(), (StoredGrave{"20  ", 8, "SMITH", "JOHN", "S5300", std::string(9, ' '),
                                           std::string(9, ' '), "", 0, ""}
                                   .show()));
  EXPECT_EQ(stored[1].number, 9) << all_graves();
  EXPECT_EQ(counter("20"), 9);
}

// The picked cemetery stands in field 2 as stored, so the pass before the write finds it
// directly: the list opens once.
TEST_F(PickCemetery, UpdatePickIsFoundAgainByThePass) {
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
TEST_F(PickCemetery, ListOpenedDuringAPassThenTheGraveIsAdded) {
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
  EXPECT_EQ(stored[0].show(), (StoredGrave{"20  ", 8, "SMITH", "JOHN", "S5300", std::string(9, ' '),
                                           std::string(9, ' '), "", 0, ""}
                                   .show()));
  EXPECT_EQ(counter("20"), 8);
  const auto& g = last_shot();
  const Origin o = find_window(g, kEntrTitle, 30);
  EXPECT_EQ(at(g, o, 6, 21, 4), "20  ");
  EXPECT_EQ(at(g, o, 7, 21, 4), "    ") << "cleared for the next grave";
  EXPECT_EQ(program.ACTION, 5);
}

}  // namespace
}  // namespace tmb::field
