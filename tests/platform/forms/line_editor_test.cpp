// The one-line editor that entry fields and each line of a memo share.
#include "platform/forms/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys/key_names.h"
#include "support.h"

namespace tmb::forms {
namespace {

using Edit = LineEditor::Edit;

struct Case {
  const char* what;
  std::string line;  // its size is the width
  Options options;
  int column;
  std::vector<std::string> keys;  // key names; the last one's result is checked
  std::string after;
  int column_after;
  Edit last;
  int beeps = 0;
  bool numeric = false;
};

class LineEditorTest : public FormsTest {};

TEST_F(LineEditorTest, Keys) {
  constexpr Options kOver = OVERWRITE_MODE;
  const Case cases[] = {
      {"insert pushes the rest right", "ABC  ", 0, 1, {"X"}, "AXBC ", 2, Edit::kTyped},
      {"overwrite replaces", "ABC  ", kOver, 1, {"X"}, "AXC  ", 2, Edit::kTyped},
      {"insert refused with the last place taken",
       "ABCDE",
       0,
       0,
       {"X"},
       "ABCDE",
       0,
       Edit::kRefused,
       1},
      {"typing into the last place leaves the cursor past it",
       "ABCD ",
       kOver,
       4,
       {"X"},
       "ABCDX",
       5,
       Edit::kTyped},
      {"typing past the last place is refused",
       "ABCD ",
       kOver,
       4,
       {"X", "Y"},
       "ABCDX",
       5,
       Edit::kRefused,
       1},
      {"Ins switches to overwriting", "ABCDE", 0, 0, {"Ins", "X"}, "XBCDE", 1, Edit::kTyped},
      {"Ins switches to inserting", "ABC  ", kOver, 0, {"Ins", "X"}, "XABC ", 1, Edit::kTyped},
      {"Backspace pulls the rest left", "ABCDE", 0, 2, {"Backspace"}, "ACDE ", 1, Edit::kChanged},
      {"Backspace past the last place", "ABCDE", 0, 5, {"Backspace"}, "ABCD ", 4, Edit::kChanged},
      {"Backspace at the start", "ABC  ", 0, 0, {"Backspace"}, "ABC  ", 0, Edit::kAtEdge},
      {"Del pulls the rest left", "ABCDE", 0, 1, {"Del"}, "ACDE ", 1, Edit::kChanged},
      {"Del past the last place", "ABCDE", 0, 5, {"Del"}, "ABCDE", 5, Edit::kAtEdge},
      {"End rests after the text", "AB   ", 0, 4, {"End"}, "AB   ", 2, Edit::kCursor},
      {"End of a full line rests on the last place",
       "ABCDE",
       0,
       0,
       {"End"},
       "ABCDE",
       4,
       Edit::kCursor},
      {"Home", "ABCDE", 0, 3, {"Home"}, "ABCDE", 0, Edit::kCursor},
      {"Left from past the last place", "ABCDE", 0, 5, {"Left"}, "ABCDE", 4, Edit::kCursor},
      {"Left at the start", "ABCDE", 0, 0, {"Left"}, "ABCDE", 0, Edit::kAtEdge},
      {"Right at the last place", "ABCDE", 0, 4, {"Right"}, "ABCDE", 4, Edit::kAtEdge},
      {"capitals", "     ", UPPER_CASE, 0, {"a", "b"}, "AB   ", 2, Edit::kTyped},
      {"numeric takes digits and the sign",
       "     ",
       kOver,
       0,
       {"-", "1", "2"},
       "-12  ",
       3,
       Edit::kTyped,
       0,
       true},
      {"numeric refuses letters",
       "     ",
       kOver,
       0,
       {"1", "A"},
       "1    ",
       1,
       Edit::kRefused,
       1,
       true},
      {"a key of no line's", "ABC  ", 0, 1, {"Enter"}, "ABC  ", 1, Edit::kNotMine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int beeps_before = term.beeps();
    LineEditor editor(session.runtime(), c.options, c.numeric);
    std::string line = c.line;
    int column = c.column;
    Edit last = Edit::kNotMine;
    for (const std::string& k : c.keys) last = editor.key(keys::key_from_name(k), line, column);
    EXPECT_EQ(line, c.after);
    EXPECT_EQ(column, c.column_after);
    EXPECT_EQ(static_cast<int>(last), static_cast<int>(c.last));
    EXPECT_EQ(term.beeps() - beeps_before, c.beeps);
  }
}

}  // namespace
}  // namespace tmb::forms
