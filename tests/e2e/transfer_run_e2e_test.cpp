// The whole system in tmux: graves typed into the field program on two data disks (two
// cemeteries with marked names on the first, one of them again on the second), then the
// transfer program started in another directory: a new set, a transfer of the first disk
// with deletion asked, a transfer of the second with another master cemetery picked for the
// repeated one. The master files are read back byte by byte afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#if defined(TMB_TMBXFER_PATH) && defined(TMB_TMBLT_PATH)

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t number_at(const std::string& bytes, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return static_cast<int32_t>(v);
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The live records of a data file in record order, as stored.
std::vector<std::string> live_records(const std::string& dat, std::size_t length) {
  const std::string d = read_all(dat);
  std::vector<std::string> out;
  for (std::size_t at = 256; at + length + 5 <= d.size(); at += length + 5) {
    if (d[at] == 'R') out.push_back(d.substr(at + 5, length));
  }
  return out;
}

struct Grave {
  std::string first, last, remarks;
};

// The field program on drive D's directory `disk`: cemeteries entered by number, then the
// graves of each cemetery in turn.
void write_disk(const std::string& root, const std::string& disk,
                const std::vector<std::pair<std::string, std::string>>& cemeteries,
                const std::vector<std::pair<std::string, std::vector<Grave>>>& graves) {
  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), root), root + "/" + disk,
         {{"TMB_DRIVE_D", root}});
  ASSERT_TRUE(reach_main_menu(t, "D:\\" + disk));
  ASSERT_TRUE(enter_cemeteries(t, cemeteries));
  t.keys({"Up", "Up", "Up"});
  for (const auto& [typed_id, list] : graves) {
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Adding Records - ESC to Exit")) << t.dump();
    t.type(typed_id);
    t.keys({"Enter"});
    bool first = true;
    for (const Grave& g : list) {
      if (!first) t.keys({"Enter"});  // the cemetery stands
      first = false;
      t.type(g.first);
      t.keys({"Enter"});
      t.type(g.last);
      t.keys({"DC", "DC", "DC", "DC", "DC", "Enter"});
      t.keys({"Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});  // no dates, no war
      t.type(g.remarks);
      t.keys({"Tab"});
      ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>& s) {
        for (const auto& row : s)
          if (row.find("FIRST NAME     :") != std::string::npos)
            return row.find(g.first) == std::string::npos;
        return false;
      })) << "the form did not clear after "
          << g.last << "\n"
          << t.dump();
    }
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text_gone("ENTER GRAVES DATA")) << t.dump();
  }
  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();
}

