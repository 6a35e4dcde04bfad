// The grave entry form on scripted keys: every field at its place, numbering, the look-ups,
// the checks (with the entry options that differ from the update form's, and the name text
// once its asterisks are gone), the clearing for the next grave, the ways out and the full
// disk, with the files read back each time.
#include <string>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

// The title text and its column in the window are what find_window uses to place the form. The
// positions passed to at() and cursor_at() count from the origin it returns.
constexpr const char* kTitle = "ENTER GRAVES DATA";
constexpr int kTitleColumn = 30;
// Exactly 30 characters, blanks at both ends included, because it is compared with the full
// 30-column message line at row 4, column 6.
constexpr const char* kAdding = " Adding Records - ESC to Exit ";

// One grave as a volunteer types it from field 2 on, Enter after each field that does not
// leave by itself.
struct Typed {
  // The defaults make a complete, acceptable grave in the cemetery "12" that most tests add, so a
  // test sets only what it is about.
  std::string id = "12";
  std::string first = "JOHN";
  std::string last = "SMITH";
  std::string born[3] = {"5", "JAN", "1900"};
  std::string died[3] = {"12", "FEB", "1970"};
  std::string war = "";
  std::string remarks = "";
};

class EntrGraves : public GraveTest {
 protected:
  void type_text(const std::string& s, std::size_t leaves_at) {
    term.type(s);
    if (s.size() < leaves_at) term.press("Enter");
  }
  void type_grave(const Typed& t) {
    type_text(t.id, 99);
    type_text(t.first, 99);
    type_text(t.last, 99);
    type_text(t.born[0], 2);
    type_text(t.born[1], 3);
    type_text(t.born[2], 99);
    type_text(t.died[0], 2);
    type_text(t.died[1], 3);
    type_text(t.died[2], 99);
    type_text(t.war, 99);
    term.type(t.remarks);
    term.press("Tab");
  }
  Origin form() { return find_window(last_shot(), kTitle, kTitleColumn); }
};

TEST_F(EntrGraves, ScreenAtOpening) {
  add_cemetery("12", "ST MARY");
  ASSERT_EQ(entr(), End::kKeysRanOut);
  const auto& g = last_shot();
  const Origin o = form();
  ASSERT_TRUE(o.found()) << "no entry form on the screen";
  EXPECT_EQ(at(g, o, 1, 1, 3), "╔══");
  EXPECT_EQ(at(g, o, 3, 1, 2), "╟─");
  EXPECT_EQ(at(g, o, 5, 75, 1), "╢");
  EXPECT_EQ(at(g, o, 18, 75, 1), "╝");
  EXPECT_EQ(at(g, o, 4, 6, 30), kAdding);
  const std::vector<std::pair<int, std::string>> labels = {
      {6, "CEMETERY ID    :"}, {7, "FIRST NAME     :"},  {8, "LAST NAME      :"},
      {9, "BORN           :"}, {10, "DIED           :"}, {11, "WAR VETERAN    :"},
      {12, "REMARKS        :"}};
  for (const auto& [row, label] : labels) EXPECT_EQ(at(g, o, row, 4, 16), label) << "row " << row;
  EXPECT_EQ(at(g, o, 6, 37, 6), "NAME :");
  EXPECT_EQ(at(g, o, 9, 35, 11), "DD MMM YYYY");
  EXPECT_TRUE(cursor_at(o, 6, 21)) << "input starts in the cemetery identifier";
  EXPECT_EQ(program.ACTION, 5);
}

TEST_F(EntrGraves, NewCemeteryNumbersFromOneAndKeepsCemeteryAndLastName) {
  add_cemetery("12", "ST MARY");
  Typed t;
  t.remarks = "WIFE *MARY ANN*";
  type_grave(t);
  // The next grave: the cemetery and the last name stand already.
  term.press("Enter").type("ANN").press({"Enter", "Enter"});
  for (int i = 0; i < 6; ++i) term.press("Enter");
  term.press({"Enter", "Tab"});
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();

  const auto stored = graves();
  ASSERT_EQ(stored.size(), 2u) << all_graves();
  EXPECT_EQ(stored[0].show(), (StoredGrave{"12  ", 1, "SMITH", "JOHN", "S5300", " 5JAN1900",
                                           "12FEB1970", "", 0, "WIFE *MARY ANN*"}
                                   .show()));
  EXPECT_EQ(stored[1].show(), (StoredGrave{"12  ", 2, "SMITH", "ANN", "S5300", std::string(9, ' '),
                                           std::string(9, ' '), "", 0, ""}
                                   .show()));
  EXPECT_EQ(counter("12"), 2);

  const auto& g = last_shot();
  const Origin o = form();
  EXPECT_EQ(at(g, o, 6, 21, 4), "12  ");
  EXPECT_EQ(at(g, o, 6, 44, 30), Text<30>("ST MARY").view());
  EXPECT_EQ(at(g, o, 7, 21, 20), std::string(20, ' ')) << "first name cleared";
  EXPECT_EQ(at(g, o, 8, 21, 19), Text<19>("SMITH").view()) << "last name carried over";
  EXPECT_EQ(at(g, o, 9, 21, 2), "  ");
  EXPECT_EQ(at(g, o, 4, 6, 30), kAdding);
  EXPECT_TRUE(cursor_at(o, 6, 21));
  EXPECT_EQ(term.beeps(), 0);
}

