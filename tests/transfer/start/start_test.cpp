// Start of the transfer program: the opening screen, the source path, the directory of sets
// and the opening of the six files, run on the scripted terminal in a scratch tree.
#include <string>
#include <vector>

#include "platform/screen/cell.h"
#include "tests/transfer/support.h"

namespace tmb::transfer {
namespace {

using screen::attribute;

class Start : public TransferTest {};

TEST_F(Start, LeavingThePathWindowOpensNoFile) {
  struct Case {
    const char* what;
    std::function<void(terminal::ScriptedTerminal&)> keys;
    const char* fld_file_name;  // what the window formed before the cancel
  };
  const Case cases[] = {
      {"Esc in the path field",
       [](auto& t) {
         t.press({"x", "Esc"});
       },
       ""},
      {"Esc at the pause, then Esc",
       [](auto& t) {
         t.press("x").type("b:").press({"Enter", "Esc", "Esc"});
       },
       "B:FIELDATA.DAT"},
  };
  write_data_disk(tree, "b");
  write_sets(tree, {{"OLD", "OLD SET"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tmbxfer fresh;
    c.keys(term);
    term.press("C-Esc");
    ASSERT_EQ(run([&] { fresh.TMBXFER(); }), End::kReturned) << keys();
    EXPECT_EQ(menu_bars(last_shot()), (MenuBars{"", ""})) << keys();
    EXPECT_TRUE(fresh.SRC_PATH.is_blank());
    EXPECT_EQ(fresh.FLD_FILE_NAME, c.fld_file_name);
    EXPECT_TRUE(fresh.DEST_DESC.is_blank());
    EXPECT_TRUE(fresh.CMT_FILE_NAME.is_blank());
    for (records::File* f : {&fresh.TMBPRO, &fresh.FIELDATA, &fresh.LOC_DAT, &fresh.CEMTDATA}) {
      EXPECT_FALSE(f->is_open()) << f->decl().name;
    }
    EXPECT_EQ(tree.files("start"), kDirectoryFiles)
        << "nothing created beside the directory of sets";
  }
}

TEST_F(Start, OnlyCtrlEnterAtThePauseTakesThePath) {
  for (const char* key : {"Enter", "x", "Tab", "Up", "Esc"}) {
    SCOPED_TRACE(key);
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press("x").type("a:\\data\\").press({"Enter", key});
    // Back in the path: it still stands and is accepted as it is.
    t.press({"Enter", "C-Esc"});
    ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kKeysRanOut) << t.keys_read();
    ASSERT_GE(t.shots().size(), 2u);
    const screen::Grid& back = t.shots()[t.shots().size() - 2];
    EXPECT_TRUE(shows(back, "ENTER DRIVE/PATH FOR SOURCE FILES")) << t.keys_read();
    EXPECT_TRUE(shows(back, "A:\\DATA\\")) << "typed letters become capitals";
    EXPECT_FALSE(shows(back, "SELECT DESTINATION FILE NAME"));
    EXPECT_TRUE(shows(t.shots().back(), "PRESS \"CTRL\" + \"ENTER\" IF CORRECT"));
    EXPECT_FALSE(fresh.TMBPRO.is_open());
  }
}

TEST_F(Start, BlankPathIsRefusedAndLongPathsAreCut) {
  term.press({"x", "Enter"}).type("   ").press("Enter");
  term.type("  b:").press({"Enter", "C-Enter"});
  ASSERT_EQ(run_program(), End::kKeysRanOut) << keys();
  EXPECT_EQ(term.beeps(), 2);
  EXPECT_EQ(program.SRC_PATH, "B:") << "leading blanks are dropped";
  EXPECT_EQ(program.FLD_FILE_NAME, "B:FIELDATA.DAT");
  EXPECT_EQ(program.LDT_FILE_NAME, "B:LOC_DAT.DAT");

  TransferTerminal t;
  shared::ProgramSession s(t);
  Tmbxfer fresh;
  t.press("x").type(std::string(30, 'X')).press("Enter");
  ASSERT_EQ(run_on(t, [&] { fresh.SRC_DRIVE(); }), End::kKeysRanOut);
  EXPECT_EQ(fresh.SRC_PATH, std::string(25, 'X')) << "at most 25 characters can be typed";
}

// The source path runs straight into the file names: a directory needs its final separator,
// and a drive other than the current one is found through the drive table.
TEST_F(Start, TheSourceFilesLieWhereThePathPutsThem) {
  struct Case {
    const char* path;
    const char* halt;  // nullptr: every file opens
  };
  const Case cases[] = {
      {"A:\\DATA\\", nullptr},
      {"a:/data/", nullptr},
      {"B:", nullptr},
      {"A:\\DATA", "'FIELDATA: FILE NOT FOUND'"},
      {"A:", "'FIELDATA: FILE NOT FOUND'"},
      {"Q:", "'FIELDATA: INVALID DRIVE'"},
  };
  write_data_disk(tree, "a/data");
  write_data_disk(tree, "b");
  write_sets(tree, {{"OLD", "OLD SET"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    for (const auto& f : set_files("OLD")) fs::remove(tree.path("start/" + f));
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press("x").type(c.path).press({"Enter", "C-Enter", "Enter"});
    if (c.halt != nullptr) {
      t.press({"Enter", "Enter", "Esc"});
      ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kProgramEnded) << t.keys_read();
      int halts = 0;
      for (const auto& shot : t.shots()) halts += shows(shot, c.halt) ? 1 : 0;
      EXPECT_EQ(halts, 3) << "the halt box comes back after every Enter";
      EXPECT_EQ(std::vector<std::string>{"TMBPRO"}, [&] {
        std::vector<std::string> open;
        for (records::File* f : {&fresh.TMBPRO, &fresh.FIELDATA, &fresh.LOC_DAT, &fresh.CEMTDATA}) {
          if (f->is_open()) open.emplace_back(f->decl().name);
        }
        return open;
      }());
      EXPECT_EQ(tree.files("start"), kDirectoryFiles) << "the set is not opened";
    } else {
      t.press("C-Esc");
      ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kReturned) << t.keys_read();
      EXPECT_EQ(menu_bars(t.shots().back()),
                (MenuBars{"OLD SET", trimmed(std::string(fresh.SRC_PATH.view()))}));
      for (records::File* f : {&fresh.TMBPRO, &fresh.FIELDATA, &fresh.LOC_DAT, &fresh.CEMTDATA,
                               &fresh.CEM_LOC, &fresh.REMDEX}) {
        EXPECT_TRUE(f->is_open()) << f->decl().name;
      }
      EXPECT_EQ(tree.files("start"), joined({kDirectoryFiles, set_files("OLD")}));
    }
    EXPECT_EQ(tree.files("a/data"), kBothFiles) << "the source files are never created";
    EXPECT_EQ(tree.files("b"), kBothFiles);
    EXPECT_TRUE(tree.files("a").size() == 1) << "only the directory data";
  }
}

// A set's file that cannot be opened for another reason than a missing file or key file
// halts under its declared name, again after every Enter.
TEST_F(Start, ASetFileThatCannotBeOpenedHalts) {
  write_data_disk(tree, "b");
  write_sets(tree, {{"ABC", "FIRST SET"}});
  write_set_files(tree, "ABC");
  fs::permissions(tree.path("start/ABC_L.DAT"), fs::perms::owner_read | fs::perms::group_read);
  start_with("B:");
  term.press({"Enter", "Enter", "Esc"});
  ASSERT_EQ(run_program(), End::kProgramEnded) << keys();
  int halts = 0;
  for (const auto& shot : term.shots())
    halts += shows(shot, "'CEM_LOC: FILE OPENED READ-ONLY'") ? 1 : 0;
  EXPECT_EQ(halts, 2);
  EXPECT_EQ(open_files(), (std::vector<std::string>{"TMBPRO", "FIELDATA", "LOC_DAT", "CEMTDATA"}));
}

TEST_F(Start, WithoutDirectoryOfSetsTheFormOpensAtOnce) {
  write_data_disk(tree, "b");
  for (const char* leave : {"Esc", "C-Esc"}) {
    SCOPED_TRACE(leave);
    fs::remove(tree.path("start/TMBPRO.DAT"));
    fs::remove(tree.path("start/TMBPRO.K01"));
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press("x").type("B:").press({"Enter", "C-Enter", leave, "C-Esc"});
    ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kReturned) << t.keys_read();
    const auto& shots = t.shots();
    ASSERT_GE(shots.size(), 2u);
    const auto form = set_form(shots[shots.size() - 2]);
    ASSERT_TRUE(form.has_value()) << "the form is open when it is left";
    EXPECT_EQ(form->message, "Record will be Added");
    EXPECT_EQ(menu_bars(shots.back()), (MenuBars{"", "B:"}));
    EXPECT_EQ(fresh.ACTION, shared::action::kPick) << "nothing was picked";
    EXPECT_TRUE(fresh.TMBPRO.is_open());
    for (records::File* f :
         {&fresh.FIELDATA, &fresh.LOC_DAT, &fresh.CEMTDATA, &fresh.CEM_LOC, &fresh.REMDEX}) {
      EXPECT_FALSE(f->is_open()) << f->decl().name;
    }
    EXPECT_EQ(tree.files("start"), kDirectoryFiles);
    EXPECT_TRUE(set_records(tree).empty());
  }
}

TEST_F(Start, ANewSetsFilesAreCreatedUnderTheDeclaredNames) {
  write_data_disk(tree, "b");
  start_with("B:");
  term.type("abc").press("Enter").type("First set").press({"Enter", "Enter", "C-Esc"});
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  EXPECT_EQ(set_records(tree), std::vector<std::string>{set_record("ABC", "FIRST SET")});
  EXPECT_EQ(tree.files("start"), joined({kDirectoryFiles, set_files("ABC")}));
  EXPECT_EQ(open_files(), kAllSix);
  EXPECT_EQ(menu_bars(last_shot()), (MenuBars{"FIRST SET", "B:"}));
  EXPECT_EQ(program.CMT_FILE_NAME, "ABC_D.DAT");
  EXPECT_EQ(program.CLC_FILE_NAME, "ABC_L.DAT");
  EXPECT_EQ(program.RMX_FILE_NAME, "ABC_R.DAT");
  const std::vector<std::string> opening = {"",
                                            "OPENING FILE: TMBPRO",
                                            "OPENING FILE: FIELDATA",
                                            "OPENING FILE: LOC_DAT",
                                            "OPENING FILE: CEMTDATA",
                                            "OPENING FILE: CEM_LOC",
                                            "OPENING FILE: REMDEX"};
  std::vector<std::string> lines;
  for (const std::string& l : term.row_25_texts()) {
    if (l.empty() || l.starts_with("OPENING") || l.starts_with("REBUILDING")) {
      if (lines.empty() || lines.back() != l) lines.push_back(l);
    }
  }
  ASSERT_GE(lines.size(), opening.size());
  EXPECT_EQ(
      std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(opening.size())),
      opening);
}

TEST_F(Start, StartUpWindowsShowLightGreyOnBlueUntilTheMenu) {
  write_data_disk(tree, "b");
  write_sets(tree, {{"OLD", "OLD SET"}});
  start_with("B:");
  term.press({"Enter", "C-Esc"});
  ASSERT_EQ(run_program(), End::kReturned) << keys();
  const auto& shots = term.shots();
  const uint8_t start_up = attribute(screen::kLightGrey, screen::kBlue);
  EXPECT_EQ(text_of(shots[0], 25, 27, 30), "  PRESS ANY KEY TO CONTINUE   ");
  EXPECT_EQ(attr_of(shots[0], 25, 29), attribute(screen::kWhite, screen::kBlue, true))
      << "bright and blinking";
  const auto path = find_text(shots[1], "ENTER DRIVE/PATH FOR SOURCE FILES");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, std::pair(10, 25)) << "the window at row 9, column 23";
  EXPECT_EQ(attr_of(shots[1], path->first, path->second), start_up);
  const auto list = find_text(shots[shots.size() - 2], "SELECT DESTINATION FILE NAME");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(attr_of(shots[shots.size() - 2], list->first, list->second), start_up);
  const auto menu = find_text(last_shot(), "GENEALOGY CEMETERY DATA TRANSFER");
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(attr_of(last_shot(), menu->first, menu->second),
            attribute(screen::kWhite, screen::kBlue));
}

