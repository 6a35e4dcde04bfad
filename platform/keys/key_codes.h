// The key codes the programs compare. Printable characters and control characters are their
// own byte value; the rest are numbered from 256 as the programs expect.
#pragma once

namespace tmb::keys {

constexpr int kNone = 0;  // no key: a completion pass, or nothing waiting
constexpr int kEsc = 256;
constexpr int kEnter = 257;
constexpr int kBackspace = 258;
constexpr int kTab = 259;
constexpr int kShiftTab = 260;
constexpr int kHome = 261;
constexpr int kUp = 262;
constexpr int kPgUp = 263;
constexpr int kLeft = 264;
constexpr int kRight = 266;
constexpr int kEnd = 267;
constexpr int kDown = 269;
constexpr int kPgDn = 270;
constexpr int kIns = 271;
constexpr int kDel = 272;
constexpr int kCtrlLeft = 273;
constexpr int kCtrlRight = 274;
constexpr int kCtrlHome = 275;
constexpr int kCtrlEnd = 276;
constexpr int kCtrlEsc = 279;
constexpr int kCtrlEnter = 280;
constexpr int kCtrlPgUp = 284;
constexpr int kCtrlPgDn = 288;
constexpr int kF1 = 301;       // F1 .. F12 are kF1 .. kF1 + 11
constexpr int kShiftF1 = 321;  // Shift-F1 .. Shift-F12 likewise
constexpr int kResize = 400;   // the terminal changed size; never reaches a procedure
constexpr int kCtrlQ = 17;

constexpr int kF(int n) { return kF1 + n - 1; }
constexpr bool is_printable(int key) { return key >= 32 && key < 256 && key != 127; }

}  // namespace tmb::keys
