// The free-space check, the disk-full notice and the change of data disk on the scripted
// terminal. The data disk is the scratch tree's start directory; a new disk is put in by
// replacing its files with those of a second directory while the disk-change window waits.
// The window beeps at every key but Ctrl-Enter, and a key rebuild at the change shows its line.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "shared/session.h"
#include "tests/field/support.h"

namespace tmb::field {
namespace {

using screen::attribute;

// Also runs an action just before a chosen key is read, and keeps row 25 of every screen
// presented.
class DiskTerminal : public RecordingTerminal {
 public:
  int read_key(int timeout_ms) override {
    // Only reads that wait without limit are counted, so a timed poll cannot set the action off
    // early. The count passes at_ once, which makes the action run a single time, and at_ = 0
    // never matches because the first read counts as 1.
    if (timeout_ms < 0 && ++reads_ == at_ && action_) action_();
    return RecordingTerminal::read_key(timeout_ms);
  }
  void present(const screen::Grid& grid, const screen::Cursor& cursor) override {
    // The row is taken after the base class has shown the grid, so it belongs to this screen.
    // Messages that come and go between two key reads are in no shot and can be found only here.
    ScriptedTerminal::present(grid, cursor);
    last_rows_.push_back(row_text(screen::kRows));
  }
  // Before the n-th key read from now.
  void before_key(int n, std::function<void()> action) {
    // n = 1 is the very next read: after 7 reads, n = 2 sets at_ to 9. There is one slot, so a
    // second call replaces the first action.
    at_ = reads_ + n;
    action_ = std::move(action);
  }
  const std::vector<std::string>& last_rows() const { return last_rows_; }

 private:
  int reads_ = 0;
  int at_ = 0;
  std::function<void()> action_;
  std::vector<std::string> last_rows_;
};

bool shows(const screen::Grid& g, const std::string& text) {
  for (int r = 1; r <= screen::kRows; ++r)
    if (row_of(g, r).find(text) != std::string::npos) return true;
  return false;
}

// The screen place of the first cell of `text`; {0, 0} when it is not shown.
std::pair<int, int> place_of(const screen::Grid& g, const std::string& text) {
  // The width compared is the byte length of the text, so it must be plain ASCII. Box characters
  // would ask for too many cells.
  for (int r = 1; r <= screen::kRows; ++r)
    for (int c = 1; c + static_cast<int>(text.size()) - 1 <= screen::kColumns; ++c)
      if (text_of(g, r, c, static_cast<int>(text.size())) == text) return {r, c};
  return {0, 0};
}

std::string centred_row(const std::string& text) {
  // An odd remainder goes to the left: 33 characters get (80 - 33 + 1) / 2 = 24 blanks before and
  // 23 after, while 32 characters get 24 on both sides.
  std::string line(static_cast<std::size_t>((80 - static_cast<int>(text.size()) + 1) / 2), ' ');
  line += text;
  line.resize(80, ' ');
  return line;
}

class Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    // The probe reads free_ at each call, so a test can change the free space in the middle of a
    // run.
    dos::set_free_space_probe([this](const std::string&) { return free_; });
  }
  // The probe holds a pointer to this fixture and must not outlive it.
  void TearDown() override { dos::set_free_space_probe({}); }

  End run(const std::function<void()>& procedure) { return run_on(term, procedure); }
  std::string keys() const { return "keys: " + term.keys_read(); }

