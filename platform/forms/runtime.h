// The window and form manager as the procedures call it. One Runtime holds the terminal,
// the display with its window stack, the alert table, the last key, the help file and the
// colour override; a Session makes one current for the free functions below, so a test
// starts each case from a fresh one.
//
//   terminal::ScriptedTerminal term;          // or the real terminal
//   forms::Session session(term);
//   try { TMBLT(); } catch (const forms::ProgramEnd&) {}
//
// A procedure opens its screen with `auto window = open_screen(kScreen);` and the window
// closes, giving back what lay beneath, when `window` goes out of scope. Functions that act
// on "the screen" act on the window opened last; places count within it.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/forms/declaration.h"
#include "platform/screen/display.h"
#include "platform/terminal/terminal.h"

namespace tmb::forms {

// Thrown to end the program from deep inside (the halt box); the main procedure catches it,
// and files close by RAII on the way out.
struct ProgramEnd : std::exception {
  const char* what() const noexcept override { return "program ended by the user"; }
};

class Window;
class Runtime;

// Closes its window when destroyed.
class [[nodiscard]] OpenScreen {
 public:
  OpenScreen(Runtime* runtime, Window* window) : runtime_(runtime), window_(window) {}
  OpenScreen(OpenScreen&& o) noexcept : runtime_(o.runtime_), window_(o.window_) {
    o.window_ = nullptr;
  }
  OpenScreen(const OpenScreen&) = delete;
  OpenScreen& operator=(const OpenScreen&) = delete;
  OpenScreen& operator=(OpenScreen&&) = delete;
  ~OpenScreen();

 private:
  Runtime* runtime_;
  Window* window_;
};

class Runtime {
 public:
  explicit Runtime(terminal::Terminal& terminal);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  screen::Display& display() { return display_; }
  const screen::Display& display() const { return display_; }
  terminal::Terminal& terminal() { return terminal_; }

  OpenScreen open(Screen s);
  void close(Window* w);
  Window* top() { return windows_.empty() ? nullptr : windows_.back().get(); }
  std::size_t depth() const { return windows_.size(); }

  // Keys. The blocking read runs the key-wait hook and shows the display first.
  int read_key();
  int peek_key();
  int last_key() const { return last_key_; }
  void set_last_key(int k) { last_key_ = k; }
  void beep() { terminal_.beep(); }

  void alert(int key);
  void clear_alerts() { alerts_.clear(); }
  bool alerted(int key) const;

  void set_help_file(std::string_view name) { help_file_ = std::string(name); }
  const std::string& help_file() const { return help_file_; }
  void show_help(const std::string& topic);

  void halt(std::string_view text);

  // Run before every blocking read of a key, also when the key already waits, unless a
  // KeyWaitHookSetting holds it off; never by a look at a waiting key. The session's owner
  // installs what must happen before the user is asked for a key (making written files
  // durable).
  void set_before_key_wait(std::function<void()> hook) { before_key_wait_ = std::move(hook); }
  // Whether blocking reads run the hook; see KeyWaitHookSetting.
  bool key_wait_hook_runs() const { return key_wait_hook_runs_; }
  void set_key_wait_hook_runs(bool runs) { key_wait_hook_runs_ = runs; }

  // The place last used, for windows without a place of their own.
  void note_place(screen::Rect r) { last_used_ = r; }
  std::optional<screen::Rect> last_place() const { return last_used_; }

  // The cursor the procedure asked for; input in an entry or memo shows its own.
  void set_cursor(std::optional<std::pair<int, int>> place);
  void show_input_cursor(int row, int column);
  void restore_cursor();

  void present();
  // Presents when the terminal was last brought up to date long enough ago; output made
  // during work (a long run's progress) reaches the terminal at a bounded rate.
  void present_if_due();
  // Whether present_if_due() would present now.
  bool present_due() const;

 private:
  terminal::Terminal& terminal_;
  screen::Display display_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::vector<int> alerts_;
  int last_key_ = 0;
  std::optional<int> pending_;
  std::string help_file_;
  std::function<void()> before_key_wait_;
  bool key_wait_hook_runs_ = true;
  std::optional<screen::Rect> last_used_;
  screen::Cursor cursor_{};        // what is shown
  screen::Cursor asked_cursor_{};  // what the procedure asked for
  std::chrono::steady_clock::time_point last_present_{};
};

// Installs a fresh Runtime as the current one for its lifetime, with `before_key_wait` as its
// key-wait hook.
class Session {
 public:
  explicit Session(terminal::Terminal& terminal, std::function<void()> before_key_wait = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Runtime& runtime() { return runtime_; }

 private:
  Runtime runtime_;
  Runtime* previous_;
};

// The current runtime; throws std::logic_error when no Session is open.
Runtime& current();

// For as long as it lives, whether the current runtime's blocking key reads run the key-wait
// hook; the setting before it comes back when it goes, and the next wait after that runs the
// hook as usual. A long run whose writes can all be made again from what it reads waits
// without the hook; a form it opens, where what the user types must be durable before the next
// key, has it run again inside.
class [[nodiscard]] KeyWaitHookSetting {
 public:
  explicit KeyWaitHookSetting(bool runs);
  ~KeyWaitHookSetting();
  KeyWaitHookSetting(const KeyWaitHookSetting&) = delete;
  KeyWaitHookSetting& operator=(const KeyWaitHookSetting&) = delete;

 private:
  Runtime& runtime_;
  bool previous_;
};

// ---- The operations the procedures call ----

OpenScreen open_screen(Screen s);

// Input from the selected field (else the one after the field completed last; the last
// field again when that one completed last) until a field completes.
void accept_screen_fields();
int completed_field();
int current_field();  // where input resumes; 0 after the last field
int key_code();       // the last key; 0 after open_screen and select_field()
int chosen_entry();   // the menu item chosen by the last input, 0 for none
void select_field(int n);
void select_field();  // the completion pass

// Variables to fields and back; no argument: all fields (display fields too when showing).
void display_fields();
// Whether output made now would reach the terminal at once: a long run that shows its progress
// redraws it only then, and once more when it ends.
bool display_due();
void display_fields(int first);
void display_fields(int first, int last);
void update_fields();
void update_fields(int first);
void update_fields(int first, int last);
// Shows again every field bound to `var` (display fields in a repeat group on the row its
// index names).
void display_variable(Binding var);
// Shows every display field of the repeat groups on the row its group's index names.
void display_row();

int field_row(int n);
int field_column(int n);
int field_height(int n);

void show_text(int row, int column, std::string_view text);
void blank_area(int row, int column, int rows, int columns);
void scroll_area(int row, int column, int rows, int columns, int n);
void set_colours(int fore, int back);
void set_colours();
void set_cursor(int row, int column);
void set_cursor();

int wait_for_key();
int peek_key();
void alert_keys(int key);
void alert_keys();
void sound_tone();
void set_help_file(std::string_view name);
// The halt box: Esc, Ctrl-Esc or Ctrl-Q throw ProgramEnd; Enter or Ctrl-Enter return.
void stop_with_message(std::string_view text);

// A whole number through a numeric picture of `places`: right-aligned, 0 as blanks; a
// number too wide shows as asterisks.
std::string number_picture(int32_t value, int places);

}  // namespace tmb::forms
