// The field program's cemetery list: its screen, browse and pick mode, and the cemetery form
// it opens for an empty list, Enter, Ctrl-Enter and Del.
#include <fstream>
#include <iterator>

#include "../support.h"
#include "platform/records/file.h"

namespace tmb::field {
namespace {

using records::POINTER;

// Each test scripts keys on the terminal, runs the list and reads the recorded screens and the
// record buffer. A screen is kept for each key the program asks for, so shots()[n] is what stood
// there when key n + 1 was read. kKeysRanOut means the list was still waiting for a key, kReturned
// that it closed by itself.
class CemeteryList : public FieldTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_detail();
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_detail();
  }

  // The buffer is cleared first so that fields not set here do not carry over from the record
  // added before.
  int32_t add(const std::string& id, const std::string& name) {
    records::clear_variable(program.LOC_DAT);
    program.LDT.CEMT_ID_NUM = id;
    program.LDT.CEMT_NAME = name;
    EXPECT_EQ(records::ADD(program.LOC_DAT), 0) << id << ": " << records::error_detail();
    return POINTER(program.LOC_DAT);
  }
  // Neither the order of adding nor the order of names matches the order of identifiers, so a list
  // showing 10, 20, 30 can only be sorted by identifier.
  void add_three() {
    add("20", "SAINT MARY");
    add("10", "OLD TOWN");
    add("30", "HILLSIDE");
  }
  // Adding leaves the last cemetery current and in the buffer. Dropping both makes sure that
  // whatever a test finds there afterwards came from the list.
  void no_current_record() {
    records::GET(program.LOC_DAT, 0);
    records::clear_variable(program.LOC_DAT);
  }
  // The stored name of the cemetery with identifier `id`, "(none)" when there is none.
  std::string stored_name(const std::string& id) {
    // The lookup goes through the shared record buffer and overwrites it, so check the buffer's
    // own contents before calling this.
    program.LDT.CEMT_ID_NUM = id;
    if (records::GET(program.LOC_DAT, program.ID_KEY) != 0) return "(none)";
    return program.LDT.CEMT_NAME.str();
  }

