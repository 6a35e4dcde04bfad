#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/menu_input.h"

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
    const int choice = shared::take_menu_choice();
    if (choice == shared::kMenuLeft) return;
    switch (choice) {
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
      default:
        break;
    }
  }
}

}  // namespace tmb::field
