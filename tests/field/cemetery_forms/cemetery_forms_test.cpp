// The field program's two cemetery forms on the scripted terminal, with LOC_DAT in the scratch
// tree's start directory: the identifier's two stored forms, the duplicate tests, the entry
// form's refusals and clearing, the update form's add, change and free-space check, and both
// forms' texts, fields, box and colours as declared.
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

constexpr std::string_view kTitle = "UPDATE CEMETERY LOCATION DATA";

// Where a window was put: the screen place of its row 1, column 1, found by its title.
struct Origin {
  // Row 0 means that the title was not found, as screen rows count from 1.
  int row = 0, column = 0;
  bool found() const { return row > 0; }
};

Origin find_title(const screen::Grid& g, std::string_view title, int title_row, int title_column) {
  // The title's place in its window is 2, 24 in the entry form and 2, 26 in the update form. An
  // entry form's title found at 5, 30 puts the corner at 4, 7. A wrong title column would shift
  // every place worked out from the origin.
  for (int r = 1; r <= screen::kRows; ++r)
    for (int c = 1; c + static_cast<int>(title.size()) - 1 <= screen::kColumns; ++c)
      if (text_of(g, r, c, static_cast<int>(title.size())) == title)
        return {r - title_row + 1, c - title_column + 1};
  return {};
}

// One stored cemetery: the identifier's 4 bytes in hex, its name and counter.
struct Stored {
  // Hex shows where the blanks stand, which is the whole difference between the entry form's " 12
  // " and the update form's "12  ".
  std::string id_hex;
  std::string name;
  int32_t last_add;
  std::string location;
  bool operator==(const Stored&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stored& s) {
  return os << "[" << s.id_hex << "] '" << s.name << "' #" << s.last_add << " '" << s.location
            << "'";
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, a byte of 80 hex or more cannot turn into a negative index into digits.
  for (unsigned char ch : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  return out;
}

class CemeteryForms : public FieldTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    // Well above the 1000 bytes from which the update form lets an add go on.
    space(1u << 20);
  }
  void TearDown() override { dos::set_free_space_probe({}); }

  void space(uint64_t bytes) {
    dos::set_free_space_probe(
        [bytes](const std::string&) { return std::optional<uint64_t>(bytes); });
  }

  // Stored as given; the new cemetery stays current, the buffer holds it.
  void add_cemetery(std::string_view id, std::string_view name) {
    records::clear_variable(program.LOC_DAT);
    program.LDT.CEMT_ID_NUM = id;
    program.LDT.CEMT_NAME = name;
    ASSERT_EQ(records::ADD(program.LOC_DAT), 0)
        << "cemetery [" << id << "]: " << records::error_text();
  }

  // Makes the cemetery with exactly these identifier bytes current, as a grave form's look-up.
  void look_up(std::string_view id) {
    // GET searches by the key field in the buffer, so the identifier must be set first. The place
    // of its blanks counts: "12  " does not find " 12 ".
    program.LDT.CEMT_ID_NUM = id;
    ASSERT_EQ(records::GET(program.LOC_DAT, program.ID_KEY), 0) << "[" << id << "]";
  }

  // Every live cemetery by record number, blank identifiers included.
  std::vector<Stored> stored() {
    std::vector<Stored> out;
    const shared::LocDatRecord saved = program.LDT;
    for (int32_t n = 1; out.size() < program.LOC_DAT.record_count() && n < 200; ++n) {
      if (records::GET(program.LOC_DAT, n) != 0) continue;
      out.push_back({hex(program.LDT.CEMT_ID_NUM.view()), program.LDT.CEMT_NAME.str(),
                     program.LDT.LAST_ADD, program.LDT.LOCATION_DAT.str()});
    }
    program.LDT = saved;
    return out;
  }

  // The identifiers LDT:ID_KEY holds, in its order.
  std::vector<std::string> keyed() {
    std::vector<std::string> out;
    // SET starts the walk at the head of the key, and a non-zero code from NEXT ends it. The
    // buffer is not put back afterwards.
    records::SET(program.ID_KEY);
    while (records::NEXT(program.LOC_DAT) == 0) out.push_back(hex(program.LDT.CEMT_ID_NUM.view()));
    return out;
  }

  bool screen_shows(std::string_view text) {
    for (int r = 1; r <= screen::kRows; ++r)
      if (row_of(last_shot(), r).find(text) != std::string::npos) return true;
    return false;
  }

