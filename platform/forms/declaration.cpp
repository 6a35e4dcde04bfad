#include "platform/forms/declaration.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tmb::forms {

std::string Binding::text() const {
  switch (kind_) {
    case Kind::kNone:
      return {};
    case Kind::kText:
      return std::string(static_cast<const char*>(ptr_), size_);
    default:
      return std::to_string(number());
  }
}

int32_t Binding::number() const {
  switch (kind_) {
    case Kind::kNone:
      return 0;
    case Kind::kText:
      return text_to_number({static_cast<const char*>(ptr_), size_});
    case Kind::kNum32:
      return *static_cast<const Num32*>(ptr_);
    case Kind::kInt32:
      return *static_cast<const int32_t*>(ptr_);
    case Kind::kInt16:
      return *static_cast<const int16_t*>(ptr_);
    case Kind::kByte:
      return *static_cast<const uint8_t*>(ptr_);
  }
  return 0;
}

// Recursion with set_number() ends after one step: this hands over only for numeric kinds, and
// set_number() hands back only for text.
void Binding::set_text(std::string_view s) const {
  if (kind_ == Kind::kText) {
    char* p = static_cast<char*>(ptr_);
    // Pads or cuts to the exact size, with no terminating null: "AB" into five characters stores
    // "AB" and three blanks, and "ABCDEFG" stores "ABCDE".
    const std::size_t n = std::min(s.size(), size_);
    std::memcpy(p, s.data(), n);
    std::memset(p + n, ' ', size_ - n);
  } else if (kind_ != Kind::kNone) {
    set_number(text_to_number(s));
  }
}

