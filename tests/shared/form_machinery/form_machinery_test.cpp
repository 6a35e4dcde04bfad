// The form machinery on a small member: one file of things (an identifier, a number and a
// name, each key unique), a screen with the identifier and the name as its data fields, and
// checks that refuse what each case needs. Keys are scripted; the file is in memory.
#include "shared/form_machinery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "platform/screen/cell.h"
#include "platform/storage/fault_storage.h"
#include "platform/storage/memory_storage.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/session.h"

namespace tmb::shared {
namespace {

using records::FieldType;
using terminal::ScriptedTerminal;

// The record buffer. The offsets 0, 4 and 8 and the length 18 in kThingDecl follow from this field
// order (4 + 4 + 10 bytes), so a change here has to be made there as well. The file works directly
// on these bytes, which is why tests read rec_ after a GET.
struct Thing {
  Text<4> ID;
  Num32 NUM;
  Text<10> NAME;
  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};

const records::FileDecl kThingDecl{
    "THING",
    "THG",
    18,
    {{"ID", FieldType::kText, 0, 4},
     {"NUM", FieldType::kNumber, 4, 4},
     {"NAME", FieldType::kText, 8, 10}},
    std::nullopt,
    {{"ID_KEY", {0}, false, true, false}, {"NUM_KEY", {1}, false, false, false}},
};

constexpr int kMessageRow = 2;  // screen row of the message field: the window is at (1, 1)
constexpr int kMessageColumn = 5;

// One check run: the field and whether a key completed it (false: a completion pass).
struct CheckRun {
  int field;
  bool keyed;
  bool operator==(const CheckRun&) const = default;
};

// A key completion of field 2 followed by a pass over field 3 gives "2k 3p ". Each run ends in a
// blank, so the expected strings do too.
std::string runs_text(const std::vector<CheckRun>& runs) {
  std::string s;
  for (const CheckRun& r : runs) s += std::to_string(r.field) + (r.keyed ? "k " : "p ");
  return s;
}

// One run of a form with its own terminal, window manager and file. Every file operation
// goes through `faulty`, which fails nothing until told.
class Bench {
 public:
  Bench() {
    file_.emplace(kThingDecl, rec_.bytes(), records::FileOptions{&faulty_, {}});
    EXPECT_EQ(records::CREATE(*file_), 0) << records::error_detail();
  }

  // Closes and opens the file again, as after a failed write.
  void reopen() {
    // The fault goes first, so that neither closing nor opening can meet it. memory_ keeps its
    // contents, hence OPEN here where the constructor uses CREATE.
    faulty_.clear_fault();
    file_.reset();
    file_.emplace(kThingDecl, rec_.bytes(), records::FileOptions{&faulty_, {}});
    EXPECT_EQ(records::OPEN(*file_), 0) << records::error_detail();
  }

  // A failed ASSERT leaves only this helper, not the test that called it. The added record stays
  // in rec_, so a test that wants a blank form clears the buffer afterwards.
  void store(std::string_view id, int32_t num, std::string_view name) {
    rec_ = Thing{};
    rec_.ID = id;
    rec_.NUM = num;
    rec_.NAME = name;
    ASSERT_EQ(records::ADD(*file_), 0) << "storing " << id;
  }

  // The stored thing with this identifier into the buffer, current; false when there is none.
  bool find(std::string_view id) {
    // Clearing the whole buffer first means that a name or number seen after a successful find
    // came from the file and not from an earlier step.
    rec_ = Thing{};
    rec_.ID = id;
    return records::GET(*file_, file_->key("ID_KEY")) == 0;
  }

  void SET_MEM_MSG() {
    switch (ACTION) {
      case 1:
        MESSAGE = "Record will be Added";
        break;
      case 2:
        MESSAGE = "Record will be Changed";
        break;
      case 3:
        MESSAGE = "Press Enter to Delete";
        break;
      case 5:
        MESSAGE = "Adding Records - ESC to Exit";
        break;
      default:
        break;
    }
  }

  forms::Screen screen(bool with_confirm) {
    forms::Screen s = forms::Screen(8, 40).at(1, 1).colours(screen::kWhite, screen::kBlue).box();
    s.display(kMessageRow, kMessageColumn, MESSAGE, forms::Look{.bright = true})
        .placeholder(2, 36)                         // 1 exit
        .entry(4, 3, rec_.ID, forms::UPPER_CASE)    // 2
        .entry(5, 3, rec_.NAME, forms::UPPER_CASE)  // 3
        .placeholder(6, 38);                        // 4 end
    if (with_confirm) s.pause(6, 38, "");           // 5 confirm
    return s;
  }

