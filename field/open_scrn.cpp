/*
 * Draws the opening banner in block letters and opens the data files once the user has put the
 * disk in. The banner is built from kFont row by row and becomes fixed text of the screen, while
 * the bottom line is a field bound to open_scrn_message_. OPEN_SCRN changes that message and
 * displays it again at each stage, and waits for a key before and after the files are opened.
 */
#include <array>
#include <string>
#include <string_view>

#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"

namespace tmb::field {

using namespace forms;

namespace {

constexpr int kLetterRows = 5;

struct Letter {
  char ch;
  std::array<std::string_view, kLetterRows> rows;
};

// Five by five, in '#'; only the letters the banner spells.
constexpr Letter kFont[] = {
    {'B', {"#### ", "#   #", "#### ", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#### ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", " ### "}},
    {'R', {"#### ", "#   #", "#### ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", " ### ", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Y', {"#   #", " # # ", "  #  ", "  #  ", "  #  "}},
};

// A character outside kFont comes out as the first entry, B, so a new banner word needs its
// letters added there.
const Letter& letter(char ch) {
  for (const Letter& l : kFont) {
    if (l.ch == ch) return l;
  }
  return kFont[0];
}

// Row `row` of `word` in block letters, two columns between letters.
std::string banner_row(std::string_view word, int row) {
  std::string out;
  for (char ch : word) {
    if (!out.empty()) out += "  ";
    out += letter(ch).rows[static_cast<std::size_t>(row)];
  }
  return out;
}

Screen opening_screen(Text<30>& message) {
  Screen s = Screen(screen::kRows, screen::kColumns).at(1, 1).colours(screen::kWhite, screen::kBlue);
  // Five rows to a word and tops six apart leave one empty row between words: rows 3 to 7, 9 to 13
  // and 15 to 19.
  constexpr struct {
    int top;
    std::string_view word;
  } kLines[] = {{3, "TOMB"}, {9, "STONE"}, {15, "ENTRY"}};
  for (const auto& line : kLines) {
    for (int r = 0; r < kLetterRows; ++r) {
      const std::string text = banner_row(line.word, r);
      // Centres the row: TOMB is 4 x 5 + 3 x 2 = 26 wide, so on 80 columns it starts at (80 - 26)
      // / 2 + 1 = 28.
      s.text(line.top + r, (screen::kColumns - static_cast<int>(text.size())) / 2 + 1, text);
    }
  }
  s.display(25, 27, message, Look{.bright = true, .blink = true});
  return s;
}

}  // namespace

void Tmblt::OPEN_SCRN() {
  auto window = open_screen(opening_screen(open_scrn_message_));
  SET_UP();
  open_scrn_message_ = "INSERT DATA DISK & PRESS ENTER";
  display_variable(open_scrn_message_);
  wait_for_key();
  // G_OPENFILES shows its progress on row 25 as well, so the prompt is blanked first.
  open_scrn_message_ = "";
  display_variable(open_scrn_message_);
  G_OPENFILES();
  open_scrn_message_ = "  PRESS ANY KEY TO CONTINUE ";
  display_variable(open_scrn_message_);
  wait_for_key();
}

}  // namespace tmb::field
