// One input in a program's main menu, the way both main menus take it.
#pragma once

namespace tmb::shared {

inline constexpr int kMenuLeft = -1;  // Ctrl-Esc: the program is to end

// Empties the table of alerted keys, alerts Ctrl-Esc and Ctrl-Enter and takes input in the
// menu. Returns the chosen item's number, 0 for none, or kMenuLeft. Ctrl-Enter chooses
// nothing but starts a completion pass, so the next input takes the highlighted item: it acts
// like Enter.
int take_menu_choice();

}  // namespace tmb::shared