  // The window's row and column of the cursor at the last wait for a key.
  std::pair<int, int> cursor_in(const Origin& o) const {
    // The terminal's cursor counts from 0 and window places from 1. Cursor row 8 in a window whose
    // corner is in screen row 4 gives 8 + 1 - 4 + 1 = 6.
    return {term.cursor().row + 1 - o.row + 1, term.cursor().column + 1 - o.column + 1};
  }
};

// ---- ENTER_LOC ----

TEST_F(CemeteryForms, EntryFormStoresTheNumberAsItsPictureShowsItThenABlank) {
  struct Case {
    const char* typed;
    const char* bytes;
  } cases[] = {
      {"12", "20 31 32 20"},
      {"5", "20 20 35 20"},
      {"123", "31 32 33 20"},
      {"007", "20 20 37 20"},
  };
  for (const Case& c : cases) {
    term.type(c.typed)
        .press("Enter")
        .type("Some Place")
        .press({"Enter"})
        .type("North road")
        .press("Tab");
  }
  term.press("Esc");
  ASSERT_EQ(run([&] { program.ENTER_LOC(); }), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  EXPECT_EQ(term.beeps(), 0) << keys();
  // The entry form keeps the letter case as typed.
  const std::vector<Stored> expected = {
      {"20 31 32 20", "Some Place", 0, "North road"},
      {"20 20 35 20", "Some Place", 0, "North road"},
      {"31 32 33 20", "Some Place", 0, "North road"},
      {"20 20 37 20", "Some Place", 0, "North road"},
  };
  EXPECT_EQ(stored(), expected) << keys();
}

TEST_F(CemeteryForms, BothFormsOfTwelveStandSideBySide) {
  term.type("12").press("Enter").type("ENTERED").press({"Enter", "Tab", "Esc"});
  ASSERT_EQ(run([&] { program.ENTER_LOC(); }), End::kReturned) << keys();
  records::clear_variable(program.LOC_DAT);
  records::GET(program.LOC_DAT, 0);
  program.ACTION = 1;
  term.type("12").press("Enter").type("updated").press({"Enter", "Tab"});
  ASSERT_EQ(run([&] { program.UPD_CEMETERY(); }), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  const std::vector<Stored> expected = {{"20 31 32 20", "ENTERED", 0, ""},
                                        {"31 32 20 20", "UPDATED", 0, ""}};
  EXPECT_EQ(stored(), expected);
  EXPECT_EQ(keyed(), (std::vector<std::string>{"20 31 32 20", "31 32 20 20"}));
}

TEST_F(CemeteryForms, EntryFormRefusesABlankIdentifierSilentlyAndABlankNameWithABeep) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    int beeps;
    int row, column;  // of the cursor in the window
  } cases[] = {
      {"nothing typed", {"Enter"}, 0, 6, 25},
      {"0 typed", {"0", "Enter"}, 0, 6, 25},
      {"blank name", {"4", "Enter", "Enter"}, 1, 6, 43},
      {"blank name in the pass", {"4", "C-Enter"}, 1, 6, 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    ASSERT_EQ(records::CREATE(fresh.LOC_DAT), 0);
    for (const std::string& k : c.keys) t.press(k);
    ASSERT_EQ(run_on(t, [&] { fresh.ENTER_LOC(); }), End::kKeysRanOut) << t.keys_read();
    EXPECT_EQ(t.beeps(), c.beeps) << t.keys_read();
    EXPECT_EQ(fresh.LOC_DAT.record_count(), 0u);
    const Origin o = find_title(t.shots().back(), kTitle, 2, 24);
    ASSERT_TRUE(o.found());
    EXPECT_EQ(t.cursor().row + 1 - o.row + 1, c.row) << t.keys_read();
    EXPECT_EQ(t.cursor().column + 1 - o.column + 1, c.column) << t.keys_read();
    EXPECT_EQ(fresh.ACTION, 5);
  }
}

TEST_F(CemeteryForms, EntryFormRefusesAStoredIdentifierEvenWhenItsRecordIsCurrent) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;  // cemeteries stored first
    std::string current;  // made current by a look-up, "" for the last one stored
    bool refused;
  } cases[] = {
      {"another cemetery has it", {{" 12 ", "A"}, {" 13 ", "B"}}, "", true},
      {"the cemetery just stored has it", {{" 13 ", "B"}, {" 12 ", "A"}}, "", true},
      {"a grave form found it", {{" 12 ", "A"}, {" 13 ", "B"}}, " 12 ", true},
      {"only the update form's 12 is stored", {{"12  ", "U"}}, "12  ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    ASSERT_EQ(records::CREATE(fresh.LOC_DAT), 0);
    for (const auto& [id, name] : c.before) {
      records::clear_variable(fresh.LOC_DAT);
      fresh.LDT.CEMT_ID_NUM = id;
      fresh.LDT.CEMT_NAME = name;
      ASSERT_EQ(records::ADD(fresh.LOC_DAT), 0);
    }
    if (!c.current.empty()) {
      fresh.LDT.CEMT_ID_NUM = c.current;
      ASSERT_EQ(records::GET(fresh.LOC_DAT, fresh.ID_KEY), 0);
    }
    const int32_t current = records::POINTER(fresh.LOC_DAT);
    t.type("12").press("Enter");
    if (!c.refused) t.type("NEW").press({"Enter", "Tab"});
    ASSERT_EQ(run_on(t, [&] { fresh.ENTER_LOC(); }), End::kKeysRanOut) << t.keys_read();
    const screen::Grid& g = t.shots().back();
    const Origin o = find_title(g, kTitle, 2, 24);
    ASSERT_TRUE(o.found());
    const std::string message = text_of(g, o.row + 3, o.column + 22, 30);
    if (c.refused) {
      EXPECT_EQ(message, "    CREATES DUPLICATE ENTRY   ");
      EXPECT_EQ(t.beeps(), 1);
      EXPECT_EQ(t.cursor().row + 1, o.row + 5) << "in field 2";
      EXPECT_EQ(text_of(g, o.row + 5, o.column + 24, 3), "12 ")
          << "what was typed stays, as it is edited";
      EXPECT_EQ(fresh.LOC_DAT.record_count(), c.before.size());
      EXPECT_EQ(records::POINTER(fresh.LOC_DAT), current) << "the current record stays";
    } else {
      EXPECT_EQ(message, " Adding Records - ESC to Exit ");
      EXPECT_EQ(t.beeps(), 0);
      EXPECT_EQ(fresh.LOC_DAT.record_count(), c.before.size() + 1);
    }
  }
}

