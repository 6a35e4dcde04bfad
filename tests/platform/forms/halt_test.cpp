#include <gtest/gtest.h>

#include "platform/forms/window.h"
#include "support.h"

namespace tmb::forms {
namespace {

TEST(HaltBox, KeysEndTheProgramOrReturn) {
  struct Case {
    std::vector<std::string_view> keys;
    bool ends;
    int beeps;
  };
  const Case cases[] = {
      {{"Esc"}, true, 0},      {{"C-Esc"}, true, 0},    {{"C-Q"}, true, 0},
      {{"Enter"}, false, 0},   {{"C-Enter"}, false, 0}, {{"x", "Tab", "F1", "Enter"}, false, 3},
      {{"x", "Esc"}, true, 1},
  };
  for (const Case& c : cases) {
    terminal::ScriptedTerminal t;
    Session s(t);
    for (auto k : c.keys) t.press(k);
    bool ended = false;
    bool returned = false;
    t.run([&] {
      try {
        stop_with_message("FIELDATA: ACCESS DENIED");
        returned = true;
      } catch (const ProgramEnd&) {
        ended = true;
      }
    });
    EXPECT_EQ(ended, c.ends) << "keys " << t.keys_read();
    EXPECT_EQ(returned, !c.ends) << "keys " << t.keys_read();
    EXPECT_EQ(t.beeps(), c.beeps) << "keys " << t.keys_read();
    EXPECT_EQ(s.runtime().depth(), 0u) << "the halt box stayed open";
  }
}

TEST_F(FormsTest, HaltBoxShowsTheTextInQuotesCutTo46) {
  const std::string long_text(50, 'x');
  // No key is queued, so the run ends with the box still showing and its rows can be searched.
  run([&] { stop_with_message(long_text); });
  bool shown = false;
  bool short_text = false;
  for (int r = 1; r <= 25; ++r) {
    const std::string row = term.row_text(r);
    shown = shown || row.find("'" + std::string(46, 'x') + "'") != std::string::npos;
    short_text = short_text || row.find(std::string(47, 'x')) != std::string::npos;
  }
  EXPECT_TRUE(shown);
  EXPECT_FALSE(short_text) << "more than 46 characters shown";
}

TEST_F(FormsTest, ColourOverrideAppliesToWindowsOpenedWhileItHolds) {
  Text<30> msg("PRESS ANY KEY");
  set_colours(screen::kLightGrey, screen::kBlue);
  blank_area(1, 1, 25, 80);
  {
    auto w = open_screen(Screen(25, 80)
                             .at(1, 1)
                             .colours(screen::kWhite, screen::kBlue)
                             .text(3, 3, "BANNER")
                             .display(25, 27, msg, Look{.bright = true, .blink = true}));
    session.runtime().present();
    EXPECT_EQ(term.attribute_at(3, 3), screen::attribute(screen::kLightGrey, screen::kBlue));
    EXPECT_EQ(term.attribute_at(25, 27), screen::attribute(screen::kWhite, screen::kBlue, true));
  }
  set_colours();
  auto w =
      open_screen(Screen(5, 10).at(1, 1).colours(screen::kYellow, screen::kRed).text(2, 2, "X"));
  session.runtime().present();
  EXPECT_EQ(term.attribute_at(2, 2), screen::attribute(screen::kYellow, screen::kRed))
      << "override switched off";
  EXPECT_EQ(term.attribute_at(10, 10), screen::attribute(screen::kLightGrey, screen::kBlue))
      << "the display blanked under the override";
}

TEST_F(FormsTest, TextsAreasAndScrollingCountWithinTheWindow) {
  auto w = open_screen(Screen(6, 10).at(5, 5).colours(screen::kWhite, screen::kBlue));
  show_text(1, 1, "abc");
  show_text(2, 8, "overflowing");
  show_text(3, 1, "row3");
  show_text(4, 1, "row4");
  // Moves rows 3 and 4 up by one: "row4" takes the place of "row3" and row 4 is left blank. Window
  // row 1 is display row 5, so the checks read display rows 7 and 8.
  scroll_area(3, 1, 2, 10, 1);
  session.runtime().present();
  EXPECT_EQ(term.text_at(5, 4, 12), " abc        ");
  EXPECT_EQ(term.text_at(6, 4, 12), "        ove ") << "text is clipped to the window";
  EXPECT_EQ(term.text_at(7, 4, 12), " row4       ");
  EXPECT_EQ(term.text_at(8, 4, 12), "            ");
  blank_area(1, 1, 1, 2);
  session.runtime().present();
  EXPECT_EQ(term.text_at(5, 4, 5), "   c ");
  EXPECT_EQ(field_row(1), 0) << "no such field";
}

TEST_F(FormsTest, FieldPlacesAndHeights) {
  Text<10> memo;
  Text<2> e;
  uint8_t index = 1;
  // Places are those given in the declaration, counted within the window. The memo is 5 lines of
  // 2, so its height is 5; the bar reports the first row of its group and a height of 1, although
  // the group has 3 rows.
  auto w = open_screen(Screen(10, 40)
                           .placeholder(4, 11)
                           .entry(2, 5, e)
                           .memo(3, 4, memo, 5, 2)
                           .repeat(5, 3, index)
                           .selection_bar(2, 37)
                           .end_repeat());
  struct Case {
    int field, row, column, height;
  };
  for (const Case& c : {Case{1, 4, 11, 1}, Case{2, 2, 5, 1}, Case{3, 3, 4, 5}, Case{4, 5, 2, 1}}) {
    EXPECT_EQ(field_row(c.field), c.row) << "field " << c.field;
    EXPECT_EQ(field_column(c.field), c.column) << "field " << c.field;
    EXPECT_EQ(field_height(c.field), c.height) << "field " << c.field;
  }
}

TEST_F(FormsTest, WindowWithoutAPlaceGoesBelowTheFieldInInput) {
  Text<4> id;
  int row = 0, column = 0;
  term.press({"Enter"});
  run([&] {
    auto w = open_screen(Screen(18, 75).at(2, 3).entry(6, 21, id).entry(7, 21, id));
    accept_screen_fields();
    // Opened without at() while field 1 is still the current one, so its place follows from that
    // field.
    auto pick = open_screen(Screen(13, 39));
    row = session.runtime().top()->rect().row;
    column = session.runtime().top()->rect().column;
  });
  // Field 1 stood at display row 7, columns 23-26: below it and right of its end.
  EXPECT_EQ(row, 8);
  EXPECT_EQ(column, 27);
}

TEST_F(FormsTest, UpdateAndDisplayFieldsCopyBetweenVariablesAndScreen) {
  Text<5> a("one");
  Text<5> b("two");
  int32_t n = 7;
  term.type("X").press({"Up"});
  run([&] {
    auto w = open_screen(Screen(5, 20).at(1, 1).entry(1, 1, a).entry(2, 1, b).number(3, 1, n, 3));
    select_field(2);
    accept_screen_fields();  // types into field 2, then Up leaves it unstored (keys run out in
                             // field 1)
  });
  EXPECT_EQ(b, "two");
  run([&] {
    auto w = open_screen(Screen(5, 20).at(1, 1).entry(1, 1, a).entry(2, 1, b).number(3, 1, n, 3));
    a = "uno";
    n = 0;
    display_fields(1);
    display_fields(3);
    session.runtime().present();
    EXPECT_EQ(term.text_at(1, 1, 5), "uno  ");
    EXPECT_EQ(term.text_at(3, 1, 3), "   ");
    b = "zzz";
    update_fields(2);  // the screen still shows "two"
    EXPECT_EQ(b, "two");
  });
}

}  // namespace
}  // namespace tmb::forms
