#include "shared/soundex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tmb::shared {
namespace {

TEST(Soundex, Codes) {
  struct Case {
    std::string name, code, why;
  };
  const Case cases[] = {
      {"SMITH", "S5300", "vowels and H skipped, two places left 0"},
      {"LEE", "L0000", "the first E merged into the second, which has digit 0"},
      {"JACKSON", "J2225", "different neighbours with one digit each count"},
      {"LLOYD", "L4300", "the first character takes part in no merge"},
      {"HADDAD", "H3300", "only identical neighbours merge"},
      {"PFISTER", "P1236", "stop after four digits"},
      {"WASHINGTON", "W2523", "letters after the fourth digit ignored"},
      {"O'BRIEN", "O1650", "apostrophe skipped"},
      {"VAN DYKE", "V5320", "blank skipped"},
      {"Smith", "S5300", "capitals first"},
      {"smith", "S5300", "lower case as upper case"},
      {"1ST", "12300", "a digit stays in the first place"},
      {"", " 0000", "empty name"},
      {"                              ", " 0000", "all blank"},
      {"X", "X0000", "one character"},
      {"AEIOU", "A0000", "only letters of digit 0"},
      {std::string(30, 'B'), "B1000", "30 identical letters: the last meets a blank"},
      {std::string(30, 'A'), "A0000", "30 identical letters of digit 0"},
      {std::string(29, 'E') + "D", "E3000", "a full name ending in a letter"},
      {"BL" + std::string(28, 'Z') + "TTTT", "B4200", "cut to 30: the Ts never count"},
      {"BL" + std::string(27, 'A') + "TTTT", "B4300", "cut to 30: the 30th is a T"},
      {"LAL", "L4000", "a run broken by a skipped letter is not merged"},
      {"B-B-B-B-B", "B1111", "non-letters keep identical letters apart"},
      {"MC\xC9NROE", "M2560", "accented letters skipped"},
      {"*AB", "*1000", "a sign stays in the first place"},
      {" SMITH", " 2530", "a leading blank stays in the first place"},
      {"SMITH JONES", "S5325", "a blank is skipped, later words count"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SOUNDEX(std::string_view(c.name)).view(), c.code)
        << "SOUNDEX(\"" << c.name << "\"): " << c.why;
  }
}

// The code as first written, one character at a time over a capitalised copy of the name,
// against which the table below holds the one in use.
Text<5> soundex_as_written(Text<30> name) {
  Text<5> code = "A0000";
  name.to_upper();
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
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

TEST(Soundex, SameCodesAsWrittenOverManyNames) {
  // Names drawn from letters of both cases, blanks, digits, signs, control bytes and Latin-1
  // letters, 0 to 34 characters long (so some are cut), with runs of one letter in either
  // case so that merges meet blanks, signs, the name's end and the 30th character.
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz      0129'-.,*\x01\x1F\x7F"
      "\x80\xA0\xC0\xC9\xD6\xDF\xE0\xE9\xF6\xFF";
  uint64_t seed = 12345;
  const auto next = [&](uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  for (int round = 0; round < 200000; ++round) {
    std::string name(next(35), ' ');
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (i > 0 && next(3) == 0) {
        name[i] = next(2) == 0 ? name[i - 1] : static_cast<char>(name[i - 1] ^ 0x20);
      } else {
        name[i] = alphabet[next(alphabet.size())];
      }
    }
    if (next(4) == 0) name.resize(std::min<std::size_t>(name.size(), next(30)));
    const Text<30> text(name);
    ASSERT_EQ(SOUNDEX(text).view(), soundex_as_written(text).view())
        << "SOUNDEX(\"" << name << "\")";
  }
}

TEST(Soundex, ArgumentTakenByValue) {
  // Lower case on purpose: capitals written back into the argument would show in the check of
  // name.
  Text<30> name = "jackson";
  EXPECT_EQ(SOUNDEX(name).view(), "J2225");
  EXPECT_EQ(name.str(), "jackson");
  // A narrower text must give the same code as the PFISTER row above.
  Text<19> last = "pfister";
  EXPECT_EQ(SOUNDEX(last).view(), "P1236");
}

}  // namespace
}  // namespace tmb::shared
