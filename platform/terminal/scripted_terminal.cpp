#include "platform/terminal/scripted_terminal.h"

#include <stdexcept>
#include <utility>

#include "platform/keys/key_codes.h"

namespace tmb::terminal {

namespace {

struct Named {
  int code;
  std::string_view name;
};

constexpr Named kNamed[] = {
    {keys::kEsc, "Esc"},          {keys::kEnter, "Enter"},       {keys::kBackspace, "Backspace"},
    {keys::kTab, "Tab"},          {keys::kShiftTab, "S-Tab"},    {keys::kHome, "Home"},
    {keys::kUp, "Up"},            {keys::kPgUp, "PgUp"},         {keys::kLeft, "Left"},
    {keys::kRight, "Right"},      {keys::kEnd, "End"},           {keys::kDown, "Down"},
    {keys::kPgDn, "PgDn"},        {keys::kIns, "Ins"},           {keys::kDel, "Del"},
    {keys::kCtrlLeft, "C-Left"},  {keys::kCtrlRight, "C-Right"}, {keys::kCtrlHome, "C-Home"},
    {keys::kCtrlEnd, "C-End"},    {keys::kCtrlEsc, "C-Esc"},     {keys::kCtrlEnter, "C-Enter"},
    {keys::kCtrlPgUp, "C-PgUp"},  {keys::kCtrlPgDn, "C-PgDn"},   {keys::kCtrlQ, "C-Q"},
    {keys::kResize, "Resize"},    {' ', "Space"},
};

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string key_name(int code) {
  for (const Named& n : kNamed)
    if (n.code == code) return std::string(n.name);
  if (code >= keys::kF1 && code < keys::kF1 + 12) return "F" + std::to_string(code - keys::kF1 + 1);
  if (code >= keys::kShiftF1 && code < keys::kShiftF1 + 12)
    return "S-F" + std::to_string(code - keys::kShiftF1 + 1);
  if (keys::is_printable(code)) return std::string(1, static_cast<char>(code));
  return "#" + std::to_string(code);
}

int key_from_name(std::string_view name) {
  for (const Named& n : kNamed)
    if (n.name == name) return n.code;
  auto function_key = [](std::string_view digits, int base) {
    if (digits.empty() || digits.size() > 2) return -1;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return (n >= 1 && n <= 12) ? base + n - 1 : -1;
  };
  if (name.starts_with("S-F")) return function_key(name.substr(3), keys::kShiftF1);
  if (name.size() > 1 && name[0] == 'F') return function_key(name.substr(1), keys::kF1);
  if (name.size() == 1 && keys::is_printable(static_cast<unsigned char>(name[0])))
    return static_cast<unsigned char>(name[0]);
  if (name.starts_with("#")) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return -1;
}

ScriptedTerminal& ScriptedTerminal::press(std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) press(n);
  return *this;
}

ScriptedTerminal& ScriptedTerminal::press(std::string_view name) {
  const int code = key_from_name(name);
  if (code < 0) throw std::invalid_argument("unknown key name: " + std::string(name));
  return press_code(code);
}

ScriptedTerminal& ScriptedTerminal::press_code(int code) {
  queue_.push_back(code);
  return *this;
}

ScriptedTerminal& ScriptedTerminal::type(std::string_view text) {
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
    return RunEnd::kKeysRanOut;
  }
  return RunEnd::kReturned;
}

std::string ScriptedTerminal::row_text(int row) const { return text_at(row, 1, screen::kColumns); }

std::string ScriptedTerminal::text_at(int row, int column, int width) const {
  std::string out;
  if (row < 1 || row > screen::kRows) return out;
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
    if (timeout_ms == 0) return keys::kNone;
    throw ScriptExhausted();
  }
  const int k = queue_.front();
  queue_.pop_front();
  read_.push_back(k);
  return k;
}

}  // namespace tmb::terminal
