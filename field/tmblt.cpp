#include "field/tmblt.h"

#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"

namespace tmb::field {

using namespace forms;

Tmblt::Tmblt(records::FileOptions files)
    : FIELDATA(shared::fieldata_decl(), FLD.bytes(), files),
      LOC_DAT(shared::loc_dat_decl(), LDT.bytes(), files),
      NAME_KEY(FIELDATA.key("NAME_KEY")),
      CEMT_KEY(FIELDATA.key("CEMT_KEY")),
      ID_KEY(LOC_DAT.key("ID_KEY")) {}

void Tmblt::TMBLT() {
  set_colours(screen::kLightGrey, screen::kBlue);
  blank_area(1, 1, screen::kRows, screen::kColumns);
  // Sought only when help is asked for, by which time the data disk's directory is current.
  set_help_file("TMBLT.HLP");
  OPEN_SCRN();
  set_colours();
  MAIN_MENU();
}

void Tmblt::SET_MEM_MSG() {
  switch (ACTION) {
    case shared::action::kPick:
      MESSAGE = "";
      break;
    case shared::action::kAddMany:
      MESSAGE = "Adding Records - ESC to Exit";
      break;
    default:
      Program::SET_MEM_MSG();
      break;
  }
}

}  // namespace tmb::field