  // Where the list's window stands on a screen: the display place of its (1,1).
  static std::pair<int, int> window_of(const screen::Grid& g) {
    // The title starts at row 2, column 13 of the window, hence one row up and 12 columns left: a
    // title at (6, 33) gives (5, 21). Columns are found by comparing cells, because box characters
    // take several bytes and an offset from find would not be a column. Screen places count from
    // 1, so {0, 0} can stand for no list.
    for (int r = 1; r <= screen::kRows; ++r) {
      if (row_of(g, r).find("SELECT CEMETERY") == std::string::npos) continue;
      for (int c = 1; c + 14 <= screen::kColumns; ++c)
        if (text_of(g, r, c, 15) == "SELECT CEMETERY") return {r - 1, c - 12};
    }
    return {0, 0};
  }
  // Window text of a screen, (row, column) in the list's window.
  static std::string in_window(const screen::Grid& g, int row, int column, int width) {
    const auto [r, c] = window_of(g);
    return text_of(g, r + row - 1, c + column - 1, width);
  }
  // The identifiers on the 8 list rows.
  static std::string page(const screen::Grid& g) {
    // List row i is window row 4 + i, with the identifier in columns 3 to 6. An empty row gives
    // "_" and every entry is followed by a blank, so three cemeteries read "10 20 30 _ _ _ _ _ ".
    std::string out;
    for (int i = 1; i <= 8; ++i) {
      std::string id = in_window(g, 4 + i, 3, 4);
      while (!id.empty() && id.back() == ' ') id.pop_back();
      out += (id.empty() ? "_" : id) + " ";
    }
    return out;
  }
  // The list row under the bar, 0 for none.
  static int bar_row(const screen::Grid& g) {
    const auto [r, c] = window_of(g);
    // The title row's colour serves as the plain one. Column 2 is the first cell inside the frame,
    // which the bar also covers, so the first list row that differs there is the one under the
    // bar.
    const uint8_t plain = attr_of(g, r + 1, c + 1);
    for (int i = 1; i <= 8; ++i)
      if (attr_of(g, r + 3 + i, c + 1) != plain) return i;
    return 0;
  }
  // A list row as shown from its identifier's column: identifier, a blank, name.
  static std::string list_row(const std::string& id, const std::string& name) {
    // The result is 4 + 1 + 30 = 35 cells wide, the width to ask of in_window from column 3.
    return (id + "    ").substr(0, 4) + " " + (name + std::string(30, ' ')).substr(0, 30);
  }
  static bool shows(const screen::Grid& g, const std::string& text) {
    for (int r = 1; r <= screen::kRows; ++r)
      if (row_of(g, r).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(CemeteryList, ScreenShowsIdentifiersAndNamesInKeyOrderUnderTheBar) {
  add_three();
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kKeysRanOut);
  const screen::Grid& g = last_shot();
  ASSERT_NE(window_of(g).first, 0) << "no list on screen";
  EXPECT_EQ(in_window(g, 1, 1, 39), "╔═════════════════════════════════════╗");
  EXPECT_EQ(in_window(g, 2, 1, 39), "║           SELECT CEMETERY           ║");
  EXPECT_EQ(in_window(g, 3, 1, 39), "╟─────────────────────────────────────╢");
  EXPECT_EQ(in_window(g, 4, 1, 39), "║ ID  NAME                            ║");
  EXPECT_EQ(in_window(g, 5, 1, 39), "║ 10   OLD TOWN                       ║");
  EXPECT_EQ(in_window(g, 6, 1, 39), "║ 20   SAINT MARY                     ║");
  EXPECT_EQ(in_window(g, 7, 1, 39), "║ 30   HILLSIDE                       ║");
  for (int r = 8; r <= 12; ++r)
    EXPECT_EQ(in_window(g, r, 2, 37), std::string(37, ' ')) << "window row " << r;
  EXPECT_EQ(in_window(g, 13, 1, 39), "╚═════════════════════════════════════╝");
  EXPECT_EQ(bar_row(g), 1);
  const auto [r, c] = window_of(g);
  EXPECT_EQ(attr_of(g, r + 4, c + 1), attr_of(g, r + 4, c + 37)) << "the bar spans 37 columns";
  EXPECT_NE(attr_of(g, r + 4, c + 38), attr_of(g, r + 4, c + 37)) << "the bar spans 37 columns";
  EXPECT_EQ(attr_of(g, r + 1, c + 5), screen::attribute(screen::kWhite, screen::kBlue));
  EXPECT_FALSE(term.cursor().visible);
}

TEST_F(CemeteryList, EnterChangesANameThroughTheCemeteryForm) {
  add_three();
  no_current_record();
  // Enter on OLD TOWN; in the form: the identifier kept, the name overwritten, accepted at once.
  term.press({"Enter", "Enter"}).type("NEW TOWN").press({"C-Enter"});
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kKeysRanOut) << keys();
  EXPECT_TRUE(shows(term.shots()[1], "Record will be Changed")) << "the change form did not open";
  EXPECT_EQ(in_window(last_shot(), 5, 3, 35), list_row("10", "NEW TOWN")) << keys();
  EXPECT_EQ(bar_row(last_shot()), 1);
  EXPECT_EQ(stored_name("10"), "NEW TOWN");
}

TEST_F(CemeteryList, ChangedIdentifierMovesTheRowAndTheBarFollows) {
  add_three();
  // Enter has already opened the form, so both Del keys erase the digits of "10" there instead of
  // asking the list to delete.
  term.press({"Enter", "Del", "Del"}).type("40").press({"C-Enter"});
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kKeysRanOut) << keys();
  EXPECT_EQ(page(last_shot()), "20 30 40 _ _ _ _ _ ") << keys();
  // OLD TOWN moves from the first row to the third once its identifier is 40, and the bar goes
  // with the record, not with the row.
  EXPECT_EQ(bar_row(last_shot()), 3);
  EXPECT_EQ(stored_name("40"), "OLD TOWN");
}

TEST_F(CemeteryList, DelDeletesThroughTheFormAndThePageCloses) {
  add_three();
  term.press({"Down", "Del", "Enter"});
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kKeysRanOut) << keys();
  EXPECT_TRUE(shows(term.shots()[2], "Press Enter to Delete")) << "the delete form did not open";
  EXPECT_EQ(page(last_shot()), "10 30 _ _ _ _ _ _ ");
  // SAINT MARY was on row 2. HILLSIDE moves up into its place, and the bar stays on that row.
  EXPECT_EQ(bar_row(last_shot()), 2);
  EXPECT_EQ(stored_name("20"), "(none)");
}

