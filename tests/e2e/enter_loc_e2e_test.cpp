// The field program as built, in tmux: two cemeteries typed into the cemetery entry form, the
// program ended and started again, and the cemeteries still there, seen when the same
// identifier is refused as a duplicate.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#ifdef TMB_TMBLT_PATH

class EnterLocE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directories(dir_.file("data"));
    std::filesystem::create_directories(dir_.file("start"));
    path_ = dir_.file("data");
    for (char& c : path_)
      c = c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }

  // Starts the program and goes through the start-up to the main menu.
  void start(Tmux& t) {
    ASSERT_TRUE(reach_main_menu(t, path_));
    t.keys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(t.wait_for_text("CEMETARY ID NUMBER")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("Adding Records - ESC to Exit")) << t.dump();
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(EnterLocE2e, TwoCemeteriesStayOnTheDiskAcrossARestart) {
  ASSERT_LE(path_.size(), 40u) << "the path field holds 40 characters: " << path_;
  const std::string program = Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), dir_.path());
  {
    Tmux t(program, dir_.file("start"));
    start(t);
    for (const char* id : {"12", "34"}) {
      t.type(id);
      t.keys({"Enter"});
      t.type(std::string("CEMETERY ") + id);
      t.keys({"Enter"});
      t.type("BY THE CHURCH");
      t.keys({"Tab"});
      // Written: the form is blank again.
      ASSERT_TRUE(t.wait_until([&](const auto& rows) {
        return std::none_of(rows.begin(), rows.end(), [](const std::string& r) {
          return r.find("BY THE CHURCH") != std::string::npos;
        });
      })) << t.dump();
    }
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_until([&](const auto& rows) {
      return std::none_of(rows.begin(), rows.end(), [](const std::string& r) {
        return r.find("CEMETARY ID NUMBER") != std::string::npos;
      });
    })) << t.dump();
    t.keys({"C-Escape"});
    ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();
  }
  {
    Tmux t(program, dir_.file("start"));
    start(t);
    for (const char* id : {"12", "34"}) {
      t.type(id);
      t.keys({"Enter"});
      ASSERT_TRUE(t.wait_for_text("CREATES DUPLICATE ENTRY")) << id << "\n" << t.dump();
      t.keys({"DC", "DC", "DC"});
      t.keys({"Enter"});
      ASSERT_TRUE(t.wait_for_text("Adding Records - ESC to Exit")) << t.dump();
    }
    t.type("56");
    t.keys({"Enter"});
    t.keys({"C-Escape"});
    ASSERT_TRUE(t.wait_for_text("GENEALOGY CEMETERY DATA ENTRY")) << t.dump();
    t.keys({"C-Escape"});
    ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();
  }
}

#endif

}  // namespace
}  // namespace tmb::e2e
