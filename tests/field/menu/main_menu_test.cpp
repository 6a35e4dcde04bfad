// The field program's main menu on the scripted terminal, and the request code as it passes
// from one menu item to the next.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "shared/session.h"
#include "tests/field/support.h"

namespace tmb::field {
namespace {

using screen::attribute;

struct Item {
  int row, column;  // on the screen
  std::string text;
};

const Item kItems[] = {
    {9, 31, "ENTER GRAVES INFORMATION"},
    {11, 33, "VIEW/EDIT GRAVES DATA"},
    {13, 33, "CHANGE THE DATA DISK"},
    {15, 29, "ENTER CEMETERY LOCATION DATA"},
    {17, 27, "VIEW/EDIT CEMETERY LOCATION DATA"},
    {19, 35, "EXIT THIS PROGRAM"},
};

// The numbers of the items shown in reverse video, "" for none.
std::string highlighted(const screen::Grid& g) {
  // Reverse video here is blue on light grey.
  const uint8_t reverse = attribute(screen::kBlue, screen::kLightGrey);
  std::string out;
  for (int i = 0; i < 6; ++i) {
    const Item& it = kItems[i];
    bool all = true;
    // Every character of the item must be in reverse, so a bar that covers only part of the text
    // doesn't count.
    for (int c = it.column; c < it.column + static_cast<int>(it.text.size()); ++c)
      all = all && attr_of(g, it.row, c) == reverse;
    // The numbers are strung together, so two highlighted items would give "12". Comparing with
    // "1" therefore also proves that no other item is lit.
    if (all) out += std::to_string(i + 1);
  }
  return out;
}

// The box characters take several bytes each in UTF-8, so std::string's own count-and-character
// constructor can't repeat them.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class MainMenu : public FieldTest {};

TEST_F(MainMenu, WindowItemsAndFirstDisplay) {
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kKeysRanOut);
  const screen::Grid& g = last_shot();
  EXPECT_EQ(text_of(g, 5, 25, 36), "╔" + repeat("═", 34) + "╗");
  EXPECT_EQ(text_of(g, 6, 25, 36), "║   GENEALOGY CEMETERY DATA ENTRY  ║");
  EXPECT_EQ(text_of(g, 7, 25, 36), "╟" + repeat("─", 34) + "╢");
  EXPECT_EQ(text_of(g, 8, 25, 36), "║" + std::string(34, ' ') + "║");
  EXPECT_EQ(text_of(g, 21, 25, 36), "╚" + repeat("═", 34) + "╝");
  for (const Item& it : kItems) {
    EXPECT_EQ(
        text_of(g, it.row, 25, 36),
        "║" + std::string(static_cast<std::size_t>(it.column - 26), ' ') + it.text +
            std::string(static_cast<std::size_t>(60 - it.column - static_cast<int>(it.text.size())),
                        ' ') +
            "║")
        << it.text;
  }
  EXPECT_EQ(attr_of(g, 6, 29), attribute(screen::kWhite, screen::kBlue));
  EXPECT_EQ(highlighted(g), "1");
  EXPECT_FALSE(term.cursor().visible) << "the menu hides the cursor";
  EXPECT_EQ(text_of(g, 4, 25, 36), std::string(36, ' ')) << "nothing outside the window";
}

TEST_F(MainMenu, KeysChooseMoveAndEnd) {
  struct Case {
    std::vector<std::string> keys;
    End end;
    int beeps;
    std::string last;  // item highlighted at the last wait when the keys ran out
  };
  const Case cases[] = {
      {{"C-Esc"}, End::kReturned, 0, ""},
      {{"Down", "Down", "C-Esc"}, End::kReturned, 0, ""},
      {{"Down", "Down", "Down", "Down", "Down", "Enter"}, End::kReturned, 0, ""},
      {{"S-Tab", "Enter"}, End::kReturned, 0, ""},
      {{"S-Tab", "C-Enter"}, End::kReturned, 0, ""},
      {{"S-Tab", "Tab"}, End::kKeysRanOut, 0, "1"},
      {{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}, End::kKeysRanOut, 0, "1"},
      {{"Esc"}, End::kKeysRanOut, 1, "1"},
      {{"Up"}, End::kKeysRanOut, 1, "1"},
      {{"Down", "Esc", "Esc"}, End::kKeysRanOut, 2, "2"},
      {{"x", "F5", "PgDn"}, End::kKeysRanOut, 0, "1"},
      // Leaving a task with Ctrl-Esc brings the menu back on the item chosen; the menu's own
      // Ctrl-Esc alert is emptied by the task, so only the task sees that key.
      {{"Down", "Down", "Down", "Enter", "C-Esc"}, End::kKeysRanOut, 0, "4"},
      {{"Down", "Down", "Down", "C-Enter", "C-Esc", "Down", "Down", "Enter"},
       End::kReturned,
       0,
       ""},
  };
  for (const Case& c : cases) {
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    fresh.ACTION = 5;
    for (const std::string& k : c.keys) t.press(k);
    const End end = run_on(t, [&] { fresh.MAIN_MENU(); });
    EXPECT_EQ(end, c.end) << t.keys_read();
    EXPECT_EQ(t.beeps(), c.beeps) << t.keys_read();
    EXPECT_EQ(t.keys_left(), 0u) << t.keys_read();
    if (c.end == End::kKeysRanOut) {
      EXPECT_EQ(highlighted(t.shots().back()), c.last) << t.keys_read();
    }
    EXPECT_EQ(fresh.ACTION, 5) << "the menu leaves the request code alone; " << t.keys_read();
  }
}

TEST_F(MainMenu, EachItemCallsItsTask) {
  struct Case {
    int downs;
    std::string title;  // shown by the task's window (an empty list opens its add form)
  };
  const Case cases[] = {
      {0, "ENTER GRAVES DATA"},
      {1, "UPDATE GRAVES DATA"},
      {2, "INSERT NEW DATA DISK IN DRIVE"},
      {3, "UPDATE CEMETERY LOCATION DATA"},
      {4, "UPDATE CEMETERY LOCATION DATA"},
  };
  for (const Case& c : cases) {
    for (const char* choose : {"Enter", "C-Enter"}) {
      ScratchTree scratch;
      RecordingTerminal t;
      shared::ProgramSession s(t);
      Tmblt fresh;
      ASSERT_EQ(records::CREATE(fresh.FIELDATA), 0);
      ASSERT_EQ(records::CREATE(fresh.LOC_DAT), 0);
      for (int i = 0; i < c.downs; ++i) t.press("Down");
      t.press(choose);
      ASSERT_EQ(run_on(t, [&] { fresh.MAIN_MENU(); }), End::kKeysRanOut) << t.keys_read();
      bool shown = false;
      for (int r = 1; r <= screen::kRows; ++r)
        shown = shown || row_of(t.shots().back(), r).find(c.title) != std::string::npos;
      EXPECT_TRUE(shown) << c.title << " after " << t.keys_read();
    }
  }
}

TEST_F(MainMenu, HighlightStartsOnTheFirstItemWhateverTheVariableHeld) {
  // The variable is given the text of the last item, so a menu that trusted it would start on 6.
  program.main_menu_choice_ = "EXIT THIS PROGRAM";
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kKeysRanOut);
  EXPECT_EQ(highlighted(last_shot()), "1");
}

