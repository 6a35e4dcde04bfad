// A field program with both data files created in the scratch tree's start directory, and the
// readers the grave tests check the files with.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/keys/key_codes.h"
#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "platform/storage/fault_storage.h"
#include "shared/session.h"
#include "tests/field/support.h"

namespace tmb::field {

// What one grave holds, as stored.
struct StoredGrave {
  std::string id;  // the 4 identifier bytes
  int32_t number = 0;
  std::string last, first, soundex;
  std::string born, died;  // day, month and year as stored, side by side
  std::string war;
  int transfered = 0;
  std::string remarks;  // without trailing blanks

  std::string show() const {
    return "[" + id + "] #" + std::to_string(number) + " " + last + "/" + first + " (" + soundex +
           ") b[" + born + "] d[" + died + "] war[" + war + "] t" + std::to_string(transfered) +
           " r[" + remarks + "]";
  }
};

// The message line: the text centred in 30 characters.
inline std::string centred30(const std::string& text) {
  std::string line(static_cast<std::size_t>((30 - static_cast<int>(text.size()) + 1) / 2), ' ');
  line += text;
  line.resize(30, ' ');
  return line;
}

// Where a window without a fixed place was put: the screen place of its row 1, column 1.
struct Origin {
  int row = 0, column = 0;
  bool found() const { return row > 0; }
};

// The scripted keys as a typist gives them: quick (every queued key already waits, so a look
// at the waiting key sees the next one) or slow (no key is seen waiting).
class Typist : public RecordingTerminal {
 public:
  bool slow = false;
  std::function<void()> on_read;  // called at every look and every read of a key
  int read_key(int timeout_ms) override {
    if (on_read) on_read();
    if (timeout_ms == 0 && slow) return keys::kNone;
    return RecordingTerminal::read_key(timeout_ms);
  }
};

inline records::FileOptions files_on(storage::Storage& storage) {
  records::FileOptions options;
  options.storage = &storage;
  return options;
}

// The grave forms' titles and the cemetery list's, as the forms show them.
inline constexpr const char* kEntrTitle = "ENTER GRAVES DATA";
inline constexpr const char* kUpdTitle = "UPDATE GRAVES DATA";
inline constexpr const char* kListTitle = "SELECT CEMETERY";

// A place of a form and the text expected there.
struct Place {
  int row, column;
  std::string text;
};

class GraveTest : public ::testing::Test {
 protected:
  // Members go in this order so that the program closes its files before the tree goes.
  ScratchTree tree;
  Typist term;
  shared::ProgramSession session{term};
  storage::FaultStorage faults{storage::system_storage()};  // the real files, failing on request
  Tmblt program{files_on(faults)};

  End run(const std::function<void()>& procedure) { return run_on(term, procedure); }
  const screen::Grid& last_shot() const { return term.shots().back(); }
  std::string keys() const { return "keys: " + term.keys_read(); }
  End entr() {
    return run([&] { program.ENTR_GRAVES(); });
  }
  // The grave read by its record number (or a cleared buffer for an add), then the update
  // form called with `action`, as the list calls it.
  End upd(int32_t recno, int action) {
    return run([&] {
      if (recno != 0) {
        ASSERT_EQ(records::GET(program.FIELDATA, recno), 0) << records::error_text();
      } else {
        records::clear_variable(program.FIELDATA);
        records::GET(program.FIELDATA, 0);
      }
      program.ACTION = static_cast<int16_t>(action);
      program.UPD_GRAVES();
    });
  }
  int32_t full_grave() {
    records::clear_variable(program.FIELDATA);
    auto& f = program.FLD;
    f.CEMETERY_NUM = "12";
    f.ADD_NUM = 3;
    f.FIRST_NAME = "JOHN HENRY";
    f.LAST_NAME = "SMITH";
    f.DAY_OF_BIRTH = " 5";
    f.MON_OF_BIRTH = "JAN";
    f.YR_OF_BIRTH = "1900";
    f.DAY_OF_DEATH = "12";
    f.MON_OF_DEATH = "FEB";
    f.YR_OF_DEATH = "1970";
    f.WAR_VETERAN = "WW1";
    f.REMARKS = "SON *PETER*";
    EXPECT_EQ(records::ADD(program.FIELDATA), 0) << records::error_text();
    const int32_t recno = records::POINTER(program.FIELDATA);
    records::clear_variable(program.FIELDATA);
    return recno;
  }
  void expect_places(const screen::Grid& g, Origin o, const std::vector<Place>& places,
                     const char* form) {
    ASSERT_TRUE(o.found()) << form << " not on the screen";
    for (const auto& p : places) {
      int width = 0;  // screen columns: one for each character, however many bytes it takes
      for (const char ch : p.text) width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      EXPECT_EQ(at(g, o, p.row, p.column, width), p.text)
          << form << " at row " << p.row << ", column " << p.column;
    }
  }
  // ACTION as it stood at each key read, with the name of the window on top.
  std::vector<std::pair<bool, int>> lent;  // (cemetery list on the screen, ACTION)
  void watch_action() {
    term.on_read = [&] {
      lent.emplace_back(find_window(term.grid(), kListTitle, 13).found(), program.ACTION);
    };
  }
  std::string lent_text() const {
    std::string s;
    for (const auto& [list, action] : lent)
      s += (list ? "list:" : "form:") + std::to_string(action) + " ";
    return s;
  }

  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    plenty_of_space();
  }
  void TearDown() override { dos::set_free_space_probe({}); }

