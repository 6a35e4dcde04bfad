// The transfer program's main menu: its bars, the keys that end the program, the change of
// master set and the change of source path, with the files each leaves open; and F1 on every
// screen of the program showing its own topic.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/screen/cell.h"
#include "tests/transfer/support.h"

namespace tmb::transfer {
namespace {

// The menu item shown in other colours than the rest: the highlighted one.
std::string highlighted_item(const screen::Grid& g) {
  const char* items[] = {"TRANSFER DATA", "CHANGE DESTINATION DATA FILE",
                         "CHANGE SOURCE DATA DRIVE", "EXIT THIS PROGRAM"};
  const auto title = find_text(g, "GENEALOGY CEMETERY DATA TRANSFER");
  if (!title) return "no menu";
  const uint8_t plain = attr_of(g, title->first, title->second);
  for (const char* item : items) {
    const auto at = find_text(g, item);
    if (at && attr_of(g, at->first, at->second) != plain) return item;
  }
  return "";
}

class Menu : public TransferTest {
 protected:
  // A data disk on A:\DATA and on B:, a set OLD, and the program started on A:\DATA\ with
  // OLD picked.
  void SetUp() override {
    write_data_disk(tree, "a/data");
    write_data_disk(tree, "b");
    write_sets(tree, {{"OLD", "OLD SET"}});
    start_with("A:\\DATA\\");
    term.press("Enter");
  }
};

TEST_F(Menu, ShowsTheSetAndTheSourcePath) {
  term.press("C-Esc");
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  EXPECT_EQ(menu_bars(last_shot()), (MenuBars{"OLD SET", "A:\\DATA\\"}));
  const auto title = find_text(last_shot(), "GENEALOGY CEMETERY DATA TRANSFER");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->first, 4) << "25 rows high, the window spans the screen's rows";
  const auto bar = find_text(last_shot(), "OLD SET");
  ASSERT_TRUE(bar.has_value());
  EXPECT_EQ(attr_of(last_shot(), bar->first, bar->second),
            screen::attribute(screen::kYellow, screen::kRed));
  EXPECT_EQ(attr_of(last_shot(), bar->first, bar->second + 24),
            screen::attribute(screen::kYellow, screen::kRed))
      << "the bar runs on beyond the text";
  EXPECT_EQ(open_files(), kAllSix);
}

TEST_F(Menu, EscBeepsAndTheProgramEndsThreeWays) {
  struct Case {
    const char* what;
    std::vector<const char*> keys;
    int beeps;
  };
  const Case cases[] = {
      {"Ctrl-Esc", {"C-Esc"}, 0},
      {"Esc beeps, Ctrl-Esc", {"Esc", "Esc", "C-Esc"}, 2},
      {"item 4", {"Down", "Down", "Down", "Enter"}, 0},
      {"item 4 by Ctrl-Enter", {"Down", "Down", "Down", "C-Enter"}, 0},
      {"item 1 runs the transfer, NO to its question",
       {"Enter", "Enter", "Down", "Down", "Down", "Enter"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press("x").type("A:\\DATA\\").press({"Enter", "C-Enter", "Enter"});
    for (const char* k : c.keys) t.press(k);
    ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kReturned) << t.keys_read();
    EXPECT_EQ(t.keys_left(), 0u);
    EXPECT_EQ(t.beeps(), c.beeps);
    EXPECT_EQ(menu_bars(t.shots().back()), (MenuBars{"OLD SET", "A:\\DATA\\"}));
  }
}

TEST_F(Menu, AChangeOfSetToANewSet) {
  term.press({"Down", "Enter"});                                                // the list of sets
  term.press("Ins").type("new").press("Enter").type("new set").press("Enter");  // the set added
  term.press({"Enter", "C-Esc"});                                               // picked
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  EXPECT_EQ(menu_bars(last_shot()), (MenuBars{"NEW SET", "A:\\DATA\\"}));
  EXPECT_EQ(highlighted_item(last_shot()), "CHANGE DESTINATION DATA FILE");
  EXPECT_EQ(set_records(tree),
            (std::vector<std::string>{set_record("NEW", "NEW SET"), set_record("OLD", "OLD SET")}));
  EXPECT_EQ(tree.files("start"), joined({kDirectoryFiles, set_files("NEW"), set_files("OLD")}));
  EXPECT_EQ(open_files(), kAllSix);
  EXPECT_EQ(program.CMT_FILE_NAME, "NEW_D.DAT");
  EXPECT_EQ(program.CLC_FILE_NAME, "NEW_L.DAT");
  EXPECT_EQ(program.RMX_FILE_NAME, "NEW_R.DAT");
  EXPECT_EQ(program.CEMTDATA.data_path(), "NEW_D.DAT");
  const std::vector<std::string> texts = term.row_25_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "OPENING FILE: TMBPRO"), 2) << "opened again";
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "OPENING FILE: FIELDATA"), 1)
      << "the source stays";
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "OPENING FILE: CEMTDATA"), 2);
}

