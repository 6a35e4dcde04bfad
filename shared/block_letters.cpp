#include "shared/block_letters.h"

#include "platform/screen/cell.h"

namespace tmb::shared {

namespace {

using Shape = std::array<std::string_view, kLetterRows>;

// Five by five, A to Z.
constexpr Shape kFont[] = {
    {" ### ", "#   #", "#####", "#   #", "#   #"},  // A
    {"#### ", "#   #", "#### ", "#   #", "#### "},  // B
    {" ####", "#    ", "#    ", "#    ", " ####"},  // C
    {"#### ", "#   #", "#   #", "#   #", "#### "},  // D
    {"#####", "#    ", "#### ", "#    ", "#####"},  // E
    {"#####", "#    ", "#### ", "#    ", "#    "},  // F
    {" ####", "#    ", "#  ##", "#   #", " ### "},  // G
    {"#   #", "#   #", "#####", "#   #", "#   #"},  // H
    {"#####", "  #  ", "  #  ", "  #  ", "#####"},  // I
    {"  ###", "    #", "    #", "#   #", " ### "},  // J
    {"#   #", "#  # ", "###  ", "#  # ", "#   #"},  // K
    {"#    ", "#    ", "#    ", "#    ", "#####"},  // L
    {"#   #", "## ##", "# # #", "#   #", "#   #"},  // M
    {"#   #", "##  #", "# # #", "#  ##", "#   #"},  // N
    {" ### ", "#   #", "#   #", "#   #", " ### "},  // O
    {"#### ", "#   #", "#### ", "#    ", "#    "},  // P
    {" ### ", "#   #", "# # #", "#  # ", " ## #"},  // Q
    {"#### ", "#   #", "#### ", "#  # ", "#   #"},  // R
    {" ####", "#    ", " ### ", "    #", "#### "},  // S
    {"#####", "  #  ", "  #  ", "  #  ", "  #  "},  // T
    {"#   #", "#   #", "#   #", "#   #", " ### "},  // U
    {"#   #", "#   #", "#   #", " # # ", "  #  "},  // V
    {"#   #", "#   #", "# # #", "## ##", "#   #"},  // W
    {"#   #", " # # ", "  #  ", " # # ", "#   #"},  // X
    {"#   #", " # # ", "  #  ", "  #  ", "  #  "},  // Y
    {"#####", "   # ", "  #  ", " #   ", "#####"},  // Z
};

constexpr std::string_view kBlank = "     ";

}  // namespace

std::string block_letters_row(std::string_view word, int row) {
  std::string out;
  for (char ch : word) {
    if (!out.empty()) out += "  ";
    out += ch >= 'A' && ch <= 'Z' ? kFont[ch - 'A'][static_cast<std::size_t>(row)] : kBlank;
  }
  return out;
}

void add_banner(forms::Screen& s, const std::array<std::string_view, 3>& words) {
  int top = 3;
  for (std::string_view word : words) {
    for (int r = 0; r < kLetterRows; ++r) {
      const std::string text = block_letters_row(word, r);
      s.text(top + r, (screen::kColumns - static_cast<int>(text.size())) / 2 + 1, text);
    }
    top += kLetterRows + 1;
  }
}

}  // namespace tmb::shared
