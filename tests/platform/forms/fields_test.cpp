// Field kinds: entry pictures and options, menus, pause fields, memos and the selection bar.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"

namespace tmb::forms {
namespace {

using keys::key_name;
using Keys = std::function<void(terminal::ScriptedTerminal&)>;

// One accept on field 1 of a screen that declares it; reports what happened.
struct Accepted {
  // Fields count from 1 in the order the screen declares them. This stays 0 when the keys run out
  // before a field completes, so the check on it fails.
  int field = 0;
  int key = 0;
  int chosen = 0;
  int beeps = 0;
  std::string keys;
};

// Queues the keys before the run, because the accept reads them from the terminal. The window
// lives inside the lambda, so the field, key and choice are copied out before it closes. `before`
// runs between opening and accepting, which lets a test change a variable after the screen opened.
Accepted accept_once(const Screen& s, const Keys& keys, const std::function<void()>& before = {}) {
  terminal::ScriptedTerminal t;
  Session session(t);
  keys(t);
  Accepted a;
  t.run([&] {
    auto w = open_screen(s);
    if (before) before();
    accept_screen_fields();
    a.field = completed_field();
    a.key = key_code();
    a.chosen = chosen_entry();
  });
  a.beeps = t.beeps();
  a.keys = t.keys_read();
  return a;
}

TEST(EntryField, PicturesAndOptions) {
  struct Case {
    const char* what;
    Options options;
    const char* initial;
    Keys keys;
    const char* stored;
    int beeps;
  };
  const Case cases[] = {
      {"typed text", 0, "", [](auto& t) { t.type("abc").press("Enter"); }, "abc", 0},
      {"UPPER_CASE", UPPER_CASE, "", [](auto& t) { t.type("ab1c").press("Enter"); }, "AB1C", 0},
      {"LEFT_JUSTIFY", LEFT_JUSTIFY, "", [](auto& t) { t.type("  ab").press("Enter"); }, "ab", 0},
      {"leading blanks kept", 0, "", [](auto& t) { t.type("  ab").press("Enter"); }, "  ab", 0},
      {"OVERWRITE_MODE", OVERWRITE_MODE, "HELLO", [](auto& t) { t.type("J").press("Enter"); },
       "JELLO", 0},
      {"insert is the default", 0, "HELL", [](auto& t) { t.type("J").press("Enter"); }, "JHELL", 0},
      {"INSERT_MODE into a full field", INSERT_MODE, "HELLO",
       [](auto& t) { t.type("J").press("Enter"); }, "HELLO", 1},
      {"Ins toggles the mode", OVERWRITE_MODE, "ELLO",
       [](auto& t) { t.press("Ins").type("H").press("Enter"); }, "HELLO", 0},
      {"typing past the end stays", 0, "", [](auto& t) { t.type("abcdef").press("Enter"); },
       "abcde", 1},
      {"Backspace", 0, "",
       [](auto& t) {
         t.type("abc").press({"Backspace", "Enter"});
       },
       "ab", 0},
      {"Backspace at the start", 0, "ab",
       [](auto& t) {
         t.press({"Backspace", "Enter"});
       },
       "ab", 0},
      {"Del", 0, "abc",
       [](auto& t) {
         t.press({"Del", "Enter"});
       },
       "bc", 0},
      {"Left and Right", 0, "",
       [](auto& t) {
         t.type("ac").press("Left").type("b").press("Right").type("d").press("Enter");
       },
       "abcd", 0},
      {"Home and End", 0, "bc",
       [](auto& t) { t.press("End").type("d").press("Home").type("a").press("Enter"); }, "abcd", 0},
      {"Tab completes", 0, "", [](auto& t) { t.type("x").press("Tab"); }, "x", 0},
      {"Down completes", 0, "", [](auto& t) { t.type("x").press("Down"); }, "x", 0},
      {"Esc undoes the typing", 0, "ab",
       [](auto& t) {
         t.type("xy").press({"Esc", "Enter"});
       },
       "ab", 0},
      {"REQUIRED refuses blank", REQUIRED, "",
       [](auto& t) { t.press("Enter").type("q").press("Enter"); }, "q", 1},
      {"REQUIRED refuses blanks typed", REQUIRED | LEFT_JUSTIFY, "",
       [](auto& t) { t.type("  ").press("Enter").type("q").press("Enter"); }, "q", 1},
      {"NUM_LOCK has no effect", NUM_LOCK, "", [](auto& t) { t.type("7").press("Enter"); }, "7", 0},
  };
  for (const Case& c : cases) {
    Text<5> var(c.initial);
    Text<5> other;
    const Accepted a =
        accept_once(Screen(4, 20).entry(2, 2, var, c.options).entry(3, 2, other), c.keys);
    EXPECT_EQ(std::string(var.view()), Text<5>(c.stored).view()) << c.what << ": keys " << a.keys;
    EXPECT_EQ(a.field, 1) << c.what << ": keys " << a.keys;
    EXPECT_EQ(a.beeps, c.beeps) << c.what << ": keys " << a.keys;
  }
}

TEST(EntryField, AutoLeaveCompletesWhenTypingPassesTheEnd) {
  Text<2> day;
  Text<3> month;
  const Accepted a =
      accept_once(Screen(4, 20).entry(2, 2, day, UPPER_CASE | AUTO_LEAVE).entry(2, 5, month),
                  [](auto& t) { t.type("12"); });
  EXPECT_EQ(a.field, 1) << a.keys;
  EXPECT_EQ(key_name(a.key), "2") << "the key that filled the field";
  EXPECT_EQ(day, "12");
}

TEST(EntryField, NumericPictures) {
  struct Case {
    const char* what;
    int32_t initial;
    Keys keys;
    int32_t stored;
    const char* shown;
    int beeps;
  };
  const Case cases[] = {
      {"a whole number, right-aligned", 0, [](auto& t) { t.type("12").press("Enter"); }, 12, " 12",
       0},
      {"0 shows as blanks", 5,
       [](auto& t) {
         t.press({"Del", "Enter"});
       },
       0, "   ", 0},
      {"negative", 0, [](auto& t) { t.type("-7").press("Enter"); }, -7, " -7", 0},
      {"letters refused", 0, [](auto& t) { t.type("1a2").press("Enter"); }, 12, " 12", 1},
      {"editing starts from the digits", 45,
       [](auto& t) { t.press("End").type("6").press("Enter"); }, 456, "456", 0},
      // A number too wide for the picture shows as asterisks; left so, it keeps its value.
      {"too wide", 1234, [](auto& t) { t.press("Enter"); }, 1234, "***", 0},
      {"negative too wide", -123, [](auto& t) { t.press("Enter"); }, -123, "***", 0},
      {"too wide, typed over", 1234, [](auto& t) { t.type("56").press("Enter"); }, 56, " 56", 0},
      {"too wide, Del clears it", 1234,
       [](auto& t) {
         t.press({"Del", "Enter"});
       },
       0, "   ", 0},
      {"too wide, Esc gives it back", 1234,
       [](auto& t) {
         t.type("5").press({"Esc", "Enter"});
       },
       1234, "***", 0},
  };
  for (const Case& c : cases) {
    int32_t var = c.initial;
    Num32 other;
    terminal::ScriptedTerminal t;
    Session session(t);
    c.keys(t);
    std::string shown;
    t.run([&] {
      auto w = open_screen(Screen(4, 20).at(1, 1).number(2, 2, var, 3).number(3, 2, other, 3));
      accept_screen_fields();
      session.runtime().present();
      shown = t.text_at(2, 2, 3);
    });
    EXPECT_EQ(var, c.stored) << c.what << ": keys " << t.keys_read();
    EXPECT_EQ(shown, c.shown) << c.what << ": keys " << t.keys_read();
    EXPECT_EQ(t.beeps(), c.beeps) << c.what << ": keys " << t.keys_read();
  }
}

TEST(EntryField, NumericPictureIntoTextStoresTheTextAsShown) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"12", " 12 "}, {"5", "  5 "}, {"", "    "}, {"0", "    "}, {"123", "123 "}};
  for (const Case& c : cases) {
    Text<4> id;
    Text<4> other;
    const Accepted a =
        accept_once(Screen(4, 20).number(2, 2, id, 3, INSERT_MODE).entry(3, 2, other),
                    [&](auto& t) { t.type(c.typed).press("Enter"); });
    EXPECT_EQ(std::string(id.view()), c.stored) << "typed \"" << c.typed << "\": keys " << a.keys;
  }
}