TEST_F(Menu, AChangeOfSetLeftWithoutAPickEndsTheProgram) {
  for (const char* leave : {"Esc", "C-Esc"}) {
    SCOPED_TRACE(leave);
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press("x").type("A:\\DATA\\").press({"Enter", "C-Enter", "Enter", "Down", "C-Enter", leave});
    ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kReturned) << t.keys_read();
    EXPECT_EQ(t.keys_left(), 0u);
    EXPECT_TRUE(set_rows(t.shots().back()).has_value()) << "left from the list";
    EXPECT_TRUE(fresh.TMBPRO.is_open());
    EXPECT_TRUE(fresh.FIELDATA.is_open() && fresh.LOC_DAT.is_open());
    EXPECT_FALSE(fresh.CEMTDATA.is_open() || fresh.CEM_LOC.is_open() || fresh.REMDEX.is_open());
  }
}

// Each change of source path is followed on the menu; a path without data files leaves them
// closed without a word, the next one opens them again.
TEST_F(Menu, AChangeOfSourcePathToADiskWithoutFilesAndBack) {
  term.press({"Down", "Down", "Enter"}).type("A:").press({"Enter", "C-Enter"});
  term.press("C-Enter").type("b:").press({"Enter", "C-Enter", "C-Esc"});
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  std::vector<MenuBars> bars;
  for (const auto& shot : term.shots()) {
    if (auto b = menu_bars(shot); b && !shows(shot, "ENTER DRIVE/PATH FOR SOURCE FILES")) {
      if (bars.empty() || !(bars.back() == *b)) bars.push_back(*b);
    }
  }
  EXPECT_EQ(bars, (std::vector<MenuBars>{
                      {"OLD SET", "A:\\DATA\\"}, {"OLD SET", "A:"}, {"OLD SET", "B:"}}));
  for (const auto& shot : term.shots()) EXPECT_FALSE(shows(shot, "PROGRAM HALTED"));
  EXPECT_EQ(highlighted_item(last_shot()), "CHANGE SOURCE DATA DRIVE");
  EXPECT_EQ(open_files(), kAllSix);
  EXPECT_EQ(program.FIELDATA.data_path(), tree.path("b/FIELDATA.DAT"));
  EXPECT_EQ(tree.files("a"), std::vector<std::string>{"data"})
      << "nothing created on the empty disk";
}

TEST_F(Menu, TheSourceFilesFollowEachChangeOfPath) {
  term.press("C-Esc");
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  struct Step {
    const char* typed;
    bool open;
  };
  const Step steps[] = {
      {"A:", false}, {"B:", true}, {"A:\\NOWHERE\\", false}, {"A:\\DATA\\", true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.typed);
    term.type(s.typed).press({"Enter", "C-Enter"});
    ASSERT_EQ(run([this] { program.CHANGE_SOURCE(); }), End::kReturned) << keys();
    EXPECT_EQ(program.FIELDATA.is_open(), s.open);
    EXPECT_EQ(program.LOC_DAT.is_open(), s.open);
    EXPECT_TRUE(program.CEMTDATA.is_open()) << "the set stays open";
  }
  // Esc in the path window: the bar turns blank and the names that stand are opened again.
  term.press({"Esc"});
  ASSERT_EQ(run([this] { program.CHANGE_SOURCE(); }), End::kReturned) << keys();
  EXPECT_TRUE(program.SRC_PATH.is_blank());
  EXPECT_EQ(program.FLD_FILE_NAME, "A:\\DATA\\FIELDATA.DAT");
  EXPECT_TRUE(program.FIELDATA.is_open());
}

