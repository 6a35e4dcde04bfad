// The input engine on small test screens, driven the way the form procedures drive it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support.h"

namespace tmb::forms {
namespace {

using keys::key_name;

// Exit field 1, data fields 2-4, end field 5, confirm field 6: the skeleton of the forms.
struct Form {
  Text<5> a, b, c;
  // Read when screen() builds the form, so a test has to set it before the run.
  bool required_b = false;
  bool end_field = true;
  std::string log;
  std::string checks;
  // Tells the two arrivals at the end field apart. The first, by a typed key, starts a pass over
  // the data fields; the second, with key zero, comes from that pass and allows the write.
  bool pass_started = false;
  bool written = false;
  // Called after each data field completes, with its number. It may select a field, and so decide
  // where input goes next.
  std::function<void(Form&, int)> check;

  Screen screen() {
    Screen s(8, 30);
    s.at(1, 1)
        .box()
        .placeholder(1, 20)
        .entry(2, 2, a)
        .entry(3, 2, b, required_b ? Options{REQUIRED} : Options{0})
        .entry(4, 2, c);
    if (end_field) s.placeholder(5, 20).pause(5, 20, "");
    return s;
  }

  void run() {
    auto w = open_screen(screen());
    for (;;) {
      // The call without an argument empties the table, so every round begins with exactly the two
      // keys added below, whatever a check has alerted.
      alert_keys();
      alert_keys(keys::kCtrlEnter);
      alert_keys(keys::kCtrlEsc);
      accept_screen_fields();
      const int f = completed_field();
      const int k = key_code();
      log += " " + std::to_string(f) + ":" + key_name(k);
      // A real key means someone typed since the pass began, so the end field must run a new one.
      // Key zero comes from the pass itself and leaves the flag standing.
      if (k != keys::kNone) pass_started = false;
      if (k == keys::kCtrlEsc) return;
      if (k == keys::kCtrlEnter) {
        // These three calls start a pass at the field where Ctrl-Enter was pressed: field f
        // completes again at once with key zero and runs its check, then the fields after it
        // follow.
        update_fields();
        select_field(f);
        select_field();
        continue;
      }
      // The exit field also completes when the screen opens, with key zero, and input then moves
      // on to field 2. Only Esc leaves the form.
      if (f == 1) {
        if (k == keys::kEsc) return;
        continue;
      }
      if (end_field && f == 5) {
        // The pass starts at field 2 and returns here with 5:None; the flag is then still set, and
        // the form counts as written.
        if (!pass_started) {
          update_fields();
          select_field(2);
          select_field();
          pass_started = true;
          continue;
        }
        written = true;
        return;
      }
      // Each completion of a data field adds its digit, so typing through the form and then one
      // full pass gives 234234.
      checks += std::to_string(f);
      if (check) check(*this, f);
    }
  }
};

class Engine : public FormsTest {
 protected:
  Form form;
  std::string run_form() {
    return run([this] { form.run(); });
  }
};

TEST_F(Engine, EndFieldPassCompletesEveryFieldWithKeyZeroAndRunsItsCheck) {
  // Three Enters are enough for the whole form: the third completes field 4, and the end field
  // takes that same key on arrival without waiting for another.
  term.type("x").press({"Enter", "Enter", "Enter"});
  const std::string how = run_form();
  EXPECT_EQ(form.log, " 1:None 2:Enter 3:Enter 4:Enter 5:Enter 2:None 3:None 4:None 5:None") << how;
  EXPECT_EQ(form.checks, "234234") << how;
  EXPECT_TRUE(form.written) << how;
  EXPECT_EQ(form.a, "x");
}

TEST_F(Engine, PassEndsWhenACheckSelectsTheFieldJustCompleted) {
  form.check = [](Form& f, int n) {
    if (n == 3 && f.b.is_blank()) {
      sound_tone();
      select_field(3);
    }
  };
  // Ctrl-Enter in field 2: a pass from there stops at the blank field 3 and waits for keys.
  // The first key after the stop counts as typed input again, so the end field then starts
  // a full pass from field 2 before the write.
  term.press({"C-Enter"}).type("z").press({"Enter", "Enter"});
  const std::string how = run_form();
  EXPECT_EQ(form.log,
            " 1:None 2:C-Enter 2:None 3:None 3:Enter 4:Enter 5:Enter 2:None 3:None 4:None 5:None")
      << how;
  EXPECT_TRUE(form.written) << how;
  EXPECT_EQ(term.beeps(), 1);
}

TEST_F(Engine, SelectingAnotherFieldDoesNotEndThePass) {
  form.a = "J";
  // The jump from 2 to 4 happens in both passes, so 3 is missing from the log twice. The second
  // pass runs because the first was started by Ctrl-Enter, which clears pass_started.
  form.check = [](Form& f, int n) {
    if (n == 2 && f.a == "J") select_field(4);
  };
  term.press({"C-Enter"});
  const std::string how = run_form();
  EXPECT_EQ(form.log, " 1:None 2:C-Enter 2:None 4:None 5:None 2:None 4:None 5:None") << how;
  EXPECT_TRUE(form.written) << how;
}

TEST_F(Engine, PassEndsPastTheLastFieldWhichThenResumesOnItself) {
  form.end_field = false;
  // Ctrl-Enter takes the pass through fields 2, 3 and 4. With nothing after field 4, input waits
  // there again, and the Enter gives 4:Enter.
  term.press({"C-Enter", "Enter"});
  const std::string how = run_form();
  EXPECT_EQ(form.log, " 1:None 2:C-Enter 2:None 3:None 4:None 4:Enter") << how;
}

TEST_F(Engine, LastFieldCompletingForwardResumesOnItself) {
  Text<3> x;
  Text<3> y;
  std::string log;
  term.press({"Enter", "Enter"}).type("q").press({"Enter"});
  const std::string how = run([&] {
    auto w = open_screen(Screen(5, 20).entry(2, 2, x).entry(3, 2, y));
    for (;;) {
      accept_screen_fields();
      // After the last field completes, current_field() is 0, and the next accept waits in field 2
      // again. That is how the "q" reaches y on the second visit.
      log += " " + std::to_string(completed_field()) + "/" + std::to_string(current_field());
    }
  });
  EXPECT_EQ(log, " 1/2 2/0 2/0") << how;
  EXPECT_EQ(y, "q");
}

TEST_F(Engine, PassStopsAtABlankRequiredField) {
  form.required_b = true;
  // The pass stops before field 3 completes, so there is no 3:None. The first Enter is refused,
  // then "q" and Enter complete the field.
  term.press({"C-Enter", "Enter"}).type("q").press({"Enter"});
  const std::string how = run_form();
  EXPECT_EQ(form.log, " 1:None 2:C-Enter 2:None 3:Enter") << how;
  EXPECT_EQ(term.beeps(), 1) << "Enter on the blank required field is refused: " << how;
  EXPECT_EQ(form.b, "q");
}

TEST_F(Engine, MovingBackGoesToTheNearestFieldInputHasEntered) {
  struct Case {
    const char* what;
    std::function<void(terminal::ScriptedTerminal&)> keys;
    const char* log;
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"Esc in field 2 reaches the exit field", [](auto& t) { t.press({"Esc"}); }, " 1:None 1:Esc",
       "", ""},
      {"Esc in field 4 goes back to field 3",
       [](auto& t) {
         t.press({"Enter", "Enter", "Esc"}).type("k").press({"Enter"});
       },
       " 1:None 2:Enter 3:Enter 3:Enter", "", "k"},
      {"Esc, Esc from field 4 goes to field 2",
       [](auto& t) {
         t.press({"Enter", "Enter", "Esc", "Esc"}).type("m").press({"Enter"});
       },
       " 1:None 2:Enter 3:Enter 2:Enter", "m", ""},
      {"Up and Shift-Tab move back as Esc does",
       [](auto& t) {
         t.press({"Enter", "Enter", "Up", "S-Tab", "Up"});
       },
       " 1:None 2:Enter 3:Enter 1:Up", "", ""},
      {"Esc first undoes the typing, then moves back",
       [](auto& t) {
         t.type("zz").press({"Esc", "Esc"});
       },
       " 1:None 1:Esc", "", ""},
      {"typing left by Up stays shown but is not stored",
       [](auto& t) {
         t.press({"Enter"}).type("w").press({"Up", "Enter"});
       },
       " 1:None 2:Enter 2:Enter", "", ""},
  };
  for (const Case& c : cases) {
    terminal::ScriptedTerminal t;
    Session s(t);
    Form f;
    c.keys(t);
    const auto end = t.run([&] { f.run(); });
    EXPECT_EQ(f.log, c.log) << c.what << ": keys " << t.keys_read()
                            << (end == terminal::ScriptedTerminal::RunEnd::kReturned ? " (returned)"
                                                                                     : "");
    EXPECT_EQ(f.a, c.a) << c.what;
    EXPECT_EQ(f.b, c.b) << c.what;
  }
}

TEST_F(Engine, FieldsJumpedOverDoNotCountAsEntered) {
  form.check = [](Form& f, int n) {
    if (n == 2 && f.a == "J") select_field(4);
  };
  // "J" in field 2 sends input to field 4. Esc goes back to field 2, and the last Enter gives the
  // second 2:Enter.
  term.type("J").press({"Enter", "Esc", "Enter"});
  const std::string how = run_form();
  EXPECT_EQ(form.log, " 1:None 2:Enter 2:Enter") << "Esc in field 4 must skip field 3: " << how;
}

TEST_F(Engine, FieldsAPassWentThroughCountAsEntered) {
  form.check = [](Form& f, int n) {
    if (n == 4 && f.c.is_blank()) select_field(4);
  };
  // Ctrl-Enter in field 2; the pass stops at the blank field 4; Esc there goes back to field
  // 3, which the pass completed, not to field 2 where the keys were typed.
  term.press({"C-Enter", "Esc"}).type("k").press({"Enter"});
  const std::string how = run_form();
  EXPECT_EQ(form.log, " 1:None 2:C-Enter 2:None 3:None 4:None 3:Enter") << how;
  EXPECT_EQ(form.b, "k") << how;
}

TEST_F(Engine, PlaceholdersCompleteOnArrivalAndAreNeverMovedBackTo) {
  Text<3> x, y;
  std::string log;
  term.press({"Enter", "Esc", "Esc", "Esc"});
  const std::string how = run([&] {
    auto w =
        open_screen(Screen(6, 20).entry(1, 1, x).entry(2, 1, y).placeholder(3, 1).entry(4, 1, x));
    select_field(2);
    for (;;) {
      accept_screen_fields();
      log += " " + std::to_string(completed_field()) + ":" + key_name(key_code());
    }
  });
  // Field 1 was jumped over by the selection, so Esc from field 2 lands on it anyway (the
  // first field), where input waits; Esc there only beeps.
  EXPECT_EQ(log, " 2:Enter 3:Enter") << how;
  EXPECT_EQ(term.beeps(), 1) << how;
}

TEST_F(Engine, EscOnTheFirstFieldBeepsAndStays) {
  Text<4> path;
  int completions = 0;
  // Esc and Up find no earlier field, and each beeps. The typed "a" is stored as "A" by the
  // UPPER_CASE option.
  term.press({"Esc", "Up"}).type("a").press({"Enter"});
  const std::string how = run([&] {
    auto w = open_screen(Screen(4, 44).at(12, 19).entry(3, 3, path, UPPER_CASE).placeholder(2, 34));
    accept_screen_fields();
    ++completions;
    EXPECT_EQ(completed_field(), 1);
    accept_screen_fields();
    ++completions;
    EXPECT_EQ(completed_field(), 2) << "the end field completes on arrival";
    EXPECT_EQ(key_code(), keys::kEnter) << "and keeps the last key";
  });
  EXPECT_EQ(completions, 2) << how;
  EXPECT_EQ(term.beeps(), 2) << how;
  EXPECT_EQ(path, "A");
}

TEST_F(Engine, AlertedKeyEndsInputLikeEnterAndStaysAlertedInCalledProcedures) {
  Text<5> outer, inner;
  int inner_key = 0;
  int outer_field = 0;
  // The first Ctrl-Enter is read on the inner screen, where the caller's alert still holds. The
  // second comes after the called block has emptied the table, so it does nothing and the outer
  // field waits for Enter.
  term.type("ab").press({"C-Enter"}).type("cd").press({"C-Enter", "Enter"});
  run([&] {
    auto w = open_screen(Screen(5, 20).entry(2, 2, outer).entry(3, 2, outer));
    alert_keys();
    alert_keys(keys::kCtrlEnter);
    {
      auto called = open_screen(Screen(5, 20).entry(2, 2, inner).entry(3, 2, inner));
      accept_screen_fields();
      inner_key = key_code();
      EXPECT_EQ(chosen_entry(), 0);
      alert_keys();  // the called procedure empties the table
    }
    accept_screen_fields();  // Ctrl-Enter is no longer alerted: ignored, Enter completes
    outer_field = completed_field();
  });
  EXPECT_EQ(key_name(inner_key), "C-Enter");
  EXPECT_EQ(inner, "ab") << "the alerted key stores the field as Enter does";
  EXPECT_EQ(outer, "cd");
  EXPECT_EQ(outer_field, 1);
  EXPECT_EQ(key_name(key_code()), "Enter");
}

TEST_F(Engine, AlertTableHoldsSixteenKeys) {
  // Seventeen keys from 'a' to 'q': 'p' is the sixteenth and is kept, 'q' is dropped.
  for (int k = 'a'; k < 'a' + 17; ++k) alert_keys(k);
  Runtime& rt = session.runtime();
  EXPECT_TRUE(rt.alerted('a' + 15));
  EXPECT_FALSE(rt.alerted('a' + 16)) << "a 17th key was taken";
  alert_keys();
  EXPECT_FALSE(rt.alerted('a'));
}

TEST_F(Engine, OpenScreenAndPassStartSetKeyCodeZero) {
  term.press({"x"});
  run([&] {
    // Leaves a non-zero key code behind, so the zero seen after open_screen must come from opening
    // the screen.
    wait_for_key();
    EXPECT_EQ(key_code(), 'x');
    auto w = open_screen(Screen(3, 10).placeholder(1, 1));
    EXPECT_EQ(key_code(), 0);
  });
}

TEST_F(Engine, PeekKeyShowsAWaitingKeyWithoutTakingIt) {
  // With no key waiting, peek_key() returns 0 at once instead of blocking.
  EXPECT_EQ(peek_key(), 0);
  term.press({"Esc", "Enter"});
  EXPECT_EQ(key_name(peek_key()), "Esc");
  // A second look gives the same key, since only wait_for_key() takes it from the queue.
  EXPECT_EQ(key_name(peek_key()), "Esc");
  EXPECT_EQ(key_name(wait_for_key()), "Esc");
  EXPECT_EQ(key_name(wait_for_key()), "Enter");
  EXPECT_EQ(peek_key(), 0);
}

// Moving back from and into each kind of field: pause fields and memos go back to the nearest
// field input has entered, and a menu moved back into starts on the item its variable holds.

struct Vars {
  Text<3> a, c;
  Text<8> m;
  Text<3> pick;
};

TEST(MovingBack, FromEachKindOfFieldToTheNearestFieldEntered) {
  struct Case {
    const char* what;
    std::function<Screen(Vars&)> screen;
    std::function<void(terminal::ScriptedTerminal&)> keys;
    const char* log;  // each completion: field and key
    int beeps;
    bool jump = false;  // field 2 completing forward selects field 4
  };
  const Case cases[] = {
      {"Esc in a pause field goes back to the entry before it",
       [](Vars& v) { return Screen(5, 20).entry(1, 1, v.a).pause(2, 1, "GO"); },
       [](auto& t) {
         t.press({"Enter", "Esc"}).type("z").press({"Enter", "x"});
       },
       " 1:Enter 1:Enter 2:x", 0},
      {"Up in a pause field goes back as Esc does",
       [](Vars& v) { return Screen(5, 20).entry(1, 1, v.a).pause(2, 1, "GO"); },
       [](auto& t) {
         t.press({"Enter", "Up", "Enter", "x"});
       },
       " 1:Enter 1:Enter 2:x", 0},
      {"a pause field reached by a jump goes back past the fields jumped over",
       [](Vars& v) {
         return Screen(5, 20).placeholder(1, 1).entry(2, 1, v.a).entry(3, 1, v.c).pause(4, 1, "GO");
       },
       [](auto& t) {
         t.press({"Enter", "Esc", "Esc"});
       },
       " 1:None 2:Enter 1:Esc", 0, true},
      {"a memo left backwards goes to the field before it, then that one's Up to the exit",
       [](Vars& v) {
         return Screen(6, 20)
             .placeholder(1, 1)
             .entry(2, 1, v.a)
             .memo(3, 1, v.m, 2, 4)
             .entry(5, 1, v.c);
       },
       [](auto& t) {
         t.press({"Enter", "Tab", "Esc", "S-Tab", "Up"});
       },
       " 1:None 2:Enter 3:Tab 1:Up", 0},
      {"a menu moved back into starts on its variable's item",
       [](Vars& v) {
         return Screen(8, 20)
             .entry(1, 1, v.a)
             .menu(v.pick, {{3, 1, "ONE"}, {4, 1, "TWO"}, {5, 1, "SIX"}})
             .entry(6, 1, v.c);
       },
       [](auto& t) {
         t.press({"Enter", "Down", "Enter", "Down", "Esc", "Enter"});
       },
       " 1:Enter 2:Enter 3:Down 2:Enter", 0},
      {"Esc on a menu's first field beeps and keeps the highlight",
       [](Vars& v) {
         return Screen(8, 20).menu(v.pick, {{3, 1, "ONE"}, {4, 1, "TWO"}}).entry(6, 1, v.c);
       },
       [](auto& t) {
         t.press({"Down", "Esc", "Enter"});
       },
       " 1:Enter", 1},
  };
  for (const Case& c : cases) {
    terminal::ScriptedTerminal t;
    Session s(t);
    Vars v;
    std::string log;
    c.keys(t);
    t.run([&] {
      auto w = open_screen(c.screen(v).at(1, 1));
      for (;;) {
        accept_screen_fields();
        log += " " + std::to_string(completed_field()) + ":" + key_name(key_code());
        if (c.jump && completed_field() == 2) select_field(4);
        if (completed_field() == 1 && key_code() == keys::kEsc) return;
      }
    });
    EXPECT_EQ(log, c.log) << c.what << ": keys " << t.keys_read();
    EXPECT_EQ(t.beeps(), c.beeps) << c.what;
  }
}

// F1 and Shift-F1 during field input: the screen's help topic when it declares one; on a
// screen without a help id they are keys like any other.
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
