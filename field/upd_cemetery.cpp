#include "field/cemeteries.h"
#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/form_machinery.h"

namespace tmb::field {

using namespace forms;

Screen upd_cemetery_screen(shared::LocDatRecord& LDT, Text<30>& MESSAGE) {
  constexpr Options kText = UPPER_CASE | LEFT_JUSTIFY | OVERWRITE_MODE;
  return Screen(18, 74)
      .colours(screen::kWhite, screen::kBlue)
      .help("UPD_LOC")
      .box()
      .rule(3)
      .rule(5)
      .text(2, 26, "UPDATE CEMETERY LOCATION DATA")
      .display(4, 25, MESSAGE, Look{.bright = true})
      .placeholder(4, 55)  // cemetery::kExit
      .text(6, 3, "ID NUMBER     :")
      .entry(6, 19, LDT.CEMT_ID_NUM, UPPER_CASE)  // cemetery::kId
      .text(6, 36, "NAME :")
      .entry(6, 43, LDT.CEMT_NAME, kText)  // cemetery::kName
      .text(7, 3, "LOCATION DATA :")
      .memo(8, 3, LDT.LOCATION_DAT, 10, 70, kText)  // cemetery::kLocation
      .placeholder(8, 73)                           // cemetery::kEnd
      .pause(8, 73, "");                            // cemetery::kConfirm
}

void Tmblt::UPD_CEMETERY() {
  shared::run_form(form_program(), {.kind = shared::FormKind::kUpdate,
                                    .screen = upd_cemetery_screen(LDT, MESSAGE),
                                    .end_field = cemetery::kEnd,
                                    .confirm_field = cemetery::kConfirm,
                                    .PASS_STARTED = upd_cemetery_pass_started_,
                                    .file = &LOC_DAT,
                                    .opening =
                                        [this] {
                                          if (ACTION != shared::action::kAdd) return true;
                                          FREE_SPACE();
                                          return DISK_FULL != 1;
                                        },
                                    .check =
                                        [this](int field) {
                                          if (field == cemetery::kId)
                                            shared::refuse_duplicate_key(ID_KEY, MESSAGE,
                                                                         cemetery::kId);
                                        }});
}

}  // namespace tmb::field
