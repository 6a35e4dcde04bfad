// F1 and Shift-F1 during field input: the screen's help topic when it declares one; on a
// screen without a help id they are keys like any other.
#include <gtest/gtest.h>

#include "support.h"

namespace tmb::forms {
namespace {

TEST(HelpKeys, ShowTheTopicOnlyWhereTheScreenHasOne) {
  struct Case {
    const char* what;
    const char* help_id;
    const char* key;
    const char* completed_by;  // the key that completed the pause field
    bool help_shown;
  } cases[] = {
      {"F1 with a help id", "SOME_TOPIC", "F1", "x", true},
      {"Shift-F1 with a help id", "SOME_TOPIC", "S-F1", "x", true},
      {"F1 without a help id", "", "F1", "F1", false},
      {"Shift-F1 without a help id", "", "S-F1", "S-F1", false},
  };
  for (const Case& c : cases) {
    terminal::ScriptedTerminal t;
    Session s(t);
    set_help_file("NO_SUCH_FILE.HLP");
    // With help shown, the first x closes the help window and the second completes the field.
    t.press({c.key, "x", "x"});
    int key = 0;
    t.run([&] {
      auto w = open_screen(Screen(3, 20).at(1, 1).help(c.help_id).pause(2, 2, "READY"));
      accept_screen_fields();
      key = key_code();
    });
    EXPECT_EQ(keys::key_name(key), c.completed_by) << c.what;
    EXPECT_EQ(t.keys_left(), c.help_shown ? 0u : 2u) << c.what << ": " << t.keys_read();
  }
}

}  // namespace
}  // namespace tmb::forms
