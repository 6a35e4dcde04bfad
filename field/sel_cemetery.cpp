#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "shared/list_machinery.h"

namespace tmb::field {

using namespace forms;

namespace {

// Rows 5 to 12 of the 13-row window, inside the box.
constexpr uint8_t kPageRows = 8;
constexpr uint8_t kAreaColumns = 37;

Screen sel_cemetery_screen(SelCemeteryVars& v) {
  return Screen(13, 39)
      .colours(screen::kWhite, screen::kBlue)
      .help("SEL_HELP")
      .box()
      .rule(3)
      .text(2, 13, "SELECT CEMETERY")
      .text(4, 3, "ID  NAME")
      .placeholder(4, 11)  // ScrollingList::kExitField
      .placeholder(4, 11)  // ScrollingList::kRelayField
      .repeat(5, kPageRows, v.list.SELECTED_ROW)
      .display(5, 3, v.ROW.CEMT_ID_NUM)
      .display(5, 8, v.ROW.CEMT_NAME)
      .selection_bar(2, kAreaColumns)  // ScrollingList::kBarField
      .end_repeat();
}

}  // namespace

void Tmblt::SEL_CEMETERY() {
  SelCemeteryVars& v = sel_cemetery_;
  shared::ListMember member;
  member.file = &LOC_DAT;
  member.key = &ID_KEY;
  member.page_rows = kPageRows;
  member.area_columns = kAreaColumns;
  member.row_from_record = [&] {
    v.ROW.CEMT_ID_NUM = LDT.CEMT_ID_NUM;
    v.ROW.CEMT_NAME = LDT.CEMT_NAME;
  };
  member.key_from_row = [&] { LDT.CEMT_ID_NUM = v.ROW.CEMT_ID_NUM; };
  member.form = [this] { UPD_CEMETERY(); };
  shared::ScrollingList(form_program(), std::move(member), v.list).run(sel_cemetery_screen(v));
}

}  // namespace tmb::field
