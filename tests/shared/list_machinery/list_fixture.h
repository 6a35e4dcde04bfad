// A list over a cemetery file in memory, with the cemetery list's layout at the top left of
// the display, a form double that does what each test asks, and a terminal that keeps the
// screen as it stood before every key the list read.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/records/file.h"
#include "platform/storage/memory_storage.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/list_machinery.h"
#include "shared/records.h"
#include "shared/session.h"

namespace tmb::shared {

// Keeps the screen as it was each time a key was waited for.
class SnapshotTerminal : public terminal::ScriptedTerminal {
 public:
  int read_key(int timeout_ms) override {
    if (timeout_ms < 0) snapshots.push_back(grid());
    return ScriptedTerminal::read_key(timeout_ms);
  }
  std::vector<screen::Grid> snapshots;
};

struct CemeteryRow {
  Text<4> ID;
  Text<30> NAME;
  Num32 ROW_POINTER;
};

// Identifier number i: C01, C02, ... so that text order is number order.
inline std::string id_of(int i) { return (i < 10 ? "C0" : "C") + std::to_string(i); }

class ListTest : public ::testing::Test {
 protected:
  static constexpr int kFirstListRow = 5;  // display row of list row 1

  storage::MemoryStorage storage;
  LocDatRecord LDT;
  records::File LOC_DAT{loc_dat_decl(), LDT.bytes(), options()};
  records::Key& ID_KEY = LOC_DAT.key("ID_KEY");
  int16_t ACTION = 0;
  Text<30> MESSAGE;
  CemeteryRow row;
  ListVariables vars{row};
  SnapshotTerminal term;
  shared::ProgramSession session{term};
  uint8_t page_rows = 8;

  // What the form double does; it sees ACTION and the buffer as the list gave them.
  std::function<void()> on_form;
  std::vector<int> form_actions;       // ACTION at each call of the form
  std::vector<int32_t> form_pointers;  // POINTER at each call
  std::vector<std::string> form_ids;   // the buffer's identifier at each call
  int rows_read = 0;                   // ROW_FROM_RECORD calls

  records::FileOptions options() {
    records::FileOptions o;
    o.storage = &storage;
    return o;
  }

  void SetUp() override { ASSERT_EQ(records::CREATE(LOC_DAT), 0) << records::error_detail(); }

  // Adds one cemetery; returns its record number.
  int32_t add(const std::string& id, const std::string& name = "") {
    records::clear_variable(LOC_DAT);
    LDT.CEMT_ID_NUM = id;
    LDT.CEMT_NAME = name.empty() ? "CEMETERY " + id : name;
    EXPECT_EQ(records::ADD(LOC_DAT), 0) << id << ": " << records::error_detail();
    return records::POINTER(LOC_DAT);
  }
  // Cemeteries C01 .. C<n>; their record numbers.
  std::vector<int32_t> add_numbered(int n) {
    std::vector<int32_t> recnos;
    for (int i = 1; i <= n; ++i) recnos.push_back(add(id_of(i)));
    return recnos;
  }

  // As a caller leaves the file after a failed look-up: no current record, a blank buffer.
  void no_current_record() {
    records::GET(LOC_DAT, 0);
    records::clear_variable(LOC_DAT);
  }

  // The form double's change: the identifier becomes `id`, and ACTION 0 is left as a form
  // that wrote leaves it.
  void change_to(const std::string& id) {
    on_form = [this, id] {
      if (ACTION != 2) return;
      LDT.CEMT_ID_NUM = id;
      ASSERT_EQ(records::PUT(LOC_DAT), 0) << id << ": " << records::error_detail();
      ACTION = 0;
    };
  }
  // The identifiers of a page: those given, then blank rows.
  std::vector<std::string> shown_ids(std::vector<std::string> ids_on_page) const {
    while (ids_on_page.size() < page_rows) ids_on_page.push_back("");
    return ids_on_page;
  }

  FormProgram program() {
    return {ACTION, MESSAGE, [] {}};
  }

  ListMember member() {
    ListMember m;
    m.file = &LOC_DAT;
    m.key = &ID_KEY;
    m.page_rows = page_rows;
    m.area_columns = 37;
    m.row_from_record = [this] {
      ++rows_read;
      row.ID = LDT.CEMT_ID_NUM;
      row.NAME = LDT.CEMT_NAME;
    };
    m.key_from_row = [this] { LDT.CEMT_ID_NUM = row.ID; };
    m.form = [this] {
      form_actions.push_back(ACTION);
      form_pointers.push_back(records::POINTER(LOC_DAT));
      form_ids.push_back(LDT.CEMT_ID_NUM.str());
      if (on_form) on_form();
    };
    return m;
  }

  forms::Screen screen() {
    return forms::Screen(page_rows + 5, 39)
        .at(1, 1)
        .box()
        .rule(3)
        .text(2, 13, "SELECT CEMETERY")
        .text(4, 3, "ID  NAME")
        .placeholder(4, 11)
        .placeholder(4, 11)
        .repeat(kFirstListRow, page_rows, vars.SELECTED_ROW)
        .display(kFirstListRow, 3, row.ID)
        .display(kFirstListRow, 8, row.NAME)
        .selection_bar(2, 37)
        .end_repeat();
  }

  // Runs the list over `keys`; true when it returned, false when it waited for more keys.
  bool run(std::initializer_list<std::string_view> keys, ListMember m) {
    term.press(keys);
    ScrollingList list(program(), std::move(m), vars);
    return term.run([&] { list.run(screen()); }) == terminal::ScriptedTerminal::RunEnd::kReturned;
  }
  bool run(std::initializer_list<std::string_view> keys) { return run(keys, member()); }
  bool run_keys(const std::vector<std::string>& keys) {
    for (const auto& k : keys) term.press(k);
    return run({}, member());
  }

  // The identifiers shown on the list rows of a screen, "" for a blank row.
  std::vector<std::string> page(const screen::Grid& g) const {
    std::vector<std::string> ids;
    for (int i = 0; i < page_rows; ++i) {
      std::string id;
      for (int c = 3; c < 7; ++c) id += static_cast<char>(g[kFirstListRow - 1 + i][c - 1].ch);
      while (!id.empty() && id.back() == ' ') id.pop_back();
      ids.push_back(id);
    }
    return ids;
  }
  // The list row under the bar on a screen, 0 when none is highlighted.
  int bar_row(const screen::Grid& g) const {
    const uint8_t plain = g[1][1].attr;  // the title row's colours
    for (int i = 0; i < page_rows; ++i)
      if (g[kFirstListRow - 1 + i][1].attr != plain) return i + 1;
    return 0;
  }
  // The screen before the n-th key read (from 0), and the last one.
  const screen::Grid& before_key(std::size_t n) const { return term.snapshots.at(n); }
  const screen::Grid& last() const { return term.snapshots.back(); }

  // Identifiers C<from> .. C<to>, then blanks up to the page size.
  std::vector<std::string> ids(int from, int to) const {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(id_of(i));
    while (out.size() < page_rows) out.push_back("");
    return out;
  }
};

// A test name from a case's description.
inline std::string test_name(const char* description) {
  std::string n;
  for (const char* p = description; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

// Joins a page for failure messages.
inline std::string shown(const std::vector<std::string>& ids) {
  std::string s;
  for (const auto& id : ids) s += (id.empty() ? "_" : id) + " ";
  return s;
}

}  // namespace tmb::shared
