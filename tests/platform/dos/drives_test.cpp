#include "platform/dos/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/records/errors.h"

namespace tmb::dos {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the working directory cannot be read, so a comparison fails instead
// of reading an unfilled buffer.
std::string process_directory() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

// A temporary tree with drive A at root/a, B at root/b and C naming a missing directory.
class Drives : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = process_directory();
    char pattern[] = "/tmp/tmb-drives-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern).string();
    for (const char* d :
         {"a/DATA/SUB", "a/Mixed", "a/case/data/records", "a/case/Mixed/Inner", "a/case/twice",
          "a/case/TWICE", "a/case/d\xC3\xA4t\xC3\xA4", "b/DISK", "none/sub"}) {
      fs::create_directories(root_ + "/" + d);
    }
    table_.set('A', root_ + "/a");
    table_.set('b', root_ + "/b");
    table_.set('C', root_ + "/missing");
    start_in("a");
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(saved_.c_str()), 0);
    set_drive_table(DriveTable{});
    set_free_space_probe(nullptr);
    fs::remove_all(root_);
  }
  void start_in(const std::string& dir) {
    ASSERT_EQ(::chdir((root_ + "/" + dir).c_str()), 0) << dir;
    set_drive_table(table_);
  }
  std::string here() const {
    const std::string p = process_directory();
    return p.rfind(root_, 0) == 0 ? p.substr(root_.size()) : p;
  }

  std::string saved_, root_;
  DriveTable table_;
};