// "*JO *" is refused for the blank before the closing asterisk, so nothing is stored and C-Esc
// closes the form. The second entr() runs on the same program object with no keys: the cemetery
// and last name carry over between graves of one open form, not into a reopened one, while the
// name text field does survive.
TEST_F(EntrGraves, ReopenedFormStartsBlankButForTheLastRefusedName) {
  add_cemetery("12", "ST MARY");
  Typed t;
  t.remarks = "*JO *";
  type_grave(t);
  term.press("C-Esc");
  ASSERT_EQ(entr(), End::kReturned) << keys();
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = form();
  EXPECT_EQ(at(g, o, 6, 21, 4), "    ");
  EXPECT_EQ(at(g, o, 6, 44, 30), std::string(30, ' ')) << "no cemetery named yet";
  EXPECT_EQ(at(g, o, 8, 21, 19), std::string(19, ' '));
  EXPECT_EQ(at(g, o, 4, 37, 35), Text<35>("JO ").view()) << "the name text field keeps its text";
  EXPECT_TRUE(graves().empty()) << all_graves();
}

// A counter of 41 makes the new grave number 42, and the counter is stored as 42. The name is
// stored in capitals, and its code skips the apostrophe and vowels: O, then B=1, R=6, N=5, filled
// with a zero to O1650.
TEST_F(EntrGraves, CountsOnFromTheCemeterysCounter) {
  add_cemetery("7", "OLD CHURCH", 41);
  Typed t;
  t.id = "7";
  t.last = "o'brien";
  type_grave(t);
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, "7   ");
  EXPECT_EQ(stored[0].number, 42);
  EXPECT_EQ(stored[0].last, "O'BRIEN");
  EXPECT_EQ(stored[0].soundex, "O1650");
  EXPECT_EQ(counter("7"), 42);
}

TEST_F(EntrGraves, IdentifierLookedUpExactlyAsTyped) {
  add_cemetery(" 12", "ENTERED BY NUMBER", 5);
  add_cemetery("12", "ENTERED AS TEXT", 8);
  Typed t;
  t.id = "12";
  type_grave(t);
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  t.id = " 12";
  type_grave(t);
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 2u) << all_graves();
  EXPECT_EQ(stored[0].show(),
            (StoredGrave{" 12 ", 6, "SMITH", "JOHN", "S5300", " 5JAN1900", "12FEB1970", "", 0, ""}
                 .show()));
  EXPECT_EQ(stored[1].show(),
            (StoredGrave{"12  ", 9, "SMITH", "JOHN", "S5300", " 5JAN1900", "12FEB1970", "", 0, ""}
                 .show()));
  EXPECT_EQ(counter(" 12"), 6);
  EXPECT_EQ(counter("12"), 9);
}

TEST_F(EntrGraves, LowerCaseIdentifierFindsItsCemetery) {
  add_cemetery("AB", "LETTERS");
  Typed t;
  t.id = "ab";
  type_grave(t);
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].id, "AB  ");
  EXPECT_EQ(counter("AB"), 1);
}

// The last Enter falls on an empty last name. The first name is not put to such a test: a grave
// without one is accepted elsewhere in these tests.
TEST_F(EntrGraves, BlankLastNameRefusedWithABeep) {
  add_cemetery("12", "ST MARY");
  term.type("12").press("Enter").type("JOHN").press({"Enter", "Enter"});
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const Origin o = form();
  EXPECT_EQ(term.beeps(), 1);
  EXPECT_TRUE(cursor_at(o, 8, 21)) << "the cursor stays in the last name";
  EXPECT_EQ(at(last_shot(), o, 4, 6, 30), kAdding);
  EXPECT_TRUE(graves().empty()) << all_graves();
}

