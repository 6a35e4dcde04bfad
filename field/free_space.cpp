#include "field/tmblt.h"
#include "platform/dos/drives.h"
#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/screen/cell.h"

namespace tmb::field {

using namespace forms;

namespace {

// Compared as signed numbers: an invalid drive's -1 counts as less.
constexpr int32_t kFreeBytesNeeded = 1000;

Screen no_add_screen() {
  return Screen(9, 42)
      .colours(screen::kWhite, screen::kRed)
      .box()
      .rule(3)
      .rule(6)
      .text(2, 10, "THIS DATA DISK IS FULL!")
      .text(4, 6, "ALL YOU CAN DO IS VIEW, EDIT OR")
      .text(5, 8, "DELETE RECORDS AT THIS TIME!")
      .text(7, 3, "PRESS CTRL + ENTER TO CHANGE DATA DISK")
      .text(8, 10, "OR CTRL + ESC TO CONTINUE");
}

}  // namespace

void Tmblt::FREE_SPACE() {
  DISK_FULL = 0;
  FREE_BYTES = GET_FREE(0);
  if (FREE_BYTES < kFreeBytesNeeded) {
    NO_ADD();
    FREE_BYTES = GET_FREE(0);
    if (FREE_BYTES < kFreeBytesNeeded) DISK_FULL = 1;
  }
}

// A disk of 2^31 bytes free or more reports 2^31 - 1, so it never looks full.
int32_t Tmblt::GET_FREE(int16_t drive) { return dos::free_space(drive); }

void Tmblt::NO_ADD() {
  sound_tone();
  auto window = open_screen(no_add_screen());
  for (;;) {
    const int key = wait_for_key();
    if (key == keys::kCtrlEnter) {
      CHANGE_DISK();
      return;
    }
    if (key == keys::kCtrlEsc) return;
    sound_tone();
  }
}

}  // namespace tmb::field
