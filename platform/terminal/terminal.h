// What the platform needs of a terminal. The real one (ncurses) and the scripted one of the
// tests implement it; nothing above the platform sees either.
#pragma once

#include "platform/screen/cell.h"

namespace tmb::terminal {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the grid and the cursor. Implementations send only what changed.
  virtual void present(const screen::Grid& grid, const screen::Cursor& cursor) = 0;

  // The next key code (platform/keys/key_codes.h). timeout_ms < 0 waits for ever;
  // 0 only looks. Returns keys::kNone when no key came in time.
  virtual int read_key(int timeout_ms) = 0;

  virtual void beep() = 0;
};

}  // namespace tmb::terminal
