#include "platform/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/cell.h"

namespace tmb::terminal {
namespace {

using namespace tmb::screen;

// Styles are compared through this text, so a failed case prints both styles in words.
std::string describe(const CellStyle& s) {
  return "fore " + std::to_string(s.fore) + " back " + std::to_string(s.back) +
         (s.bold ? " bold" : "") + (s.blink ? " blink" : "") + (s.reverse ? " reverse" : "");
}

TEST(CellStyle, PcColoursOnTerminalsOfEachSize) {
  struct Case {
    uint8_t attr;
    int colours;
    CellStyle style;
  };
  const Case cases[] = {
      {attribute(kLightGrey, kBlack), 256, {7, 0, false, false, false}},
      {attribute(kBlue, kBlack), 256, {4, 0, false, false, false}},
      {attribute(kRed, kBlue), 256, {1, 4, false, false, false}},
      {attribute(kCyan, kBrown), 16, {6, 3, false, false, false}},
      {attribute(kBrown, kCyan), 16, {3, 6, false, false, false}},
      {attribute(kYellow, kBlue), 256, {11, 4, false, false, false}},
      {attribute(kLightRed, kBlack, true), 16, {9, 0, false, true, false}},
      {attribute(kWhite, kMagenta), 16, {15, 5, false, false, false}},
      {attribute(kDarkGrey, kGreen), 16, {8, 2, false, false, false}},
      // Eight colours: bright is bold.
      {attribute(kYellow, kBlue), 8, {3, 4, true, false, false}},
      {attribute(kLightBlue, kBlack, true), 8, {4, 0, true, true, false}},
      {attribute(kGreen, kBlack), 8, {2, 0, false, false, false}},
      // No colour: a background shows as reverse video.
      {attribute(kWhite, kBlue), 0, {-1, -1, true, false, true}},
      {attribute(kLightGrey, kBlack, true), 0, {-1, -1, false, true, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(style_of(c.attr, c.colours)), describe(c.style))
        << "attribute 0x" << std::hex << int(c.attr) << std::dec << " on " << c.colours
        << " colours";
}

TEST(CellStyle, CharactersWithAndWithoutUtf8) {
  struct Case {
    char32_t in;
    char32_t utf8, plain;
  };
  const Case cases[] = {
      {U'A', U'A', U'A'}, {U'═', U'═', U'-'},  {U'─', U'─', U'-'},  {U'║', U'║', U'|'},
      {U'│', U'│', U'|'}, {U'╔', U'╔', U'+'},  {U'╝', U'╝', U'+'},  {U'╟', U'╟', U'+'},
      {U'╢', U'╢', U'+'}, {U'╤', U'╤', U'+'},  {U'╧', U'╧', U'+'},  {U'┼', U'┼', U'+'},
      {U'░', U'░', U'#'}, {U'█', U'█', U'#'},  {U'╲', U'╲', U'\\'}, {U'┄', U'┄', U'-'},
      {U'é', U'é', U'é'}, {U'\t', U' ', U' '}, {U'\0', U' ', U' '}, {0x7F, U' ', U' '},
      {0x85, U' ', U' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_char(c.in, true), c.utf8) << "U+" << std::hex << unsigned(c.in);
    EXPECT_EQ(shown_char(c.in, false), c.plain) << "U+" << std::hex << unsigned(c.in);
  }
}

}  // namespace
}  // namespace tmb::terminal
