// The two questions of a transfer: whether the source files go afterwards (DELETE_OLD) and
// where a data-disk cemetery that the master set has already goes (DUP_CEMT), reached
// directly as the transfer run calls them.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen/display.h"
#include "tests/transfer/cemetery_support.h"

namespace tmb::transfer {
namespace {

using screen::attribute;

constexpr uint8_t kWhiteOnBlue = attribute(screen::kWhite, screen::kBlue);
constexpr uint8_t kWhiteOnRed = attribute(screen::kWhite, screen::kRed);

// A window row between the box's double sides, `width` wide, with texts at their columns.
std::string boxed(int width, std::initializer_list<std::pair<int, std::string>> texts) {
  std::string inner(static_cast<std::size_t>(width - 2), ' ');
  for (const auto& [column, text] : texts)
    inner.replace(static_cast<std::size_t>(column - 2), text.size(), text);
  return "║" + inner + "║";
}
std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---- DELETE_OLD: a window of 6 by 42 at row 10, column 20 ----

struct DeleteCase {
  const char* name;
  uint8_t before;  // DELETE_SOURCE before the question
  std::vector<std::string> keys;
  uint8_t after;
  int beeps;
};

class DeleteOld : public MasterCemeteryTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteOld, TheAnswerSetsDeleteSource) {
  const DeleteCase& c = GetParam();
  program.DELETE_SOURCE = c.before;
  for (const auto& k : c.keys) term.press(k);
  ASSERT_EQ(run([&] { program.DELETE_OLD(); }), End::kReturned) << keys();
  EXPECT_EQ(term.keys_left(), 0u) << keys();
  EXPECT_EQ(program.DELETE_SOURCE, c.after) << keys();
  EXPECT_EQ(term.beeps(), c.beeps) << keys();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteOld,
    ::testing::Values(DeleteCase{"Enter on NO, where it starts", 1, {"Enter"}, 0, 0},
                      DeleteCase{"Enter on YES", 0, {"Left", "Enter"}, 1, 0},
                      DeleteCase{"Tab round to YES", 0, {"Tab", "Enter"}, 1, 0},
                      DeleteCase{"Ctrl-Esc leaves NO", 1, {"C-Esc"}, 0, 0},
                      DeleteCase{"Ctrl-Enter leaves NO", 1, {"C-Enter"}, 0, 0},
                      DeleteCase{
                          "Ctrl-Enter does not store the highlight", 0, {"Left", "C-Enter"}, 0, 0},
                      DeleteCase{"Esc only beeps", 0, {"Esc", "Enter"}, 0, 1},
                      DeleteCase{"Esc keeps the highlight", 0, {"Left", "Esc", "Enter"}, 1, 1}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(MasterCemeteryTest, DeleteOldWindowStandsAtItsPlaceInItsColours) {
  ASSERT_EQ(run([&] { program.DELETE_OLD(); }), End::kKeysRanOut);
  const Shot s = last_shot();
  EXPECT_EQ(s.text(10, 20, 42), "╔" + repeated("═", 40) + "╗");
  EXPECT_EQ(s.text(11, 20, 42), boxed(42, {{3, "DO YOU WANT TO DELETE THE SOURCE FILES"}}));
  EXPECT_EQ(s.text(12, 20, 42), boxed(42, {{6, "AFTER THEY HAVE BEEN TRANSFERED?"}}));
  EXPECT_EQ(s.text(13, 20, 42), "╟" + repeated("─", 40) + "╢");
  EXPECT_EQ(s.text(14, 20, 42), boxed(42, {{18, "YES"}, {25, "NO"}}));
  EXPECT_EQ(s.text(15, 20, 42), "╚" + repeated("═", 40) + "╝");
  // The box in blue on blue; the texts white on blue; NO highlighted in reverse video.
  EXPECT_EQ(s.attr(10, 20), attribute(screen::kBlue, screen::kBlue));
  EXPECT_EQ(s.attr(15, 61), attribute(screen::kBlue, screen::kBlue));
  EXPECT_EQ(s.attr(11, 22), kWhiteOnBlue);
  EXPECT_EQ(s.attr(14, 37), kWhiteOnBlue) << "YES";
  EXPECT_EQ(s.attr(14, 44), screen::reversed(kWhiteOnBlue)) << "NO";
}

// ---- DUP_CEMT: a window of 11 by 54 at row 14, column 14 ----

// DUP_CEMT's two sides as shown: ID and NAME of the master set, then of the data disk.
struct Sides {
  std::string master_id, master_name, laptop_id, laptop_name;
  bool operator==(const Sides&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sides& s) {
  return os << "{master [" << s.master_id << "] '" << s.master_name << "', laptop [" << s.laptop_id
            << "] '" << s.laptop_name << "'}";
}

class DupCemt : public MasterCemeteryTest {
 protected:
  void SetUp() override {
    MasterCemeteryTest::SetUp();
    twelve_ = add_master(12, "MASTER TWELVE", 40, "NORTH ROAD");
    thirty_ = add_master(30, "THIRTY", 5);
    add_laptop(" 12 ", "LAPTOP TWELVE");
  }
  // As the transfer asks: the grave's identifier in FLD, the master cemetery just found.
  End ask(std::string_view grave_identifier) {
    program.FLD.CEMETERY_NUM = grave_identifier;
    look_up_master(text_to_number(grave_identifier));
    return run([&] { program.DUP_CEMT(); });
  }
  static Sides sides(const Shot& s) {
    auto name = [&](int row) {
      std::string t = s.text(row, 35, 30);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    };
    return {s.text(18, 24, 3), name(18), s.text(21, 24, 3), name(21)};
  }
  int32_t twelve_ = 0, thirty_ = 0;
};

TEST_F(DupCemt, WindowShowsBothCemeteriesSideBySide) {
  ASSERT_EQ(ask(" 12 "), End::kKeysRanOut);
  const Shot s = last_shot();
  const std::string rows[] = {
      boxed(54, {{3, "THIS CEMETERY ID ALREADY EXISTS IN THE MASTER FILE"}}),
      boxed(54, {{3, "MASTER FILE"}}),
      boxed(54, {{7, "ID"}, {11, " 12"}, {17, "NAME"}, {22, "MASTER TWELVE"}}),
      boxed(54, {{3, "LAPTOP FILE"}}),
      boxed(54, {{7, "ID"}, {11, " 12"}, {17, "NAME"}, {22, "LAPTOP TWELVE"}}),
      boxed(54, {{3, "SAVE DATA TO THE MASTER FILE CEMETERY ID?"}, {46, "YES"}, {51, "NO"}}),
  };
  const int at[] = {15, 17, 18, 20, 21, 23};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s.text(at[i], 14, 54), rows[i]) << at[i];
  for (int r : {16, 19, 22}) EXPECT_EQ(s.text(r, 14, 54), "╟" + repeated("─", 52) + "╢") << r;
  EXPECT_EQ(s.text(14, 14, 54), "╔" + repeated("═", 52) + "╗");
  EXPECT_EQ(s.text(24, 14, 54), "╚" + repeated("═", 52) + "╝");
  EXPECT_EQ(s.attr(15, 16), kWhiteOnRed);
  EXPECT_EQ(s.attr(18, 35), kWhiteOnRed);
  EXPECT_EQ(s.attr(23, 59), kWhiteOnRed) << "YES";
  EXPECT_EQ(s.attr(23, 64), screen::reversed(kWhiteOnRed)) << "NO, highlighted first";
}

TEST_F(DupCemt, IdentifiersShowAsNumbersOnBothSides) {
  struct Case {
    const char* grave;   // FLD:CEMETERY_NUM
    const char* laptop;  // the LOC_DAT record's identifier, nullptr for none
    Sides shown;
  };
  const Case cases[] = {
      {" 12 ", " 12 ", {" 12", "MASTER TWELVE", " 12", "LAPTOP TWELVE"}},
      {"12  ", "12  ", {" 12", "MASTER TWELVE", " 12", "LAPTOP TWELVE"}},
      {"AB  ", "AB  ", {"   ", "MASTER ZERO", "   ", "LAPTOP TWELVE"}},
      // LOC_DAT lacks the cemetery: its name is blank, whatever the buffer held.
      {"12  ", nullptr, {" 12", "MASTER TWELVE", " 12", ""}},
  };
  add_master(0, "MASTER ZERO");
  for (const Case& c : cases) {
    records::CLOSE(program.LOC_DAT);
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0);
    if (c.laptop) add_laptop(c.laptop, "LAPTOP TWELVE");
    program.LDT.CEMT_NAME = "LEFT IN THE BUFFER";
    const std::size_t before = term.shots().size();
    ASSERT_EQ(ask(c.grave), End::kKeysRanOut);
    ASSERT_GT(term.shots().size(), before);
    EXPECT_EQ(sides(last_shot()), c.shown) << "[" << c.grave << "]";
  }
}

struct AnswerCase {
  const char* name;
  int16_t action_before;
  std::vector<std::string> keys;
  bool list_opened;
  int16_t action;
  int32_t settled;  // the identifier of the current master cemetery, when ACTION is 0
};

class Answer : public DupCemt, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answer, SettlesTheMasterCemeteryAsTheCurrentRecordOrCancels) {
  const AnswerCase& c = GetParam();
  program.ACTION = c.action_before;
  for (const auto& k : c.keys) term.press(k);
  ASSERT_EQ(ask(" 12 "), End::kReturned) << keys();
  EXPECT_EQ(term.keys_left(), 0u) << keys();
  bool opened = false;
  for (const auto& g : term.shots()) opened = opened || Shot{g}.shows("SELECT CEMETERY");
  EXPECT_EQ(opened, c.list_opened) << keys();
  ASSERT_EQ(program.ACTION, c.action) << keys();
  if (c.action != 0) {
    EXPECT_EQ(program.CLC.CEMT_ID_NUM, 0);
    EXPECT_TRUE(program.CLC.CEMT_NAME.is_blank());
    EXPECT_EQ(program.CLC.LAST_ADD, 0);
  } else {
    EXPECT_EQ(program.CLC.CEMT_ID_NUM, c.settled);
    // The transfer writes the settled cemetery's new last number back with PUT.
    const int32_t last = program.CLC.LAST_ADD;
    program.CLC.LAST_ADD = last + 1;
    ASSERT_EQ(records::PUT(program.CEM_LOC), 0) << records::error_text();
    EXPECT_EQ(records::POINTER(program.CEM_LOC), c.settled == 12 ? twelve_ : thirty_);
  }
  const std::vector<Stored> expected = {
      {12, "MASTER TWELVE", c.action == 0 && c.settled == 12 ? 41 : 40, "NORTH ROAD"},
      {30, "THIRTY", c.action == 0 && c.settled == 30 ? 6 : 5, ""}};
  EXPECT_EQ(stored(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Answer,
    ::testing::Values(
        AnswerCase{"YES", 0, {"Left", "Enter"}, false, 0, 12},
        AnswerCase{"YES after a cancelled pick", 4, {"Left", "Enter"}, false, 0, 12},
        AnswerCase{"NO, then Enter on the same cemetery", 0, {"Enter", "Enter"}, true, 0, 12},
        AnswerCase{"NO, then another cemetery", 0, {"Enter", "Down", "Enter"}, true, 0, 30},
        AnswerCase{"NO, then Esc", 0, {"Enter", "Esc"}, true, 4, 0},
        AnswerCase{"NO, then Ctrl-Esc", 0, {"Enter", "C-Esc"}, true, 4, 0},
        AnswerCase{"Ctrl-Esc answers NO", 0, {"Left", "C-Esc", "Enter"}, true, 0, 12},
        AnswerCase{"Ctrl-Enter answers NO", 0, {"Left", "C-Enter", "Esc"}, true, 4, 0},
        AnswerCase{"Esc only beeps", 0, {"Esc", "Left", "Enter"}, false, 0, 12}),
    [](const ::testing::TestParamInfo<AnswerCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(DupCemt, TheListOpensOverTheQuestionOnTheMasterCemeteryFound) {
  add_master(5, "FIVE");
  term.press({"Enter"});
  ASSERT_EQ(ask(" 12 "), End::kKeysRanOut) << keys();
  const Shot s = last_shot();
  const auto [row, column] = s.window("SELECT CEMETERY", 2, 13);
  ASSERT_NE(row, 0) << "the list is not on screen";
  EXPECT_EQ(s.text(row + 7, column + 2, 17), " 12  MASTER TWELV");
  EXPECT_NE(s.attr(row + 7, column + 1), s.attr(row + 1, column + 1)) << "the bar on 12, row 2";
}

TEST_F(DupCemt, HelpShowsItsTopic) {
  forms::set_help_file(TMB_SOURCE_DIR "/transfer/TMBXFER.HLP");
  term.press({"F1"});
  ASSERT_EQ(ask(" 12 "), End::kKeysRanOut);
  EXPECT_TRUE(last_shot().shows("The data disk's cemetery (LAPTOP FILE) has an identifier"));
}

}  // namespace
}  // namespace tmb::transfer