// A single digit is stored with a blank before it, "5" as " 5", which keeps the month at the same
// place in the nine-character date. The month typed in small letters is stored in capitals.
TEST_F(EntrGraves, DaysRightJustified) {
  add_cemetery("12", "ST MARY");
  Typed t;
  t.born[0] = "5";
  t.died[0] = "9";
  t.born[1] = "jun";
  type_grave(t);
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].born, " 5JUN1900");
  EXPECT_EQ(stored[0].died, " 9FEB1970");
}

// An empty message marks a case that must be accepted; name_text is compared only for the refused
// ones.
struct RemarksCase {
  const char* what;
  std::string remarks;
  std::string message;    // the message line, "" when the grave is added
  std::string name_text;  // the name text field
};

// Runs through the alphabet and starts again after Z, so letters(36) ends in J. A name cut off one
// place early or late therefore differs from the expected text.
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

// Asterisks pair off from the left, so in "*MARY* AND *JOHN" the third has no partner. An empty
// pair and blanks after the opening asterisk pass. The limit is tested on both sides: 35 letters
// are accepted, 36 are refused with the first 35 shown as the name.
TEST_F(EntrGraves, MarkedNameVerdicts) {
  const std::string kNoEnding = centred30("NO ENDING \"*\"");
  const std::string kSpace = centred30("SPACE BEFORE ENDING \"*\"");
  const std::string kLong = centred30("THIS NAME IS > 35 CHARACTERS.");
  const RemarksCase cases[] = {
      {"two good names", "WIFE *MARY* SON *JOHN*", "", ""},
      {"a lone asterisk", "SEE *MARY", kNoEnding, ""},
      {"a blank before the closing one", "WIFE *MARY * ROW 3", kSpace, "MARY "},
      {"blanks after the opening one", "WIFE *  MARY*", "", ""},
      {"two asterisks side by side", "NAME ** GONE", "", ""},
      {"a good pair then a lone one", "*MARY* AND *JOHN", kNoEnding, ""},
      {"a name of 35 characters", "*" + letters(35) + "*", "", ""},
      {"a name of 36 characters", "*" + letters(36) + "*", kLong, letters(35)},
  };
  add_cemetery("12", "ST MARY");
  for (const auto& c : cases) {
    // The cases share one set of files and one terminal, so graves and beeps are measured against
    // the state before each case.
    const std::size_t before = graves().size();
    const int beeps = term.beeps();
    Typed t;
    t.remarks = c.remarks;
    type_grave(t);
    ASSERT_EQ(entr(), End::kKeysRanOut) << c.what << "; " << keys();
    const Origin o = form();
    const auto& g = last_shot();
    const auto stored = graves();
    if (c.message.empty()) {
      ASSERT_EQ(stored.size(), before + 1) << c.what << ": " << all_graves();
      // The new grave is the last one read back because the cases use one cemetery and its numbers
      // only rise.
      EXPECT_EQ(stored.back().remarks, c.remarks) << c.what;
      EXPECT_EQ(at(g, o, 4, 6, 30), kAdding) << c.what;
      EXPECT_EQ(term.beeps(), beeps) << c.what;
    } else {
      EXPECT_EQ(stored.size(), before) << c.what << ": " << all_graves();
      EXPECT_EQ(at(g, o, 4, 6, 30), c.message) << c.what;
      EXPECT_EQ(at(g, o, 4, 37, 35), Text<35>(c.name_text).view()) << c.what;
      EXPECT_EQ(term.beeps(), beeps + 1) << c.what;
      // Window rows count from 1 with o.row as the first, so row 13, where the remarks begin, is
      // o.row + 12. The terminal's cursor row counts from 0, hence the + 1.
      EXPECT_EQ(term.cursor().row + 1, o.row + 12) << c.what << ": the cursor stays in the remarks";
    }
  }
}

TEST_F(EntrGraves, RefusedNameCorrectedThenAdded) {
  add_cemetery("12", "ST MARY");
  Typed t;
  t.remarks = "SON *PETER *";
  type_grave(t);
  // Back over the blank and the asterisk: the remarks stand at "SON *PETER".
  term.press({"End", "Backspace", "Backspace"}).type("*").press("Tab");
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].remarks, "SON *PETER*");
  // The one beep belongs to the first Tab; the corrected remarks pass silently.
  EXPECT_EQ(term.beeps(), 1);
}

