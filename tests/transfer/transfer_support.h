// A transfer program over files in memory, with a data disk and a master set open as the
// start-up leaves them, and helpers to fill the data disk and read the master set back.
//
// The scripted keys are read only where the program waits for one (the questions and the
// list); the run's looks at the keyboard find nothing unless `typed_at` puts a key there:
// typed_at[n] is the key the n-th look without waiting finds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/keys/key_names.h"
#include "platform/records/file.h"
#include "platform/storage/memory_storage.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/session.h"
#include "shared/soundex.h"
#include "tests/support/program_support.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

class RunTerminal : public terminal::ScriptedTerminal {
 public:
  // The progress window's counter and status line as each present showed them.
  void present(const screen::Grid& g, const screen::Cursor& c) override {
    ScriptedTerminal::present(g, c);
    if (text_at(8, 30, 17) == "PROCESSING RECORD")
      progress_.push_back(text_at(8, 48, 6) + "|" + text_at(10, 27, 29));
  }
  const std::vector<std::string>& progress() const { return progress_; }
  int read_key(int timeout_ms) override {
    if (timeout_ms != 0) {
      shots_.push_back(grid());
      if (at_wait) at_wait(grid());
      return ScriptedTerminal::read_key(timeout_ms);
    }
    ++looks_;
    if (at_look) at_look(looks_);
    const auto it = typed_at.find(looks_);
    return it == typed_at.end() ? keys::kNone : it->second;
  }
  std::map<int, int> typed_at;
  // Run at every wait for a key, with the screen as the wait shows it, before a key is taken.
  std::function<void(const screen::Grid&)> at_wait;
  // Run at every look without waiting, with its number from 1.
  std::function<void(int)> at_look;
  int looks() const { return looks_; }
  // The screens as they stood at each wait for a key.
  const std::vector<screen::Grid>& shots() const { return shots_; }

 private:
  int looks_ = 0;
  std::vector<screen::Grid> shots_;
  std::vector<std::string> progress_;
};

using testing_support::End;

// Every row of a kept screen, one after another.
inline std::string screen_text(const screen::Grid& g) {
  std::string all;
  for (int row = 1; row <= screen::kRows; ++row) all += testing_support::row_of(g, row) + "\n";
  return all;
}

struct MasterGrave {
  int32_t recno = 0;
  int32_t cemetery = 0;
  int32_t add_num = 0;
  std::string last, first;
  bool operator==(const MasterGrave&) const = default;
};
inline void PrintTo(const MasterGrave& g, std::ostream* os) {
  *os << "{#" << g.recno << " " << g.cemetery << "/" << g.add_num << " " << g.last << "," << g.first
      << "}";
}

struct NameEntry {
  std::string name, soundex;
  int32_t rec_num = 0;
  bool operator==(const NameEntry&) const = default;
};
inline void PrintTo(const NameEntry& e, std::ostream* os) {
  *os << "{'" << e.name << "' " << e.soundex << " #" << e.rec_num << "}";
}

inline records::FileOptions on(storage::Storage& s) {
  records::FileOptions o;
  o.storage = &s;
  return o;
}

// Names the five files as the start-up would: the data disk under DISK/, the set ABC.
inline void name_files(Tmbxfer& p) {
  p.SRC_PATH = "DISK/";
  p.FLD_FILE_NAME = "DISK/FIELDATA.DAT";
  p.LDT_FILE_NAME = "DISK/LOC_DAT.DAT";
  p.CMT_FILE_NAME = "ABC_D.DAT";
  p.CLC_FILE_NAME = "ABC_L.DAT";
  p.RMX_FILE_NAME = "ABC_R.DAT";
}

// Grave and cemetery writers for a data disk or master set open in `p`.
inline void add_grave(Tmbxfer& p, std::string_view id, int32_t add_num, std::string_view last,
                      std::string_view first = "", std::string_view remarks = "") {
  records::clear_variable(p.FIELDATA);
  p.FLD.CEMETERY_NUM = id;
  p.FLD.ADD_NUM = add_num;
  p.FLD.LAST_NAME = last;
  p.FLD.FIRST_NAME = first;
  p.FLD.SOUNDEX = shared::SOUNDEX(Text<30>(last));
  p.FLD.DAY_OF_BIRTH = " 1";
  p.FLD.MON_OF_BIRTH = "JAN";
  p.FLD.YR_OF_BIRTH = "1900";
  p.FLD.DAY_OF_DEATH = "31";
  p.FLD.MON_OF_DEATH = "DEC";
  p.FLD.YR_OF_DEATH = "1980";
  p.FLD.WAR_VETERAN = "WW1";
  p.FLD.REMARKS = remarks;
  ASSERT_EQ(records::ADD(p.FIELDATA), 0) << records::error_detail();
}

