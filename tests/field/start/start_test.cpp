// Start of the field program: the path window, the opening screen and the opening or creating
// of the two data files, run on the scripted terminal in a scratch tree.
#include <sys/stat.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/help/help.h"
#include "platform/records/errors.h"
#include "shared/session.h"
#include "tests/field/support.h"

namespace tmb::field {
namespace {

using screen::attribute;

constexpr int kPathRow = 14;  // screen row of the path field
constexpr int kPathColumn = 21;
constexpr int kTitleRow = 13;  // "ENTER PATH TO YOUR DATA DISK"
constexpr int kMessageColumn = 27;

// The text must lie within a single row, since rows are searched one at a time and a phrase
// wrapped over two is not found.
bool shows(const screen::Grid& g, std::string_view text) {
  for (int r = 1; r <= screen::kRows; ++r) {
    if (row_of(g, r).find(text) != std::string::npos) return true;
  }
  return false;
}

// Takes a string rather than a char because the box-drawing characters are several bytes long in
// UTF-8. A count of zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string dump(const screen::Grid& g) {
  std::string out;
  for (int r = 1; r <= screen::kRows; ++r) out += row_of(g, r) + "\n";
  return out;
}

// The field is columns 27 to 56 of row 25. The result keeps its padding, so expected texts must be
// exactly 30 characters, blanks included.
std::string message_field(const screen::Grid& g) { return text_of(g, 25, kMessageColumn, 30); }

std::string centred(std::string_view text) {
  // Adding 1 before halving puts the odd blank on the left: 21 characters leave 59 blanks, 30
  // before and 29 after, while 22 characters get 29 on both sides. The size is cast to int to keep
  // the subtraction signed. Pass plain ASCII of at most 80 characters, because bytes are counted
  // as columns.
  std::string line(static_cast<std::size_t>((80 - static_cast<int>(text.size()) + 1) / 2), ' ');
  line += text;
  line.resize(80, ' ');
  return line;
}

// Writes the data files of `decl` in `dir` of the tree with `records` graves or cemeteries.
void make_file(const ScratchTree& tree, const std::string& dir, const records::FileDecl& decl,
               int count) {
  std::vector<uint8_t> buffer(decl.buffer_size(), ' ');
  records::File f(decl, buffer);
  const std::string name = tree.path(dir + "/" + std::string(decl.name));
  f.name_from(name);
  ASSERT_EQ(records::CREATE(f), 0) << name << ": " << records::error_text();
  for (int i = 0; i < count; ++i) {
    std::fill(buffer.begin(), buffer.end(), ' ');
    buffer[0] = static_cast<uint8_t>('1' + i);  // distinct first fields keep unique keys apart
    ASSERT_EQ(records::ADD(f), 0) << name << ": " << records::error_text();
  }
  ASSERT_EQ(records::CLOSE(f), 0) << name;
}

class Start : public FieldTest {};

TEST_F(Start, BlankPathIsRefusedAndTheWindowStays) {
  struct Case {
    const char* what;
    std::function<void(terminal::ScriptedTerminal&)> keys;
    int beeps;
  };
  const Case cases[] = {
      {"Enter", [](auto& t) { t.press("Enter"); }, 1},
      {"blanks, Enter", [](auto& t) { t.type("   ").press("Enter"); }, 1},
      {"Tab", [](auto& t) { t.press("Tab"); }, 1},
      {"Esc", [](auto& t) { t.press("Esc"); }, 1},
      {"Up", [](auto& t) { t.press("Up"); }, 1},
      {"Ctrl-Enter, Ctrl-Esc",
       [](auto& t) {
         t.press({"C-Enter", "C-Esc"});
       },
       0},
  };
  for (const Case& c : cases) {
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    c.keys(t);
    t.press("Enter");
    const int refusing = static_cast<int>(t.keys_left());
    t.type("A:").press("Enter");
    const auto end = t.run([&] { fresh.SET_UP(); });
    EXPECT_EQ(end, terminal::ScriptedTerminal::RunEnd::kReturned) << c.what << " " << t.keys_read();
    EXPECT_EQ(t.beeps(), c.beeps + 1) << c.what << " then Enter; " << t.keys_read();
    ASSERT_GE(static_cast<int>(t.shots().size()), refusing + 1) << c.what;
    const screen::Grid& after = t.shots()[static_cast<std::size_t>(refusing)];
    EXPECT_EQ(text_of(after, kTitleRow, 21, 28), "ENTER PATH TO YOUR DATA DISK") << c.what;
    EXPECT_EQ(scratch.here(), "/a")
        << c.what << ": the path typed after the refusal is made current";
  }
}

TEST_F(Start, PathIsShownInCapitalsAndMadeCurrent) {
  struct Case {
    std::vector<std::string> before;  // changes made first
    std::string typed;
    std::string shown;    // in the field when Enter is read
    std::string kept;     // SET_UP's path once the field completed
    char drive;           // current drive afterwards, 0 for none
    std::string current;  // as the drive reports it; empty: not asked
    std::string here;     // the process's directory in the tree
  };
  const Case cases[] = {
      {{}, "a:\\data\\", "A:\\DATA\\", "A:\\DATA\\", 'A', "A:\\data", "/a/data"},
      {{}, "A:\\", "A:\\", "A:\\", 'A', "A:\\", "/a"},
      {{"A:\\DATA", "B:"}, "a:", "A:", "A:", 'A', "A:\\data", "/a/data"},
      {{}, "  b:", "  B:", "B:", 'B', "B:\\", "/b"},
      {{}, "a:\\nowhere", "A:\\NOWHERE", "A:\\NOWHERE", 0, "", "/start"},
      {{}, "q:\\", "Q:\\", "Q:\\", 0, "", "/start"},
      {{}, "\\nowhere", "\\NOWHERE", "\\NOWHERE", 0, "", "/start"},
  };
  for (const Case& c : cases) {
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    for (const std::string& p : c.before) ASSERT_EQ(dos::change_directory(p), 0) << p;
    t.type(c.typed).press("Enter");
    ASSERT_EQ(t.run([&] { fresh.SET_UP(); }), terminal::ScriptedTerminal::RunEnd::kReturned)
        << c.typed;
    const std::string field = text_of(t.shots().back(), kPathRow, kPathColumn, 40);
    EXPECT_EQ(trim_right(field), c.shown) << "typed " << c.typed;
    EXPECT_EQ(fresh.set_up_path_, c.kept) << "typed " << c.typed;
    EXPECT_EQ(dos::current_drive(), c.drive) << "typed " << c.typed;
    if (!c.current.empty()) {
      EXPECT_EQ(dos::current_directory(), c.current) << "typed " << c.typed;
    }
    EXPECT_EQ(scratch.here(), c.here) << "typed " << c.typed;
  }
}

TEST_F(Start, PathWindowAndOpeningScreenShowInTheStartUpColours) {
  term.type("a:\\data").press("Enter");
  ASSERT_EQ(run([&] { program.TMBLT(); }), End::kKeysRanOut) << keys();
  ASSERT_EQ(term.shots().size(), 9u) << keys();
  const screen::Grid& path = term.shots()[7];  // as Enter was read
  const uint8_t grey = attribute(screen::kLightGrey, screen::kBlue);
  const uint8_t message = attribute(screen::kWhite, screen::kBlue, true);

  // The path window: 4 x 44 at row 12, column 19, in a double box.
  EXPECT_EQ(text_of(path, 12, 19, 44), "╔" + repeat("═", 42) + "╗");
  EXPECT_EQ(text_of(path, 13, 19, 44), "║ ENTER PATH TO YOUR DATA DISK             ║");
  EXPECT_EQ(text_of(path, 14, 19, 3), "║ A") << "letters become capitals as they are typed";
  EXPECT_EQ(attr_of(path, 13, 21), grey)
      << "declared bright white on red, shown under the override";
  EXPECT_EQ(text_of(path, 15, 19, 1), "╚");

  // The opening screen under it, then alone.
  const screen::Grid& open = term.shots()[8];
  for (int r = 1; r <= 24; ++r) {
    const bool banner = (r >= 3 && r <= 7) || (r >= 9 && r <= 13) || (r >= 15 && r <= 19);
    const std::string row = row_of(open, r);
    EXPECT_EQ(row.find('#') != std::string::npos, banner) << "row " << r << ": " << row;
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(attr_of(open, r, col), grey) << "row " << r << " column " << col;
    }
  }
  EXPECT_EQ(message_field(open), "INSERT DATA DISK & PRESS ENTER");
  for (int col = kMessageColumn; col < kMessageColumn + 30; ++col) {
    EXPECT_EQ(attr_of(open, 25, col), message) << "message field, column " << col;
  }
  EXPECT_EQ(attr_of(open, 25, kMessageColumn - 1), grey);
  EXPECT_EQ(attr_of(open, 25, kMessageColumn + 30), grey);
}

