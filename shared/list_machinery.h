// The scrolling list machinery that every list procedure (`SEL_...`) of both programs stands
// on: one page of rows in memory, a selection bar over a repeat group, and the routines that
// move the page by positioning the file on the key at a row's record. A list never counts or
// loads its file, so it needs memory for one page whatever the file's size.
//
// A list procedure owns a row struct (its row columns, then `Num32 ROW_POINTER`) and a
// ListVariables bound to it, both kept in its program object so that they keep their values
// from one call to the next. Each call describes the member and runs the list:
//
//   ScrollingList list(form_program(), member, sel_cemetery_);  // member: file, key, form, ...
//   list.run(screen);                            // screen: fields 1 and 2, then the bar
//
// The member's screen must declare field 1 (the exit field) and field 2 (the relay field) as
// placeholders, then the selection bar as field 3 over a repeat group of `page_rows` rows whose
// index is the variables' SELECTED_ROW, with display fields bound to the row struct's shown
// columns.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms/declaration.h"
#include "platform/lists/list.h"
#include "platform/records/file.h"
#include "platform/text/fixed.h"
#include "shared/program.h"

namespace tmb::shared {

class ScrollingList;

// The variables a list procedure owns. PAGE_TABLE holds the visible page, top to bottom, and
// is bound to the row struct, through which every row is copied in and out.
struct ListVariables {
  template <class Row>
  explicit ListVariables(Row& row) : PAGE_TABLE(row), ROW_POINTER(row.ROW_POINTER) {}
  ListVariables(const ListVariables&) = delete;
  ListVariables& operator=(const ListVariables&) = delete;

  lists::List PAGE_TABLE;
  Num32& ROW_POINTER;        // record number of the row in the row struct
  uint8_t SELECTED_ROW = 0;  // page row under the bar, from 1: the repeat group's index
  uint8_t AREA_ROW = 0;      // the bar's place in the first list row, as blank_area takes it
  uint8_t AREA_COLUMN = 0;
  int32_t TARGET_POINTER = 0;  // record the next page is built at and the bar rests on; 0 none
  uint8_t ROW_FOUND = 0;       // whether the last READ_NEXT_ROW / READ_PREV_ROW read a record
  int32_t SAVED_ACTION = 0;    // ACTION as found at entry
  int32_t HAVE_RECORDS = 0;    // 0 once the add offered for an empty list left it empty
};

// What tells one list procedure from another.
struct ListMember {
  records::File* file = nullptr;
  records::Key* key = nullptr;
  uint8_t page_rows = 8;      // PAGE_ROWS; also AREA_ROWS
  uint8_t area_columns = 37;  // AREA_COLUMNS: the bar's width

  // Row columns from the record buffer into the row struct (ROW_POINTER is the machinery's).
  std::function<void()> row_from_record;
  // The key columns of the row struct back into the record buffer.
  std::function<void()> key_from_row;
  // The member's form for one record; it acts on ACTION kAdd, kChange or kDelete and leaves
  // kNone when it wrote.
  std::function<void()> form;

  // Enter outside pick mode and Ctrl-Enter open the change form; without it they only read
  // the row's record into the buffer.
  bool change_form = true;
  // Del opens the form to delete the row's record; without it Del does nothing.
  bool delete_form = true;
  // Ins opens the form to add a record.
  bool insert_adds = false;

  // Whether the row struct's shown columns all show blank. A page of nothing but such rows
  // gives the bar no row to rest on, so the bar completes without a key and the key code
  // left by an earlier input stands. Given this, the list then waits for a key itself: Esc
  // and Ctrl-Esc leave, Ins adds where the list offers it, F1 shows the help, and other keys
  // do nothing, so no stale key acts and no record the user cannot see is picked, changed or
  // deleted.
  std::function<bool()> row_shows_nothing;

  // Right after the screen opens, before the first page is built.
  std::function<void()> on_open;
  // At the relay field with any key but Esc, just before input moves on to the bar.
  std::function<void()> on_relay;
  // Every key that completes the bar on a page with rows, before the common actions; false
  // ends the cycle there, with input back on the bar.
  std::function<bool(ScrollingList&, int key)> bar_key;
};

class ScrollingList {
 public:
  // The field numbers of every list screen's skeleton.
  static constexpr int kExitField = 1;
  static constexpr int kRelayField = 2;
  static constexpr int kBarField = 3;

  // The list works on the program's ACTION: kPick asks for a pick.
  ScrollingList(FormProgram program, ListMember member, ListVariables& vars);

  // The whole list procedure: set-up, the input loop, and on leaving PAGE_TABLE freed. The
  // screen's window closes when it returns. ACTION is kNone after a pick, else as at entry.
  void run(forms::Screen screen);

  // ---- The routines, for the members' own keys ----
  void REDRAW_PAGE();
  void SHOW_FIRST_PAGE();
  void SHOW_LAST_PAGE();
  void LOCATE_RECORD();
  void PAGE_DOWN();
  void READY_NEXT();
  void READ_NEXT_ROW();
  void PAGE_UP();
  void READY_PREV();
  void READ_PREV_ROW();
  void DRAW_PAGE();
  void ROW_FROM_RECORD();
  void KEY_FROM_ROW();
  void ROW_TO_SCREEN();
  void FETCH_ROW_RECORD();

  ListVariables& vars() { return v_; }
  const ListMember& member() const { return m_; }

 private:
  void set_up();
  // False when the list is to be left.
  bool bar_actions(int key);
  void empty_page_add();
  void add_from_insert();
  void clear_for_add();
  void call_form();
  void scroll_one(int n);
  bool page_shows_nothing();
  std::size_t rows() const { return lists::list_count(v_.PAGE_TABLE); }
  int16_t& ACTION() { return p_.ACTION; }

  FormProgram p_;
  ListMember m_;
  ListVariables& v_;
  records::File& file_;
  records::Key& key_;
};

}  // namespace tmb::shared