TEST(TransferRunE2e, TwoDataDisksIntoANewSet) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  for (const char* d : {"disk1", "disk2", "master"})
    std::filesystem::create_directories(dir.file(d));
  write_disk(dir.path(), "DISK1", {{"12", "NORTH HILL"}, {"5", "EAST END"}},
             {{" 12", {{"JOHN", "SMITH", "WIFE *MARY ANN LEE* AND *TOM*"}, {"ANNA", "JONES", ""}}},
              {"  5", {{"PAUL", "BAKER", "*PETER BAKER*"}}}});
  if (HasFatalFailure()) return;
  write_disk(dir.path(), "DISK2", {{"12", "NORTH HILL"}}, {{" 12", {{"EVE", "STONE", "*ADAM*"}}}});
  if (HasFatalFailure()) return;

  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBXFER_PATH), dir.path()), dir.file("master"),
         {{"TMB_DRIVE_D", dir.path()}});
  ASSERT_TRUE(t.wait_for_text("PRESS ANY KEY TO CONTINUE")) << t.dump();
  t.keys({"x"});
  ASSERT_TRUE(t.wait_for_text("ENTER DRIVE/PATH FOR SOURCE FILES")) << t.dump();
  t.type("D:\\DISK1\\");
  t.keys({"Enter", "C-Enter"});
  ASSERT_TRUE(t.wait_for_text("UPDATE DATA FILE NAME")) << t.dump();
  t.type("cty");
  t.keys({"Enter"});
  t.type("county set");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("COUNTY SET")) << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("GENEALOGY CEMETERY DATA TRANSFER")) << t.dump();

  // The first disk, its source files deleted afterwards: both cemeteries are new to the set.
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("DO YOU WANT TO DELETE THE SOURCE FILES")) << t.dump();
  t.keys({"Left", "Enter"});
  ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>&) {
    return std::filesystem::is_empty(dir.file("disk1"));
  })) << t.dump();
  ASSERT_TRUE(t.wait_for_text_gone("PROCESSING RECORD")) << t.dump();

  // The second disk repeats cemetery 12: NO, and master cemetery 5 picked instead.
  t.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for_text("ENTER DRIVE/PATH FOR SOURCE FILES")) << t.dump();
  t.type("D:\\DISK2\\");
  t.keys({"Enter", "C-Enter"});
  ASSERT_TRUE(t.wait_for_text("D:\\DISK2\\")) << t.dump();
  t.keys({"Up", "Up", "Enter"});
  ASSERT_TRUE(t.wait_for_text("DO YOU WANT TO DELETE THE SOURCE FILES")) << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("THIS CEMETERY ID ALREADY EXISTS IN THE MASTER FILE")) << t.dump();
  ASSERT_TRUE(t.wait_for_text("PROCESSING RECORD")) << "the progress window stands" << t.dump();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("SELECT CEMETERY")) << t.dump();
  t.keys({"Up", "Enter"});
  ASSERT_TRUE(t.wait_for_text_gone("SELECT CEMETERY")) << t.dump();
  ASSERT_TRUE(t.wait_for_text_gone("PROCESSING RECORD")) << t.dump();
  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();

  // Graves: identifier, number, last and first name, phonetic code, remarks kept whole.
  std::vector<std::string> graves;
  for (const std::string& r : live_records(dir.file("master/CTY_D.DAT"), 82)) {
    graves.push_back(std::to_string(number_at(r, 0)) + "/" + std::to_string(number_at(r, 4)) + " " +
                     trimmed(r.substr(8, 19)) + "," + trimmed(r.substr(27, 20)) + " " +
                     r.substr(47, 5) + " " + std::to_string(number_at(r, 78)));
  }
  const std::vector<std::string> expected_graves = {
      "5/1 BAKER,PAUL B2600 0",   // disk 1 in key order: "  5 " before " 12 "
      "12/1 SMITH,JOHN S5300 0",  //
      "12/2 JONES,ANNA J5200 0",  //
      "5/2 STONE,EVE S3500 0",    // disk 2's cemetery 12, into master cemetery 5
  };
  EXPECT_EQ(graves, expected_graves);
  std::vector<std::string> cemeteries;
  for (const std::string& r : live_records(dir.file("master/CTY_L.DAT"), 38)) {
    cemeteries.push_back(std::to_string(number_at(r, 30)) + " " + trimmed(r.substr(0, 30)) +
                         " last " + std::to_string(number_at(r, 34)));
  }
  EXPECT_EQ(cemeteries, (std::vector<std::string>{"5 EAST END last 2", "12 NORTH HILL last 2"}));
  std::vector<std::string> names;
  for (const std::string& r : live_records(dir.file("master/CTY_R.DAT"), 46)) {
    names.push_back(trimmed(r.substr(0, 37)) + "|" + r.substr(37, 5) + "|" +
                    std::to_string(number_at(r, 42)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"BAKER, PETER|B2600|1", "LEE, MARY ANN|L0000|2",
                                             "TOM,|T5000|2", "ADAM,|A3500|4"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("disk1"))) << "the first disk's files removed";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("disk2")),
                          std::filesystem::directory_iterator{}),
            7)
      << "the second disk kept";
}

#endif

}  // namespace
}  // namespace tmb::e2e
