#include "field/graves.h"
#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/form_machinery.h"

namespace tmb::field {

using namespace forms;

namespace {

constexpr Options kNames = UPPER_CASE | LEFT_JUSTIFY | OVERWRITE_MODE;
constexpr Options kDay = UPPER_CASE | AUTO_LEAVE | OVERWRITE_MODE;
constexpr Options kMonth = UPPER_CASE | LEFT_JUSTIFY | AUTO_LEAVE | OVERWRITE_MODE;
constexpr Options kYear = UPPER_CASE | INSERT_MODE;

}  // namespace

Screen upd_graves_screen(shared::FieldataRecord& FLD, Text<30>& MESSAGE, UpdGravesVars& v) {
  return Screen(18, 74)
      .colours(screen::kWhite, screen::kBlue)
      .help("UPD_HLP")
      .box()
      .rule(3)
      .rule(5)
      .text(2, 29, "UPDATE GRAVES DATA")
      .display(4, 5, MESSAGE, Look{.bright = true})
      .display(4, 36, v.name_text)
      .placeholder(6, 73)  // grave::kExit
      .text(6, 3, "CEMETARY ID     :")
      .entry(6, 21, FLD.CEMETERY_NUM, UPPER_CASE)  // grave::kCemetery
      .text(6, 36, "NAME :")
      .display(6, 43, v.cemetery_name)
      .text(7, 3, "FIRST NAME      :")
      .entry(7, 21, FLD.FIRST_NAME, kNames)  // grave::kFirstName
      .text(8, 3, "LAST NAME       :")
      .entry(8, 21, FLD.LAST_NAME, kNames)  // grave::kLastName
      .text(9, 3, "DATE OF BIRTH   :")
      .entry(9, 21, FLD.DAY_OF_BIRTH, kDay)    // grave::kBirthDay
      .entry(9, 24, FLD.MON_OF_BIRTH, kMonth)  // grave::kBirthMonth
      .entry(9, 28, FLD.YR_OF_BIRTH, kYear)    // grave::kBirthYear
      .text(9, 34, "DD MMM YYYY")
      .text(10, 3, "DATE OF DEATH   :")
      .entry(10, 21, FLD.DAY_OF_DEATH, kDay)    // grave::kDeathDay
      .entry(10, 24, FLD.MON_OF_DEATH, kMonth)  // grave::kDeathMonth
      .entry(10, 28, FLD.YR_OF_DEATH, kYear)    // grave::kDeathYear
      .text(10, 34, "DD MMM YYYY")
      .text(11, 3, "WAR VETERAN     :")
      .entry(11, 21, FLD.WAR_VETERAN, kNames)  // grave::kWarVeteran
      .text(12, 3, "REMARKS         :")
      .memo(13, 3, FLD.REMARKS, 5, 70, kNames)  // grave::kRemarks
      .placeholder(13, 73)                      // grave::kEnd
      .pause(13, 73, "");                       // grave::kConfirm
}

void Tmblt::UPD_GRAVES() {
  UpdGravesVars& v = upd_graves_;
  // A new window each call: the name text field starts blank.
  v.name_text = "";
  v.cemetery_name = "";

  shared::FormMember form{
      .kind = shared::FormKind::kUpdate,
      .screen = upd_graves_screen(FLD, MESSAGE, v),
      .end_field = grave::kEnd,
      .confirm_field = grave::kConfirm,
      .PASS_STARTED = v.PASS_STARTED,
      .file = &FIELDATA,
  };
  form.opening = [&] {
    v.OLD_CEMETERY_NUM = FLD.CEMETERY_NUM;
    if (ACTION != shared::action::kAdd) return true;
    FREE_SPACE();
    return DISK_FULL == 0;
  };
  form.check = [&](int field) {
    check_grave_field(field, v, [&](const Text<35>& t) {
      v.name_text = t;
      display_variable(v.name_text);
    });
  };
  form.write = [&]() -> std::optional<int> {
    if (!(FLD.CEMETERY_NUM == v.OLD_CEMETERY_NUM)) {
      // The counter is written first, so a number refused as taken is never given again.
      FLD.ADD_NUM = v.NEXT_ADD_NUM;
      LDT.LAST_ADD = v.NEXT_ADD_NUM;
      records::PUT(LOC_DAT);
    }
    return shared::write_by_action(FIELDATA, ACTION);
  };

  shared::run_form(form_program(), std::move(form));
}

}  // namespace tmb::field
