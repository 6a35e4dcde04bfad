// The real terminal in tmux: keys as a terminal sends them, colours and boxes as it shows
// them, and the terminal given back on every way out of the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

// A file that does not exist yet reads as an empty string, so the wait in expect_restored can poll
// for one until it has content.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TerminalE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  }

  std::unique_ptr<Tmux> start_demo(const Tmux::Env& env = {},
                                   const std::string& extended_keys = "always") {
    auto t =
        std::make_unique<Tmux>(Tmux::shell_script(shell_quote(TMB_TERM_DEMO_PATH) + " --pid-file " +
                                                      shell_quote(dir_.file("pid")),
                                                  dir_.path()),
                               dir_.path(), env, extended_keys);
    EXPECT_TRUE(t->wait_for_text("Keys: 0")) << t->dump();
    return t;
  }

  int demo_pid() {
    // No pid file gives 0. The caller must refuse that value, since kill with pid 0 signals the
    // test's own process group.
    const std::string text = read_file(dir_.file("pid"));
    return text.empty() ? 0 : std::stoi(text);
  }

  // The key names the demo has listed, oldest first.
  std::string history(Tmux& t) {
    std::string all;
    // The list wraps over rows 5 to 19, 76 columns each from column 2. Rows are joined with
    // nothing between them; text() pads short rows, so blanks at a row's end survive and just the
    // tail of the whole is trimmed.
    for (int r = 5; r <= 19; ++r) all += t.text(r, 2, 76);
    while (!all.empty() && all.back() == ' ') all.pop_back();
    return all;
  }

  // The number is matched as the start of a longer text, which works because counts go up: a
  // smaller count still on the screen cannot contain the larger one awaited.
  bool wait_for_count(Tmux& t, int n) { return t.wait_for_text("Keys: " + std::to_string(n)); }

  // After the program has ended: its status, the screen the shell had, the modes it had.
  // `own_text` stands on the program's screen only.
  void expect_restored(Tmux& t, int status, std::string_view own_text = "Key test") {
    ASSERT_TRUE(t.wait_for_text("exit=")) << t.dump();
    EXPECT_TRUE(t.wait_for_text("exit=" + std::to_string(status))) << t.dump();
    EXPECT_EQ(t.display("#{alternate_on}"), "0");
    EXPECT_FALSE(t.wait_for_text(own_text, 0)) << "the program's screen is still shown\n"
                                               << t.dump();
    ASSERT_TRUE(t.wait_until([&](const auto&) { return !read_file(dir_.file("after")).empty(); }))
        << t.dump();
    EXPECT_EQ(read_file(dir_.file("after")), read_file(dir_.file("before")))
        << "terminal modes differ after the program";
  }

  TempDir dir_;
};

TEST_F(TerminalE2e, KeysAsTheTerminalSendsThem) {
  auto t = start_demo();
  struct Case {
    std::string_view tmux_key, name;
  };
  const std::vector<Case> cases = {
      {"C-Enter", "C-Enter"}, {"C-Escape", "C-Esc"},   {"F2", "C-Enter"},      {"F3", "C-Esc"},
      {"C-PPage", "C-PgUp"},  {"C-NPage", "C-PgDn"},   {"S-F1", "S-F1"},       {"F1", "F1"},
      {"F12", "F12"},         {"Home", "Home"},        {"End", "End"},         {"PPage", "PgUp"},
      {"NPage", "PgDn"},      {"IC", "Ins"},           {"DC", "Del"},          {"Up", "Up"},
      {"Down", "Down"},       {"Left", "Left"},        {"Right", "Right"},     {"Tab", "Tab"},
      {"BTab", "S-Tab"},      {"BSpace", "Backspace"}, {"Enter", "Enter"},     {"C-j", "C-Enter"},
      {"C-q", "C-Q"},         {"C-Left", "C-Left"},    {"C-Right", "C-Right"},
  };
  std::string expected;
  int count = 0;
  for (const Case& c : cases) {
    t->keys({c.tmux_key});
    expected += (expected.empty() ? "" : " ") + std::string(c.name);
    ASSERT_TRUE(wait_for_count(*t, ++count)) << "after " << c.tmux_key << "\n" << t->dump();
  }
  // A lone Esc is settled by the quiet after it.
  t->keys({"Escape"});
  ASSERT_TRUE(wait_for_count(*t, ++count)) << t->dump();
  t->type("a\xc3\xa9\xe2\x82\xac!");  // the euro sign has no code and is dropped
  count += 3;
  expected += " Esc a \xc3\xa9 !";
  ASSERT_TRUE(wait_for_count(*t, count)) << t->dump();
  EXPECT_EQ(history(*t), expected);
  EXPECT_EQ(t->display("#{cursor_x},#{cursor_y}"), "9,3") << "cursor after \"Last: !\"";

  t->keys({"F10"});
  expect_restored(*t, 0);
}

