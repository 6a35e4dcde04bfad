// Faults under a transfer run, through the storage seam: a write failing at every Nth call
// (once and for good), and a power cut at every point after the removal of the source files
// began. Afterwards the master set opens with its keys agreeing with its records, no grave
// number is given twice, every name entry names a grave, and no grave is lost.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/records/sync.h"
#include "platform/storage/fault_storage.h"
#include "tests/transfer/transfer_support.h"

namespace tmb::transfer {
namespace {

constexpr int kGraves = 7;

// A data disk of two cemeteries, the first known to LOC_DAT, with marked names.
void fill_data_disk(Tmbxfer& p) {
  add_cemetery(p, " 4  ", "EAST", "ON THE HILL");
  for (int i = 1; i <= kGraves; ++i) {
    add_grave(p, i <= 4 ? " 4  " : "9   ", i, "G" + std::to_string(i), "",
              i % 2 == 0 ? "*ANN LEE* and *BOB*" : "");
  }
}

struct RunSetup {
  storage::MemoryStorage mem;
  storage::FaultStorage faults{mem};
  RunTerminal term;
  shared::ProgramSession session{term};
  std::unique_ptr<Tmbxfer> program = std::make_unique<Tmbxfer>(on(faults));

  // `views`: the storage offers its writing and reading views, which appends and a counter
  // rewritten again and again take where they can.
  explicit RunSetup(bool views = false) {
    faults.set_views(views);
    name_files(*program);
    for (records::File* f : {&program->FIELDATA, &program->LOC_DAT, &program->CEMTDATA,
                             &program->CEM_LOC, &program->REMDEX}) {
      EXPECT_EQ(records::CREATE(*f), 0);
    }
    fill_data_disk(*program);
    // What the setting up wrote is on the disk before the faults start.
    records::sync_written_files();
    forms::alert_keys(keys::kCtrlEsc);
    forms::alert_keys(keys::kCtrlEnter);
  }

  // The run with deletion asked; Enter leaves any halt box.
  std::string transfer() {
    term.press({"Left", "Enter", "Enter", "Enter"});
    testing_support::run_on(term, [&] { program->TRANSFER(); });
    return term.shots().empty() ? "" : screen_text(term.shots().back());
  }

