// How a cell of the PC display is drawn on a terminal: its colours in the terminal's
// numbering and the character a terminal without Unicode can show. Pure, so that the mapping
// is tested apart from any terminal.
#pragma once

#include <cstdint>

namespace tmb::terminal {

struct CellStyle {
  int fore = 7;  // terminal colour number; -1 when the terminal has no colour
  int back = 0;
  bool bold = false;  // stands in for a bright foreground on terminals of 8 colours
  bool blink = false;
  bool reverse = false;  // stands in for a background on terminals without colour
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// `colours`: how many colours the terminal has (0 without colour).
CellStyle style_of(uint8_t attr, int colours);

// The character to show for `ch`. Under UTF-8 every character stands as it is; otherwise box
// drawing becomes + - | and shading #. Control characters become blanks either way.
char32_t shown_char(char32_t ch, bool utf8);

}  // namespace tmb::terminal
