#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/block_letters.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

Screen opening_screen(Text<30>& message) {
  Screen s =
      Screen(screen::kRows, screen::kColumns).at(1, 1).colours(screen::kWhite, screen::kBlue);
  shared::add_banner(s, {"TOMB", "STONE", "TRANSFER"});
  s.display(25, 27, message, Look{.bright = true, .blink = true});
  return s;
}

}  // namespace

void Tmbxfer::OPEN_SCRN() {
  auto window = open_screen(opening_screen(open_scrn_message_));
  open_scrn_message_ = "  PRESS ANY KEY TO CONTINUE ";
  display_variable(open_scrn_message_);
  wait_for_key();
  SRC_DRIVE();
  if (SRC_PATH.is_blank()) return;
  name_source_files();
  PRE_OPEN();
  ACTION = shared::action::kPick;
  SEL_FILE();
  if (ACTION != shared::action::kNone) return;
  take_picked_set();
  G_OPENFILES();
}

// The set whose record the list of sets left in the buffer becomes the destination.
void Tmbxfer::take_picked_set() {
  DEST_DESC = PRO.DESC;
  CMT_FILE_NAME = PRO.D_NAME;
  CLC_FILE_NAME = PRO.L_NAME;
  RMX_FILE_NAME = PRO.R_NAME;
}

}  // namespace tmb::transfer