  void plenty_of_space() {
    dos::set_free_space_probe([](const std::string&) { return std::optional<uint64_t>(1u << 20); });
  }
  // The free bytes the disk reports at each measurement, the last one for good.
  void space_in_turn(std::vector<uint64_t> figures) {
    auto left = std::make_shared<std::vector<uint64_t>>(std::move(figures));
    auto next = std::make_shared<std::size_t>(0);
    dos::set_free_space_probe([left, next](const std::string&) {
      const uint64_t v = (*left)[std::min(*next, left->size() - 1)];
      ++*next;
      return std::optional<uint64_t>(v);
    });
  }

  void add_cemetery(std::string_view id, std::string_view name, int32_t last_add = 0) {
    records::clear_variable(program.LOC_DAT);
    program.LDT.CEMT_ID_NUM = id;
    program.LDT.CEMT_NAME = name;
    program.LDT.LAST_ADD = last_add;
    ASSERT_EQ(records::ADD(program.LOC_DAT), 0)
        << "cemetery [" << id << "]: " << records::error_text();
    records::clear_variable(program.LOC_DAT);
  }

  // A grave stored directly; its record number.
  int32_t add_grave(std::string_view id, int32_t number, std::string_view last,
                    std::string_view first = "", std::string_view remarks = "") {
    records::clear_variable(program.FIELDATA);
    program.FLD.CEMETERY_NUM = id;
    program.FLD.ADD_NUM = number;
    program.FLD.LAST_NAME = last;
    program.FLD.FIRST_NAME = first;
    program.FLD.REMARKS = remarks;
    EXPECT_EQ(records::ADD(program.FIELDATA), 0)
        << "grave " << last << ": " << records::error_text();
    const int32_t recno = records::POINTER(program.FIELDATA);
    records::clear_variable(program.FIELDATA);
    return recno;
  }

  // LDT:LAST_ADD of the cemetery stored with exactly these 4 bytes; -1 when there is none.
  int32_t counter(std::string_view id) {
    records::SET(program.ID_KEY);
    while (records::NEXT(program.LOC_DAT) == 0) {
      if (program.LDT.CEMT_ID_NUM.view() == Text<4>(id).view()) return program.LDT.LAST_ADD;
    }
    return -1;
  }

  // Every grave, in cemetery and number order.
  std::vector<StoredGrave> graves() {
    std::vector<StoredGrave> out;
    records::SET(program.CEMT_KEY);
    while (records::NEXT(program.FIELDATA) == 0) {
      const auto& f = program.FLD;
      StoredGrave g;
      g.id = std::string(f.CEMETERY_NUM.view());
      g.number = f.ADD_NUM;
      g.last = f.LAST_NAME.str();
      g.first = f.FIRST_NAME.str();
      g.soundex = std::string(f.SOUNDEX.view());
      g.born = std::string(f.DAY_OF_BIRTH.view()) + std::string(f.MON_OF_BIRTH.view()) +
               std::string(f.YR_OF_BIRTH.view());
      g.died = std::string(f.DAY_OF_DEATH.view()) + std::string(f.MON_OF_DEATH.view()) +
               std::string(f.YR_OF_DEATH.view());
      g.war = f.WAR_VETERAN.str();
      g.transfered = f.TRANSFERED;
      g.remarks = f.REMARKS.str();
      out.push_back(g);
    }
    return out;
  }
  std::string all_graves() {
    std::string s;
    for (const auto& g : graves()) s += g.show() + "\n";
    return s;
  }

  // The window whose row 2 holds `title` at `column`.
  Origin find_window(const screen::Grid& g, std::string_view title, int column) const {
    const int width = static_cast<int>(title.size());
    for (int r = 1; r <= screen::kRows; ++r) {
      for (int c = 1; c + width - 1 <= screen::kColumns; ++c) {
        if (text_of(g, r, c, width) == title) return {r - 1, c - column + 1};
      }
    }
    return {};
  }
  // Text at a place of the window.
  std::string at(const screen::Grid& g, Origin o, int row, int column, int width) const {
    return text_of(g, o.row + row - 1, o.column + column - 1, width);
  }
  // Whether the cursor stands at a place of the window.
  bool cursor_at(Origin o, int row, int column) const {
    const auto& c = term.cursor();
    return c.visible && c.row + 1 == o.row + row - 1 && c.column + 1 == o.column + column - 1;
  }
};

}  // namespace tmb::field