// After the first grave the cursor is back in the cemetery field, with the cemetery and last name
// still standing. That is enough for C-Enter to pass the remaining fields and add a second grave
// with a blank first name.
TEST_F(EntrGraves, CtrlEnterInFieldTwoAddsAtOnce) {
  add_cemetery("12", "ST MARY");
  type_grave(Typed{});
  term.press("C-Enter");
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 2u) << all_graves();
  EXPECT_EQ(stored[1].number, 2);
  EXPECT_EQ(stored[1].last, "SMITH") << "the last name carried over";
  EXPECT_EQ(stored[1].soundex, "S5300");
  EXPECT_EQ(stored[1].first, "");
  EXPECT_EQ(counter("12"), 2);
}

// Esc out of the form sets ACTION to 0, while C-Esc leaves it at 5, also from a half-filled grave.
// The counter staying at 0 shows that a number is taken only when a grave is being written, not
// when the cemetery is looked up.
TEST_F(EntrGraves, WaysOut) {
  struct Case {
    std::vector<std::string_view> keys;
    int action;
  };
  add_cemetery("12", "ST MARY");
  const Case cases[] = {
      {{"Esc"}, 0},
      {{"C-Esc"}, 5},
      {{"1", "2", "Enter", "J", "O", "C-Esc"}, 5},
      {{"1", "2", "Enter", "Esc", "Esc"}, 0},
  };
  for (const auto& c : cases) {
    for (auto k : c.keys) term.press(k);
    ASSERT_EQ(entr(), End::kReturned) << keys();
    EXPECT_EQ(program.ACTION, c.action) << keys();
    EXPECT_TRUE(graves().empty()) << keys() << "\n" << all_graves();
  }
  EXPECT_EQ(counter("12"), 0);
}

TEST_F(EntrGraves, TakenNumberRefusedAndNextOneGiven) {
  // A grave left behind by a cemetery deleted and entered again holds number 1.
  add_cemetery("12", "ST MARY", 0);
  records::clear_variable(program.FIELDATA);
  program.FLD.CEMETERY_NUM = "12";
  program.FLD.ADD_NUM = 1;
  program.FLD.LAST_NAME = "OLDER";
  ASSERT_EQ(records::ADD(program.FIELDATA), 0);
  type_grave(Typed{});
  term.press("C-Enter");
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  // The screen when C-Enter was read.
  const auto& refused = term.shots()[term.shots().size() - 2];
  const Origin o = find_window(refused, kTitle, kTitleColumn);
  EXPECT_EQ(at(refused, o, 4, 6, 30), centred30("CREATES DUPLICATE KEY"));
  EXPECT_EQ(at(refused, o, 7, 21, 4), "JOHN") << "the entries are kept";
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 2u) << all_graves();
  EXPECT_EQ(stored[0].last, "OLDER");
  EXPECT_EQ(stored[1].show(),
            (StoredGrave{"12  ", 2, "SMITH", "JOHN", "S5300", " 5JAN1900", "12FEB1970", "", 0, ""}
                 .show()));
  EXPECT_EQ(counter("12"), 2);
}

TEST_F(EntrGraves, FailedAddPassedInTheHaltBoxClearsForTheNextGrave) {
  add_cemetery("12", "ST MARY", 3);
  Typed t;
  t.remarks = "LOST";
  type_grave(t);
  term.press("Enter");  // in the halt box: go on
  // The grave's ADD makes the first write after the Tab that leaves the remarks.
  bool armed = false;
  term.on_read = [&] {
    if (!armed && term.keys_left() == 2) {
      armed = true;
      faults.count_only(storage::FaultStorage::kWrite);
      faults.fail_at(1, tmb::kIoError, false);
    }
  };
  ASSERT_EQ(entr(), End::kKeysRanOut) << keys();
  EXPECT_TRUE(faults.fault_fired());
  const auto& halt = term.shots()[term.shots().size() - 2];
  bool shown = false;
  for (int r = 1; r <= screen::kRows; ++r)
    shown = shown || row_of(halt, r).find("DISK READ/WRITE ERROR") != std::string::npos;
  EXPECT_TRUE(shown) << "the halt box with the error text";
  EXPECT_TRUE(graves().empty()) << "the grave is lost: " << all_graves();
  EXPECT_EQ(counter("12"), 4) << "the counter has advanced";
  const auto& g = last_shot();
  const Origin o = form();
  EXPECT_EQ(at(g, o, 7, 21, 20), std::string(20, ' ')) << "cleared for the next grave";
  EXPECT_EQ(at(g, o, 8, 21, 19), Text<19>("SMITH").view());
  EXPECT_TRUE(cursor_at(o, 6, 21));
}

