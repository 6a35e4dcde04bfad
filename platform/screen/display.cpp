#include "platform/screen/display.h"

#include <algorithm>

namespace tmb::screen {

namespace {

// The rule routines compare grid cells with these values to find lines to join, so boxes and rules
// must be drawn with the same ones.
constexpr char32_t kDoubleH = U'\u2550';
constexpr char32_t kDoubleV = U'\u2551';
constexpr char32_t kSingleH = U'\u2500';
constexpr char32_t kSingleV = U'\u2502';

}  // namespace

// Row and column are chosen independently, each starting from the centred value. For 5 x 20 and a
// field at row 22, columns 70-77: 22 + 5 passes 25, so the window goes above, at row 17; 77 + 20
// passes 80, so it starts at column 51 and ends at 70.
Rect place_window(int rows, int columns, std::optional<Rect> last_used) {
  rows = std::clamp(rows, 1, kRows);
  columns = std::clamp(columns, 1, kColumns);
  Rect r{(kRows - rows) / 2 + 1, (kColumns - columns) / 2 + 1, rows, columns};
  if (!last_used) return r;
  const Rect& u = *last_used;
  if (u.bottom() + rows <= kRows) {
    r.row = u.bottom() + 1;
  } else if (u.row - rows >= 1) {
    r.row = u.row - rows;
  }
  if (u.right() + columns <= kColumns) {
    r.column = u.right() + 1;
  } else if (u.column - columns + 1 >= 1) {
    r.column = u.column - columns + 1;
  }
  return r;
}

// Rectangles that do not meet give zero rows or columns, which puts bottom() or right() just
// before the start, so loops over the result do not run.
Rect clip_rect(Rect a, Rect b) {
  const int top = std::max(a.row, b.row);
  const int left = std::max(a.column, b.column);
  const int bottom = std::min(a.bottom(), b.bottom());
  const int right = std::min(a.right(), b.right());
  return Rect{top, left, std::max(0, bottom - top + 1), std::max(0, right - left + 1)};
}

std::size_t Display::push_window(Rect area) {
  area = clip_rect(area, kWholeDisplay);
  Saved s{area, {}};
  s.cells.reserve(static_cast<std::size_t>(area.rows * area.columns));
  for (int r = area.row; r <= area.bottom(); ++r)
    for (int c = area.column; c <= area.right(); ++c) s.cells.push_back(at(r, c));
  // An area wholly off the display still pushes an entry with no cells, so that each push keeps
  // its matching pop.
  saved_.push_back(std::move(s));
  return saved_.size();
}

void Display::pop_window() {
  if (saved_.empty()) return;
  const Saved& s = saved_.back();
  std::size_t i = 0;
  for (int r = s.area.row; r <= s.area.bottom(); ++r)
    for (int c = s.area.column; c <= s.area.right(); ++c) at(r, c) = s.cells[i++];
  saved_.pop_back();
}

// An override replaces both declared colours. Bright only sets bit 3: colour 7 becomes 15, and a
// colour of 8-15 stays as it is.
uint8_t Display::resolve(Colours declared, bool bright, bool blink) const {
  const Colours c = override_.value_or(declared);
  return attribute(c.fore | (bright ? 0x08 : 0), c.back, blink);
}

void Display::put_text(int row, int column, std::string_view text, uint8_t attr, Rect clip) {
  clip = clip_rect(clip, kWholeDisplay);
  if (row < clip.row || row > clip.bottom()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Characters keep their places when the left side is clipped: from column -1 the first two are
    // dropped and the third lands in column 1.
    const int c = column + static_cast<int>(i);
    if (c < clip.column) continue;
    if (c > clip.right()) break;
    at(row, c) = Cell{glyph(text[i]), attr};
  }
}

void Display::fill(Rect area, uint8_t attr, char32_t ch) {
  area = clip_rect(area, kWholeDisplay);
  for (int r = area.row; r <= area.bottom(); ++r)
    for (int c = area.column; c <= area.right(); ++c) at(r, c) = Cell{ch, attr};
}

void Display::set_attribute(Rect area, uint8_t attr) {
  area = clip_rect(area, kWholeDisplay);
  for (int r = area.row; r <= area.bottom(); ++r)
    for (int c = area.column; c <= area.right(); ++c) at(r, c).attr = attr;
}

void Display::scroll(Rect area, int n, uint8_t attr) {
  area = clip_rect(area, kWholeDisplay);
  if (area.rows == 0 || area.columns == 0 || n == 0) return;
  if (n >= area.rows || -n >= area.rows) {
    fill(area, attr);
    return;
  }
  auto copy_row = [&](int to, int from) {
    for (int c = area.column; c <= area.right(); ++c) at(to, c) = at(from, c);
  };
  // The copy runs towards the side the lines come from, so each row is read before it is
  // overwritten. For rows 5-10 and n = 2, row 5 takes row 7, up to row 8 taking row 10, and rows
  // 9-10 are blanked.
  if (n > 0) {
    for (int r = area.row; r + n <= area.bottom(); ++r) copy_row(r, r + n);
    fill(Rect{area.bottom() - n + 1, area.column, n, area.columns}, attr);
  } else {
    const int m = -n;
    for (int r = area.bottom(); r - m >= area.row; --r) copy_row(r, r - m);
    fill(Rect{area.row, area.column, m, area.columns}, attr);
  }
}

void Display::draw_box(Rect a, uint8_t attr) {
  if (a.rows < 2 || a.columns < 2) return;
  // Tested cell by cell, because clipping the rectangle first would draw an edge along the display
  // border where the box really runs on.
  auto put = [&](int r, int c, char32_t ch) {
    if (inside(r, c)) at(r, c) = Cell{ch, attr};
  };
  for (int c = a.column + 1; c < a.right(); ++c) {
    put(a.row, c, kDoubleH);
    put(a.bottom(), c, kDoubleH);
  }
  for (int r = a.row + 1; r < a.bottom(); ++r) {
    put(r, a.column, kDoubleV);
    put(r, a.right(), kDoubleV);
  }
  put(a.row, a.column, U'\u2554');
  put(a.row, a.right(), U'\u2557');
  put(a.bottom(), a.column, U'\u255A');
  put(a.bottom(), a.right(), U'\u255D');
}

void Display::draw_row_rule(int row, int left, int right, uint8_t attr) {
  for (int c = left; c <= right; ++c) {
    if (!inside(row, c)) continue;
    const char32_t old = at(row, c).ch;
    char32_t ch = kSingleH;
    if (c == left && old == kDoubleV)
      ch = U'\u255F';
    else if (c == left && old == kSingleV)
      ch = U'\u251C';
    else if (c == right && old == kDoubleV)
      ch = U'\u2562';
    else if (c == right && old == kSingleV)
      ch = U'\u2524';
    else if (old == kDoubleV)
      ch = U'\u256B';
    else if (old == kSingleV)
      ch = U'\u253C';
    at(row, c) = Cell{ch, attr};
  }
}

void Display::draw_column_rule(int column, int top, int bottom, uint8_t attr) {
  for (int r = top; r <= bottom; ++r) {
    if (!inside(r, column)) continue;
    const char32_t old = at(r, column).ch;
    char32_t ch = kSingleV;
    if (r == top && old == kDoubleH)
      ch = U'\u2564';
    else if (r == top && old == kSingleH)
      ch = U'\u252C';
    else if (r == bottom && old == kDoubleH)
      ch = U'\u2567';
    else if (r == bottom && old == kSingleH)
      ch = U'\u2534';
    else if (old == kDoubleH)
      ch = U'\u256A';
    else if (old == kSingleH)
      ch = U'\u253C';
    at(r, column) = Cell{ch, attr};
  }
}

}  // namespace tmb::screen
