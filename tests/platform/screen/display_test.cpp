#include "platform/screen/display.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/terminal/scripted_terminal.h"

namespace tmb::screen {
namespace {

std::string describe(const std::optional<Rect>& r) {
  if (!r) return "none";
  return "(" + std::to_string(r->row) + "," + std::to_string(r->column) + ") " +
         std::to_string(r->rows) + "x" + std::to_string(r->columns);
}

TEST(Placement, FollowsThePlaceLastUsed) {
  struct Case {
    const char* what;
    int rows, columns;
    std::optional<Rect> used;
    int row, column;
  };
  const Case cases[] = {
      {"nothing used: centred", 13, 39, std::nullopt, 7, 21},
      {"below and right of a field", 13, 39, Rect{6, 21, 1, 4}, 7, 25},
      {"fits exactly below", 13, 39, Rect{12, 1, 1, 4}, 13, 5},
      {"one row too many below: above", 13, 39, Rect{14, 1, 1, 4}, 1, 5},
      {"above when below is short", 13, 39, Rect{20, 1, 1, 4}, 7, 5},
      {"neither below nor above: centred", 23, 74, Rect{10, 1, 1, 4}, 2, 5},
      {"full height window", 25, 36, Rect{5, 30, 1, 10}, 1, 40},
      {"ending at its column", 13, 39, Rect{2, 60, 1, 10}, 3, 22},
      {"fits exactly right", 13, 39, Rect{2, 32, 1, 10}, 3, 42},
      {"neither right nor left: centred", 13, 39, Rect{2, 10, 1, 60}, 3, 21},
      {"memo area: below its last line, centred across", 5, 33, Rect{13, 4, 5, 70}, 18, 24},
      {"the whole display written: centred", 9, 42, Rect{1, 1, 25, 80}, 9, 20},
  };
  for (const Case& c : cases) {
    const Rect r = place_window(c.rows, c.columns, c.used);
    EXPECT_EQ(r, (Rect{c.row, c.column, c.rows, c.columns}))
        << c.what << ": window " << c.rows << "x" << c.columns << " after " << describe(c.used)
        << " went to " << describe(r);
  }
}

TEST(ColourOverride, KeepsOnlyBrightAndBlinkOfTheDeclaredLook) {
  struct Case {
    std::optional<Colours> override_colours;
    Colours declared;
    bool bright, blink;
    uint8_t expected;
  };
  const Case cases[] = {
      {std::nullopt, {kWhite, kBlue}, false, false, attribute(kWhite, kBlue)},
      {std::nullopt, {kLightGrey, kRed}, true, true, attribute(kWhite, kRed, true)},
      {Colours{kLightGrey, kBlue}, {kWhite, kBlue}, false, false, attribute(kLightGrey, kBlue)},
      {Colours{kLightGrey, kBlue}, {kWhite, kRed}, true, true, attribute(kWhite, kBlue, true)},
      {Colours{kLightGrey, kBlack}, {kYellow, kRed}, true, false, attribute(kWhite, kBlack)},
      {Colours{kBlack, kLightGrey},
       {kWhite, kBlue},
       false,
       true,
       attribute(kBlack, kLightGrey, true)},
  };
  for (const Case& c : cases) {
    Display d;
    if (c.override_colours) d.set_colours(c.override_colours->fore, c.override_colours->back);
    EXPECT_EQ(int(d.resolve(c.declared, c.bright, c.blink)), int(c.expected))
        << "declared " << c.declared.fore << " on " << c.declared.back << " bright " << c.bright
        << " blink " << c.blink << " override "
        << (c.override_colours ? c.override_colours->fore : -1);
    d.clear_colours();
    EXPECT_EQ(d.resolve(c.declared), attribute(c.declared.fore, c.declared.back))
        << "after the override is off";
  }
}

TEST(WindowStack, EachCloseGivesBackWhatLayBeneath) {
  Display d;
  d.put_text(5, 5, "base text under every window", attribute(kYellow, kBlack));
  const Grid base = d.grid();
  d.push_window(Rect{3, 3, 10, 30});
  // Each window is filled with its own letter and colour, so any cell left behind by a close makes
  // the grids differ.
  d.fill(Rect{3, 3, 10, 30}, attribute(kWhite, kBlue), U'a');
  const Grid first = d.grid();
  d.push_window(Rect{8, 20, 10, 70});  // reaches past the right edge: clipped
  d.fill(Rect{8, 20, 10, 70}, attribute(kWhite, kRed), U'b');
  d.push_window(kWholeDisplay);
  d.fill(kWholeDisplay, attribute(kBlack, kCyan), U'c');
  EXPECT_EQ(d.depth(), 3u);
  // Two closes take off the whole-display window and then the clipped one, leaving the first on
  // top.
  d.pop_window();
  d.pop_window();
  EXPECT_TRUE(d.grid() == first) << "closing the second window did not give back the first";
  d.pop_window();
  EXPECT_TRUE(d.grid() == base) << "closing the first window did not give back the display";
  d.pop_window();  // nothing left: no effect
  EXPECT_TRUE(d.grid() == base);
}

// Returns the first 12 columns of a row as text, the width of the box drawn in the test below.
std::string row_of(const Display& d, int row) {
  terminal::ScriptedTerminal t;
  t.present(d.grid(), Cursor{});
  return t.text_at(row, 1, 12);
}

// The rule on row 3 is drawn before the column rule and the one on row 5 after it. Both must show
// the same crossing at column 6, so the joins cannot depend on drawing order.
TEST(Boxes, RulesJoinTheLinesTheyMeet) {
  Display d;
  const uint8_t a = attribute(kWhite, kBlue);
  d.draw_box(Rect{1, 1, 6, 12}, a);
  d.draw_row_rule(3, 1, 12, a);
  d.draw_column_rule(6, 1, 6, a);
  d.draw_row_rule(5, 1, 12, a);
  EXPECT_EQ(row_of(d, 1), "╔════╤═════╗");
  EXPECT_EQ(row_of(d, 2), "║    │     ║");
  EXPECT_EQ(row_of(d, 3), "╟────┼─────╢");
  EXPECT_EQ(row_of(d, 4), "║    │     ║");
  EXPECT_EQ(row_of(d, 5), "╟────┼─────╢");
  EXPECT_EQ(row_of(d, 6), "╚════╧═════╝");
  EXPECT_EQ(d.at(3, 1).attr, a);
}

TEST(Areas, ScrollUpAndDownBlankTheFreedLines) {
  struct Case {
    int n;
    const char* rows[4];
  };
  const Case cases[] = {
      {1, {"B", "C", "D", " "}}, {-1, {" ", "A", "B", "C"}}, {3, {"D", " ", " ", " "}},
      {4, {" ", " ", " ", " "}}, {-5, {" ", " ", " ", " "}}, {0, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    Display d;
    for (int i = 0; i < 4; ++i)
      d.put_text(10 + i, 5, std::string(1, char('A' + i)), attribute(kWhite, kBlue));
    d.put_text(9, 5, "X", attribute(kWhite, kBlue));
    d.scroll(Rect{10, 5, 4, 1}, c.n, attribute(kLightGrey, kBlack));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(std::string(1, char(d.at(10 + i, 5).ch)), c.rows[i])
          << "scroll by " << c.n << ", line " << i + 1;
    EXPECT_EQ(d.at(9, 5).ch, U'X') << "scroll by " << c.n << " touched the line above the area";
  }
}

}  // namespace
}  // namespace tmb::screen
