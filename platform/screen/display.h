// The display grid with its stack of windows, the colour override, boxes and the drawing
// primitives the window manager builds on. Places here are screen places: rows 1-25 and
// columns 1-80; everything drawn is clipped to the display.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/screen/cell.h"

namespace tmb::screen {

// A rectangle of the display, 1-based.
struct Rect {
  int row = 1;
  int column = 1;
  int rows = 0;
  int columns = 0;
  int bottom() const { return row + rows - 1; }
  int right() const { return column + columns - 1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr Rect kWholeDisplay{1, 1, kRows, kColumns};

// Where a window without a fixed place goes, given the place last used (the field in input
// or the area last written): below it, else above it, else centred; right of its end, else
// ending at its column, else centred. Without a place last used it is centred.
Rect place_window(int rows, int columns, std::optional<Rect> last_used);

struct Colours {
  int fore = kLightGrey;
  int back = kBlack;
  friend bool operator==(const Colours&, const Colours&) = default;
};

// The attribute shown in reverse video over cells of attribute `a`.
constexpr uint8_t reversed(uint8_t a) { return attribute(back_of(a), fore_of(a) & 0x07); }

// Display characters are single bytes; the byte value is the character (Latin-1).
constexpr char32_t glyph(char c) { return static_cast<unsigned char>(c); }

class Display {
 public:
  Grid& grid() { return grid_; }
  const Grid& grid() const { return grid_; }

  // Saves what lies under `area` and returns the depth of the stack after the push.
  std::size_t push_window(Rect area);
  // Gives back what the top window covered. No effect on an empty stack.
  void pop_window();
  std::size_t depth() const { return saved_.size(); }

  // The colour override: later output takes these colours, keeping only the bright and
  // blink of what was declared, until clear_colours().
  void set_colours(int fore, int back) { override_ = Colours{fore & 0x0F, back & 0x07}; }
  void clear_colours() { override_.reset(); }
  std::optional<Colours> colours_override() const { return override_; }
  // The attribute output declared as `declared` (with a bright and blink of its own) shows in.
  uint8_t resolve(Colours declared, bool bright = false, bool blink = false) const;

  void put_text(int row, int column, std::string_view text, uint8_t attr,
                Rect clip = kWholeDisplay);
  void fill(Rect area, uint8_t attr, char32_t ch = U' ');
  void set_attribute(Rect area, uint8_t attr);
  // Moves the area's lines up by n (down when n < 0); the lines left free are blanked in attr.
  void scroll(Rect area, int n, uint8_t attr);
  // A double-line box on the rectangle's outline.
  void draw_box(Rect area, uint8_t attr);
  // Single-line rules, joined to double or single lines they end on or cross.
  void draw_row_rule(int row, int left, int right, uint8_t attr);
  void draw_column_rule(int column, int top, int bottom, uint8_t attr);

  bool inside(int row, int column) const {
    return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
  }
  Cell& at(int row, int column) { return grid_[row - 1][column - 1]; }
  const Cell& at(int row, int column) const { return grid_[row - 1][column - 1]; }

 private:
  struct Saved {
    Rect area;
    std::vector<Cell> cells;
  };
  Grid grid_{};
  std::vector<Saved> saved_;
  std::optional<Colours> override_;
};

Rect clip_rect(Rect a, Rect b);

}  // namespace tmb::screen