TEST(EntryField, PlaceholderCompletesOnArrivalKeepingTheLastKey) {
  terminal::ScriptedTerminal t;
  Session session(t);
  t.press("Tab");
  t.run([&] {
    // Takes the one queued key, so the placeholder below has to complete without reading any.
    wait_for_key();
    auto w = open_screen(Screen(3, 10).placeholder(1, 1));
    accept_screen_fields();
    EXPECT_EQ(completed_field(), 1);
    EXPECT_EQ(key_code(), 0) << "opening the screen set the key code to 0";
    accept_screen_fields();
    EXPECT_EQ(completed_field(), 1);
  });
  EXPECT_EQ(t.keys_left(), 0u);
}

Screen menu_screen(Text<8>& var) {
  return Screen(8, 20).menu(var, {{2, 3, "ONE"}, {3, 3, "TWO"}, {4, 3, "THREE"}});
}

TEST(MenuField, KeysMoveChooseAndWrap) {
  struct Case {
    Keys keys;
    int chosen;
    const char* stored;
    int beeps;
  };
  // The variable holds "TWO", so item 2 is highlighted first.
  const Case cases[] = {
      {[](auto& t) { t.press("Enter"); }, 2, "TWO", 0},
      {[](auto& t) {
         t.press({"Down", "Enter"});
       },
       3, "THREE", 0},
      {[](auto& t) {
         t.press({"Down", "Down", "Right", "Enter"});
       },
       3, "THREE", 0},
      {[](auto& t) {
         t.press({"Tab", "Tab", "Enter"});
       },
       1, "ONE", 0},
      {[](auto& t) {
         t.press({"Up", "S-Tab", "Enter"});
       },
       3, "THREE", 0},
      {[](auto& t) {
         t.press({"Left", "Left", "Enter"});
       },
       1, "ONE", 0},
      {[](auto& t) {
         t.press({"Up", "Up", "Enter"});
       },
       1, "ONE", 1},
      {[](auto& t) {
         t.press({"Esc", "Enter"});
       },
       2, "TWO", 1},
      {[](auto& t) {
         t.press({"x", "PgDn", "Enter"});
       },
       2, "TWO", 0},
  };
  for (const Case& c : cases) {
    Text<8> var("TWO");
    const Accepted a = accept_once(menu_screen(var), c.keys);
    EXPECT_EQ(a.chosen, c.chosen) << "keys " << a.keys;
    EXPECT_EQ(var, c.stored) << "keys " << a.keys;
    EXPECT_EQ(a.beeps, c.beeps) << "keys " << a.keys;
  }
}

