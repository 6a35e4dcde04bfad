// The field program as built, in tmux, killed outright (SIGKILL) again and again while graves
// are entered: right after a grave is taken, and while one is half typed. After every start
// each grave taken is on the disk and in the list by name, the half-typed one nowhere, and the
// cemetery's numbering goes on without a number given twice.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/data_files.h"
#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#ifdef TMB_TMBLT_PATH

struct Grave {
  std::string first, last;
};

constexpr const char* kHalfTyped = "HALFWAY";

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class TmbltKillE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directories(dir_.file("data"));
  }

  // A fresh start of the program on drive D (the test's directory), up to the main menu.
  void start() {
    t_.reset();
    std::filesystem::remove(dir_.file("pid"));
    t_ = std::make_unique<Tmux>(
        Tmux::shell_script(Tmux::writing_pid(shell_quote(TMB_TMBLT_PATH), dir_.file("pid")),
                           dir_.path()),
        dir_.path(), Tmux::Env{{"TMB_DRIVE_D", dir_.path()}});
    ASSERT_TRUE(reach_main_menu(*t_, "D:\\DATA"));
    pid_ = read_pid(dir_.file("pid"));
    ASSERT_GT(pid_, 0);
  }

  void kill_now() {
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    ASSERT_TRUE(t_->wait_for_text("exit=" + std::to_string(128 + SIGKILL))) << t_->dump();
  }

  bool first_name_shown(const std::string& text) {
    for (const std::string& row : t_->screen())
      if (row.find("FIRST NAME     :") != std::string::npos)
        return row.find(text) != std::string::npos;
    return false;
  }

  // In the grave entry form, the cursor on the cemetery field holding " 12" or blank.
  void take(const Grave& g, bool cemetery_typed) {
    if (!cemetery_typed) t_->type(" 12");
    t_->keys({"Enter"});
    ASSERT_TRUE(t_->wait_for_text("NORTH HILL")) << t_->dump();
    t_->type(g.first);
    t_->keys({"Enter"});
    // Over the last name kept from the grave before.
    t_->type(g.last);
    t_->keys({"DC", "DC", "DC", "DC", "DC", "DC", "DC", "DC"});
    ASSERT_TRUE(t_->wait_until([&](const auto&) { return first_name_shown(g.first); }))
        << t_->dump();
    ASSERT_TRUE(t_->wait_for_text("LAST NAME      : " + g.last + " ")) << t_->dump();
    t_->keys({"C-Enter"});
    ASSERT_TRUE(t_->wait_until([&](const auto&) { return !first_name_shown(g.first); }))
        << g.first << " was not taken\n"
        << t_->dump();
  }

  // From the main menu with its first item highlighted; back there with the second.
  void expect_listed(std::vector<Grave> taken) {
    t_->keys({"Down", "Enter"});
    ASSERT_TRUE(t_->wait_for_text("SELECT BY LAST NAME")) << t_->dump();
    ASSERT_TRUE(t_->wait_for_text(taken.front().first)) << t_->dump();
    std::sort(taken.begin(), taken.end(), [](const Grave& a, const Grave& b) {
      return std::tie(a.last, a.first) < std::tie(b.last, b.first);
    });
    std::vector<std::string> expected, shown;
    for (const Grave& g : taken) expected.push_back(g.first + " " + g.last);
    for (const std::string& row : t_->screen()) {
      EXPECT_EQ(row.find(kHalfTyped), std::string::npos) << t_->dump();
      for (const Grave& g : taken)
        if (row.find(g.first) != std::string::npos && row.find(g.last) != std::string::npos)
          shown.push_back(g.first + " " + g.last);
    }
    EXPECT_EQ(shown, expected) << t_->dump();
    t_->keys({"Escape"});
    ASSERT_TRUE(t_->wait_for_text_gone("SELECT BY LAST NAME")) << t_->dump();
  }

  // What the data files hold: the graves taken, numbered 1, 2, ... in the order taken, and the
  // cemetery's counter at the last number given.
  void expect_stored(const std::vector<Grave>& taken) {
    std::map<std::string, int32_t> numbers;
    for (const auto& [r, memo] :
         live_records(dir_.file("data/FIELDATA.DAT"), dir_.file("data/FIELDATA.MEM"), 79))
      numbers[trimmed(r.substr(27, 20))] = number_at(r, 4);
    std::map<std::string, int32_t> expected;
    for (std::size_t i = 0; i < taken.size(); ++i)
      expected[taken[i].first] = static_cast<int32_t>(i + 1);
    EXPECT_EQ(numbers, expected);
    const auto cemeteries =
        live_records(dir_.file("data/LOC_DAT.DAT"), dir_.file("data/LOC_DAT.MEM"), 38);
    ASSERT_EQ(cemeteries.size(), 1u);
    EXPECT_EQ(number_at(cemeteries[0].first, 34), static_cast<int32_t>(taken.size()));
  }

  TempDir dir_;
  std::unique_ptr<Tmux> t_;
  int pid_ = 0;
};

TEST_F(TmbltKillE2e, EveryGraveTakenSurvivesAKillAndTheNumberingGoesOn) {
  const std::vector<Grave> graves = {
      {"GRAVE1", "MILLER"}, {"GRAVE2", "ADAMS"},  {"GRAVE3", "YOUNG"}, {"GRAVE4", "BAKER"},
      {"GRAVE5", "ADAMS"},  {"GRAVE6", "ZIMMER"}, {"GRAVE7", "CLARK"}, {"GRAVE8", "EVANS"},
  };
  std::vector<Grave> taken;
  // Two graves a run; odd runs are killed right after the second is taken, even runs while a
  // third is being typed.
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_NO_FATAL_FAILURE(start());
    if (run == 1) {
      t_->keys({"Down", "Down", "Down", "Enter"});
      ASSERT_TRUE(t_->wait_for_text("CEMETARY ID NUMBER")) << t_->dump();
      t_->type("12");
      t_->keys({"Enter"});
      t_->type("NORTH HILL");
      t_->keys({"C-Enter"});
      ASSERT_TRUE(t_->wait_for_text_gone("NORTH HILL")) << t_->dump();
      t_->keys({"Escape"});
      ASSERT_TRUE(t_->wait_for_text_gone("CEMETARY ID NUMBER")) << t_->dump();
      t_->keys({"Up", "Up", "Up"});
    } else {
      ASSERT_NO_FATAL_FAILURE(expect_listed(taken));
      ASSERT_NO_FATAL_FAILURE(expect_stored(taken));
      t_->keys({"Up"});
    }
    t_->keys({"Enter"});
    ASSERT_TRUE(t_->wait_for_text("Adding Records - ESC to Exit")) << t_->dump();
    for (int i = 0; i < 2; ++i) {
      const Grave& g = graves[taken.size()];
      ASSERT_NO_FATAL_FAILURE(take(g, i > 0));
      taken.push_back(g);
    }
    if (run % 2 == 0) {
      t_->keys({"Enter"});
      t_->type(kHalfTyped);
      t_->keys({"Enter"});
      t_->type("HAL");
      ASSERT_TRUE(t_->wait_for_text("LAST NAME      : HAL")) << t_->dump();
    }
    ASSERT_NO_FATAL_FAILURE(kill_now());
    ASSERT_NO_FATAL_FAILURE(expect_stored(taken));
  }

  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(expect_listed(taken));
  t_->keys({"C-Escape"});
  ASSERT_TRUE(t_->wait_for_text("exit=0")) << t_->dump();
  expect_stored(taken);
}

#endif

}  // namespace
}  // namespace tmb::e2e
