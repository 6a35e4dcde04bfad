#include "platform/terminal/cell_style.h"

#include "platform/screen/cell.h"

namespace tmb::terminal {
namespace {

// The PC counts blue as colour 1, terminals red.
int terminal_colour(int pc_colour) {
  // The table swaps bits 0 and 2: PC 1 becomes 4, 3 becomes 6, and 5 stays 5.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc_colour & 7];
}

}  // namespace

CellStyle style_of(uint8_t attr, int colours) {
  const int fore = screen::fore_of(attr);
  const int back = screen::back_of(attr);
  const bool bright = fore >= 8;
  CellStyle s;
  s.blink = screen::blink_of(attr);
  if (colours <= 0) {
    s.fore = s.back = -1;
    s.bold = bright;
    s.reverse = back != screen::kBlack;
    return s;
  }
  // Bright blue, PC 9, is masked to 1 and mapped to 4; with 16 colours it becomes 4 + 8 = 12, with
  // 8 it stays 4 and turns bold.
  s.fore = terminal_colour(fore) + (bright && colours >= 16 ? 8 : 0);
  s.bold = bright && colours < 16;
  s.back = terminal_colour(back);
  return s;
}

namespace {

// Box drawing U+2500 .. U+257F: the plain lines; every other piece is a corner or a join.
char32_t plain_line(char32_t ch) {
  switch (ch) {
    case U'─':
    case U'━':
    case U'┄':
    case U'┅':
    case U'┈':
    case U'┉':
    case U'╌':
    case U'╍':
    case U'═':
    case U'╴':
    case U'╶':
    case U'╸':
    case U'╺':
    case U'╼':
    case U'╾':
      return U'-';
    case U'│':
    case U'┃':
    case U'┆':
    case U'┇':
    case U'┊':
    case U'┋':
    case U'╎':
    case U'╏':
    case U'║':
    case U'╵':
    case U'╷':
    case U'╹':
    case U'╻':
    case U'╽':
    case U'╿':
      return U'|';
    case U'╱':
      return U'/';
    case U'╲':
      return U'\\';
    case U'╳':
      return U'X';
    default:
      return U'+';
  }
}

}  // namespace

char32_t shown_char(char32_t ch, bool utf8) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return U' ';
  if (utf8 || ch < 0x7F) return ch;
  if (ch >= 0x2500 && ch <= 0x257F) return plain_line(ch);
  if (ch >= 0x2580 && ch <= 0x259F) return U'#';
  return ch;
}

}  // namespace tmb::terminal
