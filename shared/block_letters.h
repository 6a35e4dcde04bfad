// The block letters of the opening screens' banners: five rows of '#' per letter.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/forms/declaration.h"

namespace tmb::shared {

inline constexpr int kLetterRows = 5;

// Row `row` (0 to 4) of `word` in block letters, two columns between letters. Only capitals
// and the blank have a shape; any other character shows blank.
std::string block_letters_row(std::string_view word, int row);

// The opening screens' banner: three words in block letters, each centred, on the screen's
// rows 3 to 7, 9 to 13 and 15 to 19.
void add_banner(forms::Screen& s, const std::array<std::string_view, 3>& words);

}  // namespace tmb::shared