// An alerted key ends the accept with the highlight moved but nothing chosen, so the variable
// still holds the old item. It takes a second accept to bring the two together.
TEST(MenuField, AlertedKeyCompletesWithoutStoringAndThePassChoosesTheHighlight) {
  Text<8> var("ONE");
  terminal::ScriptedTerminal t;
  Session session(t);
  t.press({"Down", "C-Enter"});
  t.run([&] {
    auto w = open_screen(menu_screen(var));
    alert_keys(keys::kCtrlEnter);
    accept_screen_fields();
    EXPECT_EQ(key_name(key_code()), "C-Enter");
    EXPECT_EQ(chosen_entry(), 0);
    EXPECT_EQ(var, "ONE") << "an alerted key stores nothing";
    update_fields();  // as the procedures do before the pass
    // Both queued keys are spent by now, so the accept that follows has to choose from the
    // highlight alone: item 2, where Down left it, although the first accept left "ONE" in the
    // variable.
    select_field();
    accept_screen_fields();
    EXPECT_EQ(key_code(), 0);
    EXPECT_EQ(chosen_entry(), 2);
    EXPECT_EQ(var, "TWO");
  });
}

TEST(MenuField, StartsOnTheItemItsVariableHoldsWhenInputEnters) {
  Text<8> var("THREE");
  const Accepted a = accept_once(
      menu_screen(var), [](auto& t) { t.press("Enter"); }, [&] { var = ""; });
  EXPECT_EQ(a.chosen, 1) << "a blank variable matches no item: the first is highlighted";
  Text<8> two("ONE");
  const Accepted b = accept_once(
      menu_screen(two), [](auto& t) { t.press("Enter"); }, [&] { two = "TWO"; });
  EXPECT_EQ(b.chosen, 2);
}

