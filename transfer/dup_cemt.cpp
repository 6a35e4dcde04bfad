#include "platform/forms/runtime.h"
#include "platform/records/file.h"
#include "platform/screen/cell.h"
#include "transfer/identifier.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

// Both identifiers through 3-place pictures: 0 shows as blanks, a number too wide as
// asterisks.
Screen dup_cemt_screen(Tmbxfer& p) {
  return Screen(11, 54)
      .at(14, 14)
      .colours(screen::kWhite, screen::kRed)
      .help("DUP_HLP")
      .box()
      .rule(3)
      .rule(6)
      .rule(9)
      .text(2, 3, "THIS CEMETERY ID ALREADY EXISTS IN THE MASTER FILE")
      .text(4, 3, "MASTER FILE")
      .text(5, 7, "ID")
      .display_number(5, 11, p.CLC.CEMT_ID_NUM, 3)
      .text(5, 17, "NAME")
      .display(5, 22, p.CLC.CEMT_NAME)
      .text(7, 3, "LAPTOP FILE")
      .text(8, 7, "ID")
      .display_number(8, 11, p.dup_cemt_laptop_id_, 3)
      .text(8, 17, "NAME")
      .display(8, 22, p.dup_cemt_laptop_name_)
      .text(10, 3, "SAVE DATA TO THE MASTER FILE CEMETERY ID?")
      .menu(p.dup_cemt_answer_, {{10, 46, "YES"}, {10, 51, "NO"}});  // 1
}

}  // namespace

void Tmbxfer::DUP_CEMT() {
  Text<3>& ANSWER = dup_cemt_answer_;
  ANSWER = "NO";
  auto window = open_screen(dup_cemt_screen(*this));
  display_fields();

  // A failed look-up leaves LOC_DAT's buffer as it was, so the name shown is blanked then.
  LDT.CEMT_ID_NUM = FLD.CEMETERY_NUM;
  dup_cemt_laptop_id_ = identifier_number(FLD.CEMETERY_NUM);
  dup_cemt_laptop_name_ = "";
  if (records::GET(LOC_DAT, LDT_ID_KEY) == records::kOk) dup_cemt_laptop_name_ = LDT.CEMT_NAME;

  // The cemetery the transfer has just found, made current again.
  CLC.CEMT_ID_NUM = dup_cemt_laptop_id_;
  records::GET(CEM_LOC, CLC_ID_KEY);
  display_fields();

  for (;;) {
    accept_screen_fields();
    if (completed_field() == 1) break;
  }
  if (ANSWER == "YES") {
    ACTION = shared::action::kNone;
    return;
  }
  ACTION = shared::action::kPick;
  {
    // The list adds, changes and deletes cemeteries: what the user does there is on the disk
    // before the next key, as everywhere else, also in the middle of a run.
    KeyWaitHookSetting typed_writes_durable(true);
    SEL_CEMETERY();
  }
  if (ACTION == shared::action::kNone) return;
  CLC.CEMT_ID_NUM = 0;
  CLC.CEMT_NAME = "";
  CLC.LAST_ADD = 0;
}

}  // namespace tmb::transfer
