#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

// The box in the background colour, so that only the separator's line shows.
Screen delete_old_screen(Text<3>& ANSWER) {
  return Screen(6, 42)
      .at(10, 20)
      .colours(screen::kWhite, screen::kBlue)
      .box()
      .look(Look{.fore = screen::kBlue})
      .rule(4)
      .text(2, 3, "DO YOU WANT TO DELETE THE SOURCE FILES")
      .text(3, 6, "AFTER THEY HAVE BEEN TRANSFERED?")
      .menu(ANSWER, {{5, 18, "YES"}, {5, 25, "NO"}});  // 1
}

}  // namespace

// The menu is the window's only field: Esc there only beeps, and an alerted key completes it
// without storing the highlighted item, so the answer stays NO.
void Tmbxfer::DELETE_OLD() {
  Text<3>& ANSWER = delete_old_answer_;
  ANSWER = "NO";
  auto window = open_screen(delete_old_screen(ANSWER));
  display_fields();
  for (;;) {
    accept_screen_fields();
    if (completed_field() == 1) break;
  }
  DELETE_SOURCE = ANSWER == "YES" ? 1 : 0;
}

}  // namespace tmb::transfer