TEST(MenuField, HighlightIsReverseVideo) {
  Text<8> var("THREE");
  terminal::ScriptedTerminal t;
  Session session(t);
  t.run([&] {
    auto w = open_screen(menu_screen(var).at(1, 1).colours(screen::kWhite, screen::kBlue));
    accept_screen_fields();
  });
  const std::map<uint8_t, char> legend{{screen::attribute(15, 1), 'n'},
                                       {screen::attribute(1, 7), 'R'}};
  EXPECT_EQ(t.row_attributes(4, legend).substr(0, 10), "nnRRRRRnnn");
  EXPECT_EQ(t.row_attributes(2, legend).substr(0, 10), "nnnnnnnnnn");
}

TEST(MenuField, UpOnTheFirstItemMovesBackToTheFieldBefore) {
  Text<8> var;
  Text<3> before;
  terminal::ScriptedTerminal t;
  Session session(t);
  // The first Enter completes the entry field and ends the first accept. The second accept starts
  // in the menu, Up takes it back to field 1 without returning, and "z" with Enter completes that
  // field.
  t.press({"Enter", "Up"}).type("z").press("Enter");
  t.run([&] {
    auto w = open_screen(Screen(8, 20).entry(1, 1, before).menu(var, {{2, 3, "A"}, {3, 3, "B"}}));
    accept_screen_fields();
    accept_screen_fields();
    EXPECT_EQ(completed_field(), 1) << t.keys_read();
  });
  EXPECT_EQ(before, "z");
}

TEST(PauseField, AnyKeyButEscAndUpCompletesIt) {
  struct Case {
    Keys keys;
    const char* key;
    int beeps;
  };
  const Case cases[] = {
      {[](auto& t) { t.press("x"); }, "x", 0},
      {[](auto& t) { t.press("Enter"); }, "Enter", 0},
      {[](auto& t) { t.press("C-Enter"); }, "C-Enter", 0},
      {[](auto& t) {
         t.press({"Esc", "Up", "PgDn"});
       },
       "PgDn", 2},
  };
  for (const Case& c : cases) {
    const Accepted a =
        accept_once(Screen(3, 40).pause(2, 2, "PRESS CTRL + ENTER WHEN READY"), c.keys);
    EXPECT_EQ(a.field, 1) << a.keys;
    EXPECT_EQ(key_name(a.key), c.key) << a.keys;
    EXPECT_EQ(a.beeps, c.beeps) << a.keys;
  }
}

TEST(MemoField, Editing) {
  struct Case {
    const char* what;
    Options options;
    const char* initial;
    Keys keys;
    const char* stored;  // 3 lines of 5
    const char* key;
  };
  const Case cases[] = {
      {"typing wraps to the next line", 0, "", [](auto& t) { t.type("abcdefg").press("Tab"); },
       "abcdefg        ", "Tab"},
      {"Enter starts the next line", 0, "",
       [](auto& t) { t.type("ab").press("Enter").type("cd").press("Tab"); }, "ab   cd        ",
       "Tab"},
      {"Enter on the last line completes", 0, "",
       [](auto& t) {
         t.press({"Enter", "Enter"}).type("z").press("Enter");
       },
       "          z    ", "Enter"},
      {"Down on the last line completes", 0, "",
       [](auto& t) {
         t.press({"Down", "Down", "Down"});
       },
       "               ", "Down"},
      {"arrows move within the text", OVERWRITE_MODE, "abcdefghijklmno",
       [](auto& t) {
         t.press({"Down", "Right", "Up"})
             .type("X")
             .press({"Right", "Right"})
             .type("Y")
             .press("Tab");
       },
       "aXcdYfghijklmno", "Tab"},
      {"Right at a line's end goes on to the next", OVERWRITE_MODE, "",
       [](auto& t) {
         t.press({"Right", "Right", "Right", "Right", "Right"}).type("Q").press("Tab");
       },
       "     Q         ", "Tab"},
      {"Left at a line's start goes back to the line before", OVERWRITE_MODE, "",
       [](auto& t) {
         t.press({"Down", "Left"}).type("Q").press("Tab");
       },
       "    Q          ", "Tab"},
      {"End and Home within the line", 0, "ab",
       [](auto& t) { t.press("End").type("c").press("Home").type("z").press("Tab"); },
       "zabc           ", "Tab"},
      {"UPPER_CASE", UPPER_CASE, "", [](auto& t) { t.type("ab").press("Tab"); }, "AB             ",
       "Tab"},
      {"LEFT_JUSTIFY takes each line's leading blanks", LEFT_JUSTIFY, "",
       [](auto& t) { t.type("  ab    cd").press("Tab"); }, "ab   cd        ", "Tab"},
      {"Backspace and Del within the line", 0, "abcde",
       [](auto& t) {
         t.press({"Del", "Right", "Backspace", "Tab"});
       },
       "cde            ", "Tab"},
  };
  for (const Case& c : cases) {
    Text<15> memo(c.initial);
    Text<2> after;
    const Accepted a =
        accept_once(Screen(6, 20).memo(2, 2, memo, 3, 5, c.options).entry(5, 2, after), c.keys);
    EXPECT_EQ(std::string(memo.view()), c.stored) << c.what << ": keys " << a.keys;
    EXPECT_EQ(key_name(a.key), c.key) << c.what << ": keys " << a.keys;
    EXPECT_EQ(a.field, 1) << c.what << ": keys " << a.keys;
  }
}

