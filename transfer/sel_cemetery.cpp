#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/list_machinery.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

constexpr uint8_t kPageRows = 8;
constexpr uint8_t kAreaColumns = 37;

// The identifier through a 3-place picture: 0 shows as blanks, a number too wide as asterisks.
Screen sel_cemetery_screen(Tmbxfer::SelCemeteryVars& v, Text<40>& DEST_DESC) {
  return Screen(19, 39)
      .colours(screen::kWhite, screen::kBlue)
      .help("SEL_CEMT")
      .box()
      .rule(3)
      .rule(5)
      .rule(15)
      .text(2, 13, "SELECT CEMETERY")
      .text(4, 3, "DATA FILE")
      .display(4, 13, DEST_DESC)
      .width(25)
      .text(6, 3, "ID  NAME")
      .placeholder(6, 11)  // 1: exit field
      .placeholder(6, 11)  // 2: relay field
      .repeat(7, kPageRows, v.list.SELECTED_ROW)
      .display_number(7, 3, v.ROW.CEMT_ID_NUM, 3)
      .display(7, 8, v.ROW.CEMT_NAME)
      .selection_bar(2, kAreaColumns)  // 3
      .end_repeat()
      .text(16, 4, "USE ARROW KEYS TO SELECT CEMETERY")
      .text(17, 4, "THEN PRESS 'ENTER' OR PRESS 'INS'")
      .text(18, 9, "TO ENTER A NEW CEMETERY.");
}

}  // namespace

void Tmbxfer::SEL_CEMETERY() {
  SelCemeteryVars& v = sel_cemetery_;
  shared::ListMember member;
  member.file = &CEM_LOC;
  member.key = &CLC_ID_KEY;
  member.page_rows = kPageRows;
  member.area_columns = kAreaColumns;
  member.insert_adds = true;
  member.row_from_record = [&] {
    v.ROW.CEMT_ID_NUM = CLC.CEMT_ID_NUM;
    v.ROW.CEMT_NAME = CLC.CEMT_NAME;
  };
  member.key_from_row = [&] { CLC.CEMT_ID_NUM = v.ROW.CEMT_ID_NUM; };
  // Identifier 0 shows as blanks, so a cemetery 0 without a name is an all-blank row.
  member.row_shows_nothing = [&] { return v.ROW.CEMT_ID_NUM == 0 && v.ROW.CEMT_NAME.is_blank(); };
  member.on_open = [this] { display_variable(DEST_DESC); };
  member.form = [this] { UPD_CEMETERY(); };
  shared::ScrollingList(form_program(), std::move(member), v.list)
      .run(sel_cemetery_screen(v, DEST_DESC));
}

}  // namespace tmb::transfer