// A missing key file is rebuilt under a black-on-light-grey line; light grey on black then
// stays in force for what the start-up shows later, and the menu shows its own colours.
TEST_F(Start, AMissingKeyFileIsRebuiltUnderTheRebuildLine) {
  struct Case {
    const char* key_file;
    const char* name;
    bool list_after;  // the list of sets opens after the rebuild
  };
  const Case cases[] = {
      {"TMBPRO.K01", "TMBPRO", true},
      {"ABC_D.K02", "CEMTDATA", false},
      {"ABC_L.K01", "CEM_LOC", false},
      {"ABC_R.K03", "REMDEX", false},
  };
  write_data_disk(tree, "b");
  const uint8_t notice = attribute(screen::kBlack, screen::kLightGrey);
  const uint8_t after = attribute(screen::kLightGrey, screen::kBlack);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : tree.files("start")) fs::remove(tree.path("start/" + f));
    write_sets(tree, {{"ABC", "FIRST SET"}});
    write_set_files(tree, "ABC");
    ASSERT_TRUE(fs::remove(tree.path(std::string("start/") + c.key_file)));
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press("x").type("B:").press({"Enter", "C-Enter", "Enter", "C-Esc"});
    ASSERT_EQ(run_on(t, [&] { fresh.TMBXFER(); }), End::kReturned) << t.keys_read();
    EXPECT_EQ(tree.files("start"), joined({kDirectoryFiles, set_files("ABC")}))
        << "the key file is back";
    const std::string rebuilding = std::string("REBUILDING KEY FILES FOR ") + c.name;
    std::size_t i = 0;
    while (i < t.row_25.size() && t.row_25[i].text != rebuilding) ++i;
    ASSERT_LT(i + 1, t.row_25.size()) << "no rebuild line";
    EXPECT_EQ(t.row_25[i].attr, notice);
    EXPECT_EQ(t.row_25[i + 1].text, "");
    EXPECT_EQ(t.row_25[i + 1].attr, after);
    for (std::size_t j = i + 2; j < t.row_25.size(); ++j) {
      if (t.row_25[j].text.starts_with("OPENING FILE: ")) {
        EXPECT_EQ(t.row_25[j].attr, after) << t.row_25[j].text;
      }
    }
    if (c.list_after) {
      const auto& list = t.shots()[t.shots().size() - 2];
      const auto at = find_text(list, "SELECT DESTINATION FILE NAME");
      ASSERT_TRUE(at.has_value());
      EXPECT_EQ(screen::back_of(attr_of(list, at->first, at->second)), screen::kBlack);
    }
    const auto menu = find_text(t.shots().back(), "GENEALOGY CEMETERY DATA TRANSFER");
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(attr_of(t.shots().back(), menu->first, menu->second),
              attribute(screen::kWhite, screen::kBlue));
  }
}

}  // namespace
}  // namespace tmb::transfer
