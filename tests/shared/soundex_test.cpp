#include "shared/soundex.h"

#include <gtest/gtest.h>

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

TEST(Soundex, ArgumentTakenByValue) {
  Text<30> name = "jackson";
  EXPECT_EQ(SOUNDEX(name).view(), "J2225");
  EXPECT_EQ(name.str(), "jackson");
  Text<19> last = "pfister";
  EXPECT_EQ(SOUNDEX(last).view(), "P1236");
}

}  // namespace
}  // namespace tmb::shared
