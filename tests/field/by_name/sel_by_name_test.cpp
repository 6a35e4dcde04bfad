// The grave list by name on scripted keys: its page, the name search with its typed text, the
// forms it opens, and the empty file.
#include <fstream>
#include <string>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

constexpr const char* kTitle = "SELECT BY LAST NAME :";
constexpr int kTitleColumn = 18;

// 29 graves; in name order their positions are their places here.
const std::vector<std::pair<std::string, std::string>> kGraves = {
    {"ADAMS", "ANN"},  {"BAKER", "BOB"}, {"CLARK", "CAL"},  {"DAVIS", "DAN"},  {"EVANS", "EVE"},
    {"FOX", "FAY"},    {"GRAY", "GUS"},  {"HILL", "HAL"},   {"IVES", "IDA"},   {"JONES", "JIM"},
    {"KING", "KAY"},   {"LEE", "LEN"},   {"MOORE", "MAY"},  {"NASH", "NED"},   {"OWEN", "OLA"},
    {"PRICE", "PAM"},  {"QUINN", "QUE"}, {"ROSS", "ROY"},   {"SMALL", "SAM"},  {"SMITH", "ANN"},
    {"SMITH", "JOHN"}, {"SMITH", "ZED"}, {"SMYTHE", "SUE"}, {"TAYLOR", "TOM"}, {"UPTON", "UMA"},
    {"VANCE", "VAL"},  {"WEST", "WES"},  {"YOUNG", "YUL"},  {"ZANE", "ZOE"},
};
constexpr int kPage = 18;

