// Space written ahead of the writing views' stores: on a disk with room to spare it is
// reserved and counted as free by dos::free_space; on a small disk none is reserved, so that a
// file set takes records until the disk is really full and keeps every one it took.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/drives.h"
#include "platform/records/file.h"
#include "platform/storage/storage.h"

namespace tmb::storage {
namespace {

const records::FileDecl& note_decl() {
  static const records::FileDecl decl{
      "NOTES",
      "NTS",
      8,
      {{"NUMBER", records::FieldType::kNumber, 0, 4}, {"TAG", records::FieldType::kText, 4, 4}},
      records::MemoDecl{"TEXT", 2, 40},
      {{"NUMBER_KEY", {0}, false, false, true}}};
  return decl;
}

uint64_t available(const std::string& dir) {
  struct statvfs fs;
  return ::statvfs(dir.c_str(), &fs) == 0 ? uint64_t{fs.f_bavail} * fs.f_frsize : 0;
}

TEST(ReservedAhead, IsCountedAsFreeAndGivenBackAtClose) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  if (available(dir) < (uint64_t{256} << 20)) GTEST_SKIP() << dir << " is short of space";
  const std::string path = dir + "/tmb_reserved_" + std::to_string(::getpid());
  const uint64_t before = reserved_ahead(dir);
  {
    std::unique_ptr<RandomFile> f;
    ASSERT_TRUE(system_storage().open(path, OpenMode::kCreate, &f).ok());
    uint8_t* view = f->map_for_writing(0, 100);
    ASSERT_NE(view, nullptr) << "a disk with room keeps its views";
    EXPECT_GT(reserved_ahead(dir), before);
    ASSERT_TRUE(f->truncate(100).ok());
    EXPECT_EQ(reserved_ahead(dir), before) << "given back when the file is cut to its stores";
    ASSERT_NE(f->map_for_writing(100, 100), nullptr);
    EXPECT_GT(reserved_ahead(dir), before);
  }
  EXPECT_EQ(reserved_ahead(dir), before) << "given back when the handle goes";
  std::filesystem::remove(path);
}

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tmb-small-disk-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    if (::mount("tmpfs", dir, "tmpfs", 0, "size=96k") != 0) {
      std::filesystem::remove(dir_);
      GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount(dir_.c_str());
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  bool mounted_ = false;
};

TEST_F(SmallDisk, TakesRecordsUntilReallyFullAndKeepsEveryOne) {
  struct Note {
    Num32 NUMBER;
    Text<4> TAG;
    Text<80> TEXT;
  } rec;
  const std::span<uint8_t> buffer{reinterpret_cast<uint8_t*>(&rec), sizeof rec};
  const std::string name = dir_ + "/NOTES";
  records::File file(note_decl(), buffer);
  file.name_from(std::string_view(name));
  ASSERT_EQ(records::CREATE(file), 0) << records::error_detail();
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  int taken = 0;
  // As the field program does: a record only while 1000 bytes are free.
  while (dos::free_space(0) >= 1000) {
    rec.NUMBER = taken + 1;
    rec.TAG = "T";
    rec.TEXT = "A REMARK OF SOME LENGTH FOR EVERY RECORD " + std::to_string(taken + 1);
    const int code = records::ADD(file);
    ASSERT_EQ(code, 0) << "record " << taken + 1 << " refused with " << dos::free_space(0)
                       << " bytes free: " << records::error_detail();
    ASSERT_EQ(file.sync(), 0);
    ++taken;
  }
  ASSERT_EQ(::chdir("/"), 0);
  // Full only when really full: no more than a record and a page of the disk were left over.
  EXPECT_LT(available(dir_), 1000u + 4096u);
  EXPECT_GT(taken, 150) << "a 96 KiB disk holds a few hundred such records";
  EXPECT_EQ(records::CLOSE(file), 0) << records::error_detail();
  ASSERT_EQ(records::OPEN(file), 0) << records::error_detail();
  records::SET(file.key(0));
  int read = 0;
  while (records::NEXT(file) == 0) {
    ++read;
    EXPECT_EQ(int32_t(rec.NUMBER), read);
  }
  EXPECT_EQ(read, taken) << "every record taken is on the disk";
}

}  // namespace
}  // namespace tmb::storage
