// The field program's cemetery list as built, in tmux: a few cemeteries entered, the list from
// the menu in identifier order, a name changed through Enter, a cemetery deleted through Del,
// and Esc back to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#ifdef TMB_TMBLT_PATH

// The list's rows as shown: identifier and name of each row under the heading, in order.
std::vector<std::string> list_rows(Tmux& t) {
  std::vector<std::string> rows;
  const auto screen = t.screen();
  for (std::size_t r = 0; r < screen.size(); ++r) {
    if (screen[r].find("ID  NAME") == std::string::npos) continue;
    // Columns, not bytes: the box's lines take several bytes each.
    int heading = 0;
    for (std::size_t b = 0; b < screen[r].find("ID  NAME"); ++b)
      if ((static_cast<unsigned char>(screen[r][b]) & 0xC0) != 0x80) ++heading;
    for (std::size_t i = r + 1; i < screen.size() && i <= r + 8; ++i) {
      const std::string text = t.text(static_cast<int>(i), heading, 36);
      std::string trimmed = text;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      if (!trimmed.empty()) rows.push_back(trimmed);
    }
    break;
  }
  return rows;
}

bool showing(Tmux& t, const std::vector<std::string>& expected) { return list_rows(t) == expected; }

TEST(CemeteryListE2e, BrowseChangeAndDeleteFromTheMenu) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::filesystem::create_directories(dir.file("data"));
  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), dir.path()), dir.path(),
         {{"TMB_DRIVE_D", dir.path()}});
  ASSERT_TRUE(reach_main_menu(t, "D:\\DATA"));

  // Three cemeteries, one after another, through "ENTER CEMETERY LOCATION DATA".
  ASSERT_TRUE(enter_cemeteries(t, {{"12", "NORTH HILL"}, {"5", "EAST END"}, {"30", "RIVERSIDE"}}));

  // The list, by identifier as stored: right-aligned numbers sort as numbers.
  t.keys({"Down", "Enter"});
  ASSERT_TRUE(t.wait_for_text("SELECT CEMETERY")) << t.dump();
  ASSERT_TRUE(t.wait_until([&](const auto&) {
    return showing(t, {"  5  EAST END", " 12  NORTH HILL", " 30  RIVERSIDE"});
  })) << t.dump();

  // Enter on the first row: the change form; the name overwritten and accepted at once.
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("Record will be Changed")) << t.dump();
  t.keys({"Enter"});
  t.type("EAST GATE");
  t.keys({"C-Enter"});
  ASSERT_TRUE(t.wait_until([&](const auto&) {
    return showing(t, {"  5  EAST GATE", " 12  NORTH HILL", " 30  RIVERSIDE"});
  })) << t.dump();

  // Del on the second row, confirmed with Enter.
  t.keys({"Down", "DC"});
  ASSERT_TRUE(t.wait_for_text("Press Enter to Delete")) << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_until([&](const auto&) {
    return showing(t, {"  5  EAST GATE", " 30  RIVERSIDE"});
  })) << t.dump();

  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text_gone("SELECT CEMETERY")) << t.dump();
  ASSERT_TRUE(t.wait_for_text("GENEALOGY CEMETERY DATA ENTRY")) << t.dump();
  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();
}

#endif

}  // namespace
}  // namespace tmb::e2e
