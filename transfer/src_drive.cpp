#include <string>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/screen/cell.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

enum SrcDriveField : int { kExitField = 1, kPathField, kConfirmField };
constexpr int kPathWidth = 25;

Screen src_drive_screen(Text<40>& path) {
  return Screen(7, 37)
      .at(9, 23)
      .colours(screen::kWhite, screen::kBlue)
      .help("SRC_HLP")
      .box()
      .rule(3)
      .rule(5)
      .text(2, 3, "ENTER DRIVE/PATH FOR SOURCE FILES")
      .placeholder(4, 7)                                              // kExitField
      .entry(4, 7, path, UPPER_CASE | LEFT_JUSTIFY | OVERWRITE_MODE)  // kPathField
      .width(kPathWidth)
      .pause(6, 3, "PRESS \"CTRL\" + \"ENTER\" IF CORRECT");  // kConfirmField
}

}  // namespace

// Nothing is put between the path and the file names: the user types a drive with its colon
// or a directory with its final backslash.
void Tmbxfer::name_source_files() {
  const std::string path(trim_right(SRC_PATH.view()));
  FLD_FILE_NAME = path + "FIELDATA.DAT";
  LDT_FILE_NAME = path + "LOC_DAT.DAT";
}

void Tmbxfer::SRC_DRIVE() {
  SRC_PATH = "";
  auto window = open_screen(src_drive_screen(SRC_PATH));
  display_fields();
  for (;;) {
    accept_screen_fields();
    switch (completed_field()) {
      case kExitField:
        if (key_code() == keys::kEsc) {
          SRC_PATH = "";
          return;
        }
        break;
      case kPathField:
        if (SRC_PATH.is_blank()) {
          sound_tone();
          select_field(kPathField);
        } else {
          name_source_files();
        }
        break;
      case kConfirmField:
        if (key_code() == keys::kCtrlEnter) return;
        select_field(kPathField);
        break;
      default:
        break;
    }
  }
}

}  // namespace tmb::transfer