TEST_F(CemeteryList, EmptyFileOpensTheAddFormAndLeavingItClosesTheList) {
  term.press({"Esc"});
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kReturned) << keys();
  // Esc is the only key read, and its screen is the add form: the list never waited for a key of
  // its own.
  ASSERT_EQ(term.shots().size(), 1u);
  EXPECT_TRUE(shows(term.shots()[0], "Record will be Added"));
  EXPECT_EQ(program.ACTION, 0);
  EXPECT_EQ(program.LOC_DAT.record_count(), 0u);
}

TEST_F(CemeteryList, EmptyFileAddShowsTheNewCemeteryUnderTheBar) {
  // Enter moves from the identifier to the name, and Ctrl-Enter accepts the form.
  term.type("7").press({"Enter"}).type("NEW GROUND").press({"C-Enter"});
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kKeysRanOut) << keys();
  EXPECT_EQ(in_window(last_shot(), 5, 3, 35), list_row("7", "NEW GROUND")) << keys();
  EXPECT_EQ(bar_row(last_shot()), 1);
}

struct PickCase {
  const char* name;
  const char* typed_identifier;  // what the grave form left in the buffer
  std::vector<std::string> keys;
  const char* picked;
};

class Pick : public CemeteryList, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, EnterReturnsTheCemeteryInTheBuffer) {
  const PickCase& c = GetParam();
  add_three();
  no_current_record();
  // This has to follow no_current_record, which would wipe the typed identifier.
  program.LDT.CEMT_ID_NUM = c.typed_identifier;
  // ACTION 4 puts the list in pick mode, where Enter returns the cemetery instead of opening the
  // change form. It comes back as 0 after a pick and stays 4 when the list is cancelled.
  program.ACTION = 4;
  for (const auto& k : c.keys) term.press(k);
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kReturned) << c.name << ", " << keys();
  EXPECT_EQ(program.ACTION, 0) << c.name;
  EXPECT_EQ(program.LDT.CEMT_ID_NUM.str(), c.picked) << c.name;
  const int32_t picked_at = POINTER(program.LOC_DAT);
  EXPECT_NE(picked_at, 0) << c.name << ": the picked record is not current";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pick,
    ::testing::Values(PickCase{"at the typed identifier", "20", {"Enter"}, "20"},
                      PickCase{"at the next identifier", "15", {"Enter"}, "20"},
                      PickCase{"moved from there", "15", {"Down", "Enter"}, "30"},
                      PickCase{"beyond every identifier", "99", {"Enter"}, "10"}),
    [](const ::testing::TestParamInfo<PickCase>& i) {
      std::string n;
      for (const char* p = i.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST_F(CemeteryList, PickModeLeftWithEscReturnsCancelled) {
  add_three();
  no_current_record();
  program.ACTION = 4;
  // Enter would pick here, so Ctrl-Enter is the key that reaches the change form.
  term.press({"C-Enter", "Esc", "Esc"});  // the change form, left; then the list, left
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 4);
  EXPECT_TRUE(shows(term.shots()[1], "Record will be Changed"));
}

TEST_F(CemeteryList, HelpShowsItsTopic) {
  // The stream is a temporary that closes at the end of this statement, so the help text is fully
  // written before F1 asks for it.
  std::ofstream(tree.path("start/TMBLT.HLP")) << [] {
    std::ifstream in(std::string(TMB_SOURCE_DIR) + "/field/TMBLT.HLP");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  forms::set_help_file("TMBLT.HLP");
  add_three();
  term.press({"F1"});
  ASSERT_EQ(run([&] { program.SEL_CEMETERY(); }), End::kKeysRanOut);
  EXPECT_TRUE(shows(last_shot(), "The cemeteries on the data disk, by identifier."));
}

TEST_F(CemeteryList, MainMenuItemOpensTheListInBrowseMode) {
  add_three();
  program.ACTION = 0;
  // Four Downs and Enter open the list, the second Enter opens the form, and the two Escs leave
  // the form and then the list. The menu is left waiting, hence kKeysRanOut.
  term.press({"Down", "Down", "Down", "Down", "Enter", "Enter", "Esc", "Esc"});
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kKeysRanOut) << keys();
  EXPECT_TRUE(shows(term.shots()[5], "SELECT CEMETERY")) << keys();
  EXPECT_TRUE(shows(term.shots()[6], "Record will be Changed")) << "Enter in browse mode changes";
  EXPECT_FALSE(shows(last_shot(), "SELECT CEMETERY")) << "Esc went back to the menu";
  EXPECT_TRUE(shows(last_shot(), "GENEALOGY CEMETERY DATA ENTRY"));
}

}  // namespace
}  // namespace tmb::field
