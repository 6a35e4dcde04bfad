#include "field/graves.h"
#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/lists/list.h"
#include "platform/records/errors.h"
#include "platform/screen/cell.h"
#include "shared/list_machinery.h"

namespace tmb::field {

using namespace forms;

namespace {

constexpr int kTypedRow = 2;
constexpr int kTypedColumn = 40;
constexpr int kTypedWidth = 19;
// Rows 5 to 22 of the 23-row window, which leaves the last row for the box.
constexpr uint8_t kPageRows = 18;
constexpr uint8_t kAreaColumns = 71;

Screen sel_by_name_screen(SelByNameVars& v) {
  ByNameRow& r = v.ROW;
  return Screen(23, 74)
      .colours(screen::kWhite, screen::kBlue)
      .help("SEL_HLP")
      .box()
      .rule(3)
      .text(2, 18, "SELECT BY LAST NAME :")
      .display(kTypedRow, kTypedColumn, v.TYPED_NAME)
      .placeholder(2, 56)  // ScrollingList::kExitField
      .placeholder(2, 56)  // ScrollingList::kRelayField
      .text(4, 3, "FIRST NAME")
      .text(4, 25, "LAST NAME")
      .text(4, 45, "DATE OF BIRTH")
      .text(4, 60, "DATE OF DEATH")
      .repeat(5, kPageRows, v.list.SELECTED_ROW)
      .display(5, 3, r.FIRST_NAME)
      .width(20)
      .display(5, 25, r.LAST_NAME)
      .display(5, 46, r.DAY_OF_BIRTH)
      .display(5, 49, r.MON_OF_BIRTH)
      .display(5, 53, r.YR_OF_BIRTH)
      .display(5, 61, r.DAY_OF_DEATH)
      .display(5, 64, r.MON_OF_DEATH)
      .display(5, 68, r.YR_OF_DEATH)
      .selection_bar(2, kAreaColumns)  // ScrollingList::kBarField
      .end_repeat();
}

bool types_ahead(int key) { return (key >= 32 && key <= 254) || key == keys::kBackspace; }

}  // namespace

void Tmblt::SEL_BY_NAME() {
  SelByNameVars& v = sel_by_name_;
  v.TYPED_NAME = "";
  v.TYPED_LENGTH = 0;

  shared::ListMember member;
  member.file = &FIELDATA;
  member.key = &NAME_KEY;
  member.page_rows = kPageRows;
  member.area_columns = kAreaColumns;
  member.row_from_record = [&] {
    v.ROW.FIRST_NAME = FLD.FIRST_NAME;
    v.ROW.LAST_NAME = FLD.LAST_NAME;
    v.ROW.DAY_OF_DEATH = FLD.DAY_OF_DEATH;
    v.ROW.MON_OF_DEATH = FLD.MON_OF_DEATH;
    v.ROW.YR_OF_DEATH = FLD.YR_OF_DEATH;
    v.ROW.MON_OF_BIRTH = FLD.MON_OF_BIRTH;
    v.ROW.DAY_OF_BIRTH = FLD.DAY_OF_BIRTH;
    v.ROW.YR_OF_BIRTH = FLD.YR_OF_BIRTH;
  };
  member.key_from_row = [&] {
    FLD.FIRST_NAME = v.ROW.FIRST_NAME;
    FLD.LAST_NAME = v.ROW.LAST_NAME;
    FLD.DAY_OF_DEATH = v.ROW.DAY_OF_DEATH;
    FLD.MON_OF_DEATH = v.ROW.MON_OF_DEATH;
    FLD.YR_OF_DEATH = v.ROW.YR_OF_DEATH;
    FLD.MON_OF_BIRTH = v.ROW.MON_OF_BIRTH;
    FLD.DAY_OF_BIRTH = v.ROW.DAY_OF_BIRTH;
    FLD.YR_OF_BIRTH = v.ROW.YR_OF_BIRTH;
  };
  member.form = [this] { UPD_GRAVES(); };
  member.on_relay = [&] {
    v.TYPED_LENGTH = 0;
    set_cursor(kTypedRow, kTypedColumn);
  };
  member.bar_key = [&](shared::ScrollingList& list, int key) { return search_by_name(list, key); };

  shared::ScrollingList(form_program(), std::move(member), v.list).run(sel_by_name_screen(v));
}

// Returns false when the search is put off because more typing is waiting, and true otherwise,
// even if nothing was typed and no search was made.
bool Tmblt::search_by_name(shared::ScrollingList& list, int key) {
  SelByNameVars& v = sel_by_name_;
  const auto length = static_cast<std::size_t>(v.TYPED_LENGTH);
  if (key >= 32 && key <= 254) {
    if (v.TYPED_LENGTH < kTypedWidth) {
      // TYPED_LENGTH, not the trimmed text, says how much was typed: after "VAN" and a blank it is
      // 4, so the next letter goes into the fifth place.
      std::string typed(v.TYPED_NAME.view().substr(0, length));
      typed += upper_char(static_cast<char>(key));
      v.TYPED_NAME = typed;
      ++v.TYPED_LENGTH;
    }
  } else if (key == keys::kBackspace) {
    if (v.TYPED_LENGTH > 0) {
      --v.TYPED_LENGTH;
      v.TYPED_NAME = v.TYPED_NAME.view().substr(0, length - 1);
    }
  } else {
    // Any other key drops the typed beginning, so the next letter starts a new one.
    v.TYPED_LENGTH = 0;
    v.TYPED_NAME = "";
  }
  display_variable(v.TYPED_NAME);
  set_cursor(kTypedRow, kTypedColumn + v.TYPED_LENGTH);
  FLD.LAST_NAME = v.TYPED_NAME.trimmed();
  // Whatever first name the buffer holds would move the search past graves of the typed
  // last name; blank, it lands on the first of them.
  FLD.FIRST_NAME = "";

  // With another typing key waiting, the search is left to that key's call, so fast typing does
  // not read the file for each letter.
  if (types_ahead(peek_key())) return false;

  if (v.TYPED_LENGTH > 0) {
    records::SET(NAME_KEY, NAME_KEY);
    records::NEXT(FIELDATA);
    // No grave stands at or after the typed name, so the last one in name order is taken. End of
    // file alone does not count as a miss: NEXT must also have left an error.
    if (records::EOF_(FIELDATA) && !trim_right(records::error_text()).empty()) {
      records::SET(NAME_KEY);
      records::PREVIOUS(FIELDATA);
    }
    // The pointer is taken while the found grave is current. SKIP then steps back one record, so
    // that the page built by PAGE_DOWN can begin with that grave, and the old page is dropped
    // first.
    v.list.TARGET_POINTER = records::POINTER(FIELDATA);
    records::SKIP(FIELDATA, -1);
    lists::free_list(v.list.PAGE_TABLE);
    list.PAGE_DOWN();
  }
  return true;
}

}  // namespace tmb::field
