// The field program as built, in tmux: start-up with a data directory typed in capitals, the
// main menu, and the end by Ctrl-Esc with the terminal given back and the files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#ifdef TMB_TMBLT_PATH

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Changes ASCII letters alone; other bytes, such as digits and separators, stay as they are.
std::string upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

struct Way {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* what;
  const char* end_key;  // tmux's name of the key that ends the program
  bool by_drive;        // the path through a drive letter, else the whole path
};

class TmbltE2e : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  }
  TempDir dir_;
};

TEST_P(TmbltE2e, StartsOpensTheFilesAndEndsByCtrlEsc) {
  const Way& way = GetParam();
  const std::string data = dir_.file("field data");
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(dir_.file("start"));
  Tmux::Env env;
  std::string typed;
  if (way.by_drive) {
    env.emplace_back("TMB_DRIVE_D", dir_.path());
    typed = "d:\\FIELD DATA\\";
  } else {
    typed = upper(data);
    std::replace(typed.begin(), typed.end(), '/', '\\');
    ASSERT_LE(typed.size(), 40u) << "the path field holds 40 characters: " << typed;
  }
  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), dir_.path()), dir_.file("start"), env);
  ASSERT_TRUE(t.wait_for_text("ENTER PATH TO YOUR DATA DISK")) << t.dump();
  t.type(typed);
  ASSERT_TRUE(t.wait_for_text(upper(typed))) << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("INSERT DATA DISK & PRESS ENTER")) << t.dump();
  t.keys({"Space"});
  ASSERT_TRUE(t.wait_for_text("PRESS ANY KEY TO CONTINUE")) << t.dump();
  t.keys({"x"});
  ASSERT_TRUE(t.wait_for_text("GENEALOGY CEMETERY DATA ENTRY")) << t.dump();

  // Item 1 in reverse video, item 2 not.
  const auto row = t.styled_row(8);
  ASSERT_GT(row.size(), 40u);
  EXPECT_EQ(row[30].ch, "E");
  EXPECT_TRUE(row[30].reverse || row[30].back == 7) << t.dump();
  const auto other = t.styled_row(10);
  ASSERT_GT(other.size(), 40u);
  EXPECT_FALSE(other[32].reverse || other[32].back == 7) << t.dump();

  t.keys({way.end_key});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();
  EXPECT_EQ(t.display("#{alternate_on}"), "0");
  ASSERT_TRUE(t.wait_until([&](const auto&) { return !read_file(dir_.file("after")).empty(); }))
      << t.dump();
  EXPECT_EQ(read_file(dir_.file("after")), read_file(dir_.file("before")))
      << "terminal modes differ";

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(data))
    files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  const std::vector<std::string> expected = {"FIELDATA.DAT", "FIELDATA.K01", "FIELDATA.K02",
                                             "FIELDATA.MEM", "LOC_DAT.DAT",  "LOC_DAT.K01",
                                             "LOC_DAT.MEM"};
  EXPECT_EQ(files, expected);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.file("start")))
      << "nothing is written where it started";
}

INSTANTIATE_TEST_SUITE_P(Ways, TmbltE2e,
                         ::testing::Values(Way{"CtrlEscWholePath", "C-Escape", false},
                                           Way{"F3ThroughADrive", "F3", true}),
                         [](const auto& p) { return std::string(p.param.what); });

#endif

}  // namespace
}  // namespace tmb::e2e