  // Field 2 refuses "BAD" and an identifier equal to the name; field 3 a blank name. With
  // `renumber_`, field 2 also takes the next number from counter_, which the write advances.
  void check(int field) {
    // Logged before any refusal, so a refused check shows in runs_ too. No key code means that the
    // form itself is completing the field in a pass.
    runs_.push_back({field, forms::key_code() != keys::kNone});
    // A refusal selects the same field again. The blank test on the identifier matters because an
    // empty form has identifier and name equal, which must not count as SAME AS NAME.
    if (field == 2) {
      if (rec_.ID == "BAD" || (!rec_.ID.is_blank() && rec_.ID == rec_.NAME)) {
        MESSAGE = rec_.ID == "BAD" ? "ID REFUSED" : "SAME AS NAME";
        forms::select_field(2);
        forms::sound_tone();
        return;
      }
      // Past the refusals, so neither the note nor the new number is set for a refused identifier.
      // The number is worked out afresh on each run of this check, which is what lets a repeated
      // pass try the next one.
      if (note_) MESSAGE = "NOTED";
      if (renumber_) rec_.NUM = counter_ + 1;
      if (pick_ && forms::key_code() == keys::kNone) {
        // A pick list of its own, as a check may open during a pass; taken once.
        pick_ = false;
        // The key that closes this window stays behind as the key code, so the check of field 3
        // that follows is logged as "3k " although it belongs to the pass.
        auto list = forms::open_screen(forms::Screen(3, 10).pause(2, 2, "PICK"));
        forms::accept_screen_fields();
      }
    }
    // MESSAGE is left alone here; a blank name is refused with a tone and the cursor only.
    if (field == 3 && rec_.NAME.is_blank()) {
      forms::sound_tone();
      forms::select_field(3);
    }
  }

  FormMember member(FormKind kind) {
    FormMember m{
        .kind = kind,
        .screen = screen(kind == FormKind::kUpdate),
        .end_field = 4,
        .confirm_field = kind == FormKind::kUpdate ? 5 : 0,
        .PASS_STARTED = pass_started_,
        .file = &*file_,
        .check = [this](int field) { check(field); },
        .show_message =
            [this] {
              std::string text = MESSAGE.str();
              shown_.push_back(text.substr(std::min(text.find_first_not_of(' '), text.size())));
            }};
    if (renumber_)
      m.write = [this]() -> std::optional<int> {
        counter_ = rec_.NUM;
        ++writes_;
        return write_by_action(*file_, ACTION);
      };
    if (kind == FormKind::kAdding)
      m.after_write = [this] {
        ++cleared_;
        rec_ = Thing{};
        forms::display_fields(1, 4);
      };
    return m;
  }

  // Runs the form with ACTION as given (adding forms: 5) until it returns or the keys run out.
  ScriptedTerminal::RunEnd run(FormKind kind, int16_t action) {
    // The action argument is ignored for an adding form, which works under code 5.
    ACTION = kind == FormKind::kAdding ? int16_t{5} : action;
    return term_.run([&] { run_form({ACTION, MESSAGE, [this] { SET_MEM_MSG(); }}, member(kind)); });
  }

  std::string message_shown() { return term_.text_at(kMessageRow, kMessageColumn, 30); }

