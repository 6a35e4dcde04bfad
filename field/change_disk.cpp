#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/records/errors.h"
#include "platform/screen/cell.h"
#include "shared/start_up.h"

namespace tmb::field {

using namespace forms;

namespace {

enum ChangeDiskField : int { kReadyField = 1 };

Screen change_disk_screen() {
  return Screen(5, 33)
      .colours(screen::kYellow, screen::kBlue)
      .box()
      .rule(3)
      .text(2, 3, "INSERT NEW DATA DISK IN DRIVE")
      .pause(4, 3, "PRESS CTRL + ENTER WHEN READY");  // kReadyField
}

}  // namespace

// LOC_DAT follows the disk too: the cemetery records must be those of the disk in the drive.
void Tmblt::CHANGE_DISK() {
  records::CLOSE(FIELDATA);
  records::CLOSE(LOC_DAT);
  auto window = open_screen(change_disk_screen());
  for (;;) {
    accept_screen_fields();
    if (key_code() == keys::kCtrlEnter) break;
    sound_tone();
    select_field(kReadyField);
  }
  reopen_on_new_disk(FIELDATA);
  reopen_on_new_disk(LOC_DAT);
}

// Errors other than a missing key file or a missing file are not reported: the file stays
// closed. After a rebuild the error code is the rebuild's, so a rebuilt file is not created.
void Tmblt::reopen_on_new_disk(records::File& file) {
  if (records::OPEN(file) == records::kKeyFileMustBeRebuilt) {
    // The colours after stay in force: later windows show in them instead of their own.
    shared::rebuild_keys(file, {.during = {screen::kLightGrey, screen::kBlack},
                                .after = {screen::kLightGrey, screen::kBlue}});
  }
  if (records::error_code() == records::kFileNotFound) records::CREATE(file);
}

}  // namespace tmb::field
