// The terminal the programs run on: standard input and output through ncursesw.
//
// It holds the terminal in raw mode and asks for extended keys (so that Ctrl-Enter and
// Ctrl-Esc can be told apart) while it lives, and gives the terminal back as it found it on
// every way out: destruction, exit(), SIGINT, SIGTERM, SIGHUP and SIGQUIT (the process then
// ends by the same signal), a crash signal (re-raised after the restore) and an uncaught
// exception. A terminal smaller than 80 x 25 shows a notice and holds output and input until
// it is large enough; keys typed meanwhile are kept.
#pragma once

#include <memory>

#include "platform/terminal/terminal.h"

namespace tmb::terminal {

class CursesTerminal final : public Terminal {
 public:
  // Throws std::runtime_error when standard input or output is not a terminal, when the
  // terminal type is unknown, or while another CursesTerminal lives.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const screen::Grid& grid, const screen::Cursor& cursor) override;
  int read_key(int timeout_ms) override;
  void beep() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tmb::terminal
