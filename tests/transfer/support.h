// A fresh transfer program on a scripted terminal for each test, started in the "start"
// directory of a scratch tree (tests/support/program_support.h), with what its tests read
// off the screen and the files: the bars of the menu, the rows of the list of sets, the
// fields of the set form, the row-25 lines and the records of TMBPRO.DAT.
#pragma once

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/records/data_file.h"
#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "shared/records.h"
#include "shared/session.h"
#include "tests/support/program_support.h"
#include "transfer/master_records.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

namespace fs = std::filesystem;
using testing_support::attr_of;
using testing_support::End;
using testing_support::kBothFiles;
using testing_support::RecordingTerminal;
using testing_support::row_of;
using testing_support::run_on;
using testing_support::ScratchTree;
using testing_support::text_of;

inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// Besides the screens at key waits, row 25's lines as they were shown, each with the
// attribute of its first cell.
class TransferTerminal : public RecordingTerminal {
 public:
  struct Line {
    std::string text;
    uint8_t attr;
  };
  void present(const screen::Grid& grid, const screen::Cursor& cursor) override {
    RecordingTerminal::present(grid, cursor);
    Line line{trimmed(row_text(25)), attribute_at(25, 1)};
    if (row_25.empty() || row_25.back().text != line.text || row_25.back().attr != line.attr) {
      row_25.push_back(line);
    }
  }
  std::vector<std::string> row_25_texts() const {
    std::vector<std::string> out;
    for (const Line& l : row_25) {
      if (out.empty() || out.back() != l.text) out.push_back(l.text);
    }
    return out;
  }
  std::vector<Line> row_25;
};

// Where a text stands on a kept screen: row and column from 1.
inline std::optional<std::pair<int, int>> find_text(const screen::Grid& g,
                                                    const std::string& text) {
  for (int r = 1; r <= screen::kRows; ++r) {
    const std::string row = row_of(g, r);
    const std::size_t at = row.find(text);
    if (at == std::string::npos) continue;
    // Box characters take more than one byte: count characters, not bytes.
    int column = 1;
    for (std::size_t i = 0; i < at; ++i)
      column += (static_cast<uint8_t>(row[i]) & 0xC0) != 0x80 ? 1 : 0;
    return std::pair{r, column};
  }
  return std::nullopt;
}
inline bool shows(const screen::Grid& g, const std::string& text) {
  return find_text(g, text).has_value();
}

// The destination and source bars of the menu, trimmed; nullopt when the menu is not shown.
struct MenuBars {
  std::string dest;
  std::string src;
  friend bool operator==(const MenuBars&, const MenuBars&) = default;
  friend std::ostream& operator<<(std::ostream& os, const MenuBars& b) {
    return os << "{dest \"" << b.dest << "\", source \"" << b.src << "\"}";
  }
};
inline std::optional<MenuBars> menu_bars(const screen::Grid& g) {
  const auto at = find_text(g, "DESTINATION FILE");
  if (!at || !shows(g, "GENEALOGY CEMETERY DATA TRANSFER")) return std::nullopt;
  const auto [row, column] = *at;  // window column 11
  return MenuBars{trimmed(text_of(g, row + 1, column - 4, 25)),
                  trimmed(text_of(g, row + 3, column - 4, 25))};
}

// The list of sets as shown: each row's description (trimmed, blank rows left out) and the
// row under the bar (from 1; 0 when no row differs in colour).
struct SetRows {
  std::vector<std::string> rows;
  int bar = 0;
};
inline std::optional<SetRows> set_rows(const screen::Grid& g) {
  const auto at = find_text(g, "SELECT DESTINATION FILE NAME");
  if (!at) return std::nullopt;
  const auto [title_row, column] = *at;  // window row 2, column 3
  SetRows out;
  const uint8_t plain = attr_of(g, title_row, column);
  for (int i = 1; i <= 10; ++i) {
    const int row = title_row + 1 + i;
    std::string text = trimmed(text_of(g, row, column + 2, 25));
    if (!text.empty()) out.rows.push_back(std::move(text));
    if (attr_of(g, row, column - 1) != plain) out.bar = i;
  }
  return out;
}

// The set form's message line, set name and description, trimmed.
struct SetForm {
  std::string message;
  std::string name;
  std::string desc;
};
inline std::optional<SetForm> set_form(const screen::Grid& g) {
  const auto at = find_text(g, "UPDATE DATA FILE NAME");
  if (!at) return std::nullopt;
  const auto [row, column] = *at;  // window row 2, column 8
  return SetForm{trimmed(text_of(g, row + 2, column - 5, 30)),
                 trimmed(text_of(g, row + 4, column + 13, 6)),
                 trimmed(text_of(g, row + 6, column - 2, 25))};
}

// One TMBPRO record's 61 bytes, as the set form writes it.
inline std::string set_record(const std::string& name, const std::string& desc) {
  TmbproRecord r;
  r.D_NAME = name + "_D.DAT";
  r.L_NAME = name + "_L.DAT";
  r.R_NAME = name + "_R.DAT";
  r.DESC = desc;
  return std::string(reinterpret_cast<const char*>(r.bytes().data()), kTmbproRecordLength);
}