void Binding::set_number(int32_t v) const {
  auto clamp_to = [v](auto lo, auto hi) {
    return static_cast<decltype(lo)>(std::clamp<int32_t>(v, lo, hi));
  };
  switch (kind_) {
    case Kind::kNone:
      break;
    case Kind::kText:
      set_text(std::to_string(v));
      break;
    case Kind::kNum32:
      *static_cast<Num32*>(ptr_) = v;
      break;
    case Kind::kInt32:
      *static_cast<int32_t*>(ptr_) = v;
      break;
    case Kind::kInt16:
      *static_cast<int16_t*>(ptr_) =
          clamp_to(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
      break;
    case Kind::kByte:
      *static_cast<uint8_t*>(ptr_) =
          static_cast<uint8_t>(std::clamp<int32_t>(v, 0, std::numeric_limits<uint8_t>::max()));
      break;
  }
}

Screen& Screen::at(int row, int column) {
  place_ = std::pair{row, column};
  return *this;
}

// Keeps the low four bits of the foreground and the low three of the background, so out-of-range
// values wrap: 17 becomes 1 and a background of 9 also becomes 1.
Screen& Screen::colours(int fore, int back) {
  fore_ = fore & 0x0F;
  back_ = back & 0x07;
  return *this;
}

Screen& Screen::help(std::string_view id) {
  help_ = std::string(id);
  return *this;
}

Screen& Screen::decorate(Decoration::Kind kind, int row, int column, int rows, int columns,
                         Look look, std::string_view text) {
  Decoration d;
  d.kind = kind;
  d.row = row;
  d.column = column;
  d.rows = rows;
  d.columns = columns;
  d.look = look;
  d.text = std::string(text);
  decorations_.push_back(std::move(d));
  last_ = Last::kDecoration;
  return *this;
}

Screen& Screen::box() { return box(1, 1, rows_, columns_); }

Screen& Screen::box(int top, int left, int bottom, int right) {
  // Both corners belong to the box, hence the + 1: box(2, 3, 6, 20) is 5 rows by 18 columns.
  decorate(Decoration::Kind::kBox, top, left, bottom - top + 1, right - left + 1);
  // An index stays valid when the vector grows, and later decorations are appended after it, so it
  // keeps naming this box.
  last_box_ = static_cast<int>(decorations_.size()) - 1;
  return *this;
}

Decoration Screen::last_box() const {
  if (last_box_ >= 0) return decorations_[static_cast<std::size_t>(last_box_)];
  // Row and column keep their default of 1, so rules in a screen without a box run from edge to
  // edge.
  Decoration whole;
  whole.rows = rows_;
  whole.columns = columns_;
  return whole;
}

Screen& Screen::rule(int row) {
  const Decoration b = last_box();
  // The last column inside the box's width: a box at column 3 that is 18 wide gives 3 + 18 - 1 =
  // 20.
  return rule(row, b.column, b.column + b.columns - 1);
}

Screen& Screen::rule(int row, int left, int right) {
  return decorate(Decoration::Kind::kRowRule, row, left, 0, right);
}

Screen& Screen::column_rule(int column) {
  const Decoration b = last_box();
  return column_rule(column, b.row, b.row + b.rows - 1);
}

Screen& Screen::column_rule(int column, int top, int bottom) {
  return decorate(Decoration::Kind::kColumnRule, top, column, bottom, 0);
}

Screen& Screen::fill(int row, int column, int rows, int columns, Look look) {
  return decorate(Decoration::Kind::kFill, row, column, rows, columns, look);
}

Screen& Screen::text(int row, int column, std::string_view text, Look look) {
  return decorate(Decoration::Kind::kText, row, column, 0, 0, look, text);
}

Screen& Screen::display(int row, int column, Binding var, Look look) {
  DisplayField f;
  f.row = row;
  f.column = column;
  // Eleven characters hold every int32_t in decimal, the longest being -2147483648.
  f.width = var.is_text() ? var.size() : 11;
  f.var = var;
  f.look = look;
  f.group = open_group_;
  f.numeric = !var.is_text();
  displays_.push_back(f);
  last_ = Last::kDisplay;
  return *this;
}

Screen& Screen::display_number(int row, int column, Binding var, int places, Look look) {
  // display() has just appended the field, so back() is the one to adjust. Setting `numeric` here
  // lets a text variable be shown as a number too.
  display(row, column, var, look);
  displays_.back().width = places;
  displays_.back().numeric = true;
  return *this;
}

Screen& Screen::add_input(InputField f) {
  fields_.push_back(std::move(f));
  last_ = Last::kInput;
  return *this;
}

Screen& Screen::placeholder(int row, int column) {
  InputField f;
  f.kind = FieldKind::kPlaceholder;
  f.row = row;
  f.column = column;
  return add_input(std::move(f));
}

Screen& Screen::entry(int row, int column, Binding var, Options options) {
  InputField f;
  f.row = row;
  f.column = column;
  f.width = var.is_text() ? var.size() : 11;
  f.numeric = !var.is_text();
  f.options = options;
  f.var = var;
  return add_input(std::move(f));
}

Screen& Screen::number(int row, int column, Binding var, int places, Options options) {
  entry(row, column, var, options);
  fields_.back().width = places;
  fields_.back().numeric = true;
  return *this;
}

// The field takes its place and width from the first item; with no items it stays at row 1, column
// 1 with width 0.
Screen& Screen::menu(Binding var, std::initializer_list<MenuItem> items) {
  InputField f;
  f.kind = FieldKind::kMenu;
  f.items = items;
  f.var = var;
  if (!f.items.empty()) {
    f.row = f.items.front().row;
    f.column = f.items.front().column;
    f.width = static_cast<int>(f.items.front().text.size());
  }
  return add_input(std::move(f));
}

Screen& Screen::pause(int row, int column, std::string_view prompt) {
  InputField f;
  f.kind = FieldKind::kPause;
  f.row = row;
  f.column = column;
  f.prompt = std::string(prompt);
  f.width = static_cast<int>(prompt.size());
  return add_input(std::move(f));
}

Screen& Screen::memo(int row, int column, Binding var, int lines, int columns, Options options) {
  InputField f;
  f.kind = FieldKind::kMemo;
  f.row = row;
  f.column = column;
  f.lines = lines;
  f.width = columns;
  f.options = options;
  f.var = var;
  return add_input(std::move(f));
}

// Groups do not nest: a second repeat() before end_repeat() makes its own group the open one, and
// end_repeat() then leaves none open. Entries declared in between are not tied to the group.
Screen& Screen::repeat(int first_row, int rows, Binding index) {
  groups_.push_back(RepeatGroup{first_row, rows, index});
  open_group_ = static_cast<int>(groups_.size()) - 1;
  return *this;
}

Screen& Screen::selection_bar(int column, int width) {
  InputField f;
  f.kind = FieldKind::kBar;
  f.group = open_group_;
  // Outside a group the bar falls back to row 1 and keeps group -1.
  f.row = open_group_ >= 0 ? groups_[static_cast<std::size_t>(open_group_)].first_row : 1;
  f.column = column;
  f.width = width;
  return add_input(std::move(f));
}

Screen& Screen::end_repeat() {
  open_group_ = -1;
  return *this;
}

// Only input and display fields have a width to set; after a decoration, or before anything is
// declared, the call does nothing. repeat() and end_repeat() leave last_ alone, so a modifier
// after them still reaches the earlier item.
Screen& Screen::width(int n) {
  if (last_ == Last::kInput) fields_.back().width = n;
  if (last_ == Last::kDisplay) displays_.back().width = n;
  return *this;
}

Screen& Screen::look(Look look) {
  if (last_ == Last::kInput) fields_.back().look = look;
  if (last_ == Last::kDisplay) displays_.back().look = look;
  if (last_ == Last::kDecoration) decorations_.back().look = look;
  return *this;
}

}  // namespace tmb::forms
