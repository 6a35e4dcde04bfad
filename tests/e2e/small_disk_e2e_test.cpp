// The field program as built, in tmux, on a small data disk (a tmpfs of 96 KiB, most of it
// taken by another file): graves are entered one after another until the disk-full notice,
// which comes only when the disk is really full, and every grave taken is on the disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#ifdef TMB_TMBLT_PATH

class Mounted {
 public:
  explicit Mounted(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    ok_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=96k") == 0;
  }
  ~Mounted() {
    if (ok_) ::umount(dir_.c_str());
  }
  bool ok() const { return ok_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

uint64_t available(const std::string& dir) {
  struct statvfs fs;
  return ::statvfs(dir.c_str(), &fs) == 0 ? uint64_t{fs.f_bavail} * fs.f_frsize : 0;
}

TEST(SmallDiskE2e, GravesUntilTheDiskIsReallyFull) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string disk = dir.file("disk");
  Mounted mount(disk);
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  {
    // Another file holds most of the disk, as on a disk in use: about 40 KiB stay free.
    std::ofstream other(disk + "/OTHER.DAT", std::ios::binary);
    const std::string block(4096, 'x');
    while (available(disk) > 44 * 1024 && other.write(block.data(), block.size()).flush()) {
    }
  }
  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), dir.path()), dir.path(),
         {{"TMB_DRIVE_D", dir.path()}});
  ASSERT_TRUE(reach_main_menu(t, "D:\\DISK"));
  ASSERT_TRUE(enter_cemeteries(t, {{"12", "NORTH HILL"}}));
  t.keys({"Up", "Up", "Up", "Enter"});
  ASSERT_TRUE(t.wait_for_text("Adding Records - ESC to Exit")) << t.dump();
  ASSERT_FALSE(shows(t.screen(), "THIS DATA DISK IS FULL!")) << "a disk with room is not full\n"
                                                             << t.dump();

  int sent = 0;
  int refused = 0;
  bool full = false;
  t.type(" 12");
  t.keys({"Enter"});
  for (int n = 1; n <= 2000 && !full; ++n) {
    if (n > 1) t.keys({"Enter"});  // the cemetery stands
    const std::string first = "G" + std::to_string(n) + "X";
    t.type(first);
    ASSERT_TRUE(t.wait_for_text(first)) << t.dump();
    if (n == 1) {
      t.keys({"Enter"});
      t.type("SMITH");
    }
    t.keys({"C-Enter"});
    ++sent;
    ASSERT_TRUE(t.wait_until([&](const auto& s) {
      return !shows(s, first) || shows(s, "PROGRAM HALTED") || shows(s, "THIS DATA DISK IS FULL!");
    })) << t.dump();
    std::vector<std::string> s = t.screen();
    if (shows(s, "PROGRAM HALTED")) {
      ++refused;
      t.keys({"Enter"});
      ASSERT_TRUE(t.wait_until([](const auto& r) { return !shows(r, "PROGRAM HALTED"); }))
          << t.dump();
      s = t.screen();
    }
    full = shows(s, "THIS DATA DISK IS FULL!");
  }
  ASSERT_TRUE(full) << t.dump();
  EXPECT_LT(available(disk), 1000u + 4096u) << "the notice only once the disk is full";
  EXPECT_LE(refused, 1) << "at most the grave that found the disk full is refused";
  EXPECT_GT(sent, 40) << "40 KiB hold many graves";
  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("GENEALOGY CEMETERY DATA ENTRY")) << t.dump();
  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();

  // Every grave taken is a live record of the data file (records of 79 bytes behind 5 of the
  // manager's own, after a header of 256).
  std::ifstream in(disk + "/FIELDATA.DAT", std::ios::binary);
  const std::string data(std::istreambuf_iterator<char>(in), {});
  int live = 0;
  for (std::size_t at = 256; at < data.size(); at += 84) live += data[at] == 'R' ? 1 : 0;
  EXPECT_EQ(live, sent - refused) << sent << " graves sent, " << refused << " refused";
}

#endif

}  // namespace
}  // namespace tmb::e2e
