// The field program as built, in tmux: a data directory whose name has accented letters, typed
// in small letters, shown in capitals and found on the disk, where the files are then made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/field_start.h"
#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {
namespace {

#ifdef TMB_TMBLT_PATH

TEST(TmbltPathsE2e, AccentedDirectoryTypedInSmallLetters) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::filesystem::create_directories(dir.file("Gräber/dätä"));
  Tmux t(Tmux::shell_script(shell_quote(TMB_TMBLT_PATH), dir.path()), dir.path(),
         {{"TMB_DRIVE_D", dir.path()}});
  ASSERT_TRUE(t.wait_for_text("ENTER PATH TO YOUR DATA DISK")) << t.dump();
  t.type("d:\\gräber\\");
  ASSERT_TRUE(t.wait_for_text("D:\\GRÄBER\\")) << t.dump();
  ASSERT_TRUE(reach_main_menu(t, "dätä"));
  t.keys({"C-Escape"});
  ASSERT_TRUE(t.wait_for_text("exit=0")) << t.dump();
  EXPECT_TRUE(std::filesystem::exists(dir.file("Gräber/dätä/FIELDATA.DAT")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("Gräber/dätä/LOC_DAT.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("FIELDATA.DAT")))
      << "the files went beside the drive's root";
}

#endif

}  // namespace
}  // namespace tmb::e2e
