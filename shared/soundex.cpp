#include "shared/soundex.h"

namespace tmb::shared {

Text<5> SOUNDEX(Text<30> name) {
  Text<5> code = "A0000";
  name.to_upper();
  const std::size_t n = name.trimmed().size();
  // Positions past the end of the name count as blanks, so the last character of a full
  // 30-character name is compared with a blank like any other last character.
  const auto at = [&](std::size_t i) { return i < name.size() ? name[i] : ' '; };
  code[0] = name[0];
  std::size_t place = 1;
  for (std::size_t i = 1; i < n && place < code.size(); ++i) {
    const char ch = name[i];
    if (at(i + 1) == ch) continue;
    if (ch < 'A' || ch > 'Z') continue;
    const char digit = kSoundexDigits[ch - 'A'];
    if (digit != '0') code[place++] = digit;
  }
  return code;
}

}  // namespace tmb::shared
