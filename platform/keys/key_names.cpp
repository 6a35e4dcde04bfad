#include "platform/keys/key_names.h"

#include <array>
#include <utility>

#include "platform/keys/key_codes.h"

namespace tmb::keys {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 27> kNamed = {{
    {kNone, "None"},       {kEsc, "Esc"},
    {kEnter, "Enter"},     {kBackspace, "Backspace"},
    {kTab, "Tab"},         {kShiftTab, "S-Tab"},
    {kHome, "Home"},       {kEnd, "End"},
    {kUp, "Up"},           {kDown, "Down"},
    {kLeft, "Left"},       {kRight, "Right"},
    {kPgUp, "PgUp"},       {kPgDn, "PgDn"},
    {kIns, "Ins"},         {kDel, "Del"},
    {kCtrlLeft, "C-Left"}, {kCtrlRight, "C-Right"},
    {kCtrlHome, "C-Home"}, {kCtrlEnd, "C-End"},
    {kCtrlEsc, "C-Esc"},   {kCtrlEnter, "C-Enter"},
    {kCtrlPgUp, "C-PgUp"}, {kCtrlPgDn, "C-PgDn"},
    {kResize, "Resize"},   {' ', "Space"},
    {127, "C-?"},
}};

std::string utf8_of(int code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  // Two bytes are enough, as codes here stay below 256: 233 becomes C3 A9.
  return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

}  // namespace

std::string key_name(int key) {
  for (const auto& [code, name] : kNamed)
    if (code == key) return std::string(name);
  if (key >= kF1 && key < kF1 + 12) return "F" + std::to_string(key - kF1 + 1);
  if (key >= kShiftF1 && key < kShiftF1 + 12) return "S-F" + std::to_string(key - kShiftF1 + 1);
  if (key >= 1 && key <= 26) return std::string("C-") + static_cast<char>('A' + key - 1);
  // is_printable() also accepts 128 to 159, which are no printable characters; they fall through
  // to the numbered form.
  if (is_printable(key) && (key < 0x80 || key >= 0xA0)) return utf8_of(key);
  return "key " + std::to_string(key);
}

int key_from_name(std::string_view name) {
  for (const auto& [code, text] : kNamed)
    if (text == name) return code;
  for (int n = 1; n <= 12; ++n) {
    if (name == "F" + std::to_string(n)) return kF(n);
    if (name == "S-F" + std::to_string(n)) return kShiftF1 + n - 1;
  }
  if (name.size() == 3 && name.substr(0, 2) == "C-" && name[2] >= 'A' && name[2] <= 'Z')
    return name[2] - 'A' + 1;
  if (name.size() == 1 && is_printable(static_cast<unsigned char>(name[0])) &&
      static_cast<unsigned char>(name[0]) < 0x80)
    return static_cast<unsigned char>(name[0]);
  if (name.size() == 2) {
    const auto lead = static_cast<unsigned char>(name[0]);
    const auto tail = static_cast<unsigned char>(name[1]);
    // Reverses utf8_of(): C3 A9 gives 3 * 64 + 41 = 233. Leads C2 and C3 cover codes up to 255,
    // and the lower limit refuses 128 to 159.
    const int code = ((lead & 0x1F) << 6) | (tail & 0x3F);
    if ((lead == 0xC2 || lead == 0xC3) && (tail & 0xC0) == 0x80 && code >= 0xA0) return code;
  }
  return kNone;
}

}  // namespace tmb::keys
