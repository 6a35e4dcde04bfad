#include "field/tmblt.h"
#include "platform/dos/drives.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"

namespace tmb::field {

using namespace forms;

namespace {

enum SetUpField : int { kPathField = 1, kEndField };

Screen set_up_screen(Text<40>& path) {
  return Screen(4, 44)
      .at(12, 19)
      .colours(screen::kWhite, screen::kRed)
      .help("SET_UP")
      .box()
      .text(2, 3, "ENTER PATH TO YOUR DATA DISK")
      .entry(3, 3, path, UPPER_CASE | LEFT_JUSTIFY | OVERWRITE_MODE)  // kPathField
      .placeholder(2, 34);                                            // kEndField
}

}  // namespace

void Tmblt::SET_UP() {
  auto window = open_screen(set_up_screen(set_up_path_));
  for (;;) {
    accept_screen_fields();
    if (completed_field() == kPathField && set_up_path_.is_blank()) {
      sound_tone();
      select_field(kPathField);
    } else if (completed_field() == kEndField) {
      // A path that cannot be made current leaves the start directory in force.
      (void)dos::change_directory(set_up_path_.view());
      return;
    }
  }
}

}  // namespace tmb::field
