// The editing of one line of fixed width, as an entry field edits its text and a memo each of
// its lines: the cursor's moves within the line, Home, End, Ins, Backspace and Del, and typing,
// which inserts or overwrites and is refused with a beep when the line is full.
#pragma once

#include <span>

#include "platform/forms/declaration.h"

namespace tmb::forms {

class Runtime;

class LineEditor {
 public:
  enum class Edit : uint8_t {
    kNotMine,  // a key the line has nothing to do with
    kAtEdge,   // nothing done: Left or Backspace at the line's start, Right at or past its
               // last place, Del past its end
    kCursor,   // the cursor moved or Ins switched the mode; the line is as it was
    kChanged,  // Backspace or Del changed the line
    kTyped,    // a character went in; the cursor is past it
    kRefused,  // a character refused (beeped): nothing changed
  };

  // Inserts unless `options` holds OVERWRITE_MODE; typed letters become capitals under
  // UPPER_CASE; a numeric line takes digits, the minus sign and blanks only.
  LineEditor(Runtime& runtime, Options options, bool numeric = false);

  // Acts on `key` in `line`, edited in place, with the cursor at `column`: 0 to the line's
  // size, which it is after a character was typed into the last place. Deleting pulls the
  // rest of the line left and fills its end with a blank. A typed character is refused when
  // the cursor is past the last place or, inserting, when the last place holds a character.
  Edit key(int key, std::span<char> line, int& column);

  bool inserting() const { return insert_; }
  // Whether the line must be shown again.
  static bool changed(Edit e) { return e == Edit::kChanged || e == Edit::kTyped; }

 private:
  Runtime& rt_;
  Options options_;
  bool numeric_;
  bool insert_;
};

}  // namespace tmb::forms
