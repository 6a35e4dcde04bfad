// The transfer program on the real terminal.
#include <exception>
#include <iostream>

#include "platform/forms/runtime.h"
#include "platform/terminal/curses_terminal.h"
#include "shared/session.h"
#include "transfer/tmbxfer.h"

int main() {
  try {
    tmb::terminal::CursesTerminal terminal;
    tmb::shared::ProgramSession session(terminal);
    tmb::transfer::Tmbxfer program;
    try {
      program.TMBXFER();
    } catch (const tmb::forms::ProgramEnd&) {
    }
  } catch (const std::exception& e) {
    std::cerr << "tmbxfer: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
