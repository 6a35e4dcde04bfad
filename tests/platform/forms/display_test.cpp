#include <gtest/gtest.h>

#include "support.h"

namespace tmb::forms {
namespace {

using screen::attribute;

TEST_F(FormsTest, DeclaredScreenShowsBoxRulesTextsAndFields) {
  Text<6> name("ABC");
  int32_t count = 12;
  Text<30> message("HELLO");
  Screen s = Screen(6, 20)
                 .at(3, 11)
                 .colours(screen::kWhite, screen::kBlue)
                 .box()
                 .rule(3)
                 .column_rule(10, 3, 6);
  s.text(2, 3, "TITLE")
      .display(4, 2, message, Look{.bright = true})
      .width(8)
      .entry(5, 2, name)
      .number(5, 12, count, 4)
      .fill(2, 12, 1, 6, Look{.fore = screen::kYellow, .back = screen::kRed});
  auto w = open_screen(s);
  session.runtime().present();
  EXPECT_EQ(term.text_at(3, 11, 20), "╔══════════════════╗");
  EXPECT_EQ(term.text_at(4, 11, 20), "║ TITLE            ║");
  EXPECT_EQ(term.text_at(5, 11, 20), "╟────────┬─────────╢");
  EXPECT_EQ(term.text_at(6, 11, 20), "║HELLO   │         ║");
  EXPECT_EQ(term.text_at(7, 11, 20), "║ABC     │   12    ║");
  EXPECT_EQ(term.text_at(8, 11, 20), "╚════════╧═════════╝");
  const std::map<uint8_t, char> legend{
      {attribute(15, 1), 'W'}, {attribute(14, 4), 'Y'}, {attribute(7, 0), '.'}};
  EXPECT_EQ(term.row_attributes(4, legend).substr(8, 24), "..WWWWWWWWWWWYYYYYYWWW..");
}

TEST_F(FormsTest, ClosingTheWindowGivesBackTheScreenBeneath) {
  show_text(1, 1, "under");
  session.runtime().present();
  const screen::Grid before = term.grid();
  {
    auto w = open_screen(Screen(25, 80).box());
    auto inner = open_screen(Screen(5, 10).box());
    EXPECT_EQ(session.runtime().depth(), 2u);
  }
  EXPECT_EQ(session.runtime().depth(), 0u);
  EXPECT_TRUE(term.grid() == before)
      << "the display differs after both windows closed: " << term.row_text(1);
}

TEST_F(FormsTest, TextWrittenDuringWorkIsOnTheTerminalBeforeAnyKeyIsRead) {
  auto w = open_screen(Screen(25, 80));
  show_text(25, 1, "REBUILDING KEY FILES FOR FIELDATA");
  EXPECT_EQ(term.text_at(25, 1, 33), "REBUILDING KEY FILES FOR FIELDATA")
      << "a message shown before long work must reach the terminal at once";
}

}  // namespace
}  // namespace tmb::forms
