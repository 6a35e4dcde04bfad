#include "platform/help/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/terminal/scripted_terminal.h"

namespace tmb::help {
namespace {

namespace fs = std::filesystem;

// Mixes the forms the parser has to take: text before the first topic, both line endings, blanks
// around an id, a tab, blank lines closing a topic, a topic with no lines and a last line without
// a newline.
constexpr const char* kFile =
    "The field program's help.\n"
    "[MAIN_MNU]\n"
    "Choose a task with the arrow keys\r\n"
    "and press Enter.\n"
    "\n"
    "[ Sel_Help ]\n"
    "\tUp and Down move the bar.\n"
    "\n\n"
    "[EMPTY]\n"
    "[LAST]\n"
    "last line without newline";

TEST(HelpFile, TopicsByIdIgnoringCase) {
  struct Case {
    const char* id;
    std::optional<std::vector<std::string>> lines;
  };
  const Case cases[] = {
      {"MAIN_MNU",
       std::vector<std::string>{"Choose a task with the arrow keys", "and press Enter."}},
      {"main_mnu",
       std::vector<std::string>{"Choose a task with the arrow keys", "and press Enter."}},
      {"SEL_HELP", std::vector<std::string>{" Up and Down move the bar."}},
      {"EMPTY", std::vector<std::string>{}},
      {"LAST", std::vector<std::string>{"last line without newline"}},
      {"GRV_ENTR", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_topic(kFile, c.id), c.lines) << "topic \"" << c.id << "\"";
}

class HelpDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tmb_help_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "bin");
    std::ofstream(dir_ / "bin" / "Tmblt.hlp") << kFile;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    const char* p = std::getenv("PATH");
    old_path_ = p ? p : "";
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  fs::path old_cwd_;
  std::string old_path_;
};

TEST_F(HelpDir, FoundInTheCurrentDirectoryOrAlongThePath) {
  EXPECT_EQ(find_help_file("TMBLT.HLP"), std::nullopt)
      << "not in the current directory, not on the PATH";
  ::setenv("PATH", ("/nonexistent:" + (dir_ / "bin").string()).c_str(), 1);
  ASSERT_TRUE(find_help_file("TMBLT.HLP").has_value());
  EXPECT_EQ(fs::path(*find_help_file("TMBLT.HLP")).filename(), "Tmblt.hlp");
  std::ofstream(dir_ / "TMBLT.HLP") << "[X]\nhere\n";
  EXPECT_EQ(load_topic("tmblt.hlp", "X").lines, std::vector<std::string>{"here"})
      << "the current directory first";
  EXPECT_EQ(load_topic("tmblt.hlp", "MAIN_MNU").result, Lookup::kNoTopic);
  EXPECT_EQ(load_topic("OTHER.HLP", "X").result, Lookup::kNoFile);
}

TEST_F(HelpDir, F1ShowsTheScreensTopicAndANoticeWhenThereIsNone) {
  struct Case {
    const char* file;
    const char* topic;
    const char* expect;
  };
  const Case cases[] = {
      {"bin/TMBLT.HLP", "MAIN_MNU", "Choose a task with the arrow keys"},
      {"bin/TMBLT.HLP", "NOPE", "No help is available for this screen (NOPE)."},
      {"MISSING.HLP", "MAIN_MNU", "No help file MISSING.HLP was found."},
  };
  for (const Case& c : cases) {
    terminal::ScriptedTerminal t;
    forms::Session session(t);
    forms::set_help_file((dir_ / c.file).string().find("MISSING") != std::string::npos
                             ? c.file
                             : (dir_ / c.file).string());
    Text<4> var;
    std::string during;
    int completed = 0;
    t.press({"F1"});
    t.run([&] {
      auto w = forms::open_screen(forms::Screen(3, 10).at(1, 1).help(c.topic).entry(2, 2, var));
      forms::accept_screen_fields();
    });
    bool found = false;
    for (int r = 1; r <= 25; ++r)
      found = found || t.row_text(r).find(c.expect) != std::string::npos;
    EXPECT_TRUE(found) << "help for " << c.topic << " from " << c.file << " did not show \""
                       << c.expect << "\"";
    // Any key closes the help window and input goes on in the field.
    t.press({"Esc"}).type("ab").press({"Enter"});
    t.run([&] {
      auto w = forms::open_screen(forms::Screen(3, 10).at(1, 1).help(c.topic).entry(2, 2, var));
      forms::accept_screen_fields();
      completed = forms::completed_field();
    });
    EXPECT_EQ(var, "ab") << c.topic;
    EXPECT_EQ(completed, 1);
  }
}

}  // namespace
}  // namespace tmb::help
