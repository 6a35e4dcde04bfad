#include <gtest/gtest.h>

#include "platform/text/fixed.h"

namespace tmb {
namespace {

TEST(Text, AssignmentPadsAndCuts) {
  Text<5> t = "AB";
  EXPECT_EQ(t.view(), "AB   ");
  t = "ABCDEFG";
  EXPECT_EQ(t.view(), "ABCDE");
  Text<3> s = t;
  EXPECT_EQ(s.view(), "ABC");
}

TEST(Text, ComparisonIgnoresTrailingBlanks) {
  struct Case {
    std::string_view a, b;
    int sign;
  };
  const Case cases[] = {
      {"AB", "AB   ", 0},   {"", "   ", 0},  {"AB", "ABC", -1}, {"B", "AB", 1},
      {"AB\x01", "AB", -1}, {" A", "A", -1}, {"\xE9", "z", 1},  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    const int r = compare_text(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ((compare_text(c.b, c.a) > 0) - (compare_text(c.b, c.a) < 0), -c.sign);
  }
  EXPECT_TRUE(Text<4>("12") == Text<6>("12    "));
}

TEST(Text, BytesLoseTheirTrailingBlanksAcrossWordEdges) {
  // Runs of blanks are passed eight bytes at a time: the cases put the last other byte on
  // each side of an eight-byte edge, and leave blanks shorter than a word.
  for (std::size_t size : {0, 1, 7, 8, 9, 16, 17, 64}) {
    for (std::size_t text = 0; text <= size; ++text) {
      std::string bytes(size, ' ');
      for (std::size_t i = 0; i < text; ++i) bytes[i] = i % 3 == 1 ? ' ' : 'A' + i % 26;
      if (text > 0) bytes[text - 1] = 'Z';
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
      const auto kept = trim_right(std::span<const uint8_t>(p, size));
      EXPECT_EQ(kept.data(), p);
      EXPECT_EQ(kept.size(), text) << "size " << size;
    }
  }
}

TEST(Text, TextLosesItsTrailingBlanksWhateverItsLastOtherByte) {
  // The last byte that is not a blank ends the text wherever it falls in its word, whatever
  // it is: bytes one bit away from a blank (0x00, 0x21, 0x60, 0xA0) must not pass for one.
  static_assert(trim_right(std::string_view("AB  ")) == "AB");
  for (const char other : {'\x00', '\x21', '\x60', '\xA0', 'Z', '\x30'}) {
    for (std::size_t size : {0, 1, 7, 8, 9, 15, 16, 23, 30, 31, 32, 33, 64, 100, 130}) {
      for (std::size_t at = 0; at <= size; ++at) {
        std::string text(size, ' ');
        if (at > 0) text[at - 1] = other;
        if (at > 2) text[0] = other;  // a blank gap before the last other byte
        const std::string_view kept = trim_right(std::string_view(text));
        EXPECT_EQ(kept.data(), text.data());
        EXPECT_EQ(kept.size(), at)
            << "size " << size << ", byte 0x" << std::hex << int{static_cast<unsigned char>(other)};
      }
    }
  }
}

TEST(Text, UpperChangesOnlyAToZ) {
  EXPECT_EQ(upper("abz AZ 09 \xE9\xFC{}"), "ABZ AZ 09 \xE9\xFC{}");
}

TEST(Text, FieldLettersUpperCasedAcrossTheCharacterSet) {
  struct Case {
    unsigned char in, out;
  };
  const Case cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'`', '`'},   {'{', '{'},   {'A', 'A'},   {'1', '1'},
      {0xE0, 0xC0}, {0xE4, 0xC4}, {0xF6, 0xD6}, {0xF8, 0xD8}, {0xFE, 0xDE},  // à ä ö ø þ
      {0xF7, 0xF7}, {0xD7, 0xD7},                                            // ÷ ×
      {0xDF, 0xDF}, {0xFF, 0xFF}, {0xB5, 0xB5},                              // ß ÿ µ
      {0xC4, 0xC4}, {0xA0, 0xA0}, {0xBF, 0xBF}, {0x80, 0x80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<unsigned char>(upper_field_char(static_cast<char>(c.in))), c.out)
        << "byte 0x" << std::hex << int{c.in};
    EXPECT_EQ(upper_letter(c.in), char32_t{c.out}) << "U+" << std::hex << int{c.in};
  }
  EXPECT_EQ(upper_letter(U'\u03C9'), U'\u03C9') << "letters beyond the set are left";
}

TEST(Text, TextToNumber) {
  struct Case {
    std::string_view in;
    int32_t out;
  };
  const Case cases[] = {
      {" 12 ", 12},
      {"12  ", 12},
      {"  -7x", -7},
      {"+5", 5},
      {"", 0},
      {"    ", 0},
      {"A12", 0},
      {"1 2", 1},
      {"- 3", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(text_to_number(c.in), c.out) << '"' << c.in << '"';
}

TEST(Num32, StoredLittleEndianSigned) {
  Num32 n = -2;
  EXPECT_EQ(n.b[0], 0xFE);
  EXPECT_EQ(n.b[3], 0xFF);
  n = 0x01020304;
  EXPECT_EQ(n.b[0], 0x04);
  EXPECT_EQ(n.b[3], 0x01);
  EXPECT_EQ(int32_t(n), 0x01020304);
}

}  // namespace
}  // namespace tmb