class SelByName : public GraveTest {
 protected:
  void SetUp() override {
    GraveTest::SetUp();
    add_cemetery("12", "ST MARY", 100);
  }
  void add_all() {
    // Stored out of order, so that the list's order is the key's.
    for (std::size_t i = 0; i < kGraves.size(); ++i) {
      const auto& [last, first] = kGraves[(i * 7) % kGraves.size()];
      add_grave("12", static_cast<int32_t>(i + 1), last, first);
    }
  }
  End list() {
    return run([&] { program.SEL_BY_NAME(); });
  }
  Origin origin(const screen::Grid& g) const { return find_window(g, kTitle, kTitleColumn); }
  // "LAST/FIRST" of a list row (1 to 18) of a kept screen; "" for a blank row.
  std::string row(const screen::Grid& g, int n) const {
    const Origin o = origin(g);
    const std::string last = trim(at(g, o, 4 + n, 25, 19));
    const std::string first = trim(at(g, o, 4 + n, 3, 20));
    return last.empty() && first.empty() ? "" : last + "/" + first;
  }
  std::string typed(const screen::Grid& g) const { return at(g, origin(g), 2, 40, 19); }
  // The grave at a place of the name order as a row reads.
  static std::string grave(std::size_t i) { return kGraves[i].first + "/" + kGraves[i].second; }
  // The row under the selection bar, as the screen shows it.
  std::string bar() const {
    const auto& g = last_shot();
    const Origin o = origin(g);
    std::string on;
    for (int n = 1; n <= kPage; ++n) {
      if (attr_of(g, o.row + 3 + n, o.column + 2) !=
          screen::attribute(screen::kWhite, screen::kBlue)) {
        on += (on.empty() ? "" : " and ") + row(g, n);
      }
    }
    return on;
  }
  static std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(SelByName, OpensOnTheFirstPageInNameOrder) {
  add_all();
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = origin(g);
  ASSERT_TRUE(o.found());
  EXPECT_EQ(at(g, o, 4, 3, 10), "FIRST NAME");
  EXPECT_EQ(at(g, o, 4, 25, 9), "LAST NAME");
  EXPECT_EQ(at(g, o, 4, 45, 13), "DATE OF BIRTH");
  EXPECT_EQ(at(g, o, 4, 60, 13), "DATE OF DEATH");
  for (int i = 1; i <= kPage; ++i)
    EXPECT_EQ(row(g, i), grave(static_cast<std::size_t>(i - 1))) << "row " << i;
  EXPECT_EQ(program.sel_by_name_.list.SELECTED_ROW, 1);
  EXPECT_EQ(typed(g), std::string(19, ' '));
  EXPECT_TRUE(cursor_at(o, 2, 40)) << "the cursor waits at the typed text";
}

TEST_F(SelByName, RowShowsNamesAndDates) {
  records::clear_variable(program.FIELDATA);
  program.FLD.CEMETERY_NUM = "12";
  program.FLD.ADD_NUM = 1;
  program.FLD.LAST_NAME = "SMITH";
  program.FLD.FIRST_NAME = "JOHN HENRY";
  program.FLD.DAY_OF_BIRTH = " 5";
  program.FLD.MON_OF_BIRTH = "JAN";
  program.FLD.YR_OF_BIRTH = "1900";
  program.FLD.DAY_OF_DEATH = "12";
  program.FLD.MON_OF_DEATH = "FEB";
  program.FLD.YR_OF_DEATH = "1970";
  ASSERT_EQ(records::ADD(program.FIELDATA), 0);
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = origin(g);
  // The day keeps its leading blank, so " 5 JAN 1900" starts in window column 46 and "12 FEB 1970"
  // in column 61; the names start in columns 3 and 25.
  EXPECT_EQ(at(g, o, 5, 2, 71),
            " JOHN HENRY            SMITH                 5 JAN 1900    12 FEB 1970 ");
}

struct SearchCase {
  const char* what;
  std::vector<std::string_view> keys;
  bool slow;           // every key read alone, none seen waiting
  std::string typed;   // the typed text shown
  std::size_t first;   // the page's first grave
  std::string on_bar;  // the grave under the bar
};

TEST_F(SelByName, NameSearch) {
  add_all();
  const std::size_t last_page = kGraves.size() - kPage;
  const SearchCase cases[] = {
      {"S, M, I", {"S", "M", "I"}, false, "SMI", last_page, grave(19)},
      {"S, M, I slowly", {"S", "M", "I"}, true, "SMI", last_page, grave(19)},
      {"lower case", {"s", "m", "i"}, false, "SMI", last_page, grave(19)},
      {"a full page from D", {"D"}, false, "D", 3, grave(3)},
      {"after every name", {"Z", "Z", "Z"}, false, "ZZZ", last_page, grave(28)},
      {"Backspace searches the shorter text",
       {"S", "M", "Y", "Backspace"},
       true,
       "SM",
       last_page,
       grave(18)},
      {"Backspace to nothing leaves the page", {"D", "Backspace"}, true, "", 3, grave(3)},
      {"a whole last name shared by three",
       {"S", "M", "I", "T", "H"},
       false,
       "SMITH",
       last_page,
       grave(19)},
      {"a blank sorts before letters",
       {"S", "M", "I", "T", "H", "Space"},
       false,
       "SMITH ",
       last_page,
       grave(19)},
      {"a movement key clears the text", {"S", "M", "C-PgUp"}, true, "", 0, grave(0)},
  };
  for (const auto& c : cases) {
    term.slow = c.slow;
    for (auto k : c.keys) term.press(k);
    ASSERT_EQ(list(), End::kKeysRanOut) << c.what << "; " << keys();
    const auto& g = last_shot();
    EXPECT_EQ(typed(g), Text<19>(c.typed).view()) << c.what;
    EXPECT_EQ(row(g, 1), grave(c.first)) << c.what;
    EXPECT_EQ(bar(), c.on_bar) << c.what;
    EXPECT_TRUE(cursor_at(origin(g), 2, 40 + static_cast<int>(c.typed.size()))) << c.what;
    EXPECT_EQ(program.sel_by_name_.TYPED_LENGTH, static_cast<int32_t>(c.typed.size())) << c.what;
  }
}

TEST_F(SelByName, TwentiethCharacterIgnored) {
  add_all();
  const std::string twenty = "SMITHSMITHSMITHSMITH";
  term.type(twenty);
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  // The text holds 19 characters, the width of the last name; a further letter changes neither it
  // nor its length.
  EXPECT_EQ(typed(last_shot()), twenty.substr(0, 19));
  EXPECT_EQ(program.sel_by_name_.TYPED_LENGTH, 19);
  EXPECT_EQ(bar(), grave(22)) << "SMITHSMITH... sorts after SMITH and before SMYTHE";
}

TEST_F(SelByName, BurstOfKeysSearchesOnlyAtItsLastKey) {
  add_all();
  // D then Backspace: read slowly, D moves the page to DAVIS and Backspace leaves it there;
  // as one burst, D does not search, and Backspace to an empty text never does.
  for (const bool slow : {true, false}) {
    term.slow = slow;
    term.press({"D", "Backspace"});
    ASSERT_EQ(list(), End::kKeysRanOut) << keys();
    EXPECT_EQ(row(last_shot(), 1), slow ? grave(3) : grave(0))
        << (slow ? "slow" : "quick") << "; " << keys();
    EXPECT_EQ(typed(last_shot()), std::string(19, ' '));
  }
}

TEST_F(SelByName, SearchLandsOnTheFirstOfTheNameAfterAFormLeftAnotherInTheBuffer) {
  add_all();
  // To SMITH ZED, open its change form, leave it: the buffer holds SMITH ZED.
  term.press({"S", "M", "I", "T", "H", "Down", "Down", "Enter", "Esc"});
  term.press({"S", "M", "I", "T", "H"});
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  // The search has to ignore the first name in the buffer. With ZED left in it, the key would lead
  // to SMITH ZED at place 21 and not to SMITH ANN at place 19.
  EXPECT_EQ(bar(), grave(19));
}

TEST_F(SelByName, DownInsideThePageKeepsTheTypedText) {
  add_all();
  term.slow = true;
  term.press({"D", "Down", "Down"});
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  EXPECT_EQ(typed(last_shot()), Text<19>("D").view());
  // D puts the bar on place 3 and two Downs take it to FOX at place 5 without moving the page, so
  // the text stays.
  EXPECT_EQ(bar(), grave(5));
}

TEST_F(SelByName, EnterClearsTheTextAndOpensTheChangeForm) {
  add_all();
  // D brings the bar to DAVIS and Enter opens the change form on that grave. In the form, the next
  // Enter passes the last name, and Ctrl-Enter completes it from the first name.
  term.press({"D", "Enter"});
  term.press("Enter").type("DANIEL").press("C-Enter");  // the change form
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  EXPECT_EQ(typed(g), std::string(19, ' '));
  EXPECT_EQ(bar(), "DAVIS/DANIEL") << "the page is built at the changed grave";
  bool found = false;
  for (const auto& s : graves()) {
    if (s.last == "DAVIS") {
      found = true;
      EXPECT_EQ(s.first, "DANIEL");
    }
  }
  EXPECT_TRUE(found) << all_graves();
  // A change takes no new grave number.
  EXPECT_EQ(counter("12"), 100);
}

TEST_F(SelByName, AGraveWithDamagedRemarksIsListedReportedAndOpened) {
  add_grave("12", 1, "ADAMS", "ANN");
  add_grave("12", 2, "BAKER", "BOB", "BURIED BESIDE HIS WIFE");
  add_grave("12", 3, "CLARK", "CAL");
  ASSERT_EQ(records::CLOSE(program.FIELDATA), 0);
  {
    // One byte of the only memo's text, in a cleanly closed file.
    std::fstream memo("FIELDATA.MEM", std::ios::in | std::ios::out | std::ios::binary);
    memo.seekp(16 * 32 + 20);
    memo.put('#');
  }
  ASSERT_EQ(records::OPEN(program.FIELDATA), 0) << records::error_text();
  term.slow = true;               // every key waited for, so that the report is seen
  term.press({"Down", "Enter"});  // BAKER's change form, past the report
  term.press("Enter");
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  auto shows = [](const screen::Grid& g, std::string_view text) {
    for (int r = 1; r <= screen::kRows; ++r) {
      if (row_of(g, r).find(text) != std::string::npos) return true;
    }
    return false;
  };
  const auto& shots = term.shots();
  std::size_t halt = 0;
  while (halt < shots.size() && !shows(shots[halt], "FIELDATA: MEMO DAMAGED")) ++halt;
  ASSERT_LT(halt, shots.size() - 1) << "the damage is reported before the form opens";
  ASSERT_GT(halt, 0u);
  const auto& listed = shots[halt - 1];
  EXPECT_EQ(row(listed, 1), "ADAMS/ANN");
  EXPECT_EQ(row(listed, 2), "BAKER/BOB") << "never hidden";
  EXPECT_EQ(row(listed, 3), "CLARK/CAL");
  EXPECT_TRUE(shows(last_shot(), "UPDATE GRAVES DATA"));
  EXPECT_TRUE(shows(last_shot(), "BAKER"));
  EXPECT_FALSE(shows(last_shot(), "BURIED")) << "the remarks show blank";
}

TEST_F(SelByName, DelDeletesTheGraveUnderTheBar) {
  add_all();
  // JONES is at place 9 with 20 graves from there on, so the search makes it the page's first row.
  // The Enter after Del confirms the deletion.
  term.press({"J", "Del", "Enter"});
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  EXPECT_EQ(graves().size(), kGraves.size() - 1);
  for (const auto& s : graves()) EXPECT_NE(s.last, "JONES");
  // KING moves up into the place of JONES, and the 19 graves from there on still fill a page.
  EXPECT_EQ(row(last_shot(), 1), grave(10)) << "the page rebuilt from its first row";
  EXPECT_EQ(program.sel_by_name_.list.SELECTED_ROW, 1);
}

TEST_F(SelByName, EmptyFileOpensTheAddFormAtOnce) {
  struct Case {
    const char* what;
    std::vector<std::string_view> keys;
    std::size_t graves;
    End end;
  };
  const Case cases[] = {
      {"left without adding", {"Esc"}, 0, End::kReturned},
      {"a grave added",
       {"1", "2", "Enter", "Enter", "S", "M", "I", "T", "H", "C-Enter"},
       1,
       End::kKeysRanOut},
  };
  for (const auto& c : cases) {
    for (auto k : c.keys) term.press(k);
    ASSERT_EQ(list(), c.end) << c.what << "; " << keys();
    ASSERT_EQ(graves().size(), c.graves) << c.what << ": " << all_graves();
  }
  EXPECT_EQ(graves()[0].number, 101);
  EXPECT_EQ(counter("12"), 101);
  EXPECT_EQ(row(last_shot(), 1), "SMITH/") << "the new grave under the bar";
}

// The list over graves with one last name for each letter: names stored in lower case,
// movement keys beyond the page right after typing, and a key held back because another one
// waits.
// 26 graves, one last name for each letter; the K grave is stored in lower case.
std::string last_name(int i) {
  std::string s(1, static_cast<char>('A' + i));
  s += "ARLOW";
  if (i == 10) s = "karlow";
  return s;
}
constexpr int kLetters = 26;

class SelByNameLetters : public SelByName {
 protected:
  void SetUp() override {
    SelByName::SetUp();
    // Stored out of order, so that the list's order is the key's.
    for (int i = 0; i < kLetters; ++i) add_grave("12", i + 1, last_name((i * 5) % kLetters), "ANN");
  }
  // The last name of a list row (1 to 18) of the last screen.
  std::string row(int n) const {
    const auto& g = last_shot();
    const Origin o = find_window(g, kTitle, 18);
    std::string s = at(g, o, 4 + n, 25, 19);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string bar() const {
    const auto& g = last_shot();
    const Origin o = find_window(g, kTitle, 18);
    for (int n = 1; n <= kPage; ++n) {
      if (attr_of(g, o.row + 3 + n, o.column + 2) !=
          screen::attribute(screen::kWhite, screen::kBlue))
        return row(n);
    }
    return "(no bar)";
  }
  std::string typed() const {
    const auto& g = last_shot();
    return at(g, find_window(g, kTitle, 18), 2, 40, 19);
  }
};

struct TypedCase {
  const char* what;
  std::vector<std::string_view> keys;
  bool slow;
  std::string typed;  // the typed text shown afterwards
  std::string first;  // the page's first last name
  std::string on_bar;
};

TEST_F(SelByNameLetters, TypedTextAndTheKeysAfterIt) {
  const std::string last_first = last_name(kLetters - kPage);  // the last page starts here
  // The bar keeps its row when the page shifts; fewer than a page after a found name give the
  // last page with the bar on that name.
  const TypedCase cases[] = {
      {"a name stored in lower case found by its capitals",
       {"K", "A"},
       false,
       "KA",
       last_first,
       "karlow"},
      {"lower-case typing finds it too", {"k"}, false, "K", last_first, "karlow"},
      {"PgDn after typing clears the text and pages on",
       {"B", "PgDn"},
       true,
       "",
       last_first,
       last_first},
      {"Ctrl-PgDn alone reaches the last page", {"C-PgDn"}, true, "", last_first, "ZARLOW"},
      {"Ctrl-PgDn with a key waiting behind it does nothing",
       {"C-PgDn", "Backspace"},
       false,
       "",
       "AARLOW",
       "AARLOW"},
  };
  for (const auto& c : cases) {
    term.slow = c.slow;
    for (auto k : c.keys) term.press(k);
    ASSERT_EQ(list(), End::kKeysRanOut) << c.what << "; " << keys();
    EXPECT_EQ(typed(), Text<19>(c.typed).view()) << c.what;
    EXPECT_EQ(row(1), c.first) << c.what;
    EXPECT_EQ(bar(), c.on_bar) << c.what;
    EXPECT_EQ(program.sel_by_name_.TYPED_LENGTH, static_cast<int32_t>(c.typed.size())) << c.what;
  }
}

// Down on the last row of the page, right after typing, clears the text before it scrolls.
TEST_F(SelByNameLetters, DownBeyondThePageClearsTheText) {
  term.slow = true;
  term.press("B");  // the page from BARLOW, the bar on it
  for (int i = 1; i < kPage; ++i) term.press("Down");
  term.press("Down");  // beyond the page's last row
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  EXPECT_EQ(typed(), std::string(19, ' '));
  EXPECT_EQ(program.sel_by_name_.TYPED_LENGTH, 0);
  EXPECT_EQ(row(1), last_name(2)) << "scrolled by one";
  EXPECT_EQ(bar(), last_name(1 + kPage));
}

// Ctrl-Enter on a row opens the change form on that grave, as Enter does, and clears the text.
TEST_F(SelByNameLetters, CtrlEnterOpensTheChangeForm) {
  term.slow = true;
  term.press({"D", "C-Enter"});
  ASSERT_EQ(list(), End::kKeysRanOut) << keys();
  const auto& g = last_shot();
  const Origin o = find_window(g, "UPDATE GRAVES DATA", 29);
  ASSERT_TRUE(o.found()) << keys();
  EXPECT_EQ(at(g, o, 4, 5, 30), centred30("Record will be Changed"));
  EXPECT_EQ(at(g, o, 8, 21, 6), "DARLOW");
  EXPECT_EQ(program.ACTION, 2);
  EXPECT_EQ(program.sel_by_name_.TYPED_LENGTH, 0);
}

// Deleting every grave leaves an empty page, which opens the add form at once; leaving it
// closes the list with ACTION as the menu left it.
TEST_F(SelByNameLetters, LastGraveDeletedOpensTheAddForm) {
  records::SET(program.CEMT_KEY);
  while (records::NEXT(program.FIELDATA) == 0) {
    if (program.FLD.LAST_NAME.str() != "AARLOW") records::DELETE(program.FIELDATA);
  }
  term.press({"A", "Del", "Enter"});  // the only grave deleted
  term.press("Esc");                  // the add form left
  program.ACTION = 0;
  ASSERT_EQ(list(), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  EXPECT_EQ(term.keys_left(), 0u);
  EXPECT_TRUE(graves().empty()) << all_graves();
  EXPECT_TRUE(find_window(last_shot(), "UPDATE GRAVES DATA", 29).found())
      << "the add form was open";
  EXPECT_EQ(counter("12"), 100);
}

}  // namespace
}  // namespace tmb::field
