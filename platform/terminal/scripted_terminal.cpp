/*
 * Plays the part of a terminal from memory. The press and type calls fill a queue that read_key
 * empties, moving each code to a second list that keys_read can report, while present keeps a copy
 * of the last grid and cursor for the text and attribute queries. An empty queue ends the
 * procedure by an exception, which run catches.
 */
#include "platform/terminal/scripted_terminal.h"

#include <stdexcept>
#include <utility>

#include "platform/keys/key_codes.h"

namespace tmb::terminal {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // The box line U+2500 becomes the bytes E2 94 80: its top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

ScriptedTerminal& ScriptedTerminal::press(std::initializer_list<std::string_view> names) {
  // Names before an unknown one are already queued when the exception leaves.
  for (std::string_view n : names) press(n);
  return *this;
}

ScriptedTerminal& ScriptedTerminal::press(std::string_view name) {
  const int code = key_from_name(name);
  if (code == keys::kNone) throw std::invalid_argument("unknown key name: " + std::string(name));
  return press_code(code);
}

ScriptedTerminal& ScriptedTerminal::press_code(int code) {
  queue_.push_back(code);
  return *this;
}

ScriptedTerminal& ScriptedTerminal::type(std::string_view text) {
  // Through unsigned char, so that bytes from 0x80 up give codes 128 to 255 and not negative ones.
  for (char c : text) queue_.push_back(static_cast<unsigned char>(c));
  return *this;
}

std::string ScriptedTerminal::keys_read() const {
  std::string out;
  for (int k : read_) {
    if (!out.empty()) out += ' ';
    out += key_name(k);
  }
  return out;
}

ScriptedTerminal::RunEnd ScriptedTerminal::run(const std::function<void()>& procedure) {
  try {
    procedure();
  } catch (const ScriptExhausted&) {
    // Other exceptions pass through to the test.
    return RunEnd::kKeysRanOut;
  }
  return RunEnd::kReturned;
}

std::string ScriptedTerminal::row_text(int row) const { return text_at(row, 1, screen::kColumns); }

std::string ScriptedTerminal::text_at(int row, int column, int width) const {
  std::string out;
  if (row < 1 || row > screen::kRows) return out;
  // Columns outside the screen are skipped, not padded, so the result can hold fewer than width
  // characters.
  for (int c = column; c < column + width && c <= screen::kColumns; ++c)
    if (c >= 1) append_utf8(out, grid_[row - 1][c - 1].ch);
  return out;
}

std::vector<uint8_t> ScriptedTerminal::row_attributes(int row) const {
  std::vector<uint8_t> out;
  for (const screen::Cell& c : grid_.at(row - 1)) out.push_back(c.attr);
  return out;
}

uint8_t ScriptedTerminal::attribute_at(int row, int column) const {
  return grid_.at(row - 1).at(column - 1).attr;
}

std::string ScriptedTerminal::row_attributes(int row, const std::map<uint8_t, char>& legend) const {
  std::string out;
  for (const screen::Cell& c : grid_.at(row - 1)) {
    auto it = legend.find(c.attr);
    out += it == legend.end() ? '?' : it->second;
  }
  return out;
}

void ScriptedTerminal::present(const screen::Grid& grid, const screen::Cursor& cursor) {
  grid_ = grid;
  cursor_ = cursor;
  ++presents_;
}

int ScriptedTerminal::read_key(int timeout_ms) {
  if (queue_.empty()) {
    // Only a pure look may find nothing. A positive timeout throws like an endless wait, since no
    // time passes here and no key could still arrive.
    if (timeout_ms == 0) return keys::kNone;
    throw ScriptExhausted();
  }
  const int k = queue_.front();
  queue_.pop_front();
  read_.push_back(k);
  return k;
}

}  // namespace tmb::terminal