TEST_F(EntrGraves, DiskFullAtOpeningAddsNothing) {
  add_cemetery("12", "ST MARY");
  // The first free-space answer is the one asked for at opening, and 500 already counts as full.
  space_in_turn({500});
  term.press("C-Esc");  // leaves the disk-full notice
  ASSERT_EQ(entr(), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 5);
  EXPECT_EQ(program.DISK_FULL, 1);
  EXPECT_EQ(term.keys_left(), 0u);
  EXPECT_TRUE(find_window(last_shot(), "THIS DATA DISK IS FULL!", 10).found());
  EXPECT_EQ(term.keys_read(), "C-Esc") << "the notice's key, and no input in the form";
  EXPECT_TRUE(graves().empty());
}

TEST_F(EntrGraves, DiskFullAfterAGraveKeepsItAndCloses) {
  add_cemetery("12", "ST MARY");
  space_in_turn({5000, 900});
  type_grave(Typed{});
  term.press("C-Esc");  // leaves the disk-full notice
  ASSERT_EQ(entr(), End::kReturned) << keys();
  EXPECT_TRUE(find_window(last_shot(), "THIS DATA DISK IS FULL!", 10).found())
      << "the notice after the grave";
  EXPECT_EQ(term.keys_left(), 0u);
  EXPECT_EQ(program.ACTION, 5);
  EXPECT_EQ(program.DISK_FULL, 1);
  const auto stored = graves();
  ASSERT_EQ(stored.size(), 1u) << all_graves();
  EXPECT_EQ(stored[0].number, 1);
  EXPECT_EQ(counter("12"), 1);
}

TEST_F(EntrGraves, MainMenuItemsOpenTheGraveScreens) {
  add_cemetery("12", "ST MARY");
  add_grave("12", 1, "SMITH", "JOHN");
  term.press("Enter");            // ENTER GRAVES INFORMATION
  term.press("Esc");              // back to the menu
  term.press({"Down", "Enter"});  // VIEW/EDIT GRAVES DATA
  term.press("Esc");
  term.press("C-Esc");
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kReturned) << keys();
  const auto& shots = term.shots();
  ASSERT_GE(shots.size(), 5u) << keys();
  EXPECT_TRUE(find_window(shots[1], kTitle, kTitleColumn).found()) << "grave entry after Enter";
  EXPECT_TRUE(find_window(shots[4], "SELECT BY LAST NAME :", 18).found()) << "the list by name";
  EXPECT_TRUE(find_window(shots[4], "SMITH", 25).found());
  EXPECT_EQ(graves().size(), 1u) << all_graves();
}

TEST_F(EntrGraves, EntryFormShowsEveryFieldAtItsPlace) {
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
                {{1, 1, "╔"},
                 {1, 75, "╗"},
                 {3, 75, "╢"},
                 {5, 1, "╟"},
                 {18, 1, "╚"},
                 {18, 75, "╝"},
                 {4, 6, centred30("NO ENDING \"*\"")},
                 {6, 21, "12  "},
                 {6, 44, std::string(Text<30>("ST MARY").view())},
                 {7, 21, "JOHN HENRY          "},
                 {8, 21, "SMITH"},
                 {9, 21, " 5"},
                 {9, 24, "JAN"},
                 {9, 28, "1900"},
                 {10, 21, "12"},
                 {10, 24, "FEB"},
                 {10, 28, "1970"},
                 {11, 21, "WW1     "},
                 {13, 4, "SEE *PETER"}},
                "entry form");
  EXPECT_TRUE(graves().empty()) << all_graves();
}

// The two forms declare their year and day fields with different options: the entry form's
// years are left-justified and overwritten, the update form's years take inserted characters
// and its days keep a leading blank as typed.
TEST_F(EntrGraves, YearsAndDaysTakeTheirFormsOptions) {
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
  EXPECT_EQ(std::string(program.FLD.YR_OF_DEATH.view()), "8190")
      << "update form, 8 typed before \"190\"";
}

// The free-space check follows the counter and comes before the grave's result: a grave refused
// as taken on a disk just filled closes the form at once, the counter moved on.
TEST_F(EntrGraves, DiskFullAfterATakenNumberClosesAtOnce) {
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
TEST_F(EntrGraves, AsterisksRemovedAfterARefusal) {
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
      EXPECT_EQ(at(shown, so, 4, entry ? 37 : 36, 35), std::string(Text<35>("MARY ").view()))
          << "the name text stays";
    }
    bool written = false;
    for (const auto& s : graves()) written = written || s.remarks == "WIFE MARY";
    EXPECT_TRUE(written) << all_graves();
  }
}

}  // namespace
}  // namespace tmb::field
