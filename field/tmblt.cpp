/*
 * Builds the program object and runs its start: TMBLT clears the display, names the help file,
 * runs OPEN_SCRN and then hands control to MAIN_MENU. The constructor binds each data file to the
 * bytes of its record buffer. SET_MEM_MSG turns ACTION into the MESSAGE shown on the forms, and
 * leaves MESSAGE alone for a value outside 1 to 5.
 */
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

void show_centred_row(int row, const std::string& text) {
  screen::Display& display = forms::current().display();
  const int length = static_cast<int>(text.size());
  // A text of 20 characters gets (80 - 20 + 1) / 2 = 30 blanks; one of 80 or more starts at column
  // 1 and the resize below cuts it to the row.
  const int before = length >= screen::kColumns ? 0 : (screen::kColumns - length + 1) / 2;
  std::string line(static_cast<std::size_t>(before), ' ');
  line += text;
  line.resize(screen::kColumns, ' ');
  display.put_text(row, 1, line, display.resolve(screen::Colours{}));
  forms::current().present();
}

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
    case 1: MESSAGE = "Record will be Added"; break;
    case 2: MESSAGE = "Record will be Changed"; break;
    case 3: MESSAGE = "Press Enter to Delete"; break;
    case 4: MESSAGE = ""; break;
    case 5: MESSAGE = "Adding Records - ESC to Exit"; break;
    default: break;
  }
}

}  // namespace tmb::field
