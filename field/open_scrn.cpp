#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/block_letters.h"

namespace tmb::field {

using namespace forms;

namespace {

Screen opening_screen(Text<30>& message) {
  Screen s =
      Screen(screen::kRows, screen::kColumns).at(1, 1).colours(screen::kWhite, screen::kBlue);
  shared::add_banner(s, {"TOMB", "STONE", "ENTRY"});
  s.display(25, 27, message, Look{.bright = true, .blink = true});
  return s;
}

}  // namespace

void Tmblt::OPEN_SCRN() {
  auto window = open_screen(opening_screen(open_scrn_message_));
  SET_UP();
  open_scrn_message_ = "INSERT DATA DISK & PRESS ENTER";
  display_variable(open_scrn_message_);
  wait_for_key();
  // G_OPENFILES shows its progress on row 25 as well, so the prompt is blanked first.
  open_scrn_message_ = "";
  display_variable(open_scrn_message_);
  G_OPENFILES();
  open_scrn_message_ = "  PRESS ANY KEY TO CONTINUE ";
  display_variable(open_scrn_message_);
  wait_for_key();
}

}  // namespace tmb::field
