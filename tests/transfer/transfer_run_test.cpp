// The transfer run on scripted keys over files in memory: what reaches CEMTDATA, CEM_LOC and
// REMDEX, the numbering, the cemetery settling, the ends of a run and the source files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "tests/transfer/transfer_support.h"

namespace tmb::transfer {
namespace {

using Graves = std::vector<MasterGrave>;

TEST_F(TransferTest, EmptyDataDiskRebuildsAndRemovesTheEmptySourceFiles) {
  EXPECT_EQ(transfer(true), End::kReturned) << keys_read();
  EXPECT_TRUE(master_graves(program).empty());
  EXPECT_TRUE(master_cemeteries(program).empty());
  EXPECT_FALSE(source_there());
  EXPECT_FALSE(program.FIELDATA.is_open());
  ASSERT_FALSE(term.progress().empty());
  // The counter stays 0, shown blank, and the rebuild's status is shown.
  EXPECT_EQ(term.progress().back(), "      |REBUILDING MASTER KEY FILES  ");
}

TEST_F(TransferTest, OneGraveIntoANewCemeteryFromItsDataDiskRecord) {
  add_cemetery(program, " 3  ", "ST MARY", "BY THE RIVER");
  add_grave(program, " 3  ", 1, "SMITH", "JOHN");
  EXPECT_EQ(transfer(false), End::kReturned) << keys_read();
  EXPECT_EQ(master_graves(program), (Graves{{1, 3, 1, "SMITH", "JOHN"}}));
  EXPECT_EQ(master_cemeteries(program),
            (std::vector<MasterCemetery>{{3, "ST MARY", 1, "BY THE RIVER"}}));
  EXPECT_TRUE(source_there());
  EXPECT_EQ(term.progress().back(), "     1|REBUILDING MASTER KEY FILES  ");
  // Every field of the grave as the data disk holds it; PRINT_PAGE 0.
  ASSERT_EQ(records::GET(program.CEMTDATA, 1), 0);
  EXPECT_EQ(program.CMT.SOUNDEX.str(), "S5300");
  EXPECT_EQ(program.CMT.DAY_OF_BIRTH.str(), " 1");
  EXPECT_EQ(program.CMT.MON_OF_BIRTH.str(), "JAN");
  EXPECT_EQ(program.CMT.YR_OF_DEATH.str(), "1980");
  EXPECT_EQ(program.CMT.WAR_VETERAN.str(), "WW1");
  EXPECT_EQ(program.CMT.PRINT_PAGE, 0);
}

TEST_F(TransferTest, GravesComeInKeyOrderAndContinueTheLastNumber) {
  add_master_cemetery(program, 12, "OLD", 7);
  add_grave(program, "12  ", 3, "C");
  add_grave(program, "12  ", 1, "A");
  add_grave(program, "12  ", 2, "B");
  // The stored SOUNDEX (of B, the grave last added) is copied, not computed again.
  program.FLD.SOUNDEX = "Q9999";
  ASSERT_EQ(records::PUT(program.FIELDATA), 0);
  EXPECT_EQ(transfer(false, {"Left", "Enter"}), End::kReturned) << keys_read();
  EXPECT_EQ(master_graves(program),
            (Graves{{1, 12, 8, "A", ""}, {2, 12, 9, "B", ""}, {3, 12, 10, "C", ""}}));
  EXPECT_EQ(master_cemeteries(program), (std::vector<MasterCemetery>{{12, "OLD", 10, ""}}));
  ASSERT_EQ(records::GET(program.CEMTDATA, 2), 0);
  EXPECT_EQ(program.CMT.SOUNDEX.str(), "Q9999");
}

TEST_F(TransferTest, MissingCemeteriesAddedWithOrWithoutTheirDataDiskRecord) {
  add_cemetery(program, "5   ", "HILL", "NORTH OF TOWN");
  add_grave(program, "5   ", 1, "A");
  add_grave(program, "5   ", 2, "B");
  add_grave(program, "9   ", 1, "C");
  EXPECT_EQ(transfer(false), End::kReturned) << keys_read();
  EXPECT_EQ(master_cemeteries(program),
            (std::vector<MasterCemetery>{{5, "HILL", 2, "NORTH OF TOWN"}, {9, "", 1, ""}}));
  EXPECT_EQ(master_graves(program),
            (Graves{{1, 5, 1, "A", ""}, {2, 5, 2, "B", ""}, {3, 9, 1, "C", ""}}));
}

TEST_F(TransferTest, NoThenAnotherMasterCemeteryPicked) {
  add_master_cemetery(program, 12, "TWELVE", 3);
  add_master_cemetery(program, 20, "TWENTY", 7);
  add_grave(program, " 12 ", 1, "A");
  add_grave(program, " 12 ", 2, "B");
  // NO, then the bar moves from 12 to 20 and picks it.
  EXPECT_EQ(transfer(false, {"Enter", "Down", "Enter"}), End::kReturned) << keys_read();
  EXPECT_EQ(master_graves(program), (Graves{{1, 20, 8, "A", ""}, {2, 20, 9, "B", ""}}));
  EXPECT_EQ(master_cemeteries(program),
            (std::vector<MasterCemetery>{{12, "TWELVE", 3, ""}, {20, "TWENTY", 9, ""}}));
}

TEST_F(TransferTest, NoThenEscInTheListEndsTheRunAtTheSecondCemetery) {
  add_master_cemetery(program, 12, "TWELVE", 0);
  add_grave(program, " 5  ", 1, "A");
  add_grave(program, "12  ", 1, "B");
  EXPECT_EQ(transfer(true, {"Enter", "Esc"}), End::kReturned) << keys_read();
  EXPECT_EQ(master_graves(program), (Graves{{1, 5, 1, "A", ""}}));
  EXPECT_TRUE(source_there());
  EXPECT_NE(program.ACTION, 0);
  // While the question waited, the window showed the grave taken before it.
  EXPECT_NE(std::find(term.progress().begin(), term.progress().end(),
                      "     1|PRESS \"ESC\" TO ABORT TRANSFER"),
            term.progress().end());
  EXPECT_EQ(term.progress().back(), "     1|REBUILDING MASTER KEY FILES  ");
  // The progress window as the question found it, above the question's window.
  const auto asked =
      std::find_if(term.shots().begin(), term.shots().end(), [](const screen::Grid& g) {
        return screen_text(g).find("THIS CEMETERY ID ALREADY EXISTS") != std::string::npos;
      });
  ASSERT_NE(asked, term.shots().end());
  const std::vector<std::string> window = {
      "╔═══════════════════════════════╗", "║    PROCESSING RECORD      1   ║",
      "╟───────────────────────────────╢", "║ PRESS \"ESC\" TO ABORT TRANSFER ║",
      "╚═══════════════════════════════╝",
  };
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(testing_support::text_of(*asked, 7 + row, 25, 33),
              window[static_cast<std::size_t>(row)]);
  }
  EXPECT_EQ(testing_support::attr_of(*asked, 8, 30), 0x1F) << "white on blue";
}

// A case's description as a test name: letters and digits, '_' for every other character.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
  std::string n = param.param.what;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

struct IdCase {
  const char* what;
  std::vector<std::string> ids;  // one grave each, numbered 1 on the data disk
  std::vector<std::string_view> answers;
  Graves graves;
};

class Identifiers : public TransferTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(Identifiers, BecomeMasterNumbers) {
  const IdCase& c = GetParam();
  int n = 0;
  for (const std::string& id : c.ids) add_grave(program, id, 1, "G" + std::to_string(++n));
  term.press("Enter");
  for (std::string_view k : c.answers) term.press(k);
  EXPECT_EQ(run([&] { program.TRANSFER(); }), End::kReturned) << keys_read();
  EXPECT_EQ(term.keys_left(), 0u) << keys_read();
  EXPECT_EQ(master_graves(program), c.graves);
}

// Key order is the text's: ' 12 ' < ' 5  ' < '12  ' < 'AB  ' < 'CD  '.
const IdCase kIdCases[] = {
    {"blanks around the digits",
     {" 12 ", "12  "},
     {},
     {{1, 12, 1, "G1", ""}, {2, 12, 2, "G2", ""}}},
    {"letters only give 0", {"AB  ", "CD  "}, {}, {{1, 0, 1, "G1", ""}, {2, 0, 2, "G2", ""}}},
    {"digits then a letter", {"7B  "}, {}, {{1, 7, 1, "G1", ""}}},
    {"a group split by another asks again",
     {" 12 ", " 5  ", "12  "},
     {"Left", "Enter"},
     {{2, 5, 1, "G2", ""}, {1, 12, 1, "G1", ""}, {3, 12, 2, "G3", ""}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, Identifiers, ::testing::ValuesIn(kIdCases), case_name<IdCase>);

TEST_F(TransferTest, EscDuringTheRunEndsItAfterTheGraveInHand) {
  for (int i = 1; i <= 4; ++i) add_grave(program, "1   ", i, "G" + std::to_string(i));
  // The look after the second grave finds Esc.
  term.typed_at[2] = keys::kEsc;
  EXPECT_EQ(transfer(true), End::kReturned) << keys_read();
  EXPECT_EQ(master_graves(program), (Graves{{1, 1, 1, "G1", ""}, {2, 1, 2, "G2", ""}}));
  EXPECT_EQ(master_cemeteries(program), (std::vector<MasterCemetery>{{1, "", 2, ""}}));
  EXPECT_TRUE(source_there());
  EXPECT_EQ(program.ABORT_FLAG, 1);
}

TEST_F(TransferTest, OtherKeysAreTakenAndDropped) {
  for (int i = 1; i <= 3; ++i) add_grave(program, "1   ", i, "G" + std::to_string(i));
  term.typed_at = {{1, 'x'}, {2, keys::kEnter}, {4, keys::kUp}};
  EXPECT_EQ(transfer(true), End::kReturned) << keys_read();
  EXPECT_EQ(master_graves(program).size(), 3u);
  EXPECT_FALSE(source_there());
  // Every key waiting was taken before the run went on: two looks for the first grave.
  EXPECT_EQ(term.looks(), 6);
}

// The counter moves for every grave, but the terminal is brought up to date at its own
// pace, not once a grave; the last count stands when the run ends.
TEST_F(TransferTest, TheCounterReachesTheTerminalAtABoundedRate) {
  constexpr int kGraves = 3000;
  for (int i = 1; i <= kGraves; ++i) add_grave(program, "1   ", i, "G");
  EXPECT_EQ(transfer(false), End::kReturned) << keys_read();
  EXPECT_LT(term.progress().size(), static_cast<std::size_t>(kGraves / 10));
  EXPECT_EQ(term.progress().back(), "  3000|REBUILDING MASTER KEY FILES  ");
}

struct CounterCase {
  const char* what;
  int esc_at_look;                 // 0: no Esc typed
  bool question;                   // a second cemetery of one grave, already in the set
  std::vector<std::string> shown;  // the count at each question, as the screen shows it
  std::string last;                // the progress window as the run left it
};

class Counter : public TransferTest, public ::testing::WithParamInterface<CounterCase> {};

// The window is redrawn only when the terminal is due, yet wherever the run stops, and at
// every question, the count of the graves taken stands on the screen.
TEST_P(Counter, TheLastCountStandsWhereverTheRunStops) {
  const CounterCase& c = GetParam();
  for (int i = 1; i <= 3000; ++i) add_grave(program, "1   ", i, "G");
  if (c.question) {
    add_master_cemetery(program, 2, "TWO", 0);
    add_grave(program, "2   ", 1, "H");
  }
  if (c.esc_at_look != 0) term.typed_at[c.esc_at_look] = keys::kEsc;
  if (c.question) {
    EXPECT_EQ(transfer(false, {"Left", "Enter"}), End::kReturned) << keys_read();
  } else {
    EXPECT_EQ(transfer(false), End::kReturned) << keys_read();
  }
  std::vector<std::string> shown;
  for (const screen::Grid& g : term.shots()) {
    if (screen_text(g).find("THIS CEMETERY ID ALREADY EXISTS") != std::string::npos)
      shown.push_back(testing_support::text_of(g, 8, 48, 6));
  }
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  EXPECT_EQ(shown, c.shown);
  ASSERT_FALSE(term.progress().empty());
  EXPECT_EQ(term.progress().back(), c.last);
}

const CounterCase kCounterCases[] = {
    {"every grave taken", 0, false, {}, "  3000|REBUILDING MASTER KEY FILES  "},
    {"Esc after grave 1700", 1700, false, {}, "  1700|REBUILDING MASTER KEY FILES  "},
    {"a question after 3000 graves", 0, true, {"  3000"}, "  3001|REBUILDING MASTER KEY FILES  "},
};
INSTANTIATE_TEST_SUITE_P(Cases, Counter, ::testing::ValuesIn(kCounterCases),
                         case_name<CounterCase>);

// A look that takes longer than the terminal's pace: the next grave's count reaches it.
TEST_F(TransferTest, TheCounterShowsTheGraveInHandWhenTheTerminalIsDue) {
  for (int i = 1; i <= 2000; ++i) add_grave(program, "1   ", i, "G");
  term.at_look = [](int look) {
    if (look == 1000) std::this_thread::sleep_for(std::chrono::milliseconds(60));
  };
  EXPECT_EQ(transfer(false), End::kReturned) << keys_read();
  EXPECT_NE(std::find(term.progress().begin(), term.progress().end(),
                      "  1001|PRESS \"ESC\" TO ABORT TRANSFER"),
            term.progress().end());
  EXPECT_EQ(term.progress().back(), "  2000|REBUILDING MASTER KEY FILES  ");
}

TEST_F(TransferTest, ASecondRunAppendsTheGravesAgain) {
  add_grave(program, "1   ", 1, "A", "", "*ANN LEE*");
  add_grave(program, "1   ", 2, "B");
  EXPECT_EQ(transfer(false), End::kReturned) << keys_read();
  EXPECT_EQ(transfer(false, {"Left", "Enter"}), End::kReturned) << keys_read();
  EXPECT_EQ(
      master_graves(program),
      (Graves{{1, 1, 1, "A", ""}, {2, 1, 2, "B", ""}, {3, 1, 3, "A", ""}, {4, 1, 4, "B", ""}}));
  EXPECT_EQ(name_entries(program),
            (std::vector<NameEntry>{{std::string("LEE, ANN").append(29, ' '), "L0000", 1},
                                    {std::string("LEE, ANN").append(29, ' '), "L0000", 3}}));
  EXPECT_EQ(master_cemeteries(program), (std::vector<MasterCemetery>{{1, "", 4, ""}}));
}

// Without any of the five files the run neither asks nor writes: the halt box names the file.
TEST_F(TransferTest, AFileNotOpenStopsTheRunBeforeItAsks) {
  for (records::File* f : {&program.FIELDATA, &program.LOC_DAT, &program.CEMTDATA, &program.CEM_LOC,
                           &program.REMDEX}) {
    SCOPED_TRACE(f->decl().name);
    add_grave(program, "1   ", 1, "A");
    ASSERT_EQ(records::CLOSE(*f), 0);
    term.press("Enter");
    EXPECT_EQ(run([&] { program.TRANSFER(); }), End::kReturned) << keys_read();
    ASSERT_FALSE(term.shots().empty());
    const std::string expected = std::string(f->decl().name) + ": FILE NOT OPEN";
    EXPECT_NE(screen_text(term.shots().back()).find(expected), std::string::npos)
        << screen_text(term.shots().back());
    EXPECT_EQ(term.keys_left(), 0u);
    ASSERT_EQ(records::OPEN(*f), 0);
    EXPECT_TRUE(master_graves(program).empty());
    ASSERT_EQ(records::GET(program.FIELDATA, 1), 0);
    ASSERT_EQ(records::DELETE(program.FIELDATA), 0);
  }
}

}  // namespace
}  // namespace tmb::transfer
