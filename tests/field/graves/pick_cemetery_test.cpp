// The grave forms reaching a cemetery through the cemetery list when the typed identifier
// finds none: picked, added from an empty list, left without a pick, and a grave whose
// cemetery is gone.
#include <string>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

class PickCemetery : public GraveTest {
 protected:
  End entr() { return run([&] { program.ENTR_GRAVES(); }); }
  End upd(int32_t recno) {
    return run([&] {
      ASSERT_EQ(records::GET(program.FIELDATA, recno), 0) << records::error_text();
      program.ACTION = 2;
      program.UPD_GRAVES();
    });
  }
  // The rest of a grave after field 2: first and last name, then Ctrl-Enter.
  void rest_of_grave() { term.type("JOHN").press("Enter").type("SMITH").press("C-Enter"); }
  bool list_shown(const screen::Grid& g) const { return find_window(g, "SELECT CEMETERY", 13).found(); }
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
  term.press("Esc");                              // no pick
  ASSERT_EQ(upd(rec), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = find_window(g, "UPDATE GRAVES DATA", 29);
  EXPECT_EQ(at(g, o, 6, 21, 4), "9   ");
  EXPECT_EQ(at(g, o, 6, 43, 30), std::string(30, ' '));
  EXPECT_TRUE(cursor_at(o, 6, 21));
  EXPECT_EQ(program.ACTION, 2);
  EXPECT_EQ(graves()[0].show(),
            (StoredGrave{"7   ", 4, "SMITH", "JOHN", "     ", std::string(9, ' '), std::string(9, ' '), "", 0, ""}
                 .show()));
  EXPECT_EQ(counter("7"), 10);
}

}  // namespace
}  // namespace tmb::field
