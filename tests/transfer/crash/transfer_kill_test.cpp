// A child process transfers a data disk of a few thousand graves into a master set on the
// real file system and is killed with SIGKILL at a random moment, again and again over the
// same master set. After every kill the master set opens (its keys repaired), no grave
// number of a master cemetery is held twice, every master cemetery's last number covers the
// numbers it gave, every name entry names a grave, and the data disk is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "tests/transfer/transfer_support.h"

namespace tmb::transfer {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 30;
constexpr int kGraves = 3000;
constexpr int kCemeteries = 5;

class InTempDir {
 public:
  InTempDir() {
    char buf[PATH_MAX];
    saved_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    char pattern[] = "/tmp/tmb-transfer-kill-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    fs::create_directories(dir_ + "/DISK");
    if (::chdir(dir_.c_str()) != 0) std::abort();
  }
  ~InTempDir() {
    if (::chdir(saved_.c_str()) != 0) std::abort();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  std::string saved_, dir_;
};

std::string cemetery_id(int c) { return " " + std::to_string(c) + "  "; }

void make_files() {
  Tmbxfer p;
  name_files(p);
  for (records::File* f : {&p.FIELDATA, &p.LOC_DAT, &p.CEMTDATA, &p.CEM_LOC, &p.REMDEX}) {
    ASSERT_EQ(records::CREATE(*f), 0) << f->decl().name;
  }
  for (int c = 1; c <= kCemeteries; ++c)
    add_cemetery(p, cemetery_id(c), "CEMETERY " + std::to_string(c), "");
  for (int i = 0; i < kGraves; ++i) {
    add_grave(p, cemetery_id(1 + i % kCemeteries), 1 + i / kCemeteries, "N" + std::to_string(i), "",
              i % 3 == 0 ? "*ANN LEE* and *BOB*" : "");
  }
}

// The child: the program as started on these files, one transfer without deletion, YES to
// every question that a cemetery the master set already has asks.
[[noreturn]] void run_child() {
  RunTerminal term;
  shared::ProgramSession session{term};
  Tmbxfer p;
  name_files(p);
  for (records::File* f : {&p.FIELDATA, &p.LOC_DAT, &p.CEMTDATA, &p.CEM_LOC, &p.REMDEX}) {
    if (records::OPEN(*f) != 0) ::_exit(2);
  }
  forms::alert_keys(keys::kCtrlEsc);
  forms::alert_keys(keys::kCtrlEnter);
  term.press("Enter");
  for (int c = 0; c < kCemeteries; ++c) term.press({"Left", "Enter"});
  term.run([&] { p.TRANSFER(); });
  ::_exit(0);
}

// Checks the files as the next start would find them; returns the master graves.
std::size_t check_after_kill(const std::string& where) {
  Tmbxfer p;
  name_files(p);
  for (records::File* f : {&p.FIELDATA, &p.LOC_DAT, &p.CEMTDATA, &p.CEM_LOC, &p.REMDEX}) {
    EXPECT_EQ(records::OPEN(*f), 0)
        << where << ": " << f->decl().name << " " << records::error_detail();
    if (!f->is_open()) return 0;
  }
  EXPECT_EQ(p.FIELDATA.record_count(), static_cast<uint32_t>(kGraves)) << where;
  EXPECT_EQ(p.LOC_DAT.record_count(), static_cast<uint32_t>(kCemeteries)) << where;
  std::set<std::pair<int32_t, int32_t>> numbers;
  std::map<int32_t, int32_t> highest;
  std::set<int32_t> recnos;
  // Record order: every grave, whatever the keys hold.
  for (int32_t n = 1;
       records::GET(p.CEMTDATA, n) == 0 || records::error_code() == records::kRecordNotFound; ++n) {
    if (n > static_cast<int32_t>(p.CEMTDATA.record_count()) + 10) break;
    if (records::error_code() != 0) continue;
    EXPECT_TRUE(numbers.insert({p.CMT.CEMETERY_NUM, p.CMT.ADD_NUM}).second)
        << where << ": cemetery " << p.CMT.CEMETERY_NUM << " number " << p.CMT.ADD_NUM << " twice";
    highest[p.CMT.CEMETERY_NUM] =
        std::max(highest[p.CMT.CEMETERY_NUM], static_cast<int32_t>(p.CMT.ADD_NUM));
    recnos.insert(n);
  }
  EXPECT_EQ(recnos.size(), p.CEMTDATA.record_count()) << where;
  for (std::size_t k = 0; k < p.CEMTDATA.decl().keys.size(); ++k) {
    uint32_t entries = 0;
    records::SET(p.CEMTDATA.key(k));
    while (records::NEXT(p.CEMTDATA) == 0) ++entries;
    EXPECT_EQ(entries, p.CEMTDATA.record_count()) << where << ": key " << k + 1;
  }
  for (const MasterCemetery& c : master_cemeteries(p)) {
    EXPECT_GE(c.last_add, highest[c.id]) << where << ": cemetery " << c.id;
  }
  for (const NameEntry& e : name_entries(p)) {
    EXPECT_TRUE(recnos.count(e.rec_num)) << where << ": name entry of record " << e.rec_num;
  }
  return recnos.size();
}

TEST(TransferKill, KilledRunsLeaveTheMasterSetWholeAndNumbersUnique) {
  InTempDir dir;
  make_files();
  std::mt19937 rng(20261230);
  std::size_t graves = 0;
  int completed = 0;
  for (int kill = 0; kill < kKills && !HasFailure(); ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_child();
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 150000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not open its files";
      ++completed;
    }
    const std::size_t now = check_after_kill("after kill " + std::to_string(kill));
    EXPECT_GE(now, graves) << "graves lost";
    graves = now;
  }
  // Some kills fell inside a run, not all after it.
  EXPECT_LT(completed, kKills);
  RecordProperty("completed_runs", completed);
}

}  // namespace
}  // namespace tmb::transfer