TEST_F(Drives, ChangeOfDirectoryAndDrive) {
  struct Case {
    std::vector<std::string> before;  // changes made first, each must succeed
    std::string path;
    int code;
    std::string current;  // as current_directory() reports it
    std::string process;  // the process's directory below the temporary root
  };
  // A path without a leading backslash starts from the remembered directory of its drive: after
  // A:\DATA and B:\DISK, A:SUB gives A:\DATA\SUB. One with a backslash but no letter starts at the
  // root of the current drive, so \MIXED from A:\DATA\SUB gives A:\Mixed, spelled as on disk.
  const Case cases[] = {
      {{}, "a:\\data\\", 0, "A:\\DATA", "/a/DATA"},
      {{}, "A:\\DATA\\", 0, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA"}, "A:\\", 0, "A:\\", "/a"},
      {{}, "   A:\\DATA\\SUB   ", 0, "A:\\DATA\\SUB", "/a/DATA/SUB"},
      {{}, "A:/DATA/SUB/", 0, "A:\\DATA\\SUB", "/a/DATA/SUB"},
      {{"A:\\DATA"}, "B:", 0, "B:\\", "/b"},
      {{"A:\\DATA", "B:\\DISK"}, "A:", 0, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA", "B:\\DISK"}, "A:SUB", 0, "A:\\DATA\\SUB", "/a/DATA/SUB"},
      {{"A:\\DATA"}, "SUB", 0, "A:\\DATA\\SUB", "/a/DATA/SUB"},
      {{"A:\\DATA\\SUB"}, "\\", 0, "A:\\", "/a"},
      {{"A:\\DATA\\SUB"}, "..", 0, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA\\SUB"}, "\\MIXED", 0, "A:\\Mixed", "/a/Mixed"},
      {{"B:\\DISK"}, "\\", 0, "B:\\", "/b"},
      // Failures change nothing: not the directory, not the drive.
      {{"A:\\DATA"}, "A:\\NOPE", kPathNotFound, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA"}, "B:\\NOPE", kPathNotFound, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA"}, "NOPE", kPathNotFound, "A:\\DATA", "/a/DATA"},
      {{}, "..", kPathNotFound, "A:\\", "/a"},
      {{}, "A:\\..", kPathNotFound, "A:\\", "/a"},
      {{}, "", kPathNotFound, "A:\\", "/a"},
      {{}, "    ", kPathNotFound, "A:\\", "/a"},
      {{"A:\\DATA"}, "Q:\\", kInvalidDrive, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA"}, "Q:", kInvalidDrive, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA"}, "C:\\", kInvalidDrive, "A:\\DATA", "/a/DATA"},
      {{"A:\\DATA"}, "1:", kInvalidDrive, "A:\\DATA", "/a/DATA"},
  };
  for (const auto& c : cases) {
    // Every row starts again from drive A's root, so a row does not depend on where the one before
    // it ended.
    start_in("a");
    std::string where = "after";
    for (const auto& b : c.before) {
      ASSERT_EQ(change_directory(b), 0) << b;
      where += " \"" + b + "\"";
    }
    where += " change_directory(\"" + c.path + "\")";
    // A leftover non-zero code shows that a successful change resets the error to 0 and does not
    // merely leave it alone.
    records::set_error(99);
    EXPECT_EQ(change_directory(c.path), c.code) << where;
    EXPECT_EQ(records::error_code(), c.code) << where;
    EXPECT_EQ(current_directory(), c.current) << where;
    EXPECT_EQ(current_drive(), c.current[0]) << where;
    EXPECT_EQ(here(), c.process) << where;
  }
}

TEST_F(Drives, FileNamesOnADriveLieInItsCurrentDirectoryOrBelowItsRoot) {
  struct Case {
    std::string name;
    int code;
    std::string path;  // below the temporary root when it starts with "/"
  };
  const Case cases[] = {
      {"A:F.DAT", 0, "F.DAT"},
      {"A:\\DATA\\F.DAT", 0, "F.DAT"},
      {"A:\\F.DAT", 0, "/a/F.DAT"},
      {"A:SUB\\F.DAT", 0, "/a/DATA/SUB/F.DAT"},
      {"B:F.DAT", 0, "/b/DISK/F.DAT"},
      {"b:F.DAT", 0, "/b/DISK/F.DAT"},
      {"B:\\F.DAT", 0, "/b/F.DAT"},
      {"B:/DISK/F.DAT", 0, "/b/DISK/F.DAT"},
      {"B:..\\F.DAT", 0, "/b/F.DAT"},
      {"B:\\DISK\\", 0, "/b/DISK/"},
      {"B:..\\..\\F.DAT", kPathNotFound, ""},
      {"Q:F.DAT", kInvalidDrive, ""},
      {"C:F.DAT", kInvalidDrive, ""},
      {"F.DAT", 0, "F.DAT"},
      {"DIR\\F.DAT", 0, "DIR\\F.DAT"},
      // From the root of the current drive, A.
      {"\\F.DAT", 0, "/a/F.DAT"},
      {"\\DATA\\F.DAT", 0, "F.DAT"},
      {"/DATA/SUB/F.DAT", 0, "/a/DATA/SUB/F.DAT"},
      {"\\..\\F.DAT", kPathNotFound, ""},
  };
  ASSERT_EQ(change_directory("B:\\DISK"), 0);
  ASSERT_EQ(change_directory("A:\\DATA"), 0);
  for (const auto& c : cases) {
    std::string path = "unchanged";
    EXPECT_EQ(file_path(c.name, &path), c.code) << c.name;
    if (c.code != 0) continue;
    EXPECT_EQ(path, c.path[0] == '/' ? root_ + c.path : c.path) << c.name;
  }
}

// A: alone does not fall back to the root when the drive was left for another.
TEST_F(Drives, FailuresCarryTheirTexts) {
  EXPECT_EQ(change_directory("A:\\NOPE"), kPathNotFound);
  EXPECT_EQ(records::error_text(), "PATH NOT FOUND");
  EXPECT_EQ(change_directory("Q:"), kInvalidDrive);
  EXPECT_EQ(records::error_text(), "INVALID DRIVE");
  // Success after two failures must also empty the error text.
  EXPECT_EQ(change_directory("A:\\DATA"), 0);
  EXPECT_EQ(records::error_text(), "");
}

// B is left for A and then named by its letter alone, which has to lead back to DISK and not to
// B's root.
TEST_F(Drives, EachDriveKeepsItsOwnDirectory) {
  ASSERT_EQ(change_directory("B:\\DISK"), 0);
  ASSERT_EQ(change_directory("A:\\DATA\\SUB"), 0);
  ASSERT_EQ(change_directory("B:"), 0);
  EXPECT_EQ(current_directory(), "B:\\DISK");
  EXPECT_EQ(here(), "/b/DISK");
}

TEST_F(Drives, NamesResolvedIgnoringCase) {
  struct Case {
    std::string path, current, process;
  };
  const Case cases[] = {
      // lower-case directories typed in capitals
      {"A:\\CASE\\DATA\\RECORDS", "A:\\case\\data\\records", "/a/case/data/records"},
      {"A:\\case\\data", "A:\\case\\data", "/a/case/data"},
      {"A:\\CaSe\\mIxEd\\INNER", "A:\\case\\Mixed\\Inner", "/a/case/Mixed/Inner"},
      // accented letters typed in capitals (Latin-1) find the name on disk (UTF-8)
      {"A:\\CASE\\D\xC4T\xC4", "A:\\case\\d\xC3\xA4t\xC3\xA4", "/a/case/d\xC3\xA4t\xC3\xA4"},
      // a name that exists twice in different cases: an exact match first
      {"A:\\CASE\\TWICE", "A:\\case\\TWICE", "/a/case/TWICE"},
      {"A:\\CASE\\twice", "A:\\case\\twice", "/a/case/twice"},
      // and with no exact match, the first in byte order
      {"A:\\CASE\\Twice", "A:\\case\\TWICE", "/a/case/TWICE"},
  };
  for (const auto& c : cases) {
    start_in("a");
    EXPECT_EQ(change_directory(c.path), 0) << c.path;
    EXPECT_EQ(current_directory(), c.current) << c.path;
    EXPECT_EQ(here(), c.process) << c.path;
  }
}

TEST_F(Drives, WithoutCurrentDrive) {
  // No drive's directory contains this one, so the current drive is 0 and paths act on the plain
  // file system, still ignoring case.
  start_in("none");
  EXPECT_EQ(current_drive(), 0);
  ASSERT_EQ(change_directory("SUB"), 0);
  EXPECT_EQ(here(), "/none/sub");
  EXPECT_EQ(current_drive(), 0);
  // With no drive current, a leading slash means the root of the file system; the A here is the
  // directory a of the tree, not a drive.
  ASSERT_EQ(change_directory((root_ + "/A/Mixed/").c_str()), 0);
  EXPECT_EQ(here(), "/a/Mixed");
  EXPECT_EQ(current_drive(), 0) << "only a drive letter makes a drive current";
  ASSERT_EQ(change_directory("\\"), 0);
  EXPECT_EQ(process_directory(), "/");
  EXPECT_EQ(change_directory("\\no-such-dir-tmb"), kPathNotFound);
  EXPECT_EQ(process_directory(), "/");
}

TEST_F(Drives, StartingDriveHoldsTheProcessDirectory) {
  start_in("a/DATA/SUB");
  EXPECT_EQ(current_directory(), "A:\\DATA\\SUB");
  // D lies inside A's directory, so a/DATA/SUB belongs to both: A:\DATA\SUB or D:\SUB. The new
  // entry takes effect when start_in installs the table again.
  table_.set('D', root_ + "/a/DATA");
  start_in("a/DATA/SUB");
  EXPECT_EQ(current_directory(), "D:\\SUB") << "the deepest drive directory wins";
  start_in("b");
  EXPECT_EQ(current_directory(), "B:\\");
  EXPECT_EQ(change_directory("D:"), 0);
  EXPECT_EQ(current_directory(), "D:\\") << "a drive not started on is at its root";
}

TEST_F(Drives, TableFromEnvironment) {
  ::setenv("TMB_DRIVE_A", (root_ + "/b").c_str(), 1);
  ::setenv("TMB_DRIVE_B", "", 1);
  ::unsetenv("TMB_DRIVE_Z");
  // The variables are removed straight after this call, so the checks below rest on what the table
  // holds, not on the environment.
  const DriveTable t = DriveTable::from_environment();
  ::unsetenv("TMB_DRIVE_A");
  ::unsetenv("TMB_DRIVE_B");
  // Must stop the test on null, since the next line dereferences the result.
  ASSERT_NE(t.directory('A'), nullptr);
  EXPECT_EQ(*t.directory('a'), root_ + "/b");
  EXPECT_EQ(t.directory('B'), nullptr) << "an empty variable names no drive";
  EXPECT_EQ(t.directory('Z'), nullptr);
  set_drive_table(t);
  EXPECT_EQ(change_directory("A:\\DISK"), 0);
  EXPECT_EQ(here(), "/b/DISK");
}

TEST_F(Drives, FreeSpaceFigures) {
  struct Case {
    const char* what;
    std::optional<uint64_t> measured;
    int32_t reported;
  };
  const Case cases[] = {
      {"999", 999, 999},
      {"1000", 1000, 1000},
      {"nothing free", 0, 0},
      {"2^31 - 1", 2147483647u, 2147483647},
      {"2^31", 2147483648u, 2147483647},
      {"2^32 + 5", 4294967301u, 2147483647},
      {"2^40", uint64_t{1} << 40, 2147483647},
      {"cannot be measured", std::nullopt, -1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    set_free_space_probe([&](const std::string& dir) {
      asked.push_back(dir);
      return c.measured;
    });
    EXPECT_EQ(free_space(0), c.reported) << c.what << " on the current drive";
    EXPECT_EQ(free_space(1), c.reported) << c.what << " on drive A";
    EXPECT_EQ(asked, (std::vector<std::string>{".", root_ + "/a"})) << c.what;
  }
}

TEST_F(Drives, FreeSpaceOfInvalidDrives) {
  int probes = 0;
  set_free_space_probe([&](const std::string&) {
    ++probes;
    return std::optional<uint64_t>(5000);
  });
  // Drives count from 1 for A, so 3 is C, 5 is E and 26 is Z; -1, 27 and 1000 lie outside the
  // letters.
  for (int drive : {-1, 3, 5, 26, 27, 1000}) {  // C names a missing directory; E and Z none
    EXPECT_EQ(free_space(drive), -1) << "drive " << drive;
  }
  // An invalid drive has to be refused before anything is measured.
  EXPECT_EQ(probes, 0);
  EXPECT_EQ(free_space(2), 5000) << "drive B";
}

TEST_F(Drives, FreeSpaceMeasured) {
  // No probe is installed here, so the figures come from the real file system and only their sign
  // can be checked.
  EXPECT_GE(free_space(0), 0);
  EXPECT_GE(free_space(1), 0);
  EXPECT_EQ(free_space(3), -1);
}

}  // namespace
}  // namespace tmb::dos