inline void add_cemetery(Tmbxfer& p, std::string_view id, std::string_view name,
                         std::string_view location) {
  records::clear_variable(p.LOC_DAT);
  p.LDT.CEMT_ID_NUM = id;
  p.LDT.CEMT_NAME = name;
  p.LDT.LOCATION_DAT = location;
  ASSERT_EQ(records::ADD(p.LOC_DAT), 0) << records::error_detail();
}

inline void add_master_cemetery(Tmbxfer& p, int32_t id, std::string_view name, int32_t last_add) {
  records::clear_variable(p.CEM_LOC);
  p.CLC.CEMT_ID_NUM = id;
  p.CLC.CEMT_NAME = name;
  p.CLC.LAST_ADD = last_add;
  ASSERT_EQ(records::ADD(p.CEM_LOC), 0) << records::error_detail();
}

// The master graves in CMT:CEMETERY_KEY order: the rebuilt key read through.
inline std::vector<MasterGrave> master_graves(Tmbxfer& p) {
  std::vector<MasterGrave> out;
  records::SET(p.CMT_CEMETERY_KEY);
  while (records::NEXT(p.CEMTDATA) == 0) {
    out.push_back({records::POINTER(p.CEMTDATA), p.CMT.CEMETERY_NUM, p.CMT.ADD_NUM,
                   p.CMT.LAST_NAME.str(), p.CMT.FIRST_NAME.str()});
  }
  return out;
}

// The name entries in the order they were added.
inline std::vector<NameEntry> name_entries(Tmbxfer& p) {
  std::vector<NameEntry> out;
  for (int32_t n = 1; records::GET(p.REMDEX, n) == 0; ++n) {
    out.push_back({std::string(p.RMX.NAME.view()), p.RMX.SOUNDEX.str(), p.RMX.REC_NUM});
  }
  return out;
}

// The master cemeteries by identifier: {id, name, last number}.
struct MasterCemetery {
  int32_t id = 0;
  std::string name;
  int32_t last_add = 0;
  std::string location;
  bool operator==(const MasterCemetery&) const = default;
};
inline void PrintTo(const MasterCemetery& c, std::ostream* os) {
  *os << "{" << c.id << " '" << c.name << "' last " << c.last_add << " '" << c.location << "'}";
}
inline std::vector<MasterCemetery> master_cemeteries(Tmbxfer& p) {
  std::vector<MasterCemetery> out;
  records::SET(p.CLC_ID_KEY);
  while (records::NEXT(p.CEM_LOC) == 0) {
    out.push_back(
        {p.CLC.CEMT_ID_NUM, p.CLC.CEMT_NAME.str(), p.CLC.LAST_ADD, p.CLC.LOCATION_DAT.str()});
  }
  return out;
}

class TransferTest : public ::testing::Test {
 protected:
  storage::MemoryStorage disk;
  RunTerminal term;
  shared::ProgramSession session{term};
  Tmbxfer program{on(disk)};

  void SetUp() override {
    name_files(program);
    for (records::File* f : {&program.FIELDATA, &program.LOC_DAT, &program.CEMTDATA,
                             &program.CEM_LOC, &program.REMDEX}) {
      ASSERT_EQ(records::CREATE(*f), 0) << f->decl().name;
    }
    forms::alert_keys(keys::kCtrlEsc);
    forms::alert_keys(keys::kCtrlEnter);
  }

  End run(const std::function<void()>& procedure) {
    return testing_support::run_on(term, procedure);
  }
  // TRANSFER with the delete question answered YES or NO, then `keys`.
  End transfer(bool delete_source, std::initializer_list<std::string_view> keys = {}) {
    if (delete_source) term.press("Left");
    term.press("Enter");
    term.press(keys);
    return run([&] { program.TRANSFER(); });
  }
  bool source_there() {
    return disk.contents("DISK/FIELDATA.DAT") != nullptr &&
           disk.contents("DISK/LOC_DAT.DAT") != nullptr;
  }
  std::string keys_read() const { return "keys: " + term.keys_read(); }
};

}  // namespace tmb::transfer
