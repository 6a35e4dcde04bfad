// Paths resolved ignoring case, accented letters included, against names on a real disk.
#include "platform/storage/resolve.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tmb::storage {
namespace {

namespace fs = std::filesystem;

std::string shown(const std::string& s) {
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class Resolve : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tmb-resolve-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Names on disk in UTF-8, and one that is not UTF-8 at all.
    for (const char* d : {"dätä/Old", "Müller/Öl", "ÉTÉ", "fuß", "twice/àx", "twice/Àx", "x×y",
                          "Mixed Case/Inner", "caf\xE9"}) {
      fs::create_directories(root_ + "/" + d);
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string root_;
};

TEST_F(Resolve, AccentedAndMixedCaseNames) {
  struct Case {
    std::string typed, found;
  };
  const Case cases[] = {
      // typed in a field, Latin-1, in capitals or not
      {"D\xC4T\xC4", "dätä"},
      {"d\xE4t\xE4/OLD", "dätä/Old"},
      {"M\xDCLLER/\xD6L", "Müller/Öl"},
      {"m\xFCller/\xF6l", "Müller/Öl"},
      {"\xE9t\xE9", "ÉTÉ"},
      {"FU\xDF", "fuß"},  // sharp s has no capital in the set: it matches itself
      {"MIXED CASE/inner", "Mixed Case/Inner"},
      // given in UTF-8, as names from the system are
      {"DÄTÄ/old", "dätä/Old"},
      {"dätä/Old", "dätä/Old"},
      // an exact match first, else the first in byte order
      {"TWICE/àx", "twice/àx"},
      {"twice/ÀX", "twice/Àx"},
      {"twice/\xE0X", "twice/Àx"},
      // a name on disk that is not UTF-8 is read as Latin-1
      {"CAF\xC9", "caf\xE9"},
      // signs are not letters: the division sign never matches the multiplication sign
      {"X\xF7Y", "X\xF7Y"},
      {"X\xD7Y", "x×y"},
      // no match: kept as given from there on
      {"FUSS", "FUSS"},
      {"D\xC4T\xC4X/OLD", "D\xC4T\xC4X/OLD"},
      {"D\xC4T\xC4/NEW/\xDC", "dätä/NEW/\xDC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(resolve_ignoring_case(root_ + "/" + c.typed)), shown(root_ + "/" + c.found))
        << "typed " << shown(c.typed);
  }
}

TEST_F(Resolve, RelativePathsStayRelative) {
  const fs::path saved = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(shown(resolve_ignoring_case("M\xDCLLER/\xF6L")), shown("Müller/Öl"));
  EXPECT_EQ(shown(resolve_ignoring_case("./D\xC4T\xC4/")), shown("./dätä/"));
  fs::current_path(saved);
}

}  // namespace
}  // namespace tmb::storage