TEST_F(CemeteryForms, EntryFormIsBlankAfterEachCemeteryAndEscOrCtrlEscLeaves) {
  struct Case {
    const char* leave;
    int16_t action;
  } cases[] = {{"Esc", 0}, {"C-Esc", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leave);
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    ASSERT_EQ(records::CREATE(fresh.LOC_DAT), 0);
    t.type("1").press("Enter").type("ONE").press("Enter").type("THE LANE").press("Tab");
    t.type("2").press("Enter").type("TWO").press({"Enter", "Tab", c.leave});
    ASSERT_EQ(run_on(t, [&] { fresh.ENTER_LOC(); }), End::kReturned) << t.keys_read();
    EXPECT_EQ(fresh.ACTION, c.action);
    EXPECT_EQ(fresh.LOC_DAT.record_count(), 2u);
    // The screen at the wait before the last key: blank, the cursor in field 2.
    const screen::Grid& g = t.shots().back();
    const Origin o = find_title(g, kTitle, 2, 24);
    ASSERT_TRUE(o.found());
    EXPECT_EQ(text_of(g, o.row + 5, o.column + 24, 3), "   ");
    EXPECT_EQ(text_of(g, o.row + 5, o.column + 42, 30), std::string(30, ' '));
    EXPECT_EQ(text_of(g, o.row + 7, o.column + 2, 70), std::string(70, ' '));
    EXPECT_EQ(text_of(g, o.row + 3, o.column + 22, 30), " Adding Records - ESC to Exit ");
  }
}

// ---- UPD_CEMETERY ----

TEST_F(CemeteryForms, UpdateFormAddsBlankIdentifiersAndNamesWithoutComplaint) {
  for (int i = 0; i < 2; ++i) {
    records::clear_variable(program.LOC_DAT);
    records::GET(program.LOC_DAT, 0);
    program.ACTION = 1;
    term.press({"Enter", "Enter", "Tab"});
    ASSERT_EQ(run([&] { program.UPD_CEMETERY(); }), End::kReturned) << keys();
    EXPECT_EQ(program.ACTION, 0);
  }
  EXPECT_EQ(term.beeps(), 0);
  EXPECT_EQ(stored(),
            (std::vector<Stored>{{"20 20 20 20", "", 0, ""}, {"20 20 20 20", "", 0, ""}}));
  EXPECT_TRUE(keyed().empty()) << "blank identifiers are not keyed";
}

