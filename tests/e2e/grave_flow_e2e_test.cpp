// The field program's grave screens as built, in tmux: a cemetery entered, five graves typed
// through the entry form as a volunteer types them (one marked name refused and corrected),
// the list by name searched by typing, one grave changed and one deleted, the program ended;
// then the data files read back byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/data_files.h"
#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#ifdef TMB_TMBLT_PATH

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A grave as "id|number|last|first|soundex|born|died|war|transfer mark|remarks".
std::string grave_line(const std::string& r, const std::string& remarks) {
  return r.substr(0, 4) + "|" + std::to_string(number_at(r, 4)) + "|" + trimmed(r.substr(8, 19)) +
         "|" + trimmed(r.substr(27, 20)) + "|" + r.substr(47, 5) + "|" + r.substr(52, 9) + "|" +
         r.substr(61, 9) + "|" + trimmed(r.substr(70, 8)) + "|" +
         std::to_string(static_cast<unsigned char>(r[78])) + "|" + remarks;
}

struct Volunteer {
  std::string first, last, day, month, year, war, remarks;
};

TEST(GraveFlowE2e, EnterGravesBrowseByNameChangeAndDelete) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::filesystem::create_directories(dir.file("data"));
  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), dir.path()), dir.path(),
         {{"TMB_DRIVE_D", dir.path()}});
  ASSERT_TRUE(reach_main_menu(t, "D:\\DATA"));

  // A cemetery entered as the number 12: stored with a blank in front.
  ASSERT_TRUE(enter_cemeteries(t, {{"12", "NORTH HILL"}}));

  // Grave entry: the menu stands on the task just done.
  t.keys({"Up", "Up", "Up", "Enter"});
  ASSERT_TRUE(t.wait_for_text("ENTER GRAVES DATA")) << t.dump();
  ASSERT_TRUE(t.wait_for_text("Adding Records - ESC to Exit")) << t.dump();
  t.type(" 12");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("NORTH HILL")) << t.dump();

  const std::vector<Volunteer> graves = {
      {"JOHN", "SMITH", "5", "JAN", "1900", "", "WIFE *MARY ANN*"},
      {"MARY ANN", "SMITH", "17", "MAR", "1902", "", ""},
      {"PETER", "JONES", "1", "DEC", "1890", "YES", "SON OF *PAUL *"},
      {"ANNA", "JONES", "30", "JUN", "1895", "", ""},
      {"OLIVER", "BAKER", "2", "FEB", "1920", "WW2", ""},
  };
  bool first = true;
  for (const auto& g : graves) {
    if (!first) t.keys({"Enter"});  // the cemetery stands
    first = false;
    t.type(g.first);
    t.keys({"Enter"});
    // The last name of the grave before stands: typed over, the rest deleted.
    t.type(g.last);
    t.keys({"DC", "DC", "DC", "DC", "DC", "Enter"});
    for (const std::string* day_month : {&g.day, &g.month}) {
      t.type(*day_month);
      if (day_month->size() < (day_month == &g.day ? 2u : 3u)) t.keys({"Enter"});
    }
    t.type(g.year);
    t.keys({"Enter", "Enter", "Enter", "Enter"});  // year, no date of death
    t.type(g.war);
    t.keys({"Enter"});
    t.type(g.remarks);
    t.keys({"Tab"});
    if (g.remarks.find(" *") != std::string::npos && g.remarks.back() == '*' &&
        g.remarks[g.remarks.size() - 2] == ' ') {
      ASSERT_TRUE(t.wait_for_text("SPACE BEFORE ENDING \"*\"")) << t.dump();
      ASSERT_TRUE(t.wait_for_text("PAUL")) << t.dump();
      t.keys({"End", "BSpace", "BSpace"});
      t.type("*");
      t.keys({"Tab"});
    }
    ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>& s) {
      for (const auto& row : s)
        if (row.find("FIRST NAME     :") != std::string::npos)
          return row.find(g.first) == std::string::npos;
      return false;
    })) << "the form did not clear after "
        << g.first << " " << g.last << "\n"
        << t.dump();
  }
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text_gone("ENTER GRAVES DATA")) << t.dump();

  // The list by name, searched by typing: JONES, PETER is the second JONES.
  t.keys({"Down", "Enter"});
  ASSERT_TRUE(t.wait_for_text("SELECT BY LAST NAME")) << t.dump();
  ASSERT_TRUE(t.wait_for_text("OLIVER")) << t.dump();
  t.type("JO");
  ASSERT_TRUE(t.wait_for_text("SELECT BY LAST NAME : JO")) << t.dump();
  t.keys({"Down", "Enter"});
  ASSERT_TRUE(t.wait_for_text("Record will be Changed")) << t.dump();
  ASSERT_TRUE(t.wait_for_text("PETER")) << t.dump();
  t.keys({"Enter"});
  t.type("PETER PAUL");
  t.keys({"C-Enter"});
  ASSERT_TRUE(t.wait_for_text_gone("UPDATE GRAVES DATA")) << t.dump();
  ASSERT_TRUE(t.wait_for_text("PETER PAUL")) << t.dump();

  // BAKER deleted: the bar to the first page's first row.
  t.keys({"C-PPage", "DC"});
  ASSERT_TRUE(t.wait_for_text("Press Enter to Delete")) << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text_gone("OLIVER")) << t.dump();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text_gone("SELECT BY LAST NAME")) << t.dump();
  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();

  std::vector<std::string> stored;
  for (const auto& [r, memo] :
       live_records(dir.file("data/FIELDATA.DAT"), dir.file("data/FIELDATA.MEM"), 79))
    stored.push_back(grave_line(r, memo));
  std::sort(stored.begin(), stored.end());
  const std::vector<std::string> expected = {
      " 12 |1|SMITH|JOHN|S5300| 5JAN1900|         ||0|WIFE *MARY ANN*",
      " 12 |2|SMITH|MARY ANN|S5300|17MAR1902|         ||0|",
      " 12 |3|JONES|PETER PAUL|J5200| 1DEC1890|         |YES|0|SON OF *PAUL*",
      " 12 |4|JONES|ANNA|J5200|30JUN1895|         ||0|",
  };
  EXPECT_EQ(stored, expected);
  const auto cemeteries =
      live_records(dir.file("data/LOC_DAT.DAT"), dir.file("data/LOC_DAT.MEM"), 38);
  ASSERT_EQ(cemeteries.size(), 1u);
  EXPECT_EQ(cemeteries[0].first.substr(30, 4), " 12 ");
  EXPECT_EQ(number_at(cemeteries[0].first, 34), 5)
      << "the deleted grave's number is not given back";
}

#endif

}  // namespace
}  // namespace tmb::e2e
