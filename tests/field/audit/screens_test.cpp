// The cemetery forms' screens as declared (texts, fields, box, colours) and the keys of the
// disk-change window, on the scripted terminal.
#include <filesystem>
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

// The screen place of the window's row 1, column 1, found by a text at a known window place.
std::pair<int, int> origin_of(const screen::Grid& g, std::string_view text, int row, int column) {
  // Taking the text's window place off the screen place where it was found gives the window's
  // corner: a text known to stand at 2, 26 and found at 5, 30 yields 4, 5. The column bound keeps
  // the text on one screen row, and the first match from the top left wins.
  for (int r = 1; r <= screen::kRows; ++r)
    for (int c = 1; c + static_cast<int>(text.size()) - 1 <= screen::kColumns; ++c)
      if (text_of(g, r, c, static_cast<int>(text.size())) == text) return {r - row + 1, c - column + 1};
  // Screen places count from 1, so row 0 can stand for a text that was not found; a caller must
  // test for it before using the origin.
  return {0, 0};
}

class Screens : public FieldTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    // A fixed 1,048,576 bytes, so that the forms do not depend on the real disk.
    dos::set_free_space_probe([](const std::string&) { return std::optional<uint64_t>(1u << 20); });
  }
  // The probe is held outside the fixture and would otherwise stay installed for the tests that
  // follow.
  void TearDown() override { dos::set_free_space_probe({}); }
};

TEST_F(Screens, CemeteryFormsShowTheirTextsAndFieldsInPlace) {
  struct Item {
    int row, column;
    std::string text;
  };
  struct Case {
    const char* form;
    int16_t action;
    int title_column;
    std::vector<Item> items;  // window places
    int message_column;
  } cases[] = {
      {"UPD_CEMETERY",
       2,
       26,
       {{6, 3, "ID NUMBER     :"},
        {6, 19, "12  "},
        {6, 36, "NAME :"},
        {6, 43, "HILL SIDE" + std::string(21, ' ')},
        {7, 3, "LOCATION DATA :"},
        {8, 3, "BY THE ROAD"},
        {9, 3, std::string(70, ' ')}},
       25},
      {"ENTER_LOC",
       5,
       24,
       {{6, 3, "CEMETARY ID NUMBER  :"},
        {6, 25, "   "},
        {6, 34, "NAME   :"},
        {6, 43, std::string(30, ' ')},
        {7, 3, "LOCATION DATA       :"},
        {8, 3, std::string(70, ' ')}},
       23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    RecordingTerminal t;
    shared::ProgramSession s(t);
    records::clear_variable(program.LOC_DAT);
    program.LDT.CEMT_ID_NUM = "12";
    program.LDT.CEMT_NAME = "HILL SIDE";
    program.LDT.LOCATION_DAT = "BY THE ROAD";
    ASSERT_EQ(records::ADD(program.LOC_DAT), 0);
    program.ACTION = c.action;
    program.MESSAGE = "";
    if (std::string_view(c.form) == "UPD_CEMETERY") {
      ASSERT_EQ(run_on(t, [&] { program.UPD_CEMETERY(); }), End::kKeysRanOut);
    } else {
      ASSERT_EQ(run_on(t, [&] { program.ENTER_LOC(); }), End::kKeysRanOut);
    }
    records::DELETE(program.LOC_DAT);
    const screen::Grid& g = t.shots().back();
    const auto [top, left] = origin_of(g, "UPDATE CEMETERY LOCATION DATA", 2, c.title_column);
    ASSERT_GT(top, 0) << "title not shown";
    // 18 x 74, double box, single rules on rows 3 and 5 joined to the sides.
    std::string top_edge = "╔";
    for (int i = 0; i < 72; ++i) top_edge += "═";
    EXPECT_EQ(text_of(g, top, left, 74), top_edge + "╗");
    for (int rule : {3, 5}) {
      EXPECT_EQ(text_of(g, top + rule - 1, left, 1), "╟") << "rule row " << rule;
      EXPECT_EQ(text_of(g, top + rule - 1, left + 73, 1), "╢") << "rule row " << rule;
      EXPECT_EQ(text_of(g, top + rule - 1, left + 1, 1), "─") << "rule row " << rule;
    }
    EXPECT_EQ(text_of(g, top + 17, left, 1), "╚");
    for (const Item& it : c.items)
      EXPECT_EQ(text_of(g, top + it.row - 1, left + it.column - 1, static_cast<int>(it.text.size())), it.text)
          << "at row " << it.row << ", column " << it.column;
    const std::string message = text_of(g, top + 3, left + c.message_column - 1, 30);
    EXPECT_NE(message.find(c.action == 2 ? "Record will be Changed" : "Adding Records - ESC to Exit"),
              std::string::npos)
        << "message field at column " << c.message_column << ": '" << message << "'";
    EXPECT_EQ(attr_of(g, top + 1, left + c.title_column - 1), attribute(screen::kWhite, screen::kBlue));
    const int message_text = top + 3;
    int col = left + c.message_column - 1;
    while (text_of(g, message_text, col, 1) == " ") ++col;
    EXPECT_EQ(attr_of(g, message_text, col), attribute(screen::kWhite | 8, screen::kBlue)) << "message bright";
  }
}

TEST_F(Screens, EveryKeyButCtrlEnterBeepsInTheDiskChangeWindow) {
  struct Case {
    const char* key;
  } cases[] = {{"F1"}, {"S-F1"}, {"Enter"}, {"C-Esc"}, {"Esc"}, {"Up"}, {"x"}};
  for (const Case& c : cases) {
    RecordingTerminal t;
    shared::ProgramSession s(t);
    forms::set_help_file("TMBLT.HLP");
    t.press({c.key, "C-Enter"});
    ASSERT_EQ(run_on(t, [&] { program.CHANGE_DISK(); }), End::kReturned) << c.key << ": " << t.keys_read();
    EXPECT_EQ(t.beeps(), 1) << c.key;
    ASSERT_EQ(t.shots().size(), 2u) << c.key;
    bool window_stays = false;
    for (int r = 1; r <= screen::kRows; ++r)
      window_stays = window_stays || row_of(t.shots()[1], r).find("PRESS CTRL + ENTER WHEN READY") != std::string::npos;
    EXPECT_TRUE(window_stays) << c.key;
  }
}

// Keeps row 25, text and first cell's attribute, at every present.
class RowTerminal : public RecordingTerminal {
 public:
  void present(const screen::Grid& grid, const screen::Cursor& cursor) override {
    ScriptedTerminal::present(grid, cursor);
    // Column 30 lies inside the rebuild line, whose 33 characters stand behind 24 blanks and fill
    // columns 25 to 57. The base call has to come first, because row_text and attribute_at take no
    // grid and read the terminal's own screen.
    rows_.push_back({row_text(screen::kRows), attribute_at(screen::kRows, 30)});
  }
  std::vector<std::pair<std::string, uint8_t>> rows_;
};

TEST_F(Screens, TheKeyRebuildShowsItsLineInGreyOnBlackAndLeavesRowTwentyFiveBlankInGreyOnBlue) {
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
      EXPECT_EQ(attr, attribute(screen::kLightGrey, screen::kBlack)) << "the rebuild line's colours";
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
