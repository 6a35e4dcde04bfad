// Moving back from and into each kind of field: pause fields and memos go back to the nearest
// field input has entered, and a menu moved back into starts on the item its variable holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support.h"

namespace tmb::forms {
namespace {

using keys::key_name;

// One set of variables per case, made before the screen that refers to them, so nothing typed in
// one case reaches the next.
struct Vars {
  Text<3> a, c;
  Text<8> m;
  Text<3> pick;
};

TEST(MovingBack, FromEachKindOfFieldToTheNearestFieldEntered) {
  struct Case {
    const char* what;
    // A function rather than a finished screen, because the fields have to be tied to the Vars of
    // the running case.
    std::function<Screen(Vars&)> screen;
    std::function<void(terminal::ScriptedTerminal&)> keys;
    const char* log;  // each completion: field and key
    int beeps;
    bool jump = false;  // field 2 completing forward selects field 4
  };
  const Case cases[] = {
      {"Esc in a pause field goes back to the entry before it",
       [](Vars& v) { return Screen(5, 20).entry(1, 1, v.a).pause(2, 1, "GO"); },
       [](auto& t) { t.press({"Enter", "Esc"}).type("z").press({"Enter", "x"}); }, " 1:Enter 1:Enter 2:x", 0},
      {"Up in a pause field goes back as Esc does",
       [](Vars& v) { return Screen(5, 20).entry(1, 1, v.a).pause(2, 1, "GO"); },
       [](auto& t) { t.press({"Enter", "Up", "Enter", "x"}); }, " 1:Enter 1:Enter 2:x", 0},
      {"a pause field reached by a jump goes back past the fields jumped over",
       [](Vars& v) { return Screen(5, 20).placeholder(1, 1).entry(2, 1, v.a).entry(3, 1, v.c).pause(4, 1, "GO"); },
       [](auto& t) { t.press({"Enter", "Esc", "Esc"}); }, " 1:None 2:Enter 1:Esc", 0, true},
      {"a memo left backwards goes to the field before it, then that one's Up to the exit",
       [](Vars& v) { return Screen(6, 20).placeholder(1, 1).entry(2, 1, v.a).memo(3, 1, v.m, 2, 4).entry(5, 1, v.c); },
       [](auto& t) { t.press({"Enter", "Tab", "Esc", "S-Tab", "Up"}); }, " 1:None 2:Enter 3:Tab 1:Up", 0},
      {"a menu moved back into starts on its variable's item",
       [](Vars& v) {
         // The three items together form field 2, so the entry after them is field 3. Down inside
         // the menu moves the highlight and logs nothing, while Down in the entry completes it as
         // 3:Down. Input then stays on that last field until Esc moves back into the menu, where
         // Enter logs 2:Enter.
         return Screen(8, 20).entry(1, 1, v.a).menu(v.pick, {{3, 1, "ONE"}, {4, 1, "TWO"}, {5, 1, "SIX"}}).entry(6, 1, v.c);
       },
       [](auto& t) { t.press({"Enter", "Down", "Enter", "Down", "Esc", "Enter"}); }, " 1:Enter 2:Enter 3:Down 2:Enter", 0},
      {"Esc on a menu's first field beeps and keeps the highlight",
       [](Vars& v) { return Screen(8, 20).menu(v.pick, {{3, 1, "ONE"}, {4, 1, "TWO"}}).entry(6, 1, v.c); },
       [](auto& t) { t.press({"Down", "Esc", "Enter"}); }, " 1:Enter", 1},
  };
  for (const Case& c : cases) {
    terminal::ScriptedTerminal t;
    Session s(t);
    Vars v;
    std::string log;
    c.keys(t);
    t.run([&] {
      auto w = open_screen(c.screen(v).at(1, 1));
      // Most cases have no return of their own: the run ends when the scripted keys are used up,
      // and the log holds what was completed until then.
      for (;;) {
        accept_screen_fields();
        log += " " + std::to_string(completed_field()) + ":" + key_name(key_code());
        // Field 3 is never entered on this path, so Esc in the pause field 4 has to land on field
        // 2, and a second Esc on the exit field 1.
        if (c.jump && completed_field() == 2) select_field(4);
        // Field 1 completing with Esc means the user backed out of the screen.
        if (completed_field() == 1 && key_code() == keys::kEsc) return;
      }
    });
    EXPECT_EQ(log, c.log) << c.what << ": keys " << t.keys_read();
    EXPECT_EQ(t.beeps(), c.beeps) << c.what;
  }
}

}  // namespace
}  // namespace tmb::forms
