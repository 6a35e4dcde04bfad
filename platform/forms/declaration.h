// Declared screens: a window's size, place, colours, help id, decoration and fields, written
// as data beside the procedure that owns the screen:
//
//   Screen s = Screen(13, 39).colours(kWhite, kBlue).help("SEL_HELP").box().rule(3)
//                  .text(2, 13, "SELECT CEMETERY")
//                  .placeholder(4, 11)                        // field 1
//                  .entry(6, 21, FLD.CEMETERY_NUM, UPPER_CASE)  // field 2
//                  .repeat(5, 8, SELECTED_ROW)
//                    .display(5, 3, ROW.ID).display(5, 8, ROW.NAME)
//                    .selection_bar(2, 37)                      // field 3
//                  .end_repeat();
//
// Places count within the window from 1 at its top left corner. Input items (entries,
// placeholders, menus, pause fields, memos, the selection bar) are numbered from 1 in the
// order declared; texts and display fields have no number. A bound variable must outlive
// every window opened on the screen.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/cell.h"
#include "platform/text/fixed.h"

namespace tmb::forms {

// Entry options; combine with |.
enum Option : unsigned {
  UPPER_CASE = 1u << 0,      // typed letters become capitals
  LEFT_JUSTIFY = 1u << 1,    // leading blanks are removed when the field completes
  AUTO_LEAVE = 1u << 2,      // typing past the last character completes the field
  OVERWRITE_MODE = 1u << 3,  // typing replaces (the default is inserting)
  INSERT_MODE = 1u << 4,
  NUM_LOCK = 1u << 5,  // accepted; a terminal has no Num Lock to set
  REQUIRED = 1u << 6,  // a blank entry is refused
};
using Options = unsigned;

// A program variable a field shows and stores: fixed text or a whole number.
class Binding {
 public:
  enum class Kind : uint8_t { kNone, kText, kNum32, kInt32, kInt16, kByte };

  Binding() = default;
  template <std::size_t N>
  Binding(Text<N>& t) : kind_(Kind::kText), ptr_(t.data()), size_(N) {}  // NOLINT
  Binding(Num32& n) : kind_(Kind::kNum32), ptr_(&n), size_(4) {}         // NOLINT
  Binding(int32_t& n) : kind_(Kind::kInt32), ptr_(&n), size_(4) {}       // NOLINT
  Binding(int16_t& n) : kind_(Kind::kInt16), ptr_(&n), size_(2) {}       // NOLINT
  Binding(uint8_t& n) : kind_(Kind::kByte), ptr_(&n), size_(1) {}        // NOLINT

  Kind kind() const { return kind_; }
  bool bound() const { return kind_ != Kind::kNone; }
  bool is_text() const { return kind_ == Kind::kText; }
  const void* address() const { return ptr_; }
  // Characters of a text variable; digits a number needs at most otherwise.
  int size() const { return static_cast<int>(size_); }

  // A text variable's characters (a number in decimal).
  std::string text() const;
  // A number's value (a text variable read by text_to_number()).
  int32_t number() const;
  // Assignment as the system assigns: text pads or cuts; a number from text by
  // text_to_number(), saturated to the variable's range.
  void set_text(std::string_view s) const;
  void set_number(int32_t v) const;