TEST_F(Start, AnyKeyGoesOnAfterTheInsertDiskPrompt) {
  for (const char* key : {"x", "Enter", "Esc", "Up", "C-Esc", "C-Enter", "F1", "Del"}) {
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    t.type("A:\\DATA").press({"Enter", key});
    ASSERT_EQ(t.run([&] { fresh.TMBLT(); }), terminal::ScriptedTerminal::RunEnd::kKeysRanOut)
        << key;
    ASSERT_EQ(t.shots().size(), 10u) << key << ": " << t.keys_read();
    EXPECT_EQ(message_field(t.shots()[8]), "INSERT DATA DISK & PRESS ENTER") << key;
    EXPECT_EQ(message_field(t.shots()[9]), "  PRESS ANY KEY TO CONTINUE   ") << key;
    EXPECT_EQ(scratch.files("a/data"), kBothFiles) << "after " << key;
    EXPECT_EQ(t.beeps(), 0) << key;
  }
}

TEST_F(Start, DataFilesAreOpenedOrCreatedWithoutAMessage) {
  struct Case {
    const char* what;
    int graves_before;      // -1: no grave file
    int cemeteries_before;  // -1: no cemetery file
    std::string typed;
    std::string dir;        // where both files must be afterwards
    std::string elsewhere;  // a directory that must stay empty
  };
  const Case cases[] = {
      {"an empty data disk", -1, -1, "A:\\DATA", "a/data", "start"},
      {"a path that does not exist", -1, -1, "A:\\NOWHERE", "start", "a/data"},
      {"only the grave file", 2, -1, "A:\\DATA", "a/data", "start"},
      {"both files", 3, 1, "a:\\data\\", "a/data", "start"},
  };
  for (const Case& c : cases) {
    ScratchTree scratch;
    if (c.graves_before >= 0) make_file(scratch, c.dir, shared::fieldata_decl(), c.graves_before);
    if (c.cemeteries_before >= 0)
      make_file(scratch, c.dir, shared::loc_dat_decl(), c.cemeteries_before);
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    t.type(c.typed).press({"Enter", "x", "x", "C-Esc"});
    ASSERT_EQ(t.run([&] { fresh.TMBLT(); }), terminal::ScriptedTerminal::RunEnd::kReturned)
        << c.what << ": " << t.keys_read();
    EXPECT_EQ(scratch.files(c.dir), kBothFiles) << c.what;
    EXPECT_TRUE(scratch.files(c.elsewhere).empty()) << c.what;
    EXPECT_TRUE(fresh.FIELDATA.is_open() && fresh.LOC_DAT.is_open()) << c.what;
    EXPECT_EQ(fresh.FIELDATA.record_count(), static_cast<uint32_t>(std::max(c.graves_before, 0)))
        << c.what;
    EXPECT_EQ(fresh.LOC_DAT.record_count(), static_cast<uint32_t>(std::max(c.cemeteries_before, 0)))
        << c.what;
    EXPECT_EQ(t.beeps(), 0) << c.what;
    for (const screen::Grid& g : t.shots()) EXPECT_FALSE(shows(g, "PROGRAM HALTED")) << c.what;
    EXPECT_EQ(text_of(t.shots().back(), 6, 29, 29), "GENEALOGY CEMETERY DATA ENTRY") << c.what;
  }
}

