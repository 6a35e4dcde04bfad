// Letters typed into UPPER_CASE fields: the accented letters of the character set become
// capitals as a-z do, in entry fields and in text blocks alike.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace tmb::forms {
namespace {

// Latin-1: a letter, a digit and a sign, "àéîõüþ", then sharp s, y with diaeresis, micro sign
// (their capitals lie outside the set), the division and multiplication signs, and capitals.
constexpr char kTyped[] = "a1-\xE0\xE9\xEE\xF5\xFC\xFE\xDF\xFF\xB5\xF7\xD7\xC0\xC9";
constexpr char kUpper[] = "A1-\xC0\xC9\xCE\xD5\xDC\xDE\xDF\xFF\xB5\xF7\xD7\xC0\xC9";

TEST(UpperCaseFields, AccentedLettersBecomeCapitals) {
  for (const bool memo : {false, true}) {
    for (const Options options : {Options{UPPER_CASE}, Options{}}) {
      SCOPED_TRACE(std::string(memo ? "text block" : "entry field") +
                   (options == UPPER_CASE ? ", UPPER_CASE" : ", plain"));
      Text<16> var;
      Text<2> after;
      terminal::ScriptedTerminal t;
      Session session(t);
      t.type(kTyped).press("Tab");
      t.run([&] {
        auto w = open_screen(memo ? Screen(6, 40).memo(2, 2, var, 1, 16, options).entry(4, 2, after)
                                  : Screen(6, 40).entry(2, 2, var, options).entry(4, 2, after));
        accept_screen_fields();
      });
      EXPECT_EQ(std::string(var.view()), options == UPPER_CASE ? kUpper : kTyped) << t.keys_read();
    }
  }
}

}  // namespace
}  // namespace tmb::forms
