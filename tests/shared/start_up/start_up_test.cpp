// The opening of a file at start and the key rebuild, on a cemetery file in memory: what each
// answer does with a missing file, a missing key file and a file that cannot be opened.
#include "shared/start_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/runtime.h"
#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "platform/screen/cell.h"
#include "platform/storage/memory_storage.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/records.h"
#include "shared/session.h"

namespace tmb::shared {
namespace {

using screen::attribute;
using terminal::ScriptedTerminal;

// Keeps row 25, text and first attribute, each time it changed when the display was shown.
class RowTerminal : public ScriptedTerminal {
 public:
  struct Line {
    std::string text;
    uint8_t attr;
  };
  void present(const screen::Grid& grid, const screen::Cursor& cursor) override {
    ScriptedTerminal::present(grid, cursor);
    Line line{trimmed(row_text(25)), attribute_at(25, 1)};
    if (lines.empty() || lines.back().text != line.text) lines.push_back(line);
  }
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Line& l : lines) out.push_back(l.text);
    return out;
  }
  bool shows(const std::string& text) const {
    for (int r = 1; r <= screen::kRows; ++r) {
      if (row_text(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<Line> lines;
};

enum class Disk { kMissing, kKeysMissing, kReadOnly, kWhole };

const RebuildColours kRebuild{.during = {screen::kBlack, screen::kLightGrey},
                              .after = {screen::kLightGrey, screen::kBlack}};

// A cemetery file in memory, in the state a case asks for, on a terminal of its own.
struct CemeteryDisk {
  storage::MemoryStorage storage;
  LocDatRecord LDT;
  records::File LOC_DAT{loc_dat_decl(), LDT.bytes(), options()};
  RowTerminal term;
  shared::ProgramSession session{term};

  records::FileOptions options() {
    records::FileOptions o;
    o.storage = &storage;
    return o;
  }

  void prepare(Disk disk) {
    if (disk == Disk::kMissing) return;
    ASSERT_EQ(records::CREATE(LOC_DAT), 0) << records::error_detail();
    LDT.CEMT_ID_NUM = "12";
    LDT.CEMT_NAME = "ST MARY";
    ASSERT_EQ(records::ADD(LOC_DAT), 0) << records::error_detail();
    ASSERT_EQ(records::CLOSE(LOC_DAT), 0);
    if (disk == Disk::kKeysMissing) {
      for (const std::string& name : storage.names()) {
        if (name.find(".K") != std::string::npos) {
          ASSERT_TRUE(storage.remove(name).ok()) << name;
        }
      }
    }
    if (disk == Disk::kReadOnly) storage.set_read_only("LOC_DAT.DAT", true);
  }
};

TEST(StartUpTest, EachAnswerTakesItsErrorAndTheRestHalt) {
  struct Case {
    const char* what;
    Disk disk;
    OpenAnswers answers;
    bool opened;
    uint32_t records;                 // when opened
    std::vector<std::string> row_25;  // the row's lines in turn
    std::string halt;                 // empty: no halt box
  };
  const Case cases[] = {
      {"a whole file", Disk::kWhole, {}, true, 1, {"OPENING FILE: LOC_DAT"}, ""},
      {"missing, created",
       Disk::kMissing,
       {.create_when_missing = true},
       true,
       0,
       {"OPENING FILE: LOC_DAT"},
       ""},
      {"missing, never created",
       Disk::kMissing,
       {.rebuild = kRebuild},
       false,
       0,
       {"OPENING FILE: LOC_DAT"},
       "LOC_DAT: FILE NOT FOUND"},
      {"keys missing, rebuilt",
       Disk::kKeysMissing,
       {.rebuild = kRebuild},
       true,
       1,
       {"OPENING FILE: LOC_DAT", "REBUILDING KEY FILES FOR LOC_DAT", ""},
       ""},
      {"keys missing, no rebuild asked",
       Disk::kKeysMissing,
       {.create_when_missing = true},
       false,
       0,
       {"OPENING FILE: LOC_DAT"},
       "LOC_DAT: KEY FILE MUST BE REBUILT"},
      {"read-only, whatever is answered",
       Disk::kReadOnly,
       {.create_when_missing = true, .rebuild = kRebuild},
       false,
       0,
       {"OPENING FILE: LOC_DAT"},
       "LOC_DAT: FILE OPENED READ-ONLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CemeteryDisk t;
    t.prepare(c.disk);
    RowTerminal& term = t.term;
    records::File& LOC_DAT = t.LOC_DAT;
    // The halt box comes back after every Enter; the keys running out ends the run there.
    term.press({"Enter", "C-Enter"});
    const auto end = term.run([&] { open_at_start(LOC_DAT, c.answers); });
    EXPECT_EQ(end, c.halt.empty() ? ScriptedTerminal::RunEnd::kReturned
                                  : ScriptedTerminal::RunEnd::kKeysRanOut)
        << term.keys_read();
    if (!c.halt.empty()) {
      EXPECT_EQ(term.keys_left(), 0u) << "every Enter shows the box again";
      EXPECT_TRUE(term.shows(c.halt)) << c.halt;
    }
    EXPECT_EQ(term.texts(), c.row_25);
    EXPECT_EQ(LOC_DAT.is_open(), c.opened);
    if (c.opened) {
      EXPECT_EQ(LOC_DAT.record_count(), c.records);
    }
  }
}

TEST(StartUpTest, RebuildShowsItsNoticeInItsColoursAndLeavesTheOtherSetting) {
  CemeteryDisk t;
  t.prepare(Disk::kKeysMissing);
  RowTerminal& term = t.term;
  records::File& LOC_DAT = t.LOC_DAT;
  LocDatRecord& LDT = t.LDT;
  forms::set_colours(screen::kLightGrey, screen::kBlue);
  ASSERT_EQ(term.run([&] { open_at_start(LOC_DAT, {.rebuild = kRebuild}); }),
            ScriptedTerminal::RunEnd::kReturned);
  ASSERT_EQ(term.lines.size(), 3u);
  EXPECT_EQ(term.lines[0].attr, attribute(screen::kLightGrey, screen::kBlue))
      << "the colours in force";
  EXPECT_EQ(term.lines[1].attr, attribute(screen::kBlack, screen::kLightGrey)) << "the notice";
  EXPECT_EQ(term.lines[2].attr, attribute(screen::kLightGrey, screen::kBlack)) << "blanked after";
  EXPECT_EQ(forms::current().display().colours_override(), kRebuild.after);
  // The keys are whole again: the cemetery is found by its identifier.
  LDT.CEMT_ID_NUM = "12";
  EXPECT_EQ(records::GET(LOC_DAT, LOC_DAT.key("ID_KEY")), 0) << records::error_detail();
  EXPECT_EQ(LDT.CEMT_NAME.str(), "ST MARY");
}

TEST(StartUpTest, CentredRowPutsTheOddBlankBeforeTheText) {
  RowTerminal term;
  shared::ProgramSession session(term);
  const struct {
    std::string text;
    std::size_t before;
  } cases[] = {
      {"AB", 39}, {"ABC", 39}, {"", 80}, {std::string(80, 'X'), 0}, {std::string(85, 'X'), 0}};
  for (const auto& c : cases) {
    show_centred_row(25, c.text);
    const std::string row = term.row_text(25);
    ASSERT_EQ(row.size(), 80u) << c.text;
    EXPECT_EQ(row.find_first_not_of(' ') == std::string::npos ? 80 : row.find_first_not_of(' '),
              c.before)
        << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tmb::shared
