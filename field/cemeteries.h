// The two cemetery forms, the entry form ENTER_LOC and the update form UPD_CEMETERY, which
// share one layout of fields.
#pragma once

#include "platform/forms/declaration.h"
#include "platform/text/fixed.h"
#include "shared/records.h"

namespace tmb::field {

// The fields of both cemetery forms, numbered as both screens declare them.
namespace cemetery {
enum Field : int {
  kExit = 1,  // placeholder
  kId,
  kName,
  kLocation,
  kEnd,      // placeholder
  kConfirm,  // pause with an empty prompt; the entry form never reaches it
};
}  // namespace cemetery

forms::Screen enter_loc_screen(shared::LocDatRecord& LDT, Text<30>& MESSAGE);
forms::Screen upd_cemetery_screen(shared::LocDatRecord& LDT, Text<30>& MESSAGE);

}  // namespace tmb::field
