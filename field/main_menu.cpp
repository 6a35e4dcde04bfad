#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/screen/cell.h"

namespace tmb::field {

using namespace forms;

namespace {

// The menu's items, numbered as declared.
enum MainMenuItem : int {
  kEnterGraves = 1,
  kViewGraves,
  kChangeDisk,
  kEnterCemetery,
  kViewCemeteries,
  kExit
};

Screen main_menu_screen(Text<32>& choice) {
  return Screen(17, 36)
      .at(5, 25)
      .colours(screen::kWhite, screen::kBlue)
      .help("MAIN_MNU")
      .box()
      .rule(3)
      .text(2, 5, "GENEALOGY CEMETERY DATA ENTRY")
      .menu(choice, {
                        {5, 7, "ENTER GRAVES INFORMATION"},
                        {7, 9, "VIEW/EDIT GRAVES DATA"},
                        {9, 9, "CHANGE THE DATA DISK"},
                        {11, 5, "ENTER CEMETERY LOCATION DATA"},
                        {13, 3, "VIEW/EDIT CEMETERY LOCATION DATA"},
                        {15, 11, "EXIT THIS PROGRAM"},
                    });
}

}  // namespace

void Tmblt::MAIN_MENU() {
  auto window = open_screen(main_menu_screen(main_menu_choice_));
  set_cursor();
  main_menu_choice_ = "";
  for (;;) {
    alert_keys();
    alert_keys(keys::kCtrlEsc);
    alert_keys(keys::kCtrlEnter);
    accept_screen_fields();
    if (key_code() == keys::kCtrlEsc) return;
    if (key_code() == keys::kCtrlEnter) {
      // The pass completes the menu with the highlighted item at the next input.
      update_fields();
      select_field();
    }
    switch (chosen_entry()) {
      case kEnterGraves:
        ENTR_GRAVES();
        break;
      case kViewGraves:
        SEL_BY_NAME();
        break;
      case kChangeDisk:
        CHANGE_DISK();
        break;
      case kEnterCemetery:
        ENTER_LOC();
        break;
      case kViewCemeteries:
        SEL_CEMETERY();
        break;
      case kExit:
        return;
      default: break;
    }
  }
}

}  // namespace tmb::field
