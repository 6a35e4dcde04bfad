// The marked-name check and the day justification on their own, as tables of typed remarks.
#include "field/grave_checks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace tmb::field {
namespace {

struct MarkCase {
  const char* what;
  std::string remarks;
  NameFault fault;
  // "(none)" stands for a check that never called back. An empty string means the check did show
  // something, and what it showed was blank.
  std::string name_text;  // the last text the check showed
  int shown;              // how many names it examined
};

// The alphabet starts over after Z, so a cut shows at the end: letters(36) ends in J and
// letters(35), its first 35 characters, ends in I.
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

class MarkedNameTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkedNameTest, Verdict) {
  const MarkCase& c = GetParam();
  MarkedNameVars v;
  int shown = 0;
  std::string last = "(none)";
  // The callback runs once for each name the check examines, so its count tells where the check
  // stopped, and `last` keeps only the latest text.
  const NameFault fault = CHECK_MARKED_NAME(Text<350>(c.remarks), v, [&](const Text<35>& t) {
    ++shown;
    last = std::string(t.view());
  });
  EXPECT_EQ(fault, c.fault) << c.what << ": remarks \"" << c.remarks << "\"";
  // The verdict comes back twice, as the return value and in NAME_FAULT, and both must agree.
  EXPECT_EQ(v.NAME_FAULT, c.fault) << c.what;
  // The expected text goes through Text<35> to get the same trailing blanks as the shown one.
  // "(none)" stays as it is because the callback never replaced it.
  EXPECT_EQ(last, c.name_text == "(none)" ? c.name_text : std::string(Text<35>(c.name_text).view()))
      << c.what << ": remarks \"" << c.remarks << "\"";
  EXPECT_EQ(shown, c.shown) << c.what << ": remarks \"" << c.remarks << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Remarks, MarkedNameTest,
    ::testing::Values(
        MarkCase{"no asterisk", "BURIED BESIDE HIS WIFE", kNameGood, "(none)", 0},
        MarkCase{"two good names", "WIFE *MARY ANN* SON *JOHN*", kNameGood, "", 2},
        MarkCase{"a lone asterisk", "SEE *MARY", kNoEnding, "", 1},
        MarkCase{"a blank before the closing one", "WIFE *MARY * ROW 3", kSpaceBefore, "MARY ", 1},
        MarkCase{"blanks after the opening one", "WIFE *   MARY*", kNameGood, "", 1},
        MarkCase{"two asterisks side by side", "WIFE ** UNKNOWN", kNameGood, "", 1},
        MarkCase{"a good pair then a lone one", "*MARY* AND *JOHN", kNoEnding, "", 2},
        MarkCase{"only blanks between", "*   *", kSpaceBefore, "   ", 1},
        MarkCase{"blanks kept in the refused text", "*  JO *", kSpaceBefore, "  JO ", 1},
        MarkCase{"the first refusal stops the check", "*A *B*C*", kSpaceBefore, "A ", 1},
        MarkCase{"a name of 35 characters", "*" + letters(35) + "*", kNameGood, "", 1},
        MarkCase{"a name of 36 characters", "*" + letters(36) + "*", kNameTooLong, letters(35), 1},
        MarkCase{"35 after leading blanks", "*    " + letters(35) + "*", kNameGood, "", 1},
        MarkCase{"36 after leading blanks, shown without them", "*  " + letters(36) + "*",
                 kNameTooLong, letters(35), 1},
        MarkCase{"a name across two lines", std::string(66, '.') + "*MARY ANN*", kNameGood, "", 1},
        MarkCase{"the asterisk in the last place", std::string(349, '.') + "*", kNoEnding, "", 1}),
    [](const auto& param_info) {
      std::string n = param_info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(MarkedNameTest, KeepsThePositionsAndTheNameOfTheLastPair) {
  MarkedNameVars v;
  CHECK_MARKED_NAME(Text<350>("AB *  MARY ANN* X **"), v, [](const Text<35>&) {});
  // Positions count from 1: the first pair stands at 4 and 15, the empty one at 19 and 20.
  // MARK_POS is 0 once no further asterisk is found.
  EXPECT_EQ(v.OPEN_POS, 19);
  EXPECT_EQ(v.CLOSE_POS, 20);
  EXPECT_EQ(v.MARK_POS, 0);
  EXPECT_EQ(v.NAME_LEN, 0) << "the empty name of the last pair";

  // The same variables serve a second check, which must replace the length 0 left by the first.
  CHECK_MARKED_NAME(Text<350>("AB *  MARY ANN* X"), v, [](const Text<35>&) {});
  EXPECT_EQ(v.OPEN_POS, 4);
  EXPECT_EQ(v.CLOSE_POS, 15);
  EXPECT_EQ(v.MARKED_NAME.str(), "MARY ANN");
  EXPECT_EQ(v.NAME_LEN, 8);
}

TEST(MarkedNameTest, LongNameIsHeldInThirtyTwo) {
  MarkedNameVars v;
  // 34 letters pass the limit of 35, but MARKED_NAME keeps 32 of them and NAME_LEN gives the
  // stored length, not the typed one.
  CHECK_MARKED_NAME(Text<350>("*" + letters(34) + "*"), v, [](const Text<35>&) {});
  EXPECT_EQ(v.NAME_FAULT, kNameGood);
  EXPECT_EQ(v.MARKED_NAME.str(), letters(32));
  EXPECT_EQ(v.NAME_LEN, 32);
}

TEST(MarkedNameTest, Messages) {
  EXPECT_STREQ(marked_name_message(kNoEnding), "NO ENDING \"*\"");
  EXPECT_STREQ(marked_name_message(kSpaceBefore), "SPACE BEFORE ENDING \"*\"");
  EXPECT_STREQ(marked_name_message(kNameTooLong), "THIS NAME IS > 35 CHARACTERS. >>");
  EXPECT_EQ(marked_name_message(kNameGood), nullptr);
}

TEST(RightJustifyTest, Days) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"5", " 5"}, {"12", "12"}, {"", "  "}, {" 7", " 7"}, {"X", " X"},
  };
  // "5" is held as "5 " and becomes " 5". A full or blank day stays as it is, and "X" moves too,
  // since digits are not asked for.
  for (const auto& [typed, stored] : cases) {
    Text<2> day(typed);
    right_justify(day);
    EXPECT_EQ(std::string(day.view()), stored) << "typed \"" << typed << "\"";
  }
}

}  // namespace
}  // namespace tmb::field