  ScriptedTerminal term_;
  shared::ProgramSession session_{term_};
  storage::MemoryStorage memory_;
  storage::FaultStorage faulty_{memory_};
  Thing rec_;
  std::optional<records::File> file_;
  int16_t ACTION = 0;
  Text<30> MESSAGE;
  // Nothing in Bench sets this back between two runs.
  int32_t pass_started_ = 0;
  std::vector<CheckRun> runs_;
  std::vector<std::string> shown_;
  // Switches for the checks, off unless a test sets them. They have to be set before run(), since
  // member() looks at renumber_ while building the form.
  bool note_ = false;
  bool renumber_ = false;
  bool pick_ = false;
  int32_t counter_ = 0;
  int writes_ = 0;
  int cleared_ = 0;
};

// ---- leaving ----

TEST(FormMachinery, LeavingWritesNothingAndReportsTheRequestCode) {
  struct Case {
    const char* name;
    FormKind kind;
    int16_t action;
    std::vector<std::string> keys;
    int16_t action_after;
  } cases[] = {
      {"Esc in field 2, adding", FormKind::kAdding, 5, {"Esc"}, 0},
      {"Esc in field 2, add", FormKind::kUpdate, 1, {"Esc"}, 1},
      {"Esc in field 2, change", FormKind::kUpdate, 2, {"Esc"}, 2},
      {"Esc undoes typing, then leaves", FormKind::kUpdate, 1, {"Z", "Esc", "Esc"}, 1},
      {"Esc from field 3 back to 2, then out",
       FormKind::kAdding,
       5,
       {"A", "Enter", "Esc", "Esc"},
       0},
      {"Up in field 2 stays in the form", FormKind::kUpdate, 1, {"Up", "Esc"}, 1},
      {"Ctrl-Esc in field 2, adding", FormKind::kAdding, 5, {"C-Esc"}, 5},
      {"Ctrl-Esc in field 3, add", FormKind::kUpdate, 1, {"A", "Enter", "C-Esc"}, 1},
      {"Ctrl-Esc in field 3, change", FormKind::kUpdate, 2, {"Enter", "C-Esc"}, 2},
      {"Ctrl-Esc at the confirm field", FormKind::kUpdate, 3, {"C-Esc"}, 3},
      {"Ctrl-Esc after a refusal", FormKind::kAdding, 5, {"B", "A", "D", "Enter", "C-Esc"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.store("OLD", 0, "KEPT");
    ASSERT_TRUE(b.find("OLD"));
    if (c.action != 2 && c.action != 3) b.rec_ = Thing{};
    for (const std::string& k : c.keys) b.term_.press(k);
    ASSERT_EQ(b.run(c.kind, c.action), ScriptedTerminal::RunEnd::kReturned) << b.term_.keys_read();
    EXPECT_EQ(b.ACTION, c.action_after) << b.term_.keys_read();
    EXPECT_EQ(b.file_->record_count(), 1u);
    EXPECT_TRUE(b.find("OLD"));
    EXPECT_EQ(b.rec_.NAME, "KEPT");
  }
}

// ---- the end field and the completion pass ----

TEST(FormMachinery, EnterThroughEveryFieldRunsEveryCheckAgainAndWritesWithoutAKey) {
  Bench b;
  b.term_.type("ab").press("Enter").type("first").press("Enter");
  ASSERT_EQ(b.run(FormKind::kUpdate, 1), ScriptedTerminal::RunEnd::kReturned)
      << b.term_.keys_read();
  EXPECT_EQ(b.ACTION, 0);
  EXPECT_EQ(runs_text(b.runs_), "2k 3k 2p 3p ");
  ASSERT_TRUE(b.find("AB"));
  EXPECT_EQ(b.rec_.NAME, "FIRST");
}

TEST(FormMachinery, AnAddingFormClearsAfterEachWriteAndWaitsInFieldTwo) {
  Bench b;
  b.term_.type("a").press("Enter").type("one").press("Enter");
  b.term_.type("b").press("Enter").type("two").press("Enter");
  // Running out of keys is the expected end: after a write an adding form goes back to field 2 and
  // waits there rather than returning.
  ASSERT_EQ(b.run(FormKind::kAdding, 5), ScriptedTerminal::RunEnd::kKeysRanOut);
  EXPECT_EQ(b.ACTION, 5);
  EXPECT_EQ(b.cleared_, 2);
  EXPECT_EQ(runs_text(b.runs_), "2k 3k 2p 3p 2k 3k 2p 3p ");
  EXPECT_EQ(b.file_->record_count(), 2u);
  EXPECT_TRUE(b.find("A"));
  EXPECT_EQ(b.rec_.NAME, "ONE");
  EXPECT_TRUE(b.find("B"));
  EXPECT_EQ(b.rec_.NAME, "TWO");
  // The cursor waits in the blank field 2 (window at 1, 1: field 2 at row 4, column 3).
  EXPECT_EQ(b.term_.cursor().row + 1, 4);
  // The terminal counts cursor positions from 0, the screen layout from 1.
  EXPECT_EQ(b.term_.cursor().column + 1, 3);
  EXPECT_EQ(b.term_.text_at(4, 3, 4), "    ");
  EXPECT_EQ(b.message_shown(), " Adding Records - ESC to Exit ");
}

TEST(FormMachinery, ARefusalDuringThePassStopsThereAndTheNextArrivalRunsAFullPass) {
  // The identifier is good when typed and refused in the pass, once the name equals it.
  {
    Bench b;
    b.term_.type("ab").press("Enter").type("ab").press("Enter");
    ASSERT_EQ(b.run(FormKind::kAdding, 5), ScriptedTerminal::RunEnd::kKeysRanOut);
    EXPECT_EQ(runs_text(b.runs_), "2k 3k 2p ");
    EXPECT_EQ(b.file_->record_count(), 0u);
    // SAME AS NAME has 12 characters, so 30 - 12 = 18 blanks remain, 9 on each side.
    EXPECT_EQ(b.message_shown(), std::string(9, ' ') + "SAME AS NAME" + std::string(9, ' '));
    EXPECT_EQ(b.term_.cursor().row + 1, 4) << "the cursor stays in field 2";
  }
  {
    Bench b;
    b.term_.type("ab").press("Enter").type("ab").press("Enter");
    // The refused identifier is still in the field, so two Dels empty it before the new one is
    // typed. The two Enters complete fields 2 and 3, and the end field begins again at field 2
    // instead of resuming the broken pass.
    b.term_.press({"Del", "Del"}).type("cd").press({"Enter", "Enter"});
    ASSERT_EQ(b.run(FormKind::kAdding, 5), ScriptedTerminal::RunEnd::kKeysRanOut);
    EXPECT_EQ(runs_text(b.runs_), "2k 3k 2p 2k 3k 2p 3p ");
    EXPECT_TRUE(b.find("CD"));
    EXPECT_EQ(b.rec_.NAME, "AB");
  }
}

TEST(FormMachinery, CtrlEnterInFieldTwoWritesAtOnceOrStopsOnTheWrongField) {
  struct Case {
    const char* name;
    std::string stored_name;
    std::string runs;
    bool written;
  } cases[] = {
      // Ctrl-Enter's own pass, then the end field's full pass and the write.
      {"all correct: two passes, written", "OLD", "2p 3p 2p 3p ", true},
      {"blank name: stops in field 3", "", "2p 3p ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.store("X", 0, c.stored_name);
    ASSERT_TRUE(b.find("X"));
    b.term_.type("Y").press("C-Enter");
    const auto end = b.run(FormKind::kUpdate, 2);
    EXPECT_EQ(end, c.written ? ScriptedTerminal::RunEnd::kReturned
                             : ScriptedTerminal::RunEnd::kKeysRanOut);
    EXPECT_EQ(b.ACTION, c.written ? 0 : 2);
    EXPECT_EQ(runs_text(b.runs_), c.runs);
    EXPECT_EQ(b.find("YX"), c.written);
    EXPECT_EQ(b.find("X"), !c.written);
    if (!c.written) {
      EXPECT_EQ(b.term_.cursor().row + 1, 5) << "the cursor waits in field 3";
    }
  }
}

TEST(FormMachinery, TheMessageIsNotRedrawnWhileAPassMovesForward) {
  Bench b;
  b.note_ = true;
  b.store("X", 0, "NAME");
  ASSERT_TRUE(b.find("X"));
  // Set before the run so that the first entry in shown_ is the caller's own text, before
  // SET_MEM_MSG replaces it.
  b.MESSAGE = "CALLER";
  b.term_.press({"Enter", "Enter"});
  b.run(FormKind::kUpdate, 2);
  EXPECT_EQ(b.ACTION, 0);
  // Shown before the first input, after the exit field, after fields 2 (the check's own
  // message) and 3, and when the end field starts the pass; not within the pass.
  const std::vector<std::string> expected = {"CALLER", "Record will be Changed", "NOTED",
                                             "Record will be Changed", "Record will be Changed"};
  // The check of field 2 sets NOTED again during the pass, so a redraw there would appear as a
  // second NOTED in this list.
  EXPECT_EQ(b.shown_, expected);
}

TEST(FormMachinery, AWindowOpenedByACheckInThePassHoldsItAndOneMoreFullPassRunsBeforeTheWrite) {
  Bench b;
  b.pick_ = true;
  b.rec_ = Thing{};
  // The list's closing key is the only key after the name's Enter.
  b.term_.type("a").press("Enter").type("one").press({"Enter", "PgDn"});
  ASSERT_EQ(b.run(FormKind::kUpdate, 1), ScriptedTerminal::RunEnd::kReturned)
      << b.term_.keys_read();
  EXPECT_EQ(b.ACTION, 0);
  // Field 3 completes in the pass with the list's key standing as the key code.
  EXPECT_EQ(runs_text(b.runs_), "2k 3k 2p 3k 2p 3p ");
  ASSERT_TRUE(b.find("A"));
  EXPECT_EQ(b.rec_.NAME, "ONE");
}

TEST(FormMachinery, EachCallStartsWithoutAPassEvenAfterAWriteLeftItStarted) {
  Bench b;
  b.rec_ = Thing{};
  b.term_.type("a").press("Enter").type("one").press("Enter");
  ASSERT_EQ(b.run(FormKind::kUpdate, 1), ScriptedTerminal::RunEnd::kReturned)
      << b.term_.keys_read();
  b.runs_.clear();
  b.rec_ = Thing{};
  b.term_.type("b").press("Enter").type("two").press("Enter");
  ASSERT_EQ(b.run(FormKind::kUpdate, 1), ScriptedTerminal::RunEnd::kReturned)
      << b.term_.keys_read();
  EXPECT_EQ(runs_text(b.runs_), "2k 3k 2p 3p ")
      << "the first arrival at the end field starts a pass";
  EXPECT_EQ(b.file_->record_count(), 2u);
}

// ---- the delete confirmation ----

TEST(FormMachinery, TheConfirmFieldDeletesOnEnterOrCtrlEnterAndOnNothingElse) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int16_t action_after;
    bool kept;
    int beeps;
  } cases[] = {
      {"Enter deletes", {"Enter"}, 0, false, 0},
      {"Ctrl-Enter deletes", {"C-Enter"}, 0, false, 0},
      {"Esc leaves", {"Esc"}, 3, true, 0},
      {"Up does nothing, then Enter deletes", {"Up", "Enter"}, 0, false, 0},
      {"Up does nothing, then Esc leaves", {"Up", "Esc"}, 3, true, 0},
      {"another key beeps and waits", {"x", "Del", "Esc"}, 3, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.store("ONE", 0, "FIRST");
    b.store("TWO", 0, "SECOND");
    ASSERT_TRUE(b.find("ONE"));
    for (const std::string& k : c.keys) b.term_.press(k);
    ASSERT_EQ(b.run(FormKind::kUpdate, 3), ScriptedTerminal::RunEnd::kReturned)
        << b.term_.keys_read();
    EXPECT_EQ(b.ACTION, c.action_after);
    EXPECT_EQ(b.term_.beeps(), c.beeps);
    EXPECT_TRUE(b.runs_.empty()) << "no data field is entered: " << runs_text(b.runs_);
    EXPECT_EQ(b.find("ONE"), c.kept);
    EXPECT_TRUE(b.find("TWO"));
    EXPECT_EQ(b.file_->record_count(), c.kept ? 2u : 1u);
  }
}

TEST(FormMachinery, ADeleteRequestShowsTheRecordAndItsMessage) {
  Bench b;
  b.store("ONE", 0, "FIRST");
  ASSERT_TRUE(b.find("ONE"));
  // No keys are scripted, so the run stops at the confirm field and the screen can be read as the
  // user would see it.
  b.run(FormKind::kUpdate, 3);
  EXPECT_EQ(b.term_.text_at(4, 3, 4), "ONE ");
  EXPECT_EQ(b.term_.text_at(5, 3, 10), "FIRST     ");
  // The text has 21 characters and leaves 9 blanks; the odd one goes to the left, giving 5 and 4.
  EXPECT_EQ(b.message_shown(), std::string(5, ' ') + "Press Enter to Delete" + std::string(4, ' '));
}

// ---- write errors ----

TEST(FormMachinery, ErrorFortyInAnUpdateFormRunsThePassAgainAndRetriesTheWrite) {
  Bench b;
  b.renumber_ = true;
  b.store("P", 1, "ONE");
  b.store("Q", 2, "TWO");
  b.rec_ = Thing{};
  b.term_.type("r").press("Enter").type("three").press("Enter");
  ASSERT_EQ(b.run(FormKind::kUpdate, 1), ScriptedTerminal::RunEnd::kReturned)
      << b.term_.keys_read();
  EXPECT_EQ(b.ACTION, 0);
  EXPECT_EQ(b.writes_, 3) << "numbers 1 and 2 are taken";
  EXPECT_EQ(runs_text(b.runs_), "2k 3k 2p 3p 2p 3p 2p 3p ");
  ASSERT_TRUE(b.find("R"));
  EXPECT_EQ(static_cast<int32_t>(b.rec_.NUM), 3);
  EXPECT_EQ(b.file_->record_count(), 3u);
}

TEST(FormMachinery, ErrorFortyInAnAddingFormWaitsInFieldTwoWithItsText) {
  Bench b;
  b.store("A", 0, "STORED");
  b.rec_ = Thing{};
  // Entered in lower case, the identifier becomes A and collides with the stored one in ID_KEY.
  b.term_.type("a").press("Enter").type("new").press("Enter");
  ASSERT_EQ(b.run(FormKind::kAdding, 5), ScriptedTerminal::RunEnd::kKeysRanOut);
  EXPECT_EQ(b.message_shown(), std::string(5, ' ') + "CREATES DUPLICATE KEY" + std::string(4, ' '));
  EXPECT_EQ(b.term_.cursor().row + 1, 4) << "in field 2";
  EXPECT_EQ(b.term_.text_at(5, 3, 10), "NEW       ") << "what was typed stays";
  // The step after a write did not run, which is why the typed name is still there to correct.
  EXPECT_EQ(b.cleared_, 0);
  EXPECT_EQ(b.file_->record_count(), 1u);
  ASSERT_TRUE(b.find("A"));
  EXPECT_EQ(b.rec_.NAME, "STORED");
}

TEST(FormMachinery, AHaltBoxPassedWithEnterGoesOnAsAfterAWrite) {
  struct Case {
    const char* name;
    FormKind kind;
    int16_t action;
    const char* halt_key;
    bool program_ends;
    int16_t action_after;
  } cases[] = {
      {"update form, Enter", FormKind::kUpdate, 1, "Enter", false, 0},
      {"update form, Ctrl-Enter", FormKind::kUpdate, 1, "C-Enter", false, 0},
      {"adding form, Enter", FormKind::kAdding, 5, "Enter", false, 5},
      {"update form, Esc", FormKind::kUpdate, 1, "Esc", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.rec_ = Thing{};
    b.faulty_.count_only(storage::FaultStorage::kWrite);
    b.faulty_.fail_at(1, tmb::kIoError, true);
    b.term_.type("a").press("Enter").type("lost").press({"Enter", c.halt_key});
    bool ended = false;
    try {
      b.run(c.kind, c.action);
    } catch (const forms::ProgramEnd&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.program_ends);
    EXPECT_TRUE(b.faulty_.fault_fired());
    EXPECT_EQ(b.term_.keys_left(), 0u) << b.term_.keys_read();
    EXPECT_EQ(b.ACTION, c.action_after);
    EXPECT_EQ(b.cleared_, c.kind == FormKind::kAdding ? 1 : 0);
    b.reopen();
    EXPECT_FALSE(b.find("A")) << "nothing was written";
  }
}

// ---- the message line ----

TEST(CentreMessage, PutsTheTrimmedTextAfterHalfTheRoomLeft) {
  // Blanks at both ends are dropped first, then half of the remaining room, rounded up, goes in
  // front: ABC leaves 27, so 14 before and 13 after. Text that is already centred therefore comes
  // out unchanged, as the last case shows.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", std::string(30, ' ')},
      {"AB", std::string(14, ' ') + "AB" + std::string(14, ' ')},
      {"ABC", std::string(14, ' ') + "ABC" + std::string(13, ' ')},
      {"   X   ", std::string(15, ' ') + "X" + std::string(14, ' ')},
      {std::string(29, 'M'), " " + std::string(29, 'M')},
      {std::string(30, 'F'), std::string(30, 'F')},
      {std::string(35, 'L'), std::string(30, 'L')},
      {"     Press Enter to Delete", "     Press Enter to Delete    "},
  };
  for (const Case& c : cases) {
    // Text<30> cuts the 35 letters to 30 before centring starts, so that case has no room left to
    // share out.
    Text<30> m(c.in);
    centre_message(m);
    EXPECT_EQ(std::string(m.view()), c.out) << "'" << c.in << "'";
  }
}

}  // namespace
}  // namespace tmb::shared
