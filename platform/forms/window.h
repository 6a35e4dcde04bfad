// An open screen: its place, what each input field shows, and the state of field-by-field
// input (where it resumes, which fields it has entered, the completion pass).
#pragma once

#include <string>
#include <vector>

#include "platform/forms/declaration.h"
#include "platform/screen/display.h"

namespace tmb::forms {

class Runtime;

class Window {
 public:
  Window(Runtime& runtime, Screen s);

  void draw();  // decoration and every field from its variable
  void accept();

  int completed() const { return completed_; }
  int current() const { return current_; }
  int chosen() const { return chosen_; }
  void select(int n);
  void start_pass();

  void display(int first, int last);
  void display_all();
  void update(int first, int last);
  void display_variable(const Binding& var);
  void display_group_rows();

  int field_count() const { return static_cast<int>(decl_.fields().size()); }
  const InputField* field(int n) const;
  const screen::Rect& rect() const { return rect_; }
  const Screen& declaration() const { return decl_; }
  // The window's colours for output (override applied).
  uint8_t attr(const Look& look = {}) const;
  // A window place to a display place.
  screen::Rect to_display(int row, int column, int rows, int columns) const {
    return {rect_.row + row - 1, rect_.column + column - 1, rows, columns};
  }

 private:
  enum class Outcome : uint8_t { kComplete, kBack };
  struct Result {
    Outcome outcome;
    int key;
  };

  const InputField& f(int n) const { return decl_.fields()[static_cast<std::size_t>(n - 1)]; }
  int start_field() const;
  int back_target(int n) const;
  void finish(int n);
  void complete_without_key(int n);

  Result run_entry(int n);
  Result run_memo(int n);
  Result run_menu(int n);
  Result run_pause(int n);
  Result run_bar(int n);
  int read_field_key();

  void load(int n);                 // variable -> shown
  void store(int n, bool justify);  // shown -> variable
  void draw_field(int n);
  void draw_display(const DisplayField& d);
  void draw_menu(int n);
  screen::Rect field_rect(int n) const;

  bool bar_row_blank(int n, int row) const;
  int bar_start_row(int n) const;
  int group_rows(int n) const;
  void highlight_bar(int n, int row, bool on);

  Runtime& rt_;
  Screen decl_;
  screen::Rect rect_;
  std::vector<std::string> shown_;
  std::vector<int> menu_item_;  // 0-based highlighted item
  std::vector<bool> entered_;
  std::vector<uint8_t> bar_saved_;
  int selected_ = 0;
  int last_completed_ = 0;
  int current_ = 1;
  int completed_ = 0;
  int chosen_ = 0;
  bool pass_ = false;
};

}  // namespace tmb::forms