  bool source_whole() {
    for (const char* f :
         {"DISK/FIELDATA.DAT", "DISK/FIELDATA.K01", "DISK/FIELDATA.K02", "DISK/FIELDATA.MEM",
          "DISK/LOC_DAT.DAT", "DISK/LOC_DAT.K01", "DISK/LOC_DAT.MEM"}) {
      if (mem.contents(f) == nullptr) return false;
    }
    return true;
  }
};

struct MasterSet {
  std::vector<MasterGrave> graves;
  std::vector<MasterCemetery> cemeteries;
  std::size_t names = 0;
};

// The master set opened afresh by another program object, as the next start would: its keys
// against its records, numbers given once, name entries pointing at graves.
MasterSet check_master_set(storage::Storage& disk, const std::string& where) {
  Tmbxfer again(on(disk));
  name_files(again);
  for (records::File* f : {&again.CEMTDATA, &again.CEM_LOC, &again.REMDEX}) {
    EXPECT_EQ(records::OPEN(*f), 0)
        << where << ": " << f->decl().name << " " << records::error_detail();
  }
  if (!again.CEMTDATA.is_open()) return {};
  for (std::size_t k = 0; k < again.CEMTDATA.decl().keys.size(); ++k) {
    uint32_t entries = 0;
    records::SET(again.CEMTDATA.key(k));
    while (records::NEXT(again.CEMTDATA) == 0) ++entries;
    EXPECT_EQ(entries, again.CEMTDATA.record_count()) << where << ": key " << k + 1;
  }
  const std::vector<MasterGrave> graves = master_graves(again);
  std::set<std::pair<int32_t, int32_t>> numbers;
  std::set<int32_t> recnos;
  for (const MasterGrave& g : graves) {
    EXPECT_TRUE(numbers.insert({g.cemetery, g.add_num}).second) << where << ": number given twice";
    recnos.insert(g.recno);
  }
  for (const MasterCemetery& c : master_cemeteries(again)) {
    for (const MasterGrave& g : graves) {
      if (g.cemetery == c.id) {
        EXPECT_LE(g.add_num, c.last_add) << where << ": cemetery " << c.id;
      }
    }
  }
  const std::vector<NameEntry> names = name_entries(again);
  for (const NameEntry& e : names) {
    EXPECT_TRUE(recnos.count(e.rec_num)) << where << ": name entry of record " << e.rec_num;
  }
  return {graves, master_cemeteries(again), names.size()};
}

TEST(TransferFaults, AWriteFailingAtEveryCall) {
  const unsigned kWrites = storage::FaultStorage::kWrite | storage::FaultStorage::kTruncate |
                           storage::FaultStorage::kSync | storage::FaultStorage::kRemove;
  for (bool views : {false, true}) {
    for (bool for_good : {false, true}) {
      for (uint64_t n = 1;; ++n) {
        const std::string where = "write " + std::to_string(n) +
                                  (for_good ? " for good" : " once") + (views ? ", views" : "");
        RunSetup s(views);
        s.faults.count_only(kWrites);
        s.faults.fail_at(n, kDiskFull, for_good);
        const std::string screen = s.transfer();
        const bool fired = s.faults.fault_fired();
        s.faults.clear_fault();
        s.program.reset();
        const std::vector<MasterGrave> graves = check_master_set(s.faults, where).graves;
        if (!fired) {
          EXPECT_EQ(graves.size(), static_cast<std::size_t>(kGraves)) << where;
          EXPECT_FALSE(s.source_whole()) << where;
          break;
        }
        EXPECT_NE(screen.find(": DISK FULL"), std::string::npos) << where << "\n" << screen;
        // The data disk goes only once every grave is safely in the master set.
        EXPECT_TRUE(s.source_whole() || graves.size() == static_cast<std::size_t>(kGraves))
            << where;
        ASSERT_LT(n, 2000u) << "the run never ends without a fault";
      }
    }
  }
}

TEST(TransferFaults, APowerCutAfterTheRemovalBegan) {
  for (bool views : {false, true}) {
    for (uint64_t n = 1;; ++n) {
      const std::string where =
          "power cut at removal " + std::to_string(n) + (views ? ", views" : "");
      RunSetup s(views);
      // From the n-th removal on nothing reaches the disk: the power is gone.
      s.faults.count_only(storage::FaultStorage::kRemove);
      s.faults.fail_at(n, kIoError, true);
      s.transfer();
      const bool fired = s.faults.fault_fired();
      s.faults.clear_fault();
      s.faults.power_cut([](const std::string&, std::size_t) { return false; });
      s.program.reset();
      const MasterSet set = check_master_set(s.faults, where);
      EXPECT_TRUE(set.graves.size() == static_cast<std::size_t>(kGraves) || s.source_whole())
          << where;
      // All of the run is on the disk, not only the graves: names and last numbers too.
      EXPECT_EQ(set.graves.size(), static_cast<std::size_t>(kGraves)) << where;
      EXPECT_EQ(set.names, 6u) << where;
      EXPECT_EQ(set.cemeteries,
                (std::vector<MasterCemetery>{{4, "EAST", 4, "ON THE HILL"}, {9, "", 3, ""}}))
          << where;
      if (!fired) break;
    }
  }
}

// Writes to the master set's data and memo files not yet on the disk.
std::size_t unsynced_master_writes(const storage::FaultStorage& f) {
  std::size_t n = 0;
  for (const char* path : {"ABC_D.DAT", "ABC_D.MEM", "ABC_L.DAT", "ABC_L.MEM", "ABC_R.DAT"})
    n += f.unsynced_writes(path);
  return n;
}

// Both of the data disk's cemeteries already in the master set, so that the run asks about
// each: 4 after number 10, 9 after none.
void ask_about_both(RunSetup& s) {
  add_master_cemetery(*s.program, 4, "OLD EAST", 10);
  add_master_cemetery(*s.program, 9, "OLD WEST", 0);
  records::sync_written_files();
}

const std::vector<MasterCemetery> kBothTaken = {{4, "OLD EAST", 14, ""}, {9, "OLD WEST", 3, ""}};

// Counts the run's questions at the waits for keys: a question waits for every key typed to
// it, and the next one names another master cemetery.
class Questions {
 public:
  // True at the first wait of a question.
  bool new_one(const screen::Grid& g) {
    const std::string text = screen_text(g);
    std::string about;
    if (text.find("THIS CEMETERY ID ALREADY EXISTS") != std::string::npos)
      about = text.find("OLD EAST") != std::string::npos ? "EAST" : "WEST";
    const bool first = !about.empty() && about != about_;
    about_ = about;
    count_ += first ? 1 : 0;
    return first;
  }
  bool asking() const { return !about_.empty(); }
  int count() const { return count_; }

