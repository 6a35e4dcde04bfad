// The field program on the real terminal.
#include <exception>
#include <iostream>

#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/terminal/curses_terminal.h"
#include "shared/session.h"

int main() {
  try {
    tmb::terminal::CursesTerminal terminal;
    tmb::shared::ProgramSession session(terminal);
    tmb::field::Tmblt program;
    try {
      program.TMBLT();
    } catch (const tmb::forms::ProgramEnd&) {
    }
  } catch (const std::exception& e) {
    std::cerr << "tmblt: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