TEST_F(TerminalE2e, BurstsOfKeysStayWholeKeys) {
  auto t = start_demo();
  // Sent in one go, so that reads end in the middle of sequences.
  std::vector<std::string> burst(150, "Right");
  burst.insert(burst.end(), 50, "C-Right");
  burst.emplace_back("F12");
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  args.insert(args.end(), burst.begin(), burst.end());
  t->run(args);
  ASSERT_TRUE(t->wait_for_text("Last: F12")) << t->dump();
  EXPECT_TRUE(t->wait_for_text("Keys: " + std::to_string(burst.size()), 0)) << t->dump();
  std::istringstream names(history(*t));
  std::string name;
  names >> name;  // the oldest name shown may be cut
  int shown = 0;
  while (names >> name) {
    ++shown;
    EXPECT_TRUE(name == "Right" || name == "C-Right" || name == "F12") << name << "\n" << t->dump();
  }
  EXPECT_GT(shown, 50);
}

// Runs with tmux's option at "on", where a program has to ask for extended keys. With "always",
// the default of start_demo, tmux would send the sequence after the program too and the test could
// not tell the difference.
TEST_F(TerminalE2e, AsksForExtendedKeysAndGivesThemBack) {
  // After the program, Ctrl-Enter sends an escape sequence only if extended keys are still
  // on; otherwise it sends nothing and the first byte read is the x typed after it.
  Tmux t(shell_quote(TMB_TERM_DEMO_PATH) +
             "; stty raw -echo; head -c 1 | od -An -c; stty sane; echo first-byte-read;"
             " exec sleep 600",
         dir_.path(), {}, "on");
  ASSERT_TRUE(t.wait_for_text("Keys: 0")) << t.dump();
  t.keys({"C-Enter"});
  ASSERT_TRUE(wait_for_count(t, 1)) << t.dump();
  t.keys({"C-Escape"});
  ASSERT_TRUE(wait_for_count(t, 2)) << t.dump();
  EXPECT_EQ(history(t), "C-Enter C-Esc");
  t.keys({"F10"});
  // Leaving the alternate screen marks the demo's end; a key sent earlier could still be read by
  // the demo instead of head.
  ASSERT_TRUE(t.wait_until([&](const auto&) { return t.display("#{alternate_on}") == "0"; }));
  t.keys({"C-Enter"});
  t.type("x");
  ASSERT_TRUE(t.wait_for_text("first-byte-read")) << t.dump();
  // od -c prints an escape byte as 033 and a plain x as itself, so the one byte that head takes
  // shows which key arrived first.
  EXPECT_FALSE(t.wait_for_text("033", 0)) << "extended keys still on\n" << t.dump();
  EXPECT_TRUE(t.wait_for_text("   x", 0)) << t.dump();
}

TEST_F(TerminalE2e, ColoursAndBoxes) {
  auto t = start_demo();
  EXPECT_EQ(t->text(0, 0, 3), "╔══");
  EXPECT_EQ(t->text(2, 0, 2), "╟─");
  EXPECT_EQ(t->text(24, 78, 2), "═╝");
  // Terminal colours 11 and 4 are PC colours 14 and 1 in the table below.
  const auto corner = t->styled_row(0).at(0);
  EXPECT_EQ(corner.fore, 11) << "yellow";
  EXPECT_EQ(corner.back, 4) << "blue";

  // PC colours 0-15 as the terminal numbers them: blue and red change places.
  const int fore[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Rows 21 and 22 hold one sample cell for each PC colour, starting at column 8. PC colour 1 is
  // thus read from column 9 and must show as terminal colour 4.
  const auto fore_row = t->styled_row(21);
  const auto back_row = t->styled_row(22);
  ASSERT_GE(fore_row.size(), 24u);
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(fore_row[8 + n].fore, fore[n]) << "PC foreground " << n;
    // Bright colours must come as numbers 8 to 15, not as bold plus a dark colour.
    EXPECT_FALSE(fore_row[8 + n].bold) << "PC foreground " << n;
    if (n < 8) {
      EXPECT_EQ(back_row[8 + n].back, fore[n]) << "PC background " << n;
    }
  }
  const auto blink = t->styled_row(23).at(2);
  EXPECT_TRUE(blink.blink);
  EXPECT_EQ(blink.fore, 9);
  EXPECT_FALSE(t->styled_row(22).at(2).blink);
}

