// The phonetic code of a name: its first character, then up to four digits from the letter
// table, merging only identical neighbouring characters; unfilled places stay "0".
#pragma once

#include "platform/text/fixed.h"

namespace tmb::shared {

// The letter table, A to Z.
inline constexpr char kSoundexDigits[] = "01230120022455012623010202";

// The name is taken as 30 characters, by value: a longer one is cut, a shorter one padded.
Text<5> SOUNDEX(Text<30> name);

}  // namespace tmb::shared
