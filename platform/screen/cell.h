// The display as the programs see it: 80 x 25 cells of a character and a PC attribute.
#pragma once

#include <array>
#include <cstdint>

namespace tmb::screen {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// PC colours 0-15: black, blue, green, cyan, red, magenta, brown, light grey, then the
// bright ones (dark grey .. white).
enum Colour : uint8_t {
  kBlack = 0,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite
};

// PC text attribute: bits 0-3 foreground (0-15), 4-6 background (0-7), 7 blink.
constexpr uint8_t attribute(int fore, int back, bool blink = false) {
  return static_cast<uint8_t>((fore & 0x0F) | ((back & 0x07) << 4) | (blink ? 0x80 : 0));
}
constexpr int fore_of(uint8_t a) { return a & 0x0F; }
constexpr int back_of(uint8_t a) { return (a >> 4) & 0x07; }
constexpr bool blink_of(uint8_t a) { return (a & 0x80) != 0; }

struct Cell {
  char32_t ch = U' ';  // Unicode: box characters are U+2500 .. U+257F
  uint8_t attr = attribute(kLightGrey, kBlack);
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Grid = std::array<std::array<Cell, kColumns>, kRows>;

// Cursor place, 0-based; not shown when `visible` is false.
struct Cursor {
  int row = 0;
  int column = 0;
  bool visible = false;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

}  // namespace tmb::screen
