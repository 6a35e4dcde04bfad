// A terminal for tests: keys come from a queue filled by the test, and what the platform
// last presented can be read back as text and attributes. A blocking read on an empty queue
// throws ScriptExhausted, so a procedure under test can never hang; run() turns that into a
// result.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_names.h"
#include "platform/terminal/terminal.h"

namespace tmb::terminal {

using keys::key_from_name;
using keys::key_name;

struct ScriptExhausted : std::exception {
  const char* what() const noexcept override { return "the scripted keys ran out"; }
};

class ScriptedTerminal : public Terminal {
 public:
  // Queue keys by name (keys::key_name spelling): press({"Down", "Enter"}).
  ScriptedTerminal& press(std::initializer_list<std::string_view> names);
  ScriptedTerminal& press(std::string_view name);
  ScriptedTerminal& press_code(int code);
  // Queue every character of `text` as a printable key.
  ScriptedTerminal& type(std::string_view text);
  std::size_t keys_left() const { return queue_.size(); }
  // The names of the keys read so far, for failure messages.
  std::string keys_read() const;

  enum class RunEnd { kReturned, kKeysRanOut };
  // Runs `procedure` until it returns or waits for a key with the queue empty.
  RunEnd run(const std::function<void()>& procedure);

  // What was last presented. Rows count from 1; text rows are UTF-8.
  std::string row_text(int row) const;
  std::string text_at(int row, int column, int width) const;
  std::vector<uint8_t> row_attributes(int row) const;
  uint8_t attribute_at(int row, int column) const;
  // Each cell's attribute as the legend's letter for it ('?' for any other).
  std::string row_attributes(int row, const std::map<uint8_t, char>& legend) const;
  const screen::Grid& grid() const { return grid_; }
  const screen::Cursor& cursor() const { return cursor_; }
  int beeps() const { return beeps_; }
  int presents() const { return presents_; }

  void present(const screen::Grid& grid, const screen::Cursor& cursor) override;
  int read_key(int timeout_ms) override;
  void beep() override { ++beeps_; }

 private:
  std::deque<int> queue_;
  std::vector<int> read_;
  screen::Grid grid_{};
  screen::Cursor cursor_{};
  int beeps_ = 0;
  int presents_ = 0;
};

}  // namespace tmb::terminal