TEST_F(Start, AFileThatCannotBeOpenedHaltsAgainAfterEveryEnter) {
  struct Case {
    const char* what;
    std::function<void(const ScratchTree&)> spoil;
    std::string halt;
    std::string opening;  // row 25 while the box stands
    bool graves_open;
  };
  const auto read_only = [](const std::string& file) {
    return [file](const ScratchTree& t) {
      ASSERT_EQ(::chmod(t.path("a/data/" + file).c_str(), 0444), 0) << file;
    };
  };
  const auto missing = [](const std::string& file) {
    return
        [file](const ScratchTree& t) { ASSERT_TRUE(fs::remove(t.path("a/data/" + file))) << file; };
  };
  const auto damaged = [](const std::string& file) {
    return [file](const ScratchTree& t) {
      std::fstream f(t.path("a/data/" + file), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(40);
      f.put('\x5A');
    };
  };
  // Another program's handle: a lock is held against every other handle, this process's too.
  std::vector<uint8_t> other_buffer(shared::fieldata_decl().buffer_size());
  std::unique_ptr<records::File> other;
  std::string other_name;
  const auto in_use = [&](const ScratchTree& t) {
    other = std::make_unique<records::File>(shared::fieldata_decl(), other_buffer);
    other_name = t.path("a/data/FIELDATA");
    other->name_from(std::string_view(other_name));
    ASSERT_EQ(records::OPEN(*other), 0);
  };
  const Case cases[] = {
      {"grave file read-only", read_only("FIELDATA.DAT"), "FIELDATA: FILE OPENED READ-ONLY",
       "OPENING FILE: FIELDATA", false},
      {"cemetery file read-only", read_only("LOC_DAT.DAT"), "LOC_DAT: FILE OPENED READ-ONLY",
       "OPENING FILE: LOC_DAT", true},
      {"grave key file missing", missing("FIELDATA.K01"), "FIELDATA: KEY FILE MUST BE REBUILT",
       "OPENING FILE: FIELDATA", false},
      {"cemetery key file missing", missing("LOC_DAT.K01"), "LOC_DAT: KEY FILE MUST BE REBUILT",
       "OPENING FILE: LOC_DAT", true},
      {"grave key file damaged", damaged("FIELDATA.K02"), "FIELDATA: KEY FILE MUST BE REBUILT",
       "OPENING FILE: FIELDATA", false},
      {"grave file in use", in_use, "FIELDATA: FILE IN USE BY ANOTHER PROGRAM",
       "OPENING FILE: FIELDATA", false},
  };
  for (const Case& c : cases) {
    ScratchTree scratch;
    make_file(scratch, "a/data", shared::fieldata_decl(), 1);
    make_file(scratch, "a/data", shared::loc_dat_decl(), 1);
    c.spoil(scratch);
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    t.type("A:\\DATA").press({"Enter", "x", "Enter", "C-Enter", "Enter"});
    ASSERT_EQ(t.run([&] { fresh.TMBLT(); }), terminal::ScriptedTerminal::RunEnd::kKeysRanOut)
        << c.what << ": " << t.keys_read();
    ASSERT_EQ(t.shots().size(), 13u) << c.what << ": " << t.keys_read();
    for (std::size_t i = 9; i < t.shots().size(); ++i) {  // each halt key, then the last wait
      EXPECT_TRUE(shows(t.shots()[i], "'" + c.halt + "'")) << c.what << ", wait " << i << "\n"
                                                           << row_of(t.shots()[i], 12);
      EXPECT_EQ(row_of(t.shots()[i], 25), centred(c.opening)) << c.what << ", wait " << i;
    }
    EXPECT_EQ(fresh.FIELDATA.is_open(), c.graves_open) << c.what;
    EXPECT_FALSE(fresh.LOC_DAT.is_open()) << c.what;
    other.reset();
  }
}

TEST_F(Start, TheHaltBoxEndsTheProgramOnlyByItsWayOut) {
  for (const char* key : {"Esc", "C-Esc", "C-Q"}) {
    ScratchTree scratch;
    make_file(scratch, "a/data", shared::fieldata_decl(), 0);
    ASSERT_EQ(::chmod(scratch.path("a/data/FIELDATA.DAT").c_str(), 0444), 0);
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    t.type("A:\\DATA").press({"Enter", "x", "Enter", "Enter", key, "x"});
    EXPECT_EQ(run_on(t, [&] { fresh.TMBLT(); }), End::kProgramEnded)
        << key << ": " << t.keys_read();
    EXPECT_EQ(t.keys_left(), 1u) << key << ": " << t.keys_read();
    EXPECT_TRUE(shows(t.shots().back(), "'FIELDATA: FILE OPENED READ-ONLY'")) << key;
    EXPECT_EQ(scratch.files("a/data"), (std::vector<std::string>{"FIELDATA.DAT", "FIELDATA.K01",
                                                                 "FIELDATA.K02", "FIELDATA.MEM"}))
        << key << ": the cemetery file is never reached";
  }
}

TEST_F(Start, AfterStartUpTheMenuShowsItsDeclaredColours) {
  term.type("A:\\DATA").press({"Enter", "x", "x"});
  ASSERT_EQ(run([&] { program.TMBLT(); }), End::kKeysRanOut) << keys();
  const screen::Grid& menu = last_shot();
  EXPECT_EQ(text_of(menu, 6, 29, 29), "GENEALOGY CEMETERY DATA ENTRY");
  EXPECT_EQ(attr_of(menu, 6, 29), attribute(screen::kWhite, screen::kBlue));
  EXPECT_EQ(attr_of(menu, 9, 31), attribute(screen::kBlue, screen::kLightGrey))
      << "item 1 highlighted";
  EXPECT_EQ(attr_of(menu, 1, 1), attribute(screen::kLightGrey, screen::kBlue))
      << "the opening screen's blank";
  EXPECT_FALSE(term.cursor().visible);
}

TEST_F(Start, MessageLineFollowsTheRequestCode) {
  struct Case {
    int16_t action;
    const char* message;
  };
  const Case cases[] = {
      {1, "Record will be Added"},
      {2, "Record will be Changed"},
      {3, "Press Enter to Delete"},
      {4, ""},
      {5, "Adding Records - ESC to Exit"},
      {0, "LEFT AS IT WAS"},
      {6, "LEFT AS IT WAS"},
      {-1, "LEFT AS IT WAS"},
  };
  for (const Case& c : cases) {
    program.ACTION = c.action;
    program.MESSAGE = "LEFT AS IT WAS";
    program.SET_MEM_MSG();
    EXPECT_EQ(program.MESSAGE, c.message) << "ACTION " << c.action;
    EXPECT_EQ(program.ACTION, c.action);
  }
}

// A file that cannot be opened gives an empty string rather than an error, so the failure shows up
// later, in the checks on the text.
std::string help_file_text() {
  std::ifstream in(std::string(TMB_SOURCE_DIR) + "/field/TMBLT.HLP");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Start, HelpInThePathWindowShowsItsTopic) {
  std::ofstream(tree.path("start/TMBLT.HLP")) << help_file_text();
  term.press({"F1", "Esc"}).type("A:").press("Enter");
  ASSERT_EQ(run([&] { program.TMBLT(); }), End::kKeysRanOut) << keys();
  ASSERT_EQ(term.shots().size(), 6u) << keys();
  EXPECT_TRUE(shows(term.shots()[1], "Type the path of the directory")) << dump(term.shots()[1]);
  EXPECT_EQ(text_of(term.shots()[2], kTitleRow, 21, 28), "ENTER PATH TO YOUR DATA DISK")
      << "help closed";
  EXPECT_EQ(term.beeps(), 0);
}

TEST_F(Start, HelpFileHoldsTheTopicsWithTheKeyAlternatives) {
  const std::string text = help_file_text();
  for (const char* id : {"SET_UP", "MAIN_MNU"}) {
    const auto topic = help::parse_topic(text, id);
    ASSERT_TRUE(topic.has_value()) << id;
    std::string all;
    for (const std::string& line : *topic) {
      // The size is in bytes, so a character outside ASCII counts more than once towards the
      // limit.
      EXPECT_LE(line.size(), 76u) << id << ": " << line;
      all += line + "\n";
    }
    for (const char* key : {"Ctrl-Enter (F2, Ctrl-J)", "Ctrl-Esc (F3)"}) {
      // Lines are joined with newlines, so a key and its alternatives must stand together on one
      // line of the topic to be found.
      EXPECT_NE(all.find(key), std::string::npos) << id << " lacks " << key;
    }
  }
}

}  // namespace
}  // namespace tmb::field