// In the path window opened from the menu the menu's alerted keys complete the field in hand:
// Ctrl-Esc does not cancel, Ctrl-Enter at the pause takes the path.
TEST_F(Menu, InTheChangeOfPathCtrlEscAndCtrlEnterCompleteTheField) {
  term.press({"Down", "Down", "Enter"}).type("B:");
  term.press({"C-Esc", "C-Esc", "C-Enter", "C-Enter", "C-Esc"});
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  EXPECT_EQ(program.SRC_PATH, "B:");
  EXPECT_EQ(menu_bars(last_shot()), (MenuBars{"OLD SET", "B:"}));
  EXPECT_EQ(program.FIELDATA.data_path(), tree.path("b/FIELDATA.DAT"));
  EXPECT_EQ(term.beeps(), 0);
}

// Started without a path, the menu's changes open what is missing, each its own files only.
TEST_F(Menu, AStartWithoutPathThenASetThenAPath) {
  TransferTerminal t;
  shared::ProgramSession s(t);
  Tmbxfer fresh;
  t.press({"x", "Esc"});                // no path: nothing opened
  t.press({"Down", "Enter", "Enter"});  // the set OLD
  t.press({"C-Esc"});
  ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kReturned) << t.keys_read();
  EXPECT_EQ(menu_bars(t.shots().back()), (MenuBars{"OLD SET", ""}));
  EXPECT_TRUE(fresh.TMBPRO.is_open() && fresh.CEMTDATA.is_open() && fresh.CEM_LOC.is_open() &&
              fresh.REMDEX.is_open());
  EXPECT_FALSE(fresh.FIELDATA.is_open() || fresh.LOC_DAT.is_open())
      << "a change of set opens no source file";

  t.type("B:").press({"Enter", "C-Enter"});
  ASSERT_EQ(run_on(t, [&] { fresh.CHANGE_SOURCE(); }), End::kReturned) << t.keys_read();
  EXPECT_TRUE(fresh.FIELDATA.is_open() && fresh.LOC_DAT.is_open());
}

TEST_F(Menu, EveryScreenShowsItsOwnHelpTopic) {
  std::ofstream(tree.path("start/TMBXFER.HLP")) << [] {
    std::ifstream in(std::string(TMB_SOURCE_DIR) + "/transfer/TMBXFER.HLP");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  term.press("C-Esc");
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  struct Case {
    const char* screen;
    std::function<void()> procedure;
    std::vector<const char*> keys;  // to the screen
    const char* first_line;
  };
  const Case cases[] = {
      {"path", [&] { program.SRC_DRIVE(); }, {}, "Type where the data disk's files are"},
      {"sets", [&] { program.SEL_FILE(); }, {}, "The master file sets kept in this directory"},
      {"set form", [&] { program.SEL_FILE(); }, {"Ins"}, "A new master file set"},
      {"menu", [&] { program.MAIN_MENU(); }, {}, "The set the graves go to"},
      {"cemeteries", [&] { program.SEL_CEMETERY(); }, {}, "One cemetery of the master set"},
      {"duplicate",
       [&] { program.DUP_CEMT(); },
       {},
       "The data disk's cemetery (LAPTOP FILE) has an identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    for (const char* k : c.keys) term.press(k);
    term.press("F1");
    ASSERT_EQ(run(c.procedure), End::kKeysRanOut) << keys();
    EXPECT_TRUE(shows(last_shot(), c.first_line)) << keys();
  }
}

}  // namespace
}  // namespace tmb::transfer