// The memo reaches its variable on completion, not while typing, so "ab" is dropped when the key
// leaves backwards. The same accept then goes on in field 1, where "z" and Enter complete it.
TEST(MemoField, LeavesBackwardsWithEscShiftTabAndUpOnTheFirstLine) {
  for (const char* back : {"Esc", "S-Tab", "Up"}) {
    Text<3> before;
    Text<15> memo;
    terminal::ScriptedTerminal t;
    Session session(t);
    t.press("Enter").type("ab").press({back}).type("z").press("Enter");
    t.run([&] {
      auto w = open_screen(Screen(6, 20).entry(1, 1, before).memo(2, 2, memo, 3, 5));
      accept_screen_fields();
      accept_screen_fields();
      EXPECT_EQ(completed_field(), 1) << back << ": keys " << t.keys_read();
    });
    EXPECT_EQ(before, "z") << back;
    EXPECT_TRUE(memo.is_blank()) << back << ": a memo left backwards stores nothing";
  }
}

// The list skeleton: exit field, relay field, selection bar over 5 rows.
struct List {
  // Index of the repeat group: it names the row display_row() writes and the row the bar starts
  // on, and the bar stores its row back here. The List must outlive the open window, which uses
  // these variables.
  uint8_t selected = 1;
  Text<4> row_text;
  Screen screen() {
    return Screen(9, 12)
        .at(1, 1)
        .colours(screen::kWhite, screen::kBlue)
        .placeholder(1, 1)
        .placeholder(1, 1)
        .repeat(3, 5, selected)
        .display(3, 3, row_text)
        .selection_bar(2, 6)
        .end_repeat();
  }
  // Puts "A", "B" and so on into rows 1 to count, and leaves later rows as they were. The screen
  // must be open. The index ends at count, so a test has to set its starting row afterwards.
  void fill_rows(int count) {
    for (int i = 1; i <= count; ++i) {
      selected = static_cast<uint8_t>(i);
      row_text = std::string(1, static_cast<char>('A' + i - 1));
      display_row();
    }
  }
};

