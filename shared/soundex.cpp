#include "shared/soundex.h"

#include <array>

namespace tmb::shared {
namespace {

// The digit of each byte taken as a capital: '0' for a letter without one, and below '0' for
// every byte that is no letter A to Z in either case, so that one look-up skips both.
constexpr std::array<char, 256> kDigitOf = [] {
  std::array<char, 256> t{};
  for (int ch = 'A'; ch <= 'Z'; ++ch) t[ch] = t[ch + 'a' - 'A'] = kSoundexDigits[ch - 'A'];
  return t;
}();

}  // namespace

Text<5> SOUNDEX(Text<30> name) {
  Text<5> code;
  code[0] = upper_char(name[0]);
  for (std::size_t place = 1; place < code.size(); ++place) code[place] = '0';
  const std::size_t n = trimmed_length(name.data(), name.size());
  std::size_t place = 1;
  for (std::size_t i = 1; i < n; ++i) {
    const char ch = name[i];
    const char digit = kDigitOf[static_cast<unsigned char>(ch)];
    if (digit <= '0') continue;
    // Identical neighbours merge, the first of them giving way. Past the name's end there are
    // only blanks, which never match a letter.
    if (i + 1 < n && upper_char(name[i + 1]) == upper_char(ch)) continue;
    code[place] = digit;
    if (++place == code.size()) break;
  }
  return code;
}

}  // namespace tmb::shared
