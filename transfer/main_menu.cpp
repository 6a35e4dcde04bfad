#include "platform/forms/runtime.h"
#include "platform/records/file.h"
#include "platform/screen/cell.h"
#include "shared/menu_input.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

constexpr int kBarWidth = 25;

// The menu's items, numbered as declared.
enum MainMenuItem : int { kTransfer = 1, kChangeDest, kChangeSource, kExit };

Screen main_menu_screen(Text<40>& dest_desc, Text<40>& src_path, Text<32>& choice) {
  constexpr Look kBar{.fore = screen::kYellow, .back = screen::kRed};
  return Screen(25, 36)
      .colours(screen::kWhite, screen::kBlue)
      .help("MAIN_MNU")
      .box(3, 1, 20, 36)
      .rule(5)
      .rule(10)
      .text(4, 3, "GENEALOGY CEMETERY DATA TRANSFER")
      .text(6, 11, "DESTINATION FILE")
      .fill(7, 7, 1, 26, kBar)
      .display(7, 7, dest_desc, kBar)
      .width(kBarWidth)
      .text(8, 11, "SOURCE DRIVE/FILE")
      .fill(9, 7, 1, 26, kBar)
      .display(9, 7, src_path, kBar)
      .width(kBarWidth)
      .menu(choice, {
                        {12, 13, "TRANSFER DATA"},
                        {14, 5, "CHANGE DESTINATION DATA FILE"},
                        {16, 7, "CHANGE SOURCE DATA DRIVE"},
                        {18, 11, "EXIT THIS PROGRAM"},
                    });
}

}  // namespace

void Tmbxfer::MAIN_MENU() {
  auto window = open_screen(main_menu_screen(DEST_DESC, SRC_PATH, main_menu_choice_));
  set_cursor();
  main_menu_choice_ = "";
  for (;;) {
    display_variable(DEST_DESC);
    display_variable(SRC_PATH);
    // Esc never ends input here: the menu is the only field, so it only beeps.
    const int choice = shared::take_menu_choice();
    if (choice == shared::kMenuLeft) return;
    switch (choice) {
      case kTransfer:
        TRANSFER();
        break;
      case kChangeDest:
        if (!CHANGE_DEST()) return;
        break;
      case kChangeSource:
        CHANGE_SOURCE();
        break;
      case kExit:
        return;
      default:
        break;
    }
  }
}

bool Tmbxfer::CHANGE_DEST() {
  records::CLOSE(TMBPRO);
  records::CLOSE(CEMTDATA);
  records::CLOSE(CEM_LOC);
  records::CLOSE(REMDEX);
  PRE_OPEN();
  ACTION = shared::action::kPick;
  SEL_FILE();
  if (ACTION != shared::action::kNone) return false;
  take_picked_set();
  open_set_files();
  return true;
}

// The source files are reopened without a word: a path that holds none leaves them closed.
void Tmbxfer::CHANGE_SOURCE() {
  records::CLOSE(FIELDATA);
  records::CLOSE(LOC_DAT);
  SRC_DRIVE();
  records::OPEN(FIELDATA);
  records::OPEN(LOC_DAT);
}

}  // namespace tmb::transfer
