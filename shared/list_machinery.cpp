#include "shared/list_machinery.h"

#include <string>
#include <utility>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/records/errors.h"

namespace tmb::shared {

using namespace records;
using namespace lists;

namespace {

// A record whose memo is damaged is read all the same, its memo blank: it is listed and opened.
bool record_read(int code) { return code == kOk || code == kMemoDamaged; }

}  // namespace

ScrollingList::ScrollingList(FormProgram program, ListMember member, ListVariables& vars)
    : p_(std::move(program)), m_(std::move(member)), v_(vars), file_(*m_.file), key_(*m_.key) {}

void ScrollingList::run(forms::Screen screen) {
  v_.SAVED_ACTION = ACTION();
  const std::string help_id = screen.help_id();
  auto window = forms::open_screen(std::move(screen));
  forms::set_cursor();
  if (m_.on_open) m_.on_open();
  set_up();
  for (;;) {
    ACTION() = static_cast<int16_t>(v_.SAVED_ACTION);
    forms::alert_keys();
    forms::alert_keys(keys::kCtrlEsc);
    forms::alert_keys(keys::kCtrlEnter);
    forms::accept_screen_fields();
    int key = forms::key_code();
    const int field = forms::completed_field();
    // The key code such a bar leaves is an earlier input's: the list reads its own.
    const bool bar_without_row = field == kBarField && rows() > 0 && page_shows_nothing();
    if (bar_without_row) key = forms::wait_for_key();
    if (key == keys::kCtrlEsc) break;
    if (field == kExitField) {
      if (key == keys::kEsc || v_.HAVE_RECORDS == 0) break;
    } else if (field == kRelayField) {
      if (key == keys::kEsc) {
        forms::select_field(kExitField);
      } else {
        if (m_.on_relay) m_.on_relay();
        forms::select_field(kBarField);
      }
    } else if (field == kBarField) {
      if (bar_without_row && key != keys::kIns) {
        if (key == keys::kEsc) break;
        if (key == keys::kF1 || key == keys::kShiftF1) forms::current().show_help(help_id);
        continue;
      }
      if (!bar_actions(key)) break;
    }
  }
  free_list(v_.PAGE_TABLE);
}

void ScrollingList::set_up() {
  v_.SELECTED_ROW = 1;
  v_.AREA_ROW = static_cast<uint8_t>(forms::field_row(kBarField));
  v_.AREA_COLUMN = static_cast<uint8_t>(forms::field_column(kBarField));
  v_.HAVE_RECORDS = 1;
  CACHE(key_, 0.25);
  if (ACTION() == action::kPick) {
    v_.TARGET_POINTER = POINTER(file_);
    if (v_.TARGET_POINTER == 0) {
      SET(key_, key_);
      NEXT(file_);
      v_.TARGET_POINTER = POINTER(file_);
    }
    LOCATE_RECORD();
  } else {
    v_.SELECTED_ROW = 1;
    SHOW_FIRST_PAGE();
  }
}

bool ScrollingList::bar_actions(int key) {
  if (rows() == 0) {
    empty_page_add();
    return true;
  }
  if (m_.bar_key && !m_.bar_key(*this, key)) return true;
  switch (key) {
    case keys::kEnter:
    case keys::kCtrlEnter:
      FETCH_ROW_RECORD();
      if (ACTION() == action::kPick && key == keys::kEnter) {
        ACTION() = action::kNone;
        return false;
      }
      if (!m_.change_form) return true;
      if (record_read(error_code())) {
        ACTION() = action::kChange;
        call_form();
        if (ACTION() != action::kNone) return true;
      }
      v_.TARGET_POINTER = POINTER(file_);
      LOCATE_RECORD();
      return true;
    case keys::kDel:
      if (!m_.delete_form) return true;
      FETCH_ROW_RECORD();
      if (!record_read(error_code())) return true;
      ACTION() = action::kDelete;
      call_form();
      if (ACTION() == action::kNone) REDRAW_PAGE();
      return true;
    case keys::kIns:
      if (m_.insert_adds) add_from_insert();
      return true;
    case keys::kDown:
      READY_NEXT();
      READ_NEXT_ROW();
      if (v_.ROW_FOUND) {
        scroll_one(forms::field_height(kBarField));
        get_list_entry(v_.PAGE_TABLE, static_cast<long>(rows()));
        ROW_TO_SCREEN();
      }
      return true;
    case keys::kPgDn:
      READY_NEXT();
      PAGE_DOWN();
      return true;
    case keys::kCtrlPgDn:
      SHOW_LAST_PAGE();
      v_.SELECTED_ROW = static_cast<uint8_t>(rows());
      return true;
    case keys::kUp:
      READY_PREV();
      READ_PREV_ROW();
      if (v_.ROW_FOUND) {
        scroll_one(-forms::field_height(kBarField));
        get_list_entry(v_.PAGE_TABLE, 1);
        ROW_TO_SCREEN();
      }
      return true;
    case keys::kPgUp:
      READY_PREV();
      PAGE_UP();
      return true;
    case keys::kCtrlPgUp:
      SHOW_FIRST_PAGE();
      v_.SELECTED_ROW = 1;
      return true;
    default:
      return true;
  }
}

// A list that opens empty, or becomes empty, offers the add form at once; when that adds
// nothing the list closes through the exit field.
void ScrollingList::empty_page_add() {
  clear_for_add();
  call_form();
  v_.TARGET_POINTER = POINTER(file_);
  SHOW_FIRST_PAGE();
  if (rows() == 0) {
    v_.HAVE_RECORDS = 0;
    forms::select_field(kExitField);
  }
}

void ScrollingList::add_from_insert() {
  clear_for_add();
  call_form();
  if (ACTION() != action::kNone) return;
  v_.TARGET_POINTER = POINTER(file_);
  LOCATE_RECORD();
}

void ScrollingList::clear_for_add() {
  clear_variable(file_);
  ACTION() = action::kAdd;
  GET(file_, 0);
}

void ScrollingList::call_form() {
  if (m_.form) m_.form();
}

bool ScrollingList::page_shows_nothing() {
  if (!m_.row_shows_nothing) return false;
  for (std::size_t i = 1; i <= rows(); ++i) {
    get_list_entry(v_.PAGE_TABLE, static_cast<long>(i));
    if (!m_.row_shows_nothing()) return false;
  }
  return true;
}

void ScrollingList::scroll_one(int n) {
  forms::scroll_area(v_.AREA_ROW, v_.AREA_COLUMN, m_.page_rows, m_.area_columns, n);
}

// ---- The routines ----

// After a delete: from the first row's record, or from the entry after it when that is the
// record just deleted.
void ScrollingList::REDRAW_PAGE() {
  get_list_entry(v_.PAGE_TABLE, 1);
  KEY_FROM_ROW();
  SET(key_, key_, v_.ROW_POINTER);
  free_list(v_.PAGE_TABLE);
  PAGE_DOWN();
}

void ScrollingList::SHOW_FIRST_PAGE() {
  forms::blank_area(v_.AREA_ROW, v_.AREA_COLUMN, m_.page_rows, m_.area_columns);
  free_list(v_.PAGE_TABLE);
  SET(key_);
  for (int i = 0; i < m_.page_rows; ++i) {
    READ_NEXT_ROW();
    if (!v_.ROW_FOUND) break;
  }
  v_.SELECTED_ROW = 1;
  DRAW_PAGE();
}

void ScrollingList::SHOW_LAST_PAGE() {
  const uint8_t noted = v_.SELECTED_ROW;
  forms::blank_area(v_.AREA_ROW, v_.AREA_COLUMN, m_.page_rows, m_.area_columns);
  free_list(v_.PAGE_TABLE);
  SET(key_);
  for (int i = 0; i < m_.page_rows; ++i) {
    READ_PREV_ROW();
    if (!v_.ROW_FOUND) break;
  }
  v_.SELECTED_ROW = noted;
  DRAW_PAGE();
}

// With no target, the first record at or after the buffer's key value becomes the target;
// the SKIP lets PAGE_DOWN read it again.
void ScrollingList::LOCATE_RECORD() {
  SET(key_, key_, v_.TARGET_POINTER);
  if (v_.TARGET_POINTER == 0) {
    NEXT(file_);
    v_.TARGET_POINTER = POINTER(file_);
    SKIP(file_, -1);
  }
  free_list(v_.PAGE_TABLE);
  PAGE_DOWN();
}

// From an empty table a page that runs into the end becomes the last page instead, so a page
// is short only when the file holds fewer records than a page.
void ScrollingList::PAGE_DOWN() {
  const std::size_t rows_before = rows();
  for (int i = 0; i < m_.page_rows; ++i) {
    READ_NEXT_ROW();
    if (!v_.ROW_FOUND) {
      if (rows_before == 0) {
        SHOW_LAST_PAGE();
        return;
      }
      break;
    }
  }
  DRAW_PAGE();
}

void ScrollingList::READY_NEXT() {
  get_list_entry(v_.PAGE_TABLE, static_cast<long>(rows()));
  KEY_FROM_ROW();
  SET(key_, key_, v_.ROW_POINTER);
  NEXT(file_);
}

// The page keeps at most PAGE_ROWS rows: the top row goes once a row more is appended. The
// read at a position below 1 fails, by design, while the table is smaller.
void ScrollingList::READ_NEXT_ROW() {
  v_.ROW_FOUND = 0;
  if (EOF_(file_)) return;
  // A read that fails without reaching the end (a damaged file) gives no row.
  if (!record_read(NEXT(file_))) return;
  v_.ROW_FOUND = 1;
  ROW_FROM_RECORD();
  add_list_entry(v_.PAGE_TABLE);
  get_list_entry(v_.PAGE_TABLE, static_cast<long>(rows()) - m_.page_rows);
  delete_list_entry(v_.PAGE_TABLE);
}

void ScrollingList::PAGE_UP() {
  for (int i = 0; i < m_.page_rows; ++i) {
    READ_PREV_ROW();
    if (!v_.ROW_FOUND) break;
  }
  DRAW_PAGE();
}

void ScrollingList::READY_PREV() {
  get_list_entry(v_.PAGE_TABLE, 1);
  KEY_FROM_ROW();
  SET(key_, key_, v_.ROW_POINTER);
  PREVIOUS(file_);
}

void ScrollingList::READ_PREV_ROW() {
  v_.ROW_FOUND = 0;
  if (BOF(file_)) return;
  if (!record_read(PREVIOUS(file_))) return;
  v_.ROW_FOUND = 1;
  ROW_FROM_RECORD();
  add_list_entry(v_.PAGE_TABLE, 1);
  get_list_entry(v_.PAGE_TABLE, static_cast<long>(m_.page_rows) + 1);
  delete_list_entry(v_.PAGE_TABLE);
}

// Rows of the list area below the last row are left as they are. Ends by clearing the record
// buffer, so a caller cannot take a drawn page's last record for a pick.
void ScrollingList::DRAW_PAGE() {
  const uint8_t noted_before = v_.SELECTED_ROW;
  uint8_t noted = noted_before;
  const std::size_t n = rows();
  for (std::size_t i = 1; i <= n; ++i) {
    v_.SELECTED_ROW = static_cast<uint8_t>(i);
    get_list_entry(v_.PAGE_TABLE, static_cast<long>(i));
    ROW_TO_SCREEN();
    if (v_.TARGET_POINTER != 0 && v_.ROW_POINTER == v_.TARGET_POINTER)
      noted = static_cast<uint8_t>(i);
  }
  v_.SELECTED_ROW = noted;
  v_.TARGET_POINTER = 0;
  clear_variable(file_);
}

void ScrollingList::ROW_FROM_RECORD() {
  if (m_.row_from_record) m_.row_from_record();
  v_.ROW_POINTER = POINTER(file_);
}

void ScrollingList::KEY_FROM_ROW() {
  if (m_.key_from_row) m_.key_from_row();
}

void ScrollingList::ROW_TO_SCREEN() { forms::display_row(); }

void ScrollingList::FETCH_ROW_RECORD() {
  get_list_entry(v_.PAGE_TABLE, v_.SELECTED_ROW);
  // The user learns that the memo is lost before a form shows it blank.
  if (GET(file_, v_.ROW_POINTER) == kMemoDamaged) {
    forms::stop_with_message(std::string(file_.decl().name) + ": " + error_text());
  }
}

}  // namespace tmb::shared