TEST(SelectionBar, StartsOnItsIndexRowButNeverOnABlankRow) {
  struct Case {
    const char* what;
    int rows_filled;
    int index;
    Keys keys;
    int completed_index;
    const char* key;
  };
  const Case cases[] = {
      {"on the index row", 5, 3, [](auto& t) { t.press("Enter"); }, 3, "Enter"},
      {"index 0: row 1", 5, 0, [](auto& t) { t.press("Enter"); }, 1, "Enter"},
      {"index past the group: row 1", 5, 9, [](auto& t) { t.press("Enter"); }, 1, "Enter"},
      {"blank index row: first row with something", 2, 4, [](auto& t) { t.press("Enter"); }, 1,
       "Enter"},
      {"Down moves, passing blank rows", 3, 1,
       [](auto& t) {
         t.press({"Down", "Down", "Enter"});
       },
       3, "Enter"},
      {"Down with only blank rows below completes at the last row", 3, 3,
       [](auto& t) { t.press("Down"); }, 5, "Down"},
      {"Down on the last row completes", 5, 5, [](auto& t) { t.press("Down"); }, 5, "Down"},
      {"Up moves", 5, 4,
       [](auto& t) {
         t.press({"Up", "Enter"});
       },
       3, "Enter"},
      {"Up on the first row completes", 5, 1, [](auto& t) { t.press("Up"); }, 1, "Up"},
      {"Home acts as Ctrl-PgUp", 5, 2, [](auto& t) { t.press("Home"); }, 2, "C-PgUp"},
      {"End acts as Ctrl-PgDn", 5, 2, [](auto& t) { t.press("End"); }, 2, "C-PgDn"},
      {"keys that do nothing", 5, 2,
       [](auto& t) {
         t.press({"Tab", "Left", "Right", "S-Tab", "Enter"});
       },
       2, "Enter"},
      {"an alerted key completes", 5, 2, [](auto& t) { t.press("C-Enter"); }, 2, "C-Enter"},
  };
  for (const Case& c : cases) {
    List list;
    terminal::ScriptedTerminal t;
    Session session(t);
    c.keys(t);
    int field = 0;
    t.run([&] {
      auto w = open_screen(list.screen());
      list.fill_rows(c.rows_filled);
      list.selected = static_cast<uint8_t>(c.index);
      alert_keys(keys::kCtrlEnter);
      select_field(3);
      accept_screen_fields();
      field = completed_field();
    });
    EXPECT_EQ(field, 3) << c.what << ": keys " << t.keys_read();
    EXPECT_EQ(int(list.selected), c.completed_index) << c.what << ": keys " << t.keys_read();
    EXPECT_EQ(key_name(forms::key_code()), c.key) << c.what << ": keys " << t.keys_read();
  }
}

TEST_F(FormsTest, SelectionBarCompletingKeys) {
  for (const char* k :
       {"Enter", "Backspace", "PgUp", "PgDn", "Ins", "Del", "C-PgUp", "C-PgDn", "a", "7"}) {
    List list;
    terminal::ScriptedTerminal t;
    Session s(t);
    t.press({"Down", k});
    t.run([&] {
      auto w = open_screen(list.screen());
      list.fill_rows(5);
      list.selected = 2;
      select_field(3);
      accept_screen_fields();
    });
    EXPECT_EQ(key_name(key_code()), k);
    EXPECT_EQ(int(list.selected), 3) << k;
  }
}

TEST_F(FormsTest, SelectionBarAllBlankCompletesAtOnceAndEscGoesBackToTheRelayField) {
  List list;
  std::string log;
  term.press({"Esc"});
  const std::string how = run([&] {
    auto w = open_screen(list.screen());
    for (int i = 0; i < 4; ++i) {
      accept_screen_fields();
      log += " " + std::to_string(completed_field()) + ":" + key_name(key_code());
      // Until now no key was read: the placeholders complete on arrival, and so does a bar with no
      // filled row. With two rows filled, the fourth accept waits in the bar, reads Esc and goes
      // back to field 2, which completes with that key.
      if (i == 2) list.fill_rows(2);
    }
  });
  EXPECT_EQ(log, " 1:None 2:None 3:None 2:Esc") << how;
}

TEST_F(FormsTest, SelectionBarShowsInReverseVideoWhileInInput) {
  List list;
  const std::map<uint8_t, char> legend{{screen::attribute(15, 1), 'n'},
                                       {screen::attribute(1, 7), 'R'}};
  term.press({"Down"});
  run([&] {
    auto w = open_screen(list.screen());
    list.fill_rows(3);
    list.selected = 2;
    select_field(3);
    accept_screen_fields();
  });
  // The keys ran out with the bar on row 3 of the group (display row 5).
  EXPECT_EQ(term.row_attributes(4, legend).substr(0, 12), "nnnnnnnnnnnn")
      << "row 2 kept its highlight";
  EXPECT_EQ(term.row_attributes(5, legend).substr(0, 12), "nRRRRRRnnnnn");
  EXPECT_EQ(term.text_at(5, 1, 8), "  C     ");
}

}  // namespace
}  // namespace tmb::forms
