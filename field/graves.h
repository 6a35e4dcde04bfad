// The own variables of the grave entry form, the grave update form and the grave list by
// name. The program object keeps one of each, so they hold their values from one call of
// their procedure to the next.
#pragma once

#include <cstdint>

#include "field/grave_checks.h"
#include "platform/forms/declaration.h"
#include "platform/text/fixed.h"
#include "shared/list_machinery.h"
#include "shared/records.h"

namespace tmb::field {

// The fields of both grave forms, numbered as both screens declare them, for the screens, the
// machinery and check_grave_field alike.
namespace grave {
enum Field : int {
  kExit = 1,  // placeholder
  kCemetery,
  kFirstName,
  kLastName,
  kBirthDay,
  kBirthMonth,
  kBirthYear,
  kDeathDay,
  kDeathMonth,
  kDeathYear,
  kWarVeteran,
  kRemarks,
  kEnd,      // placeholder
  kConfirm,  // the update form's pause with an empty prompt; the entry form ends at kEnd
};
}  // namespace grave

// What both grave forms keep of their own, each in its own copy.
struct GraveFormVars {
  int32_t PASS_STARTED = 0;
  int32_t SAVED_ACTION = 0;  // ACTION while the cemetery pick list borrows it
  int32_t NEXT_ADD_NUM = 0;  // the cemetery's counter + 1, from the last look-up
  MarkedNameVars marks;
  Text<30> cemetery_name;  // the cemetery name field
};

struct EntrGravesVars : GraveFormVars {
  Text<35> NAME_TEXT;  // the last refused marked name, beside the message line
};

struct UpdGravesVars : GraveFormVars {
  Text<4> OLD_CEMETERY_NUM;  // the grave's cemetery when the form opened
  Text<35> name_text;        // the name text field, written by the marked-name check
};

// One row of the list by name, in the order of its columns.
struct ByNameRow {
  Text<25> FIRST_NAME;
  Text<19> LAST_NAME;
  Text<2> DAY_OF_DEATH;
  Text<3> MON_OF_DEATH;
  Text<4> YR_OF_DEATH;
  Text<3> MON_OF_BIRTH;
  Text<2> DAY_OF_BIRTH;
  Text<4> YR_OF_BIRTH;
  Num32 ROW_POINTER;
};

// The two grave screens, bound to the program's record buffer and message and to the form's
// own variables.
forms::Screen entr_graves_screen(shared::FieldataRecord& FLD, Text<30>& MESSAGE, EntrGravesVars& v);
forms::Screen upd_graves_screen(shared::FieldataRecord& FLD, Text<30>& MESSAGE, UpdGravesVars& v);

struct SelByNameVars {
  ByNameRow ROW;
  shared::ListVariables list{ROW};
  Text<19> TYPED_NAME;  // the typed beginning of a last name, upper-cased
  int32_t TYPED_LENGTH = 0;
};

}  // namespace tmb::field
