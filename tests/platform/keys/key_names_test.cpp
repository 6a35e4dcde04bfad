#include "platform/keys/key_names.h"

#include <gtest/gtest.h>

#include "platform/keys/key_codes.h"

namespace tmb::keys {
namespace {

TEST(KeyNames, NamesAndCodesGoBothWays) {
  struct Case {
    int key;
    std::string_view name;
  };
  const Case cases[] = {
      {kEsc, "Esc"},
      {kEnter, "Enter"},
      {kCtrlEnter, "C-Enter"},
      {kCtrlEsc, "C-Esc"},
      {kCtrlPgUp, "C-PgUp"},
      {kCtrlPgDn, "C-PgDn"},
      {kShiftTab, "S-Tab"},
      {kBackspace, "Backspace"},
      {kPgDn, "PgDn"},
      {kF1, "F1"},
      {kF(12), "F12"},
      {kShiftF1, "S-F1"},
      {kShiftF1 + 11, "S-F12"},
      {kCtrlQ, "C-Q"},
      {1, "C-A"},
      {'a', "a"},
      {' ', "Space"},
      {'~', "~"},
      {0xE9, "\xc3\xa9"},
      {0xA0, "\xc2\xa0"},
      {kNone, "None"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_name(c.key), c.name) << "code " << c.key;
    EXPECT_EQ(key_from_name(c.name), c.key) << "name " << c.name;
  }
}

TEST(KeyNames, UnknownNamesAndCodes) {
  EXPECT_EQ(key_name(999), "key 999");
  EXPECT_EQ(key_name(0x85), "key 133");
  // Near misses of real names: trailing letters, a lower-case control letter, function keys
  // outside 1 to 12, a cut-off UTF-8 character and a C1 control.
  for (std::string_view name : {"", "Enterx", "C-a", "F13", "S-F0", "ab", "\xc3", "\xc2\x85"})
    EXPECT_EQ(key_from_name(name), kNone) << "name \"" << name << '"';
}

}  // namespace
}  // namespace tmb::keys
