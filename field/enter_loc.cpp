#include "field/cemeteries.h"
#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/form_machinery.h"

namespace tmb::field {

using namespace forms;
using records::clear_variable;

// The identifier through a 3-place numeric picture: 12 is stored as the picture shows it
// with a blank after, " 12 ".
Screen enter_loc_screen(shared::LocDatRecord& LDT, Text<30>& MESSAGE) {
  constexpr Options kText = LEFT_JUSTIFY | OVERWRITE_MODE;
  return Screen(18, 74)
      .colours(screen::kWhite, screen::kBlue)
      .help("UPD_LOC")
      .box()
      .rule(3)
      .rule(5)
      .text(2, 24, "UPDATE CEMETERY LOCATION DATA")
      .display(4, 23, MESSAGE, Look{.bright = true})
      .placeholder(4, 54)  // cemetery::kExit
      .text(6, 3, "CEMETARY ID NUMBER  :")
      .number(6, 25, LDT.CEMT_ID_NUM, 3, INSERT_MODE)  // cemetery::kId
      .text(6, 34, "NAME   :")
      .entry(6, 43, LDT.CEMT_NAME, kText)  // cemetery::kName
      .text(7, 3, "LOCATION DATA       :")
      .memo(8, 3, LDT.LOCATION_DAT, 10, 70, kText)  // cemetery::kLocation
      .placeholder(8, 74)                           // cemetery::kEnd
      .pause(8, 74, "");                            // cemetery::kConfirm, never reached
}

void Tmblt::ENTER_LOC() {
  ACTION = shared::action::kAddMany;
  clear_variable(LOC_DAT);
  shared::run_form(form_program(),
                   {.kind = shared::FormKind::kAdding,
                    .screen = enter_loc_screen(LDT, MESSAGE),
                    .end_field = cemetery::kEnd,
                    .PASS_STARTED = enter_loc_pass_started_,
                    .file = &LOC_DAT,
                    .check =
                        [this](int field) {
                          if (field == cemetery::kId) {
                            if (LDT.CEMT_ID_NUM.is_blank()) {
                              select_field(cemetery::kId);
                            } else if (cemetery_identifier_stored()) {
                              shared::refuse_duplicate_entry(MESSAGE, cemetery::kId);
                            }
                          } else if (field == cemetery::kName && LDT.CEMT_NAME.is_blank()) {
                            sound_tone();
                            select_field(cemetery::kName);
                          }
                        },
                    // The pass still running goes on into the identifier field, whose check
                    // refuses the blank identifier and so ends it there.
                    .after_write =
                        [this] {
                          LDT.CEMT_ID_NUM = "";
                          clear_variable(LOC_DAT);
                          display_fields(cemetery::kExit, cemetery::kEnd);
                        }});
}

// DUPLICATE passes over the current record, which for a record being entered may be any
// cemetery (the one just added, or the one a grave form found), so that one is compared too.
// The buffer and the current record are as they were afterwards.
bool Tmblt::cemetery_identifier_stored() {
  if (records::DUPLICATE(ID_KEY) == 1) return true;
  const int32_t current = records::POINTER(LOC_DAT);
  if (current == 0) return false;
  const shared::LocDatRecord typed = LDT;
  const bool same = records::GET(LOC_DAT, current) == records::kOk &&
                    upper(LDT.CEMT_ID_NUM.trimmed()) == upper(typed.CEMT_ID_NUM.trimmed());
  LDT = typed;
  return same;
}

}  // namespace tmb::field