 private:
  std::string about_;
  int count_ = 0;
};

// The run's questions wait without making its writes durable: a cut there loses nothing the
// data disk does not still hold. The menu's first wait after the run makes them all durable,
// whether the run synced the set itself (before removing the data disk) or not.
TEST(TransferSync, QuestionsWaitWithoutSyncingAndTheMenuAfterTheRunSyncs) {
  for (bool delete_source : {false, true}) {
    SCOPED_TRACE(delete_source ? "source deleted" : "source kept");
    RunSetup s;
    ask_about_both(s);
    Questions questions;
    std::vector<std::size_t> at_questions;
    bool after_run = false;
    s.term.at_wait = [&](const screen::Grid& g) {
      if (questions.new_one(g)) at_questions.push_back(unsynced_master_writes(s.faults));
      // The first wait after the last question's is the menu's.
      if (questions.count() == 2 && !questions.asking() && !after_run) {
        after_run = true;
        EXPECT_NE(screen_text(g).find("TRANSFER DATA"), std::string::npos) << screen_text(g);
        EXPECT_EQ(unsynced_master_writes(s.faults), 0u) << "at the menu after the run";
        s.faults.power_cut([](const std::string&, std::size_t) { return false; });
      }
    };
    s.term.press("Enter");  // TRANSFER DATA
    if (delete_source) s.term.press("Left");
    s.term.press({"Enter", "Left", "Enter", "Left", "Enter", "C-Esc"});
    EXPECT_EQ(testing_support::run_on(s.term, [&] { s.program->MAIN_MENU(); }), End::kReturned)
        << s.term.keys_read();
    EXPECT_TRUE(after_run);
    ASSERT_EQ(at_questions.size(), 2u);
    EXPECT_GT(at_questions[1], 0u) << "the graves of cemetery 4 wait unsynced at the question";
    s.program.reset();
    const MasterSet set = check_master_set(s.faults, "after the cut at the menu");
    EXPECT_EQ(set.graves.size(), static_cast<std::size_t>(kGraves));
    EXPECT_EQ(set.names, 6u);
    EXPECT_EQ(set.cemeteries, kBothTaken);
  }
}

// A cut while a question waits, with none or all of the run's unsynced writes kept: the set
// opens whole, the data disk keeps every grave, and a second run brings them all.
TEST(TransferSync, ACutWhileAQuestionWaitsLosesNothingASecondRunCannotBring) {
  for (int question : {1, 2}) {
    for (bool kept : {false, true}) {
      const std::string where = "cut at question " + std::to_string(question) +
                                (kept ? ", writes kept" : ", writes lost");
      RunSetup s;
      ask_about_both(s);
      Questions questions;
      s.term.at_wait = [&](const screen::Grid& g) {
        if (questions.new_one(g) && questions.count() == question)
          s.faults.power_cut([kept](const std::string&, std::size_t) { return kept; });
      };
      // YES to delete and to both questions; Enter leaves the halt box of the dead files.
      s.term.press({"Left", "Enter", "Left", "Enter", "Left", "Enter", "Enter", "Enter"});
      testing_support::run_on(s.term, [&] { s.program->TRANSFER(); });
      s.program.reset();
      const std::size_t before = check_master_set(s.faults, where).graves.size();
      EXPECT_EQ(before, kept && question == 2 ? 4u : 0u) << where;

      RunTerminal term;
      shared::ProgramSession session{term};
      Tmbxfer again(on(s.faults));
      name_files(again);
      for (records::File* f :
           {&again.FIELDATA, &again.LOC_DAT, &again.CEMTDATA, &again.CEM_LOC, &again.REMDEX})
        ASSERT_EQ(records::OPEN(*f), 0) << where << ": " << f->decl().name;
      EXPECT_EQ(again.FIELDATA.record_count(), static_cast<uint32_t>(kGraves)) << where;
      forms::alert_keys(keys::kCtrlEsc);
      forms::alert_keys(keys::kCtrlEnter);
      term.press({"Enter", "Left", "Enter", "Left", "Enter"});
      EXPECT_EQ(testing_support::run_on(term, [&] { again.TRANSFER(); }), End::kReturned) << where;
      EXPECT_EQ(master_graves(again).size(), before + kGraves) << where;
    }
  }
}

// NO to a question opens the list of cemeteries, where the user may add one: there every
// wait for a key finds the set's writes on the disk, as it would outside a run.
TEST(TransferSync, TheListOfCemeteriesInARunSyncsWhatTheUserDoes) {
  RunSetup s;
  add_master_cemetery(*s.program, 9, "OLD WEST", 0);
  records::sync_written_files();
  std::vector<std::size_t> in_list;
  s.term.at_wait = [&](const screen::Grid& g) {
    if (screen_text(g).find("SELECT CEMETERY") != std::string::npos)
      in_list.push_back(unsynced_master_writes(s.faults));
  };
  // Delete NO; cemetery 4 added unasked; NO about 9; a cemetery 77 added in the list, picked.
  s.term.press({"Enter", "Enter", "Ins"}).type("77").press("Enter").type("NEW ONE");
  s.term.press({"C-Enter", "Enter"});
  EXPECT_EQ(testing_support::run_on(s.term, [&] { s.program->TRANSFER(); }), End::kReturned)
      << s.term.keys_read();
  EXPECT_EQ(s.term.keys_left(), 0u) << s.term.keys_read();
  EXPECT_EQ(in_list, (std::vector<std::size_t>{0, 0})) << "the list opened, then after the add";
  s.program.reset();
  const MasterSet set = check_master_set(s.faults, "after the run");
  EXPECT_EQ(set.cemeteries,
            (std::vector<MasterCemetery>{
                {4, "EAST", 4, "ON THE HILL"}, {9, "OLD WEST", 0, ""}, {77, "NEW ONE", 3, ""}}));
}

}  // namespace
}  // namespace tmb::transfer