// The directory of sets in the start directory, written before the program runs.
inline void write_sets(const ScratchTree& tree,
                       std::initializer_list<std::pair<std::string, std::string>> sets) {
  TmbproRecord PRO;
  records::File file(tmbpro_decl(), PRO.bytes());
  const std::string name = tree.path("start/TMBPRO.DAT");
  file.name_from(name);
  ASSERT_EQ(records::CREATE(file), 0) << records::error_detail();
  for (const auto& [set, desc] : sets) {
    const std::string bytes = set_record(set, desc);
    std::copy(bytes.begin(), bytes.end(), PRO.bytes().begin());
    ASSERT_EQ(records::ADD(file), 0) << set << ": " << records::error_detail();
  }
  ASSERT_EQ(records::CLOSE(file), 0);
}

// The records of TMBPRO.DAT in the start directory, in the order of PRO:NAME_KEY. Read from
// the file's slots, since the program under test holds the file open (and locked).
inline std::vector<std::string> set_records(const ScratchTree& tree) {
  std::ifstream in(tree.path("start/TMBPRO.DAT"), std::ios::binary);
  if (!in) return {"cannot open TMBPRO.DAT"};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::size_t kHeader = records::DataFile::kHeaderSize;
  constexpr std::size_t kSlot = records::DataFile::kOwnBytes + kTmbproRecordLength;
  std::vector<std::string> out;
  for (std::size_t at = kHeader; at + kSlot <= bytes.size(); at += kSlot) {
    if (static_cast<uint8_t>(bytes[at]) == records::DataFile::kLive) {
      out.push_back(bytes.substr(at + records::DataFile::kOwnBytes, kTmbproRecordLength));
    }
  }
  const auto key = [](const std::string& r) { return upper(std::string_view(r).substr(0, 12)); };
  std::stable_sort(out.begin(), out.end(),
                   [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return out;
}

// An empty data disk, FIELDATA and LOC_DAT, in a directory of the tree.
inline void write_data_disk(const ScratchTree& tree, const std::string& dir) {
  shared::FieldataRecord FLD;
  shared::LocDatRecord LDT;
  records::File fieldata(shared::fieldata_decl(), FLD.bytes());
  records::File loc_dat(shared::loc_dat_decl(), LDT.bytes());
  const std::string fld_name = tree.path(dir + "/FIELDATA.DAT");
  const std::string ldt_name = tree.path(dir + "/LOC_DAT.DAT");
  fieldata.name_from(fld_name);
  loc_dat.name_from(ldt_name);
  ASSERT_EQ(records::CREATE(fieldata), 0) << records::error_detail();
  ASSERT_EQ(records::CREATE(loc_dat), 0) << records::error_detail();
}

// The three files of a set, empty, in the start directory.
inline void write_set_files(const ScratchTree& tree, const std::string& set) {
  CemtdataRecord CMT;
  CemLocRecord CLC;
  RemdexRecord RMX;
  records::File cemtdata(cemtdata_decl(), CMT.bytes());
  records::File cem_loc(cem_loc_decl(), CLC.bytes());
  records::File remdex(remdex_decl(), RMX.bytes());
  const std::string names[] = {tree.path("start/" + set + "_D.DAT"),
                               tree.path("start/" + set + "_L.DAT"),
                               tree.path("start/" + set + "_R.DAT")};
  cemtdata.name_from(names[0]);
  cem_loc.name_from(names[1]);
  remdex.name_from(names[2]);
  for (records::File* f : {&cemtdata, &cem_loc, &remdex}) {
    ASSERT_EQ(records::CREATE(*f), 0) << records::error_detail();
  }
}

// The files of a set called `name` as the start-up creates them.
inline std::vector<std::string> set_files(const std::string& name) {
  std::vector<std::string> out;
  for (const char* suffix : {"_D.DAT", "_D.K01", "_D.K02", "_D.K03", "_D.MEM", "_L.DAT", "_L.K01",
                             "_L.MEM", "_R.DAT", "_R.K01", "_R.K02", "_R.K03"}) {
    out.push_back(name + suffix);
  }
  return out;
}
inline const std::vector<std::string> kDirectoryFiles = {"TMBPRO.DAT", "TMBPRO.K01"};

inline std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  std::sort(out.begin(), out.end());
  return out;
}

class TransferTest : public testing_support::ProgramTest<Tmbxfer, TransferTerminal> {
 protected:
  End run_program() {
    return run([this] { program.TMBXFER(); });
  }

  // Past the opening screen, the path typed and confirmed.
  void start_with(const std::string& path) {
    term.press("x").type(path).press({"Enter", "C-Enter"});
  }

  // The declared names of the open files, in the program's order.
  std::vector<std::string> open_files() {
    std::vector<std::string> out;
    for (records::File* f : {&program.TMBPRO, &program.FIELDATA, &program.LOC_DAT,
                             &program.CEMTDATA, &program.CEM_LOC, &program.REMDEX}) {
      if (f->is_open()) out.emplace_back(f->decl().name);
    }
    return out;
  }
};

inline const std::vector<std::string> kAllSix = {"TMBPRO",   "FIELDATA", "LOC_DAT",
                                                 "CEMTDATA", "CEM_LOC",  "REMDEX"};

}  // namespace tmb::transfer
