// The transfer program as built, in tmux: a data disk written by the field program, a first
// start with no master files (the form, a set created and picked), the menu with both bars, a
// change of source path, a change of master set to a second set, the end by Ctrl-Esc; then
// the files of the directory it started in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#if defined(TMB_TMBXFER_PATH) && defined(TMB_TMBLT_PATH)

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> set_files(const std::string& name) {
  std::vector<std::string> out;
  for (const char* suffix : {"_D.DAT", "_D.K01", "_D.K02", "_D.K03", "_D.MEM", "_L.DAT", "_L.K01",
                             "_L.MEM", "_R.DAT", "_R.K01", "_R.K02", "_R.K03"}) {
    out.push_back(name + suffix);
  }
  return out;
}

// The trimmed text of the menu bar below the line that holds `label`.
std::string bar_below(Tmux& t, const std::string& label) {
  const std::vector<std::string> rows = t.screen();
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
    const std::size_t at = rows[r].find(label);
    if (at == std::string::npos) continue;
    int column = 0;  // in characters: the box's take more than one byte
    for (std::size_t i = 0; i < at; ++i)
      column += (static_cast<unsigned char>(rows[r][i]) & 0xC0) != 0x80 ? 1 : 0;
    std::string bar = t.text(static_cast<int>(r + 1), column - 4, 25);
    while (!bar.empty() && bar.back() == ' ') bar.pop_back();
    return bar;
  }
  return "no " + label;
}

// The list of sets shows `desc` and the set form has closed.
auto list_shows(const std::string& desc) {
  return [desc](const std::vector<std::string>& rows) {
    bool list = false, form = false, row = false;
    for (const auto& r : rows) {
      list = list || r.find("SELECT DESTINATION FILE NAME") != std::string::npos;
      form = form || r.find("UPDATE DATA FILE NAME") != std::string::npos;
      row = row || r.find(desc) != std::string::npos;
    }
    return list && row && !form;
  };
}

class TmbxferE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  }
  TempDir dir_;
};

TEST_F(TmbxferE2e, FirstStartTwoSetsAndTwoDisks) {
  for (const char* d : {"disk1", "disk2", "master"})
    std::filesystem::create_directories(dir_.file(d));
  const Tmux::Env env = {{"TMB_DRIVE_D", dir_.path()}};
  {
    // The field program writes the data disk.
    Tmux field(Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), dir_.path()), dir_.file("disk1"),
               env);
    ASSERT_TRUE(reach_main_menu(field, "D:\\DISK1"));
    field.keys({"C-Escape"});
    ASSERT_TRUE(field.wait_for_text("exit=0")) << field.dump();
  }
  ASSERT_EQ(files_in(dir_.file("disk1")).size(), 7u);

  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBXFER_PATH), dir_.path()), dir_.file("master"), env);
  ASSERT_TRUE(t.wait_for_text("PRESS ANY KEY TO CONTINUE")) << t.dump();
  t.keys({"x"});
  ASSERT_TRUE(t.wait_for_text("ENTER DRIVE/PATH FOR SOURCE FILES")) << t.dump();
  t.type("d:\\disk1\\");
  ASSERT_TRUE(t.wait_for_text("D:\\DISK1\\")) << t.dump();
  t.keys({"Enter"});
  t.keys({"C-Enter"});
  ASSERT_TRUE(t.wait_for_text("UPDATE DATA FILE NAME"))
      << "no directory of sets: the form at once\n"
      << t.dump();
  t.type("cty");
  t.keys({"Enter"});
  t.type("county set");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_until(list_shows("COUNTY SET"))) << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("GENEALOGY CEMETERY DATA TRANSFER")) << t.dump();
  EXPECT_EQ(bar_below(t, "DESTINATION FILE"), "COUNTY SET") << t.dump();
  EXPECT_EQ(bar_below(t, "SOURCE DRIVE/FILE"), "D:\\DISK1\\") << t.dump();

  // Another disk, then another set.
  t.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for_text("ENTER DRIVE/PATH FOR SOURCE FILES")) << t.dump();
  t.type("D:\\DISK2\\");
  t.keys({"Enter"});
  t.keys({"C-Enter"});
  ASSERT_TRUE(t.wait_until([&](const auto&) {
    return bar_below(t, "SOURCE DRIVE/FILE") == "D:\\DISK2\\";
  })) << t.dump();
  t.keys({"Up", "Enter"});
  ASSERT_TRUE(t.wait_for_text("SELECT DESTINATION FILE NAME")) << t.dump();
  t.keys({"IC"});
  ASSERT_TRUE(t.wait_for_text("UPDATE DATA FILE NAME")) << t.dump();
  t.type("two");  // over the name kept from the last add
  t.keys({"Enter"});
  t.type("second set");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_until(list_shows("SECOND SET"))) << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_until([&](const auto&) {
    return bar_below(t, "DESTINATION FILE") == "SECOND SET";
  })) << t.dump();
  EXPECT_EQ(bar_below(t, "SOURCE DRIVE/FILE"), "D:\\DISK2\\");

  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();

  std::vector<std::string> expected = {"TMBPRO.DAT", "TMBPRO.K01"};
  for (const char* set : {"CTY", "TWO"}) {
    for (const auto& f : set_files(set)) expected.push_back(f);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_in(dir_.file("master")), expected);
  EXPECT_EQ(files_in(dir_.file("disk1")).size(), 7u) << "the data disk is only read";
  EXPECT_TRUE(std::filesystem::is_empty(dir_.file("disk2"))) << "no source file is created";
}

#endif

}  // namespace
}  // namespace tmb::e2e
