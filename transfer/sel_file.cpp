#include <utility>

#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/list_machinery.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;

namespace {

constexpr uint8_t kPageRows = 10;
constexpr uint8_t kAreaColumns = 27;

Screen sel_file_screen(SelFileVars& v) {
  return Screen(19, 32)
      .colours(screen::kWhite, screen::kBlue)
      .help("FILE_HLP")
      .box()
      .rule(3)
      .rule(14)
      .text(2, 3, "SELECT DESTINATION FILE NAME")
      .placeholder(19, 28)  // exit field
      .placeholder(19, 28)  // relay field
      .repeat(4, kPageRows, v.list.SELECTED_ROW)
      .display(4, 5, v.ROW.DESC)
      .selection_bar(2, kAreaColumns)  // the bar
      .end_repeat()
      .text(15, 6, "USE ARROW KEYS TO MOVE")
      .text(16, 5, "CURSOR. PRESS 'ENTER' TO")
      .text(17, 7, "SELECT FILE, OR PRESS")
      .text(18, 6, "'INS' TO ADD A NEW FILE");
}

}  // namespace

// Sets are only ever added: no change form, and Del does nothing.
void Tmbxfer::SEL_FILE() {
  SelFileVars& v = sel_file_;
  shared::ListMember member;
  member.file = &TMBPRO;
  member.key = &PRO_NAME_KEY;
  member.page_rows = kPageRows;
  member.area_columns = kAreaColumns;
  member.row_from_record = [&] {
    v.ROW.DESC = PRO.DESC;
    v.ROW.D_NAME = PRO.D_NAME;
  };
  member.key_from_row = [&] { PRO.D_NAME = v.ROW.D_NAME; };
  member.form = [this] { UPD_FILES(); };
  member.change_form = false;
  member.delete_form = false;
  member.insert_adds = true;
  shared::ScrollingList(form_program(), std::move(member), v.list).run(sel_file_screen(v));
}

}  // namespace tmb::transfer
