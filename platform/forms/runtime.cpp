#include "platform/forms/runtime.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/forms/window.h"
#include "platform/help/help.h"
#include "platform/keys/key_codes.h"

namespace tmb::forms {

namespace {

Runtime* g_current = nullptr;

// At most about 25 updates a second come from present_if_due().
constexpr auto kPeekPresentInterval = std::chrono::milliseconds(40);
const screen::Colours kBaseColours{screen::kLightGrey, screen::kBlack};

}  // namespace

OpenScreen::~OpenScreen() {
  // The pointer is null after a move, so only the last holder closes the window.
  if (window_ != nullptr) runtime_->close(window_);
}

Runtime::Runtime(terminal::Terminal& terminal) : terminal_(terminal) {}

Runtime::~Runtime() = default;

OpenScreen Runtime::open(Screen s) {
  auto w = std::make_unique<Window>(*this, std::move(s));
  // Moving the unique_ptr into the list does not move the Window, so this pointer stays good for
  // the returned OpenScreen.
  Window* raw = w.get();
  display_.push_window(raw->rect());
  windows_.push_back(std::move(w));
  raw->draw();
  last_key_ = keys::kNone;
  present();
  return OpenScreen(this, raw);
}

void Runtime::close(Window* w) {
  auto it =
      std::find_if(windows_.begin(), windows_.end(), [w](const auto& p) { return p.get() == w; });
  if (it == windows_.end()) return;
  // Windows opened later than `w` go with it: what they covered is part of what it covered.
  while (windows_.size() > static_cast<std::size_t>(it - windows_.begin())) {
    display_.pop_window();
    windows_.pop_back();
  }
  // While unwinding, the terminal keeps what it last showed: that is what the user saw when
  // the program stopped.
  if (std::uncaught_exceptions() == 0) present();
}

int Runtime::read_key() {
  // Also when the key already waits (seen by peek_key): what was written before it is taken
  // must be durable, and with nothing written the sync costs nothing.
  if (before_key_wait_ && key_wait_hook_runs_) before_key_wait_();
  if (pending_) {
    const int k = *pending_;
    pending_.reset();
    return k;
  }
  for (;;) {
    present();
    const int k = terminal_.read_key(-1);
    if (k != keys::kNone && k != keys::kResize) return k;
  }
}

// The key found is kept in pending_, so repeated calls return the same key until read_key() takes
// it. A resize counts as no key, and last_key_ is left untouched.
int Runtime::peek_key() {
  if (pending_) return *pending_;
  present_if_due();
  const int k = terminal_.read_key(0);
  if (k == keys::kNone || k == keys::kResize) return keys::kNone;
  pending_ = k;
  return k;
}

// A key already in the table, or one more when it holds 16, is dropped silently.
void Runtime::alert(int key) {
  if (alerted(key) || alerts_.size() >= 16) return;
  alerts_.push_back(key);
}

bool Runtime::alerted(int key) const {
  return key != keys::kNone && std::find(alerts_.begin(), alerts_.end(), key) != alerts_.end();
}

void Runtime::set_cursor(std::optional<std::pair<int, int>> place) {
  if (place) {
    const screen::Rect base = windows_.empty() ? screen::kWholeDisplay : windows_.back()->rect();
    asked_cursor_ =
        screen::Cursor{base.row + place->first - 2, base.column + place->second - 2, true};
  } else {
    asked_cursor_ = screen::Cursor{};
  }
  cursor_ = asked_cursor_;
}

void Runtime::show_input_cursor(int row, int column) {
  cursor_ = screen::Cursor{row - 1, column - 1, true};
}

void Runtime::restore_cursor() { cursor_ = asked_cursor_; }

void Runtime::present() {
  terminal_.present(display_.grid(), cursor_);
  // Each full present restarts the interval that present_if_due() measures.
  last_present_ = std::chrono::steady_clock::now();
}

bool Runtime::present_due() const {
  return std::chrono::steady_clock::now() - last_present_ >= kPeekPresentInterval;
}

void Runtime::present_if_due() {
  if (present_due()) present();
}

void Runtime::show_help(const std::string& topic) {
  const help::Topic t = help::load_topic(help_file_, topic);
  std::vector<std::string> lines = t.lines;
  std::string title = " HELP ";
  if (t.result == help::Lookup::kNoFile) {
    lines = {"No help file " +
             (help_file_.empty() ? std::string("is named") : help_file_ + " was found") + "."};
  } else if (t.result == help::Lookup::kNoTopic) {
    lines = {"No help is available for this screen" +
             (topic.empty() ? std::string(".") : " (" + topic + ").")};
  }
  std::size_t width = 28;
  for (const std::string& l : lines) width = std::max(width, l.size());
  width = std::min<std::size_t>(width, screen::kColumns - 4);
  const int page = std::min<int>(static_cast<int>(lines.size()), screen::kRows - 4);
  const int cols = static_cast<int>(width) + 4;
  const int rows = std::max(page, 1) + 4;
  Screen s(rows, cols);
  s.colours(screen::kBlack, screen::kCyan).box().text(1, 3, title);
  s.text(rows, 3, lines.size() > static_cast<std::size_t>(page) ? " PgUp PgDn  Esc " : " Esc ");
  const int saved_key = last_key_;
  auto w = open(std::move(s));
  last_key_ = saved_key;
  Window* win = top();
  std::size_t first = 0;
  const auto cursor = cursor_;
  cursor_ = screen::Cursor{};
  for (;;) {
    display_.fill(win->to_display(2, 2, rows - 2, cols - 2), win->attr());
    for (int i = 0; i < page && first + static_cast<std::size_t>(i) < lines.size(); ++i)
      display_.put_text(
          win->rect().row + 2 + i, win->rect().column + 2,
          std::string_view(lines[first + static_cast<std::size_t>(i)]).substr(0, width),
          win->attr(), win->rect());
    const int k = read_key();
    if (k == keys::kPgDn && first + static_cast<std::size_t>(page) < lines.size()) {
      first += static_cast<std::size_t>(page);
    } else if (k == keys::kPgUp && first > 0) {
      first -= std::min(first, static_cast<std::size_t>(page));
    } else if (k != keys::kPgDn && k != keys::kPgUp) {
      break;
    }
  }
  cursor_ = cursor;
}

void Runtime::halt(std::string_view text) {
  // With its two quotes the text is at most 48 characters, which in 54 columns starts at column 4
  // and ends at 51, clear of the border.
  constexpr std::size_t kMaxText = 46;
  const std::string quoted = "'" + std::string(text.substr(0, kMaxText)) + "'";
  const std::string keys_line = "ENTER: CONTINUE    ESC: END THE PROGRAM";
  const int cols = 54;
  Screen s(7, cols);
  // Centres the box: on a display 80 columns wide it starts at (80 - 54) / 2 + 1 = 14.
  s.at(10, (screen::kColumns - cols) / 2 + 1).colours(screen::kWhite, screen::kRed).box().rule(5);
  s.text(2, (cols - 14) / 2 + 1, "PROGRAM HALTED");
  s.text(3, (cols - static_cast<int>(quoted.size())) / 2 + 1, quoted);
  s.text(6, (cols - static_cast<int>(keys_line.size())) / 2 + 1, keys_line);
  auto w = open(std::move(s));
  const auto cursor = cursor_;
  cursor_ = screen::Cursor{};
  for (;;) {
    const int k = read_key();
    // Unlike in show_help(), the key stays behind as the last key. On a throw the box is closed
    // without a present, so it remains visible on the terminal.
    last_key_ = k;
    if (k == keys::kEsc || k == keys::kCtrlEsc || k == keys::kCtrlQ) throw ProgramEnd();
    if (k == keys::kEnter || k == keys::kCtrlEnter) break;
    beep();
  }
  cursor_ = cursor;
}

Session::Session(terminal::Terminal& terminal, std::function<void()> before_key_wait)
    : runtime_(terminal), previous_(g_current) {
  runtime_.set_before_key_wait(std::move(before_key_wait));
  g_current = &runtime_;
}

// Runs before the member runtime_ is destroyed, so g_current never names a dead Runtime.
Session::~Session() { g_current = previous_; }

Runtime& current() {
  if (g_current == nullptr) throw std::logic_error("no window manager session is open");
  return *g_current;
}

KeyWaitHookSetting::KeyWaitHookSetting(bool runs)
    : runtime_(current()), previous_(runtime_.key_wait_hook_runs()) {
  runtime_.set_key_wait_hook_runs(runs);
}

KeyWaitHookSetting::~KeyWaitHookSetting() { runtime_.set_key_wait_hook_runs(previous_); }

// ---- free functions ----

namespace {

// Null when no window is open, in which case the functions below do nothing or return 0; with no
// session it throws.
Window* top_window() { return current().top(); }

screen::Rect area_of(int row, int column, int rows, int columns, screen::Rect* clip,
                     uint8_t* attr) {
  Runtime& rt = current();
  Window* w = rt.top();
  if (w == nullptr) {
    *clip = screen::kWholeDisplay;
    *attr = rt.display().resolve(kBaseColours);
    return screen::Rect{row, column, rows, columns};
  }
  *clip = w->rect();
  *attr = w->attr();
  return w->to_display(row, column, rows, columns);
}

}  // namespace

OpenScreen open_screen(Screen s) { return current().open(std::move(s)); }

void accept_screen_fields() {
  if (Window* w = top_window()) w->accept();
}

int completed_field() {
  Window* w = top_window();
  return w ? w->completed() : 0;
}

int current_field() {
  Window* w = top_window();
  return w ? w->current() : 0;
}

int key_code() { return current().last_key(); }

int chosen_entry() {
  Window* w = top_window();
  return w ? w->chosen() : 0;
}

void select_field(int n) {
  if (Window* w = top_window()) w->select(n);
}

void select_field() {
  if (Window* w = top_window()) w->start_pass();
}

void display_fields() {
  if (Window* w = top_window()) w->display_all();
  current().present_if_due();
}
bool display_due() { return current().present_due(); }
void display_fields(int first) { display_fields(first, first); }
void display_fields(int first, int last) {
  if (Window* w = top_window()) w->display(first, last);
  // A long run shows its progress through display fields: the terminal follows at a bounded
  // rate, and fully at the next wait for a key.
  current().present_if_due();
}

void update_fields() {
  if (Window* w = top_window()) w->update(1, w->field_count());
}
void update_fields(int first) { update_fields(first, first); }
void update_fields(int first, int last) {
  if (Window* w = top_window()) w->update(first, last);
}

void display_variable(Binding var) {
  if (Window* w = top_window()) w->display_variable(var);
}

void display_row() {
  if (Window* w = top_window()) w->display_group_rows();
}

// The row within the window, 0 when there is no such field or window; for a menu it is the first
// item's row.
int field_row(int n) {
  Window* w = top_window();
  const InputField* f = w ? w->field(n) : nullptr;
  return f ? f->row : 0;
}

int field_column(int n) {
  Window* w = top_window();
  const InputField* f = w ? w->field(n) : nullptr;
  return f ? f->column : 0;
}

int field_height(int n) {
  Window* w = top_window();
  const InputField* f = w ? w->field(n) : nullptr;
  if (f == nullptr) return 0;
  // A menu also reports 1, however many items it has.
  return f->kind == FieldKind::kMemo ? f->lines : 1;
}

void show_text(int row, int column, std::string_view text) {
  screen::Rect clip;
  uint8_t attr = 0;
  const screen::Rect r = area_of(row, column, 1, static_cast<int>(text.size()), &clip, &attr);
  current().display().put_text(r.row, r.column, text, attr, clip);
  current().note_place(r);
  // A text written outside input is a message about work in hand ("OPENING FILE: ...",
  // "REBUILDING KEY FILES ..."): it must be seen while that work runs, not at the next key.
  current().present();
}

void blank_area(int row, int column, int rows, int columns) {
  screen::Rect clip;
  uint8_t attr = 0;
  const screen::Rect r = area_of(row, column, rows, columns, &clip, &attr);
  // The fill is cut to the window, but the place noted next is the uncut area.
  current().display().fill(screen::clip_rect(r, clip), attr);
  current().note_place(r);
  current().present_if_due();
}

void scroll_area(int row, int column, int rows, int columns, int n) {
  screen::Rect clip;
  uint8_t attr = 0;
  const screen::Rect r = area_of(row, column, rows, columns, &clip, &attr);
  current().display().scroll(screen::clip_rect(r, clip), n, attr);
  current().note_place(r);
  current().present_if_due();
}

void set_colours(int fore, int back) { current().display().set_colours(fore, back); }
void set_colours() { current().display().clear_colours(); }

void set_cursor(int row, int column) { current().set_cursor(std::pair{row, column}); }
void set_cursor() { current().set_cursor(std::nullopt); }

// Records the key for key_code(), which Runtime::read_key() and peek_key() leave to their callers.
int wait_for_key() {
  Runtime& rt = current();
  const int k = rt.read_key();
  rt.set_last_key(k);
  return k;
}

int peek_key() { return current().peek_key(); }

void alert_keys(int key) { current().alert(key); }
void alert_keys() { current().clear_alerts(); }

void sound_tone() { current().beep(); }

void set_help_file(std::string_view name) { current().set_help_file(name); }

void stop_with_message(std::string_view text) { current().halt(text); }

std::string number_picture(int32_t value, int places) {
  if (places <= 0) return {};
  if (value == 0) return std::string(static_cast<std::size_t>(places), ' ');
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > places)
    return std::string(static_cast<std::size_t>(places), '*');
  return std::string(static_cast<std::size_t>(places) - digits.size(), ' ') + digits;
}

}  // namespace tmb::forms