TEST_F(CemeteryForms, UpdateFormChangeKeepsItsOwnIdentifierAndRefusesAnother) {
  add_cemetery("ab", "OTHER");
  add_cemetery("CD", "OLD NAME");
  look_up("CD");
  program.ACTION = 2;
  term.press({"Enter", "C-End"}).type("NEW NAME").press({"Enter", "Tab"});
  ASSERT_EQ(run([&] { program.UPD_CEMETERY(); }), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  EXPECT_EQ(term.beeps(), 0);
  EXPECT_EQ(stored(), (std::vector<Stored>{{"61 62 20 20", "OTHER", 0, ""},
                                           {"43 44 20 20", "NEW NAME", 0, ""}}));

  // Letter case does not make another identifier.
  look_up("CD");
  program.ACTION = 2;
  term.press({"Del", "Del"}).type("Ab").press("Enter");
  ASSERT_EQ(run([&] { program.UPD_CEMETERY(); }), End::kKeysRanOut) << keys();
  const Origin o = find_title(last_shot(), kTitle, 2, 26);
  ASSERT_TRUE(o.found());
  EXPECT_EQ(text_of(last_shot(), o.row + 3, o.column + 24, 30), "    CREATES DUPLICATE ENTRY   ");
  EXPECT_EQ(term.beeps(), 1);
  EXPECT_EQ(cursor_in(o), std::make_pair(6, 19));
  EXPECT_EQ(program.ACTION, 2);
  EXPECT_EQ(keyed(), (std::vector<std::string>{"61 62 20 20", "43 44 20 20"}));
}

TEST_F(CemeteryForms, UpdateFormDeletesAfterConfirmation) {
  add_cemetery("7", "GONE");
  add_cemetery("8", "STAYS");
  look_up("7");
  // ACTION 3 makes the form delete the current cemetery, and the one Enter confirms it.
  program.ACTION = 3;
  term.press("Enter");
  ASSERT_EQ(run([&] { program.UPD_CEMETERY(); }), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, 0);
  EXPECT_EQ(stored(), (std::vector<Stored>{{"38 20 20 20", "STAYS", 0, ""}}));
}

TEST_F(CemeteryForms, UpdateFormAddChecksTheFreeSpaceFirst) {
  struct Case {
    uint64_t free;
    bool notice;
    int16_t action;
    std::size_t stored;
  } cases[] = {
      {999, true, 1, 0},
      {1000, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    ScratchTree scratch;
    RecordingTerminal t;
    shared::ProgramSession s(t);
    Tmblt fresh;
    ASSERT_EQ(records::CREATE(fresh.LOC_DAT), 0);
    space(c.free);
    fresh.ACTION = 1;
    if (c.notice) {
      t.press("C-Esc");
    } else {
      t.type("9").press({"Enter", "Enter", "Tab"});
    }
    ASSERT_EQ(run_on(t, [&] { fresh.UPD_CEMETERY(); }), End::kReturned) << t.keys_read();
    EXPECT_EQ(fresh.ACTION, c.action);
    EXPECT_EQ(fresh.LOC_DAT.record_count(), c.stored);
    EXPECT_EQ(fresh.DISK_FULL, c.notice ? 1 : 0);
    // The notice opens over the form.
    const screen::Grid& first = t.shots().front();
    EXPECT_TRUE(find_title(first, kTitle, 2, 26).found());
    EXPECT_EQ(find_title(first, "THIS DATA DISK IS FULL!", 2, 10).found(), c.notice);
  }
}

// The screen place of the window's row 1, column 1, found by a text at a known window place.
std::pair<int, int> origin_of(const screen::Grid& g, std::string_view text, int row, int column) {
  for (int r = 1; r <= screen::kRows; ++r)
    for (int c = 1; c + static_cast<int>(text.size()) - 1 <= screen::kColumns; ++c)
      if (text_of(g, r, c, static_cast<int>(text.size())) == text)
        return {r - row + 1, c - column + 1};
  return {0, 0};
}

TEST_F(CemeteryForms, BothFormsShowTheirTextsAndFieldsInPlace) {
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
      EXPECT_EQ(
          text_of(g, top + it.row - 1, left + it.column - 1, static_cast<int>(it.text.size())),
          it.text)
          << "at row " << it.row << ", column " << it.column;
    const std::string message = text_of(g, top + 3, left + c.message_column - 1, 30);
    EXPECT_NE(
        message.find(c.action == 2 ? "Record will be Changed" : "Adding Records - ESC to Exit"),
        std::string::npos)
        << "message field at column " << c.message_column << ": '" << message << "'";
    EXPECT_EQ(attr_of(g, top + 1, left + c.title_column - 1),
              attribute(screen::kWhite, screen::kBlue));
    const int message_text = top + 3;
    int col = left + c.message_column - 1;
    while (text_of(g, message_text, col, 1) == " ") ++col;
    EXPECT_EQ(attr_of(g, message_text, col), attribute(screen::kWhite | 8, screen::kBlue))
        << "message bright";
  }
}

}  // namespace
}  // namespace tmb::field