 private:
  Kind kind_ = Kind::kNone;
  void* ptr_ = nullptr;
  std::size_t size_ = 0;
};

// Colours of one item; -1 takes the window's. Bright and blink survive a colour override.
struct Look {
  int fore = -1;
  int back = -1;
  bool bright = false;
  bool blink = false;
};

struct MenuItem {
  int row;
  int column;
  std::string text;
};

enum class FieldKind : uint8_t { kEntry, kPlaceholder, kMenu, kPause, kMemo, kBar };

struct InputField {
  FieldKind kind = FieldKind::kEntry;
  int row = 1;
  int column = 1;
  int width = 0;  // characters (places of a numeric picture); memo: columns
  int lines = 1;  // memo
  bool numeric = false;
  Options options = 0;
  Binding var;
  std::vector<MenuItem> items;
  std::string prompt;
  int group = -1;  // the selection bar's repeat group
  Look look;
};

struct DisplayField {
  int row = 1;
  int column = 1;
  int width = 0;
  bool numeric = false;
  Binding var;
  int group = -1;
  Look look;
};

struct RepeatGroup {
  int first_row = 1;
  int rows = 1;
  Binding index;  // the row (from 1) display fields are written to and the bar rests on
};

// Decoration, drawn in declaration order when the window opens.
struct Decoration {
  enum class Kind : uint8_t { kBox, kRowRule, kColumnRule, kFill, kText };
  Kind kind = Kind::kText;
  int row = 1;
  int column = 1;
  int rows = 0;     // box, fill; column rule: its last row
  int columns = 0;  // box, fill; row rule: its last column
  std::string text;
  Look look;
};

class Screen {
 public:
  Screen(int rows, int columns) : rows_(rows), columns_(columns) {}

  Screen& at(int row, int column);  // a fixed place; without it the platform places it
  Screen& colours(int fore, int back);
  Screen& help(std::string_view id);

  Screen& box();  // on the window's edge
  Screen& box(int top, int left, int bottom, int right);
  Screen& rule(int row);  // across the last box, joined to its sides
  Screen& rule(int row, int left, int right);
  Screen& column_rule(int column);  // down the last box
  Screen& column_rule(int column, int top, int bottom);
  Screen& fill(int row, int column, int rows, int columns, Look look);
  Screen& text(int row, int column, std::string_view text, Look look = {});

  // Display fields; width defaults to the variable's size.
  Screen& display(int row, int column, Binding var, Look look = {});
  Screen& display_number(int row, int column, Binding var, int places, Look look = {});

  // Input items, numbered in declaration order.
  Screen& placeholder(int row, int column);  // entry without picture: completes on arrival
  Screen& entry(int row, int column, Binding var, Options options = 0);  // text of var's size
  Screen& number(int row, int column, Binding var, int places, Options options = 0);
  Screen& menu(Binding var, std::initializer_list<MenuItem> items);
  Screen& pause(int row, int column, std::string_view prompt);
  Screen& memo(int row, int column, Binding var, int lines, int columns, Options options = 0);
  Screen& repeat(int first_row, int rows, Binding index);
  Screen& selection_bar(int column, int width);  // inside repeat() .. end_repeat()
  Screen& end_repeat();

  // Modifiers of the item declared last.
  Screen& width(int n);
  Screen& look(Look look);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const std::optional<std::pair<int, int>>& place() const { return place_; }
  int fore() const { return fore_; }
  int back() const { return back_; }
  const std::string& help_id() const { return help_; }
  const std::vector<InputField>& fields() const { return fields_; }
  const std::vector<DisplayField>& displays() const { return displays_; }
  const std::vector<RepeatGroup>& groups() const { return groups_; }
  const std::vector<Decoration>& decorations() const { return decorations_; }

 private:
  enum class Last : uint8_t { kNone, kInput, kDisplay, kDecoration };
  Screen& add_input(InputField f);
  Screen& decorate(Decoration::Kind kind, int row, int column, int rows, int columns,
                   Look look = {}, std::string_view text = {});
  Decoration last_box() const;  // the whole window when no box was declared

  int rows_;
  int columns_;
  std::optional<std::pair<int, int>> place_;
  int fore_ = screen::kWhite;
  int back_ = screen::kBlue;
  std::string help_;
  std::vector<InputField> fields_;
  std::vector<DisplayField> displays_;
  std::vector<RepeatGroup> groups_;
  std::vector<Decoration> decorations_;
  int open_group_ = -1;
  int last_box_ = -1;
  Last last_ = Last::kNone;
};

}  // namespace tmb::forms
