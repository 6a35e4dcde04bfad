#include "tests/e2e/tmux_harness.h"

#include <gtest/gtest.h>

namespace tmb::e2e {
namespace {

TEST(TmuxHarness, StyledLinesParseIntoCells) {
  const auto cells = parse_styled_line(
      "\x1b[7mA\x1b[0mB\x1b[1;91;44m\xe2\x95\x94\x1b[38;5;100;48;5;2m\xc3\xa9\x1b[39;49;5mx");
  ASSERT_EQ(cells.size(), 5u);
  struct Want {
    const char* ch;
    int fore, back;
    bool bold, blink, reverse;
  };
  const Want want[] = {
      {"A", -1, -1, false, false, true},          {"B", -1, -1, false, false, false},
      {"\xe2\x95\x94", 9, 4, true, false, false}, {"\xc3\xa9", 100, 2, true, false, false},
      {"x", -1, -1, true, true, false},
  };
  for (size_t i = 0; i < cells.size(); ++i) {
    const StyledCell& c = cells[i];
    const Want& w = want[i];
    EXPECT_EQ(c.ch, w.ch) << "cell " << i;
    EXPECT_EQ(c.fore, w.fore) << "cell " << i;
    EXPECT_EQ(c.back, w.back) << "cell " << i;
    EXPECT_EQ(c.bold, w.bold) << "cell " << i;
    EXPECT_EQ(c.blink, w.blink) << "cell " << i;
    EXPECT_EQ(c.reverse, w.reverse) << "cell " << i;
  }
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
}

}  // namespace
}  // namespace tmb::e2e
