#include "platform/forms/window.h"

#include <algorithm>

#include "platform/forms/line_editor.h"
#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"

namespace tmb::forms {

namespace {

using screen::Rect;

bool blank(std::string_view s) { return trim_right(s).empty(); }

// Cuts or pads with blanks to exactly width characters: "ABCDE" at 3 gives "ABC", "AB" at 4 gives
// "AB" and two blanks. A negative width counts as 0.
std::string fit(std::string_view s, int width) {
  std::string out(s.substr(0, static_cast<std::size_t>(std::max(width, 0))));
  out.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return out;
}

// Moves leading blanks behind the text, so "  42" at width 4 becomes "42  ". An all-blank string
// is handled apart because substr would throw on npos.
std::string left_justified(std::string_view s, int width) {
  const std::size_t first = s.find_first_not_of(' ');
  return fit(first == std::string_view::npos ? std::string_view{} : s.substr(first), width);
}

bool is_help_key(int k) { return k == keys::kF1 || k == keys::kShiftF1; }

// What a numeric picture shows for a number too wide for it (number_picture).
bool too_wide_marker(std::string_view s) {
  return !s.empty() && s.find_first_not_of('*') == std::string_view::npos;
}

}  // namespace

// The body reads decl_ and not s, which has been moved from by then. A declared place wins;
// otherwise the place is worked out from the size and the runtime's last noted place.
Window::Window(Runtime& runtime, Screen s) : rt_(runtime), decl_(std::move(s)) {
  if (decl_.place()) {
    rect_ = Rect{decl_.place()->first, decl_.place()->second, decl_.rows(), decl_.columns()};
  } else {
    rect_ = screen::place_window(decl_.rows(), decl_.columns(), rt_.last_place());
  }
  // Fields are numbered from 1, so the vectors have one slot more than there are fields and slot 0
  // stays unused. Three fields give size 4.
  const std::size_t n = decl_.fields().size() + 1;
  shown_.resize(n);
  menu_item_.resize(n, 0);
  entered_.resize(n, false);
}

// Range-checked form of f(n), which indexes without a check.
const InputField* Window::field(int n) const {
  if (n < 1 || n > field_count()) return nullptr;
  return &f(n);
}

uint8_t Window::attr(const Look& look) const {
  screen::Colours c{look.fore >= 0 ? look.fore : decl_.fore(),
                    look.back >= 0 ? look.back : decl_.back()};
  return rt_.display().resolve(c, look.bright, look.blink);
}

Rect Window::field_rect(int n) const {
  const InputField& d = f(n);
  switch (d.kind) {
    case FieldKind::kMemo:
      return to_display(d.row, d.column, d.lines, d.width);
    case FieldKind::kMenu: {
      const MenuItem& item =
          d.items.at(static_cast<std::size_t>(menu_item_[static_cast<std::size_t>(n)]));
      return to_display(item.row, item.column, 1, static_cast<int>(item.text.size()));
    }
    default:
      return to_display(d.row, d.column, 1, std::max(d.width, 1));
  }
}

// ---- drawing ----

void Window::draw() {
  screen::Display& disp = rt_.display();
  disp.fill(rect_, attr());
  for (const Decoration& d : decl_.decorations()) {
    const uint8_t a = attr(d.look);
    switch (d.kind) {
      case Decoration::Kind::kBox:
        disp.draw_box(to_display(d.row, d.column, d.rows, d.columns), a);
        break;
      case Decoration::Kind::kRowRule:
        disp.draw_row_rule(rect_.row + d.row - 1, rect_.column + d.column - 1,
                           rect_.column + d.columns - 1, a);
        break;
      case Decoration::Kind::kColumnRule:
        disp.draw_column_rule(rect_.column + d.column - 1, rect_.row + d.row - 1,
                              rect_.row + d.rows - 1, a);
        break;
      case Decoration::Kind::kFill:
        disp.fill(clip_rect(to_display(d.row, d.column, d.rows, d.columns), rect_), a);
        break;
      case Decoration::Kind::kText:
        disp.put_text(rect_.row + d.row - 1, rect_.column + d.column - 1, d.text, a, rect_);
        break;
    }
  }
  for (int n = 1; n <= field_count(); ++n) {
    load(n);
    draw_field(n);
  }
  for (const DisplayField& d : decl_.displays())
    if (d.group < 0) draw_display(d);
}

void Window::load(int n) {
  const InputField& d = f(n);
  const auto i = static_cast<std::size_t>(n);
  switch (d.kind) {
    case FieldKind::kEntry:
      shown_[i] = d.numeric ? number_picture(d.var.number(), d.width) : fit(d.var.text(), d.width);
      break;
    case FieldKind::kMemo:
      shown_[i] = fit(d.var.text(), d.lines * d.width);
      break;
    case FieldKind::kMenu: {
      menu_item_[i] = 0;
      const std::string v = d.var.text();
      for (std::size_t k = 0; k < d.items.size(); ++k)
        if (compare_text(d.items[k].text, v) == 0) {
          menu_item_[i] = static_cast<int>(k);
          break;
        }
      break;
    }
    default:
      break;
  }
}

void Window::store(int n, bool justify) {
  const InputField& d = f(n);
  const auto i = static_cast<std::size_t>(n);
  switch (d.kind) {
    case FieldKind::kEntry: {
      std::string s = shown_[i];
      // A number too wide for its picture, left as shown, keeps its value: the asterisks read
      // as no digits would store 0 over it.
      if (d.numeric && too_wide_marker(s) && s == number_picture(d.var.number(), d.width)) {
        draw_field(n);
        break;
      }
      if (d.numeric) {
        const int32_t v = text_to_number(s);
        shown_[i] = number_picture(v, d.width);
        if (d.var.is_text())
          d.var.set_text(shown_[i]);
        else
          d.var.set_number(v);
      } else {
        if (justify && (d.options & LEFT_JUSTIFY)) shown_[i] = left_justified(s, d.width);
        d.var.set_text(shown_[i]);
      }
      draw_field(n);
      break;
    }
    case FieldKind::kMemo: {
      if (justify && (d.options & LEFT_JUSTIFY)) {
        std::string out;
        for (int line = 0; line < d.lines; ++line)
          out += left_justified(
              std::string_view(shown_[i]).substr(static_cast<std::size_t>(line * d.width),
                                                 static_cast<std::size_t>(d.width)),
              d.width);
        shown_[i] = out;
      }
      d.var.set_text(shown_[i]);
      draw_field(n);
      break;
    }
    case FieldKind::kMenu:
      if (!d.items.empty()) d.var.set_text(d.items[static_cast<std::size_t>(menu_item_[i])].text);
      break;
    default:
      break;
  }
}

void Window::draw_field(int n) {
  const InputField& d = f(n);
  const auto i = static_cast<std::size_t>(n);
  screen::Display& disp = rt_.display();
  switch (d.kind) {
    case FieldKind::kEntry:
      disp.put_text(rect_.row + d.row - 1, rect_.column + d.column - 1, shown_[i], attr(d.look),
                    rect_);
      break;
    case FieldKind::kMemo:
      for (int line = 0; line < d.lines; ++line)
        disp.put_text(rect_.row + d.row - 1 + line, rect_.column + d.column - 1,
                      std::string_view(shown_[i]).substr(static_cast<std::size_t>(line * d.width),
                                                         static_cast<std::size_t>(d.width)),
                      attr(d.look), rect_);
      break;
    case FieldKind::kMenu:
      draw_menu(n);
      break;
    case FieldKind::kPause:
      disp.put_text(rect_.row + d.row - 1, rect_.column + d.column - 1, d.prompt, attr(d.look),
                    rect_);
      break;
    default:
      break;
  }
}

void Window::draw_menu(int n) {
  const InputField& d = f(n);
  const uint8_t normal = attr(d.look);
  for (std::size_t k = 0; k < d.items.size(); ++k) {
    const MenuItem& item = d.items[k];
    const bool on = static_cast<int>(k) == menu_item_[static_cast<std::size_t>(n)];
    rt_.display().put_text(rect_.row + item.row - 1, rect_.column + item.column - 1, item.text,
                           on ? screen::reversed(normal) : normal, rect_);
  }
}

void Window::draw_display(const DisplayField& d) {
  int row = d.row;
  if (d.group >= 0) {
    const RepeatGroup& g = decl_.groups()[static_cast<std::size_t>(d.group)];
    const int index = g.index.number();
    if (index < 1 || index > g.rows) return;
    row += index - 1;
  }
  const std::string s =
      d.numeric ? number_picture(d.var.number(), d.width) : fit(d.var.text(), d.width);
  rt_.display().put_text(rect_.row + row - 1, rect_.column + d.column - 1, s, attr(d.look), rect_);
}

// Bounds outside the field range are clamped, and a first above last does nothing.
void Window::display(int first, int last) {
  for (int n = std::max(first, 1); n <= std::min(last, field_count()); ++n) {
    load(n);
    draw_field(n);
  }
}

void Window::display_all() {
  display(1, field_count());
  for (const DisplayField& d : decl_.displays())
    if (d.group < 0) draw_display(d);
}

// Paints one row of each group, the one its index points at. To fill a group, the index has to be
// set and this called once per row.
void Window::display_group_rows() {
  for (const DisplayField& d : decl_.displays())
    if (d.group >= 0) draw_display(d);
}

void Window::update(int first, int last) {
  for (int n = std::max(first, 1); n <= std::min(last, field_count()); ++n) store(n, false);
}

// Fields are matched by the variable's address, not its value, so everything bound to the same
// variable is refreshed. Grouped displays take part too, at their current index row.
void Window::display_variable(const Binding& var) {
  for (const DisplayField& d : decl_.displays())
    if (d.var.address() == var.address()) draw_display(d);
  for (int n = 1; n <= field_count(); ++n)
    if (f(n).var.bound() && f(n).var.address() == var.address()) display(n, n);
}

// ---- input ----

void Window::select(int n) {
  if (n < 1 || n > field_count()) return;
  // Choosing the field just completed ends the pass; otherwise the next accept() could complete it
  // again without a key.
  if (pass_ && n == last_completed_) pass_ = false;
  // Fields jumped over forwards count as never entered, so moving back skips them.
  for (int k = last_completed_ + 1; k < n; ++k) entered_[static_cast<std::size_t>(k)] = false;
  // Holds for one accept() call, which clears it after working out where to start.
  selected_ = n;
  current_ = n;
}

void Window::start_pass() {
  pass_ = true;
  // Fields completed by the pass set no key, so kNone stays the last key until a field reads one.
  rt_.set_last_key(keys::kNone);
}

// An explicit selection comes first. Otherwise input starts at field 1 or goes on after the last
// completed field; once the last field is completed, it starts there again.
int Window::start_field() const {
  if (selected_ != 0) return selected_;
  if (last_completed_ == 0) return 1;
  if (last_completed_ >= field_count()) return field_count();
  return last_completed_ + 1;
}

// From a bar, back is simply the field before. From other kinds it is the nearest earlier field
// that has been entered: if 1 and 2 were entered and 3 and 4 jumped over, field 5 goes back to 2.
// Returning n itself, as at field 1, tells accept() there is nowhere to go.
int Window::back_target(int n) const {
  if (f(n).kind == FieldKind::kBar) return n > 1 ? n - 1 : n;
  for (int k = n - 1; k >= 1; --k)
    if (entered_[static_cast<std::size_t>(k)] && f(k).kind != FieldKind::kPlaceholder) return k;
  return 1;
}

// After the last field current_ becomes 0, and a running pass ends.
void Window::finish(int n) {
  completed_ = n;
  last_completed_ = n;
  current_ = n >= field_count() ? 0 : n + 1;
  if (pass_ && n >= field_count()) pass_ = false;
}

// Leaves the same results a confirming key would: the index set for a bar, the variable stored for
// other kinds, and for a menu the 1-based choice.
void Window::complete_without_key(int n) {
  const InputField& d = f(n);
  if (d.kind == FieldKind::kBar) {
    const RepeatGroup& g = decl_.groups()[static_cast<std::size_t>(d.group)];
    g.index.set_number(bar_start_row(n));
  } else {
    store(n, true);
    if (d.kind == FieldKind::kMenu) chosen_ = menu_item_[static_cast<std::size_t>(n)] + 1;
  }
}

// Help is shown from inside the loop, so the editing methods never see that key. An alerted help
// key is returned like any other.
int Window::read_field_key() {
  for (;;) {
    const int k = rt_.read_key();
    // A screen without a help id has no topic to show: F1 is then a key like any other.
    if (is_help_key(k) && !rt_.alerted(k) && !decl_.help_id().empty()) {
      rt_.show_help(decl_.help_id());
      continue;
    }
    return k;
  }
}

void Window::accept() {
  chosen_ = 0;
  completed_ = 0;
  if (field_count() == 0) {
    rt_.set_last_key(rt_.read_key());
    current_ = 0;
    return;
  }
  int n = start_field();
  selected_ = 0;
  bool arriving = true;
  for (;;) {
    const InputField& d = f(n);
    if (d.kind == FieldKind::kPlaceholder) {
      finish(n);
      return;
    }
    if (d.kind == FieldKind::kBar && bar_start_row(n) == 0) {
      finish(n);
      return;
    }
    // A menu starts on the item its variable holds, whatever was highlighted before.
    if (d.kind == FieldKind::kMenu && arriving) load(n);
    arriving = true;
    if (pass_) {
      const bool refuses_blank = d.kind == FieldKind::kEntry && (d.options & REQUIRED) &&
                                 blank(shown_[static_cast<std::size_t>(n)]);
      if (!refuses_blank) {
        // A pass completes the field as a confirming key would, so input has been in it: Up
        // or Esc in a later field where the pass stopped comes back here.
        entered_[static_cast<std::size_t>(n)] = true;
        rt_.note_place(field_rect(n));
        complete_without_key(n);
        finish(n);
        return;
      }
      pass_ = false;
    }
    entered_[static_cast<std::size_t>(n)] = true;
    rt_.note_place(field_rect(n));
    Result r{};
    switch (d.kind) {
      case FieldKind::kEntry:
        r = run_entry(n);
        break;
      case FieldKind::kMemo:
        r = run_memo(n);
        break;
      case FieldKind::kMenu:
        r = run_menu(n);
        break;
      case FieldKind::kPause:
        r = run_pause(n);
        break;
      case FieldKind::kBar:
        r = run_bar(n);
        break;
      case FieldKind::kPlaceholder:
        break;
    }
    rt_.restore_cursor();
    rt_.set_last_key(r.key);
    if (r.outcome == Outcome::kComplete) {
      finish(n);
      return;
    }
    const int target = back_target(n);
    if (target == n) {
      rt_.beep();
      arriving = false;
      continue;
    }
    n = target;
  }
}

Window::Result Window::run_entry(int n) {
  const InputField& d = f(n);
  const auto i = static_cast<std::size_t>(n);
  const int w = std::max(d.width, 1);
  std::string& buf = shown_[i];
  if (d.numeric) {
    buf = left_justified(buf, w);
    draw_field(n);
  }
  const std::string original = buf;
  LineEditor editor(rt_, d.options, d.numeric);
  int pos = 0;
  auto complete = [&](int key) {
    store(n, true);
    return Result{Outcome::kComplete, key};
  };
  for (;;) {
    rt_.show_input_cursor(rect_.row + d.row - 1,
                          rect_.column + d.column - 1 + std::min(pos, w - 1));
    const int k = read_field_key();
    if (rt_.alerted(k)) return complete(k);
    switch (k) {
      case keys::kEnter:
      case keys::kTab:
      case keys::kDown:
        if ((d.options & REQUIRED) && blank(buf)) {
          rt_.beep();
          continue;
        }
        return complete(k);
      case keys::kUp:
      case keys::kShiftTab:
        return Result{Outcome::kBack, k};
      case keys::kEsc:
        if (buf != original) {
          buf = original;
          pos = 0;
          draw_field(n);
          continue;
        }
        return Result{Outcome::kBack, k};
      default:
        break;
    }
    // A number too wide for its picture cannot be edited digit by digit: typing or deleting
    // replaces it whole.
    const bool typed_number = (k >= '0' && k <= '9') || k == '-' || k == ' ';
    const bool deleting = k == keys::kBackspace || k == keys::kDel;
    if (d.numeric && buf == original && too_wide_marker(buf) && (typed_number || deleting)) {
      buf.assign(static_cast<std::size_t>(w), ' ');
      pos = 0;
      draw_field(n);
      if (deleting) continue;
    }
    const LineEditor::Edit edit = editor.key(k, buf, pos);
    if (LineEditor::changed(edit)) draw_field(n);
    // Right past the last place rests on it.
    if (edit == LineEditor::Edit::kAtEdge && k == keys::kRight) pos = w - 1;
    if (edit == LineEditor::Edit::kTyped && pos == w && (d.options & AUTO_LEAVE) &&
        !((d.options & REQUIRED) && blank(buf)))
      return complete(k);
  }
}

Window::Result Window::run_memo(int n) {
  const InputField& d = f(n);
  std::string& buf = shown_[static_cast<std::size_t>(n)];
  const int cols = std::max(d.width, 1);
  const int lines = std::max(d.lines, 1);
  // One editor for every line, so that Ins holds from one line to the next.
  LineEditor editor(rt_, d.options);
  int r = 0;
  int c = 0;
  auto complete = [&](int key) {
    store(n, true);
    return Result{Outcome::kComplete, key};
  };
  for (;;) {
    rt_.show_input_cursor(rect_.row + d.row - 1 + r,
                          rect_.column + d.column - 1 + std::min(c, cols - 1));
    const int k = read_field_key();
    if (rt_.alerted(k)) return complete(k);
    switch (k) {
      case keys::kTab:
        return complete(k);
      case keys::kEnter:
        if (r + 1 >= lines) return complete(k);
        ++r;
        c = 0;
        continue;
      case keys::kDown:
        if (r + 1 >= lines) return complete(k);
        ++r;
        continue;
      case keys::kUp:
        if (r == 0) return Result{Outcome::kBack, k};
        --r;
        continue;
      case keys::kShiftTab:
      case keys::kEsc:
        return Result{Outcome::kBack, k};
      default:
        break;
    }
    const std::span<char> line(buf.data() + static_cast<std::size_t>(r * cols),
                               static_cast<std::size_t>(cols));
    const LineEditor::Edit edit = editor.key(k, line, c);
    if (LineEditor::changed(edit)) draw_field(n);
    if (edit == LineEditor::Edit::kAtEdge) {
      // Left and Right go on across the end of a line.
      if (k == keys::kLeft && r > 0) {
        --r;
        c = cols - 1;
      } else if (k == keys::kRight && r + 1 < lines) {
        ++r;
        c = 0;
      }
    } else if (edit == LineEditor::Edit::kTyped && c == cols) {
      if (r + 1 < lines) {
        ++r;
        c = 0;
      } else if (d.options & AUTO_LEAVE) {
        return complete(k);
      }
    }
  }
}

Window::Result Window::run_menu(int n) {
  const InputField& d = f(n);
  int& item = menu_item_[static_cast<std::size_t>(n)];
  const int count = static_cast<int>(d.items.size());
  if (count == 0) return Result{Outcome::kComplete, rt_.read_key()};
  for (;;) {
    draw_menu(n);
    rt_.note_place(field_rect(n));
    const int k = read_field_key();
    if (rt_.alerted(k)) return Result{Outcome::kComplete, k};
    switch (k) {
      case keys::kEnter:
        store(n, true);
        chosen_ = item + 1;
        return Result{Outcome::kComplete, k};
      case keys::kDown:
      case keys::kRight:
        item = std::min(item + 1, count - 1);
        break;
      case keys::kTab:
        item = (item + 1) % count;
        break;
      case keys::kUp:
        if (item == 0) return Result{Outcome::kBack, k};
        --item;
        break;
      case keys::kLeft:
        item = std::max(item - 1, 0);
        break;
      case keys::kShiftTab:
        item = (item + count - 1) % count;
        break;
      case keys::kEsc:
        return Result{Outcome::kBack, k};
      default:
        break;
    }
  }
}

// Esc and Up go back unless they are alerted; every other key returned completes the pause.
Window::Result Window::run_pause(int) {
  const int k = read_field_key();
  if (!rt_.alerted(k) && (k == keys::kEsc || k == keys::kUp)) return Result{Outcome::kBack, k};
  return Result{Outcome::kComplete, k};
}

int Window::group_rows(int n) const {
  const InputField& d = f(n);
  if (d.group < 0) return 1;
  return decl_.groups()[static_cast<std::size_t>(d.group)].rows;
}

// Looks at the characters on the display, not at variables, so the group's rows must be painted
// before the bar is used. Cells outside the display count as blank.
bool Window::bar_row_blank(int n, int row) const {
  const InputField& d = f(n);
  const int r = rect_.row + d.row - 1 + row - 1;
  for (int c = 0; c < d.width; ++c) {
    const int col = rect_.column + d.column - 1 + c;
    if (rt_.display().inside(r, col) && rt_.display().at(r, col).ch != U' ') return false;
  }
  return true;
}

// Prefers the row in the group's index, then the first row with text. If the index says 4 but only
// rows 1 to 3 hold text, the result is 1. 0 means every row is blank.
int Window::bar_start_row(int n) const {
  const InputField& d = f(n);
  const int rows = group_rows(n);
  int row = d.group >= 0 ? decl_.groups()[static_cast<std::size_t>(d.group)].index.number() : 1;
  if (row < 1 || row > rows) row = 1;
  if (!bar_row_blank(n, row)) return row;
  for (int k = 1; k <= rows; ++k)
    if (!bar_row_blank(n, k)) return k;
  return 0;
}

// Changes attributes only, never characters. bar_saved_ has room for one row's attributes, so the
// old row must be switched off before another is switched on.
void Window::highlight_bar(int n, int row, bool on) {
  const InputField& d = f(n);
  const int r = rect_.row + d.row - 1 + row - 1;
  screen::Display& disp = rt_.display();
  if (on) bar_saved_.clear();
  for (int c = 0; c < d.width; ++c) {
    const int col = rect_.column + d.column - 1 + c;
    if (!disp.inside(r, col)) continue;
    if (on) {
      bar_saved_.push_back(disp.at(r, col).attr);
      disp.at(r, col).attr = screen::reversed(attr(d.look));
    } else if (static_cast<std::size_t>(c) < bar_saved_.size()) {
      disp.at(r, col).attr = bar_saved_[static_cast<std::size_t>(c)];
    }
  }
}

Window::Result Window::run_bar(int n) {
  const InputField& d = f(n);
  const Binding& index = decl_.groups()[static_cast<std::size_t>(d.group)].index;
  const int rows = group_rows(n);
  int row = bar_start_row(n);
  auto complete = [&](int at_row, int key) {
    highlight_bar(n, row, false);
    index.set_number(at_row);
    return Result{Outcome::kComplete, key};
  };
  for (;;) {
    highlight_bar(n, row, true);
    rt_.note_place(to_display(d.row + row - 1, d.column, 1, d.width));
    int k = read_field_key();
    if (rt_.alerted(k)) return complete(row, k);
    switch (k) {
      case keys::kUp: {
        int to = row - 1;
        while (to >= 1 && bar_row_blank(n, to)) --to;
        if (to < 1) return complete(1, k);
        highlight_bar(n, row, false);
        row = to;
        continue;
      }
      case keys::kDown: {
        int to = row + 1;
        while (to <= rows && bar_row_blank(n, to)) ++to;
        if (to > rows) return complete(rows, k);
        highlight_bar(n, row, false);
        row = to;
        continue;
      }
      case keys::kHome:
        k = keys::kCtrlPgUp;
        break;
      case keys::kEnd:
        k = keys::kCtrlPgDn;
        break;
      case keys::kEsc:
        highlight_bar(n, row, false);
        return Result{Outcome::kBack, k};
      default:
        break;
    }
    switch (k) {
      case keys::kEnter:
      case keys::kBackspace:
      case keys::kPgUp:
      case keys::kPgDn:
      case keys::kIns:
      case keys::kDel:
      case keys::kCtrlPgUp:
      case keys::kCtrlPgDn:
        return complete(row, k);
      default:
        if (keys::is_printable(k)) return complete(row, k);
        break;
    }
  }
}

}  // namespace tmb::forms