TEST_F(TerminalE2e, PlainCharactersWithoutUtf8) {
  // These settings follow the harness's own LANG on the env command line, so they win, and the
  // boxes must fall back to plus, minus and bar.
  auto t = start_demo({{"LANG", "C"}, {"LC_ALL", "C"}});
  EXPECT_EQ(t->text(0, 0, 4), "+---");
  EXPECT_EQ(t->text(1, 0, 4), "| Ke");
  EXPECT_EQ(t->text(2, 0, 3), "+--");
  EXPECT_EQ(t->text(24, 77, 3), "--+");
  t->keys({"F10"});
  expect_restored(*t, 0);
}

TEST_F(TerminalE2e, SmallTerminalWaitsAndKeepsWhatIsTyped) {
  auto t = start_demo();
  t->resize(70, 20);
  ASSERT_TRUE(t->wait_for_text("Please enlarge the terminal to 80 x 25")) << t->dump();
  t->type("xyz");
  t->keys({"C-Enter"});
  EXPECT_TRUE(t->wait_for_text("Please enlarge", 0));
  t->resize(80, 25);
  // Three letters and C-Enter make 4. They were typed while the notice covered the screen, so the
  // count proves they were kept.
  ASSERT_TRUE(wait_for_count(*t, 4)) << t->dump();
  EXPECT_EQ(history(*t), "x y z C-Enter");
  EXPECT_EQ(t->text(0, 0, 3), "╔══");
  EXPECT_EQ(t->text(24, 0, 3), "╚══");
  EXPECT_FALSE(t->wait_for_text("Please enlarge", 0)) << t->dump();
  t->keys({"F10"});
  expect_restored(*t, 0);
}

TEST_F(TerminalE2e, EveryWayOutRestoresTheTerminal) {
  struct Case {
    std::string_view way;
    std::function<void(Tmux&, int pid)> end;
    int status;
  };
  const auto by_key = [](std::string_view key) { return [key](Tmux& t, int) { t.keys({key}); }; };
  const auto by_signal = [](int sig) { return [sig](Tmux&, int pid) { ::kill(pid, sig); }; };
  const std::vector<Case> cases = {
      {"normal end", by_key("F10"), 0},
      {"SIGTERM", by_signal(SIGTERM), 128 + SIGTERM},
      {"SIGINT", by_signal(SIGINT), 128 + SIGINT},
      {"SIGHUP", by_signal(SIGHUP), 128 + SIGHUP},
      {"uncaught exception", by_key("F9"), 128 + SIGABRT},
      {"abort", by_key("F8"), 128 + SIGABRT},
      {"crash", by_key("F7"), 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.way));
    std::filesystem::remove(dir_.file("pid"));
    std::filesystem::remove(dir_.file("after"));
    auto t = start_demo();
    const int pid = demo_pid();
    ASSERT_GT(pid, 0);
    c.end(*t, pid);
    expect_restored(*t, c.status);
  }
}

#ifdef TMB_TMBLT_PATH

TEST_F(TerminalE2e, EveryWayOutOfTheFieldProgramRestoresTheTerminal) {
  struct Case {
    std::string_view way;
    int signal;  // 0: ended by Ctrl-Esc from the main menu
    int status;
  };
  const std::vector<Case> cases = {
      {"Ctrl-Esc", 0, 0},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGINT", SIGINT, 128 + SIGINT},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
      {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
      {"SIGSEGV", SIGSEGV, 128 + SIGSEGV},
      {"SIGABRT", SIGABRT, 128 + SIGABRT},
  };
  std::filesystem::create_directories(dir_.file("data"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.way));
    std::filesystem::remove(dir_.file("pid"));
    std::filesystem::remove(dir_.file("after"));
    Tmux t(Tmux::shell_script(Tmux::writing_pid(shell_quote(TMB_TMBLT_PATH), dir_.file("pid")),
                              dir_.path()),
           dir_.path(), {{"TMB_DRIVE_D", dir_.path()}});
    ASSERT_TRUE(reach_main_menu(t, "D:\\DATA"));
    const int pid = read_pid(dir_.file("pid"));
    ASSERT_GT(pid, 0);
    if (c.signal == 0) {
      t.keys({"C-Escape"});
    } else {
      ::kill(pid, c.signal);
    }
    expect_restored(t, c.status, "GENEALOGY CEMETERY DATA ENTRY");
  }
}

#endif

}  // namespace
}  // namespace tmb::e2e
