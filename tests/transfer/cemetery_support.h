// A fresh transfer program on a scripted terminal for each test of the master cemetery list
// and form and of the transfer questions, with its files in memory: the master set's CEM_LOC
// and the data disk's LOC_DAT, both created empty.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/records/file.h"
#include "platform/screen/cell.h"
#include "platform/storage/memory_storage.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/session.h"
#include "tests/support/program_support.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using testing_support::End;
using testing_support::RecordingTerminal;

// A kept screen read back: text (UTF-8) and attributes, rows and columns from 1.
struct Shot {
  const screen::Grid& grid;

  std::string text(int row, int column, int width) const {
    return testing_support::text_of(grid, row, column, width);
  }
  uint8_t attr(int row, int column) const { return testing_support::attr_of(grid, row, column); }
  bool shows(std::string_view s) const {
    for (int r = 1; r <= screen::kRows; ++r)
      if (text(r, 1, screen::kColumns).find(s) != std::string::npos) return true;
    return false;
  }
  // The screen place of (1, 1) of the window whose row `row` shows `title` from `column`;
  // {0, 0} when none does.
  std::pair<int, int> window(std::string_view title, int row, int column) const {
    const int w = static_cast<int>(title.size());
    for (int r = 1; r <= screen::kRows; ++r)
      for (int c = 1; c + w - 1 <= screen::kColumns; ++c)
        if (text(r, c, w) == title) return {r - row + 1, c - column + 1};
    return {0, 0};
  }
};

// One master cemetery as stored.
struct Stored {
  int32_t id;
  std::string name;
  int32_t last_add;
  std::string location;
  bool operator==(const Stored&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Stored& s) {
  return os << "{" << s.id << ", \"" << s.name << "\", " << s.last_add << ", \"" << s.location
            << "\"}";
}

class MasterCemeteryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program.CLC_FILE_NAME = "ABC_L.DAT";
    program.LDT_FILE_NAME = "DISK/LOC_DAT.DAT";
    program.DEST_DESC = "COUNTY RECORDS";
    ASSERT_EQ(records::CREATE(program.CEM_LOC), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    // The main menu has alerted these before any transfer, and a called procedure keeps them.
    forms::alert_keys(keys::kCtrlEsc);
    forms::alert_keys(keys::kCtrlEnter);
  }

  // Adds a master cemetery; returns its record number. The buffer is left cleared and the file
  // without a current record.
  int32_t add_master(int32_t id, std::string_view name, int32_t last_add = 0,
                     std::string_view location = "") {
    records::clear_variable(program.CEM_LOC);
    program.CLC.CEMT_ID_NUM = id;
    program.CLC.CEMT_NAME = name;
    program.CLC.LAST_ADD = last_add;
    program.CLC.LOCATION_DAT = location;
    EXPECT_EQ(records::ADD(program.CEM_LOC), 0) << id << ": " << records::error_text();
    const int32_t at = records::POINTER(program.CEM_LOC);
    no_current_master();
    return at;
  }
  void no_current_master() {
    records::GET(program.CEM_LOC, 0);
    records::clear_variable(program.CEM_LOC);
  }
  // Finds a master cemetery by identifier and makes it current, as the transfer does before it
  // asks DUP_CEMT.
  void look_up_master(int32_t id) {
    program.CLC.CEMT_ID_NUM = id;
    ASSERT_EQ(records::GET(program.CEM_LOC, program.CLC_ID_KEY), 0) << id;
  }
  void add_laptop(std::string_view id, std::string_view name) {
    records::clear_variable(program.LOC_DAT);
    program.LDT.CEMT_ID_NUM = id;
    program.LDT.CEMT_NAME = name;
    ASSERT_EQ(records::ADD(program.LOC_DAT), 0) << "[" << id << "]: " << records::error_text();
  }

  // Every master cemetery in CLC:ID_KEY order, read back from the file; the buffer and the
  // current record are lost.
  std::vector<Stored> stored() {
    std::vector<Stored> out;
    records::SET(program.CLC_ID_KEY);
    while (records::NEXT(program.CEM_LOC) == 0)
      out.push_back({program.CLC.CEMT_ID_NUM, program.CLC.CEMT_NAME.str(), program.CLC.LAST_ADD,
                     program.CLC.LOCATION_DAT.str()});
    return out;
  }

  End run(const std::function<void()>& procedure) {
    return testing_support::run_on(term, procedure);
  }

  Shot shot(std::size_t i) const { return Shot{term.shots().at(i)}; }
  Shot last_shot() const { return Shot{term.shots().back()}; }
  std::string keys() const { return "keys: " + term.keys_read(); }

  storage::MemoryStorage disk;
  RecordingTerminal term;
  shared::ProgramSession session{term};
  Tmbxfer program{records::FileOptions{&disk, {}}};
};

}  // namespace tmb::transfer
