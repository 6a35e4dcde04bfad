#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/form_machinery.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

// The identifier through a 3-place numeric picture; CLC:LAST_ADD is not shown, so a change
// writes back the value read with the record.
Screen upd_cemetery_screen(CemLocRecord& CLC, Text<30>& MESSAGE) {
  constexpr Options kText = UPPER_CASE | LEFT_JUSTIFY | OVERWRITE_MODE;
  return Screen(18, 74)
      .colours(screen::kWhite, screen::kBlue)
      .help("UPD_LOC")
      .box()
      .rule(3)
      .rule(5)
      .text(2, 26, "UPDATE CEMETERY LOCATION DATA")
      .display(4, 25, MESSAGE, Look{.bright = true})
      .placeholder(4, 55)  // 1: exit field
      .text(6, 3, "ID NUMBER     :")
      .number(6, 19, CLC.CEMT_ID_NUM, 3, INSERT_MODE)  // 2
      .text(6, 36, "NAME :")
      .entry(6, 43, CLC.CEMT_NAME, kText)  // 3
      .text(7, 3, "LOCATION DATA :")
      .memo(8, 3, CLC.LOCATION_DAT, 10, 70, kText)  // 4
      .placeholder(8, 73)                           // 5: end field
      .pause(8, 73, "");                            // 6: confirm field
}

}  // namespace

void Tmbxfer::UPD_CEMETERY() {
  shared::run_form(form_program(), {.kind = shared::FormKind::kUpdate,
                                    .screen = upd_cemetery_screen(CLC, MESSAGE),
                                    .end_field = 5,
                                    .confirm_field = 6,
                                    .PASS_STARTED = upd_cemetery_pass_started_,
                                    .file = &CEM_LOC,
                                    .check = [this](int field) {
                                      if (field == 2)
                                        shared::refuse_duplicate_key(CLC_ID_KEY, MESSAGE, 2);
                                    }});
}

}  // namespace tmb::transfer