  // A second disk in <root>/disk2 with one grave and one cemetery; `keys` false removes the
  // key files afterwards.
  // Key files not kept are removed, or with `damaged` kept with a byte of their header spoilt.
  void make_second_disk(bool with_files, bool keys, bool damaged = false) {
    const std::string dir = tree.path("disk2");
    std::filesystem::create_directories(dir);
    if (!with_files) return;
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    {
      Tmblt maker;
      ASSERT_EQ(records::CREATE(maker.FIELDATA), 0);
      maker.FLD.CEMETERY_NUM = " 12 ";
      maker.FLD.ADD_NUM = 1;
      maker.FLD.LAST_NAME = "STONE";
      maker.FLD.FIRST_NAME = "ADA";
      ASSERT_EQ(records::ADD(maker.FIELDATA), 0);
      ASSERT_EQ(records::CREATE(maker.LOC_DAT), 0);
      maker.LDT.CEMT_ID_NUM = " 12 ";
      maker.LDT.CEMT_NAME = "HILL";
      maker.LDT.LAST_ADD = 1;
      ASSERT_EQ(records::ADD(maker.LOC_DAT), 0);
    }
    std::filesystem::current_path(here);
    if (keys) return;
    for (const char* k : {"FIELDATA.K01", "FIELDATA.K02", "LOC_DAT.K01"}) {
      if (!damaged) {
        std::filesystem::remove(dir + "/" + k);
        continue;
      }
      std::fstream f(dir + "/" + k, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(40);
      f.put('\x5A');
    }
  }

  // Takes the disk in the drive out and puts the second one in, with `bytes` free.
  void swap_disk_before_key(int n, uint64_t bytes) {
    term.before_key(n, [this, bytes] {
      for (const auto& e : std::filesystem::directory_iterator(tree.path("start")))
        std::filesystem::remove(e.path());
      for (const auto& e : std::filesystem::directory_iterator(tree.path("disk2")))
        std::filesystem::copy_file(e.path(),
                                   tree.path("start") + "/" + e.path().filename().string());
      free_ = bytes;
    });
  }

  ScratchTree tree;
  DiskTerminal term;
  shared::ProgramSession session{term};
  Tmblt program;
  // One mebibyte is far above the 1000-byte limit, so the notice stays away unless a test lowers
  // this. An empty value means the space cannot be measured.
  std::optional<uint64_t> free_ = 1u << 20;
};

TEST_F(Disk, ThousandBytesAreEnoughAndLessGivesTheNotice) {
  struct Case {
    const char* what;
    std::optional<uint64_t> free;
    std::vector<std::string> keys;
    int32_t disk_full;
    int32_t free_bytes;
    int beeps;
  } cases[] = {
      {"1000 free", 1000, {}, 0, 1000, 0},
      {"999 free, Ctrl-Esc", 999, {"C-Esc"}, 1, 999, 1},
      {"no space, Ctrl-Esc", 0, {"C-Esc"}, 1, 0, 1},
      {"not measurable counts as full", std::nullopt, {"C-Esc"}, 1, -1, 1},
      {"2^31 bytes or more never look full", uint64_t{1} << 40, {}, 0, INT32_MAX, 0},
      {"other keys beep in the notice", 999, {"x", "Enter", "Esc", "Up", "F5", "C-Esc"}, 1, 999, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchTree scratch;
    DiskTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    fresh.DISK_FULL = 1 - c.disk_full;
    dos::set_free_space_probe([&c](const std::string&) { return c.free; });
    for (const std::string& k : c.keys) t.press(k);
    ASSERT_EQ(run_on(t, [&] { fresh.FREE_SPACE(); }), End::kReturned) << t.keys_read();
    EXPECT_EQ(fresh.DISK_FULL, c.disk_full);
    EXPECT_EQ(fresh.FREE_BYTES, c.free_bytes);
    EXPECT_EQ(t.beeps(), c.beeps) << t.keys_read();
    EXPECT_EQ(t.keys_left(), 0u) << t.keys_read();
    for (const screen::Grid& g : t.shots()) EXPECT_TRUE(shows(g, "THIS DATA DISK IS FULL!"));
  }
}

TEST_F(Disk, TheNoticeWindow) {
  free_ = 10;
  term.press("C-Esc");
  ASSERT_EQ(run([&] { program.FREE_SPACE(); }), End::kReturned) << keys();
  const screen::Grid& g = term.shots().back();
  const auto [row, col] = place_of(g, "THIS DATA DISK IS FULL!");
  ASSERT_GT(row, 0);
  const int top = row - 1, left = col - 9;  // the window's row 1, column 1
  EXPECT_EQ(
      text_of(g, top, left, 42), "╔" + [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(text_of(g, top + 3, left + 5, 31), "ALL YOU CAN DO IS VIEW, EDIT OR");
  EXPECT_EQ(text_of(g, top + 4, left + 7, 28), "DELETE RECORDS AT THIS TIME!");
  EXPECT_EQ(text_of(g, top + 6, left + 2, 38), "PRESS CTRL + ENTER TO CHANGE DATA DISK");
  EXPECT_EQ(text_of(g, top + 7, left + 9, 25), "OR CTRL + ESC TO CONTINUE");
  EXPECT_EQ(text_of(g, top + 2, left, 1), "╟");
  EXPECT_EQ(text_of(g, top + 5, left + 41, 1), "╢");
  EXPECT_EQ(attr_of(g, row, col), attribute(screen::kWhite, screen::kRed));
}

TEST_F(Disk, ANewDiskIsOpenedCreatedOrRebuiltAfterCtrlEnter) {
  struct Case {
    const char* what;
    bool files;
    bool keys;
    std::size_t graves, cemeteries;
    bool rebuilt;
    bool damaged = false;
  } cases[] = {
      {"an empty disk: both files created", false, false, 0, 0, false},
      {"a disk with its files", true, true, 1, 1, false},
      {"a disk whose key files are missing", true, false, 1, 1, true},
      {"a disk whose key files are damaged", true, false, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    make_second_disk(c.files, c.keys, c.damaged);
    free_ = 999;
    dos::set_free_space_probe([this](const std::string&) { return free_; });
    // The notice, then the disk-change window: every key but Ctrl-Enter beeps.
    term.press({"C-Enter", "Esc", "Up", "x", "C-Esc", "Enter", "C-Enter"});
    swap_disk_before_key(2, 5000);
    const int beeps = term.beeps();
    const std::size_t presents = term.last_rows().size();
    ASSERT_EQ(run([&] { program.FREE_SPACE(); }), End::kReturned) << keys();
    EXPECT_EQ(program.DISK_FULL, 0);
    EXPECT_EQ(term.beeps() - beeps, 6) << keys();
    const screen::Grid& waiting = term.shots().back();
    const auto [row, col] = place_of(waiting, "INSERT NEW DATA DISK IN DRIVE");
    ASSERT_GT(row, 0);
    EXPECT_EQ(text_of(waiting, row + 2, col, 29), "PRESS CTRL + ENTER WHEN READY");
    EXPECT_EQ(attr_of(waiting, row, col), attribute(screen::kYellow, screen::kBlue));

    EXPECT_EQ(tree.files("start"), kBothFiles);
    EXPECT_EQ(program.FIELDATA.record_count(), c.graves);
    EXPECT_EQ(program.LOC_DAT.record_count(), c.cemeteries);
    records::SET(program.NAME_KEY);
    EXPECT_EQ(records::NEXT(program.FIELDATA) == 0, c.graves == 1) << "the name key serves";
    program.LDT.CEMT_ID_NUM = " 12 ";
    EXPECT_EQ(records::GET(program.LOC_DAT, program.ID_KEY) == 0, c.cemeteries == 1);

    std::vector<std::string> during(term.last_rows().begin() + static_cast<long>(presents),
                                    term.last_rows().end());
    auto seen = [&](const std::string& text) {
      return std::find(during.begin(), during.end(), centred_row(text)) != during.end();
    };
    EXPECT_EQ(seen("REBUILDING KEY FILES FOR FIELDATA"), c.rebuilt);
    EXPECT_EQ(seen("REBUILDING KEY FILES FOR LOC_DAT"), c.rebuilt);
    EXPECT_EQ(term.row_text(25), std::string(80, ' ')) << "row 25 is blank afterwards";

    // After a rebuild later windows show light grey on blue instead of their own colours.
    term.press("Esc");
    ASSERT_EQ(run([&] { program.ENTER_LOC(); }), End::kReturned) << keys();
    const screen::Grid& form = term.shots().back();
    const auto [trow, tcol] = place_of(form, "UPDATE CEMETERY LOCATION DATA");
    ASSERT_GT(trow, 0);
    EXPECT_EQ(attr_of(form, trow, tcol), c.rebuilt ? attribute(screen::kLightGrey, screen::kBlue)
                                                   : attribute(screen::kWhite, screen::kBlue));
    forms::set_colours();
    std::filesystem::remove_all(tree.path("disk2"));
  }
}

TEST_F(Disk, TheSameDiskAfterCtrlEnterStaysFull) {
  free_ = 999;
  // The first Ctrl-Enter answers the notice, the second the disk-change window. Nothing was
  // exchanged, so 999 bytes are still free, and the return with no key left shows that the notice
  // does not open again.
  term.press({"C-Enter", "C-Enter"});
  ASSERT_EQ(run([&] { program.FREE_SPACE(); }), End::kReturned) << keys();
  EXPECT_EQ(program.DISK_FULL, 1);
  EXPECT_TRUE(program.FIELDATA.is_open());
  EXPECT_TRUE(program.LOC_DAT.is_open());
}

TEST_F(Disk, TheMenuOffersTheDiskChangeAndTheCemeteryEntry) {
  term.press({"Down", "Down", "Enter", "x", "C-Enter"});
  term.press({"Down", "Enter", "Esc", "C-Esc"});
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kReturned) << keys();
  const auto& shots = term.shots();
  // One shot per key makes nine: 0 to 2 the menu, 3 and 4 the disk-change window reading x and
  // Ctrl-Enter, 5 and 6 the menu again, 7 the cemetery form reading Esc, and 8 the menu that
  // Ctrl-Esc closes.
  ASSERT_EQ(shots.size(), 9u) << keys();
  EXPECT_TRUE(shows(shots[3], "INSERT NEW DATA DISK IN DRIVE"));
  EXPECT_TRUE(shows(shots[4], "INSERT NEW DATA DISK IN DRIVE"));
  EXPECT_FALSE(shows(shots[5], "INSERT NEW DATA DISK IN DRIVE"));
  EXPECT_TRUE(shows(shots[7], "CEMETARY ID NUMBER  :"));
  EXPECT_FALSE(shows(shots[8], "CEMETARY ID NUMBER  :"));
  // With plenty of space free no notice opens after the change, so its beep is missing from the
  // count.
  EXPECT_EQ(term.beeps(), 1) << "x in the disk-change window";
  EXPECT_TRUE(program.FIELDATA.is_open());
  EXPECT_EQ(program.ACTION, 0) << "the cemetery entry was left with Esc";
}

// The disk-change window over a disk holding both files, with room to spare.
class DiskChange : public FieldTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    dos::set_free_space_probe([](const std::string&) { return std::optional<uint64_t>(1u << 20); });
  }
  void TearDown() override { dos::set_free_space_probe({}); }
};

TEST_F(DiskChange, EveryKeyButCtrlEnterBeepsInTheDiskChangeWindow) {
  struct Case {
    const char* key;
  } cases[] = {{"F1"}, {"S-F1"}, {"Enter"}, {"C-Esc"}, {"Esc"}, {"Up"}, {"x"}};
  for (const Case& c : cases) {
    RecordingTerminal t;
    shared::ProgramSession s(t);
    forms::set_help_file("TMBLT.HLP");
    t.press({c.key, "C-Enter"});
    ASSERT_EQ(run_on(t, [&] { program.CHANGE_DISK(); }), End::kReturned)
        << c.key << ": " << t.keys_read();
    EXPECT_EQ(t.beeps(), 1) << c.key;
    ASSERT_EQ(t.shots().size(), 2u) << c.key;
    bool window_stays = false;
    for (int r = 1; r <= screen::kRows; ++r)
      window_stays =
          window_stays ||
          row_of(t.shots()[1], r).find("PRESS CTRL + ENTER WHEN READY") != std::string::npos;
    EXPECT_TRUE(window_stays) << c.key;
  }
}

// Keeps row 25, text and first cell's attribute, at every present.
class RowTerminal : public RecordingTerminal {
 public:
  void present(const screen::Grid& grid, const screen::Cursor& cursor) override {
    ScriptedTerminal::present(grid, cursor);
    rows_.push_back({row_text(screen::kRows), attribute_at(screen::kRows, 30)});
  }
  std::vector<std::pair<std::string, uint8_t>> rows_;
};

TEST_F(DiskChange, TheKeyRebuildShowsItsLineInGreyOnBlackAndLeavesRowTwentyFiveBlankInGreyOnBlue) {
  RowTerminal t;
  shared::ProgramSession s(t);
  std::filesystem::remove(tree.path("start/FIELDATA.K01"));
  t.press("C-Enter");
  ASSERT_EQ(run_on(t, [&] { program.CHANGE_DISK(); }), End::kReturned) << t.keys_read();
  const std::string line = "REBUILDING KEY FILES FOR FIELDATA";
  const std::string centred = std::string((80 - line.size() + 1) / 2, ' ') + line;
  bool seen = false;
  for (const auto& [text, attr] : t.rows_)
    if (trim_right(text) == centred) {
      seen = true;
      EXPECT_EQ(attr, attribute(screen::kLightGrey, screen::kBlack))
          << "the rebuild line's colours";
    }
  EXPECT_TRUE(seen) << "no rebuild line";
  ASSERT_FALSE(t.rows_.empty());
  EXPECT_EQ(t.rows_.back().first, std::string(80, ' '));
  EXPECT_EQ(t.rows_.back().second, attribute(screen::kLightGrey, screen::kBlue));
  EXPECT_TRUE(program.FIELDATA.is_open());
  forms::set_colours();
}

}  // namespace
}  // namespace tmb::field