TEST_F(MainMenu, HelpShowsItsTopic) {
  std::ofstream(tree.path("start/TMBLT.HLP")) << [] {
    std::ifstream in(std::string(TMB_SOURCE_DIR) + "/field/TMBLT.HLP");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  forms::set_help_file("TMBLT.HLP");
  term.press({"Down", "F1", "Esc", "S-F1"});
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kKeysRanOut);
  bool found = false;
  for (int r = 1; r <= screen::kRows; ++r)
    found = found || row_of(term.shots()[2], r).find("Choose what to do next") != std::string::npos;
  EXPECT_TRUE(found) << "F1 shows MAIN_MNU";
  EXPECT_EQ(highlighted(term.shots()[3]), "2") << "help closed, the highlight where it was";
  EXPECT_EQ(term.beeps(), 0);
}

// The request code as it passes from one menu item to the next: an adding form left with
// Ctrl-Esc leaves 5, which is not pick mode, so the cemetery list chosen next still browses.
class MenuAfterAddingForm : public FieldTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    for (const char* id : {"10", "20"}) {
      records::clear_variable(program.LOC_DAT);
      program.LDT.CEMT_ID_NUM = id;
      program.LDT.CEMT_NAME = std::string("CEMETERY ") + id;
      ASSERT_EQ(records::ADD(program.LOC_DAT), 0) << id;
    }
  }

  bool shows(const screen::Grid& g, const std::string& text) const {
    for (int r = 1; r <= screen::kRows; ++r)
      if (row_of(g, r).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(MenuAfterAddingForm, TheCemeteryListStillBrowsesAfterCtrlEscLeftTheEntryForm) {
  // Item 4 (the cemetery entry), left with Ctrl-Esc; then item 5 (the list) and Enter on a row.
  term.press({"Down", "Down", "Down", "Enter", "C-Esc"});
  term.press({"Down", "Enter", "Enter"});
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kKeysRanOut) << keys();
  EXPECT_EQ(program.ACTION, 2) << "Enter on a list row asks for a change, not a pick; " << keys();
  EXPECT_TRUE(shows(last_shot(), "Record will be Changed")) << keys();
}

}  // namespace
}  // namespace tmb::field
