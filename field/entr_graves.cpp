#include "field/graves.h"
#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/form_machinery.h"

namespace tmb::field {

using namespace forms;
using records::clear_variable;

namespace {

constexpr Options kNames = UPPER_CASE | LEFT_JUSTIFY | OVERWRITE_MODE;
constexpr Options kShort = UPPER_CASE | LEFT_JUSTIFY | AUTO_LEAVE | OVERWRITE_MODE;

}  // namespace

Screen entr_graves_screen(shared::FieldataRecord& FLD, Text<30>& MESSAGE, EntrGravesVars& v) {
  return Screen(18, 75)
      .colours(screen::kWhite, screen::kBlue)
      .help("GRV_ENTR")
      .box()
      .rule(3)
      .rule(5)
      .text(2, 30, "ENTER GRAVES DATA")
      .display(4, 6, MESSAGE, Look{.bright = true})
      .display(4, 37, v.NAME_TEXT)
      .placeholder(4, 54)  // grave::kExit
      .text(6, 4, "CEMETERY ID    :")
      .entry(6, 21, FLD.CEMETERY_NUM, UPPER_CASE)  // grave::kCemetery
      .text(6, 37, "NAME :")
      .display(6, 44, v.cemetery_name)
      .text(7, 4, "FIRST NAME     :")
      .entry(7, 21, FLD.FIRST_NAME, kNames)  // grave::kFirstName
      .text(8, 4, "LAST NAME      :")
      .entry(8, 21, FLD.LAST_NAME, kNames)  // grave::kLastName
      .text(9, 4, "BORN           :")
      .entry(9, 21, FLD.DAY_OF_BIRTH, kShort)  // grave::kBirthDay
      .entry(9, 24, FLD.MON_OF_BIRTH, kShort)  // grave::kBirthMonth
      .entry(9, 28, FLD.YR_OF_BIRTH, kNames)   // grave::kBirthYear
      .text(9, 35, "DD MMM YYYY")
      .text(10, 4, "DIED           :")
      .entry(10, 21, FLD.DAY_OF_DEATH, kShort)  // grave::kDeathDay
      .entry(10, 24, FLD.MON_OF_DEATH, kShort)  // grave::kDeathMonth
      .entry(10, 28, FLD.YR_OF_DEATH, kNames)   // grave::kDeathYear
      .text(10, 35, "DD MMM YYYY")
      .text(11, 4, "WAR VETERAN    :")
      .entry(11, 21, FLD.WAR_VETERAN, kNames)  // grave::kWarVeteran
      .text(12, 4, "REMARKS        :")
      .memo(13, 4, FLD.REMARKS, 5, 70, kNames)  // grave::kRemarks
      .placeholder(13, 74);                     // grave::kEnd
}

void Tmblt::ENTR_GRAVES() {
  EntrGravesVars& v = entr_graves_;
  clear_variable(FIELDATA);
  clear_variable(LOC_DAT);
  PREV_LAST_NAME = "";
  ACTION = shared::action::kAddMany;
  // A new window: no cemetery named yet.
  v.cemetery_name = "";

  shared::FormMember form{
      .kind = shared::FormKind::kAdding,
      .screen = entr_graves_screen(FLD, MESSAGE, v),
      .end_field = grave::kEnd,
      .PASS_STARTED = v.PASS_STARTED,
      .file = &FIELDATA,
  };
  form.opening = [&] {
    FREE_SPACE();
    return DISK_FULL == 0;
  };
  form.check = [&](int field) {
    const bool accepted = check_grave_field(field, v, [&](const Text<35>& t) { v.NAME_TEXT = t; });
    if (field == grave::kCemetery) SET_MEM_MSG();
    if (field == grave::kLastName && accepted) PREV_LAST_NAME = FLD.LAST_NAME;
  };
  form.write = [&]() -> std::optional<int> {
    FLD.ADD_NUM = v.NEXT_ADD_NUM;
    FLD.TRANSFERED = 0;
    const int added = records::ADD(FIELDATA);
    // The counter moves on even when the grave was refused, so that a number some other
    // grave holds is never offered twice.
    LDT.LAST_ADD = v.NEXT_ADD_NUM;
    records::PUT(LOC_DAT);
    FREE_SPACE();
    if (DISK_FULL != 0) return std::nullopt;
    return added;
  };
  form.after_write = [&] {
    const Text<4> cemetery = FLD.CEMETERY_NUM;
    clear_variable(FIELDATA);
    clear_variable(LOC_DAT);
    FLD.CEMETERY_NUM = cemetery;
    FLD.LAST_NAME = PREV_LAST_NAME;
    display_fields(grave::kExit, grave::kEnd);
  };
  form.show_message = [&] { display_variable(v.NAME_TEXT); };

  shared::run_form(form_program(), std::move(form));
}

}  // namespace tmb::field
