// The list by name once more: names stored in lower case, movement keys beyond the page right
// after typing, and a key held back because another one waits.
#include <string>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

constexpr const char* kTitle = "SELECT BY LAST NAME :";
constexpr int kPage = 18;

// 26 graves, one last name for each letter; the K grave is stored in lower case.
std::string last_name(int i) {
  std::string s(1, static_cast<char>('A' + i));
  s += "ARLOW";
  if (i == 10) s = "karlow";
  return s;
}
constexpr int kGraves = 26;

class AuditByName : public GraveTest {
 protected:
  void SetUp() override {
    GraveTest::SetUp();
    add_cemetery("12", "ST MARY", 100);
    // Stored out of order, so that the list's order is the key's.
    for (int i = 0; i < kGraves; ++i) add_grave("12", i + 1, last_name((i * 5) % kGraves), "ANN");
  }
  End list() { return run([&] { program.SEL_BY_NAME(); }); }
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
      if (attr_of(g, o.row + 3 + n, o.column + 2) != screen::attribute(screen::kWhite, screen::kBlue)) return row(n);
    }
    return "(no bar)";
  }
  std::string typed() const {
    const auto& g = last_shot();
    return at(g, find_window(g, kTitle, 18), 2, 40, 19);
  }
};

struct Case {
  const char* what;
  std::vector<std::string_view> keys;
  bool slow;
  std::string typed;  // the typed text shown afterwards
  std::string first;  // the page's first last name
  std::string on_bar;
};

TEST_F(AuditByName, TypedTextAndTheKeysAfterIt) {
  const std::string last_first = last_name(kGraves - kPage);  // the last page starts here
  // The bar keeps its row when the page shifts; fewer than a page after a found name give the
  // last page with the bar on that name.
  const Case cases[] = {
      {"a name stored in lower case found by its capitals", {"K", "A"}, false, "KA", last_first, "karlow"},
      {"lower-case typing finds it too", {"k"}, false, "K", last_first, "karlow"},
      {"PgDn after typing clears the text and pages on", {"B", "PgDn"}, true, "", last_first, last_first},
      {"Ctrl-PgDn alone reaches the last page", {"C-PgDn"}, true, "", last_first, "ZARLOW"},
      {"Ctrl-PgDn with a key waiting behind it does nothing", {"C-PgDn", "Backspace"}, false, "", "AARLOW",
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
TEST_F(AuditByName, DownBeyondThePageClearsTheText) {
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
TEST_F(AuditByName, CtrlEnterOpensTheChangeForm) {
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
TEST_F(AuditByName, LastGraveDeletedOpensTheAddForm) {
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
  EXPECT_TRUE(find_window(last_shot(), "UPDATE GRAVES DATA", 29).found()) << "the add form was open";
  EXPECT_EQ(counter("12"), 100);
}

}  // namespace
}  // namespace tmb::field
