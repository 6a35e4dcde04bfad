// A data disk of fixed capacity behind the storage seam: grave entry takes graves until the
// disk is really full, shows the disk-full notice only then, and every grave it took is on it.
#include <memory>
#include <set>
#include <string>

#include "platform/dos/drives.h"
#include "platform/records/errors.h"
#include "platform/storage/memory_storage.h"
#include "shared/records.h"
#include "tests/field/support.h"

namespace tmb::field {
namespace {

// Files in memory on a disk of `capacity` bytes, used in whole blocks as a file system does;
// a write that needs more blocks than are left fails as on a full disk and changes nothing.
class CapacityStorage final : public storage::Storage {
 public:
  static constexpr uint64_t kBlock = 4096;
  explicit CapacityStorage(uint64_t capacity) : capacity_(capacity) {}

  uint64_t used() {
    uint64_t n = 0;
    for (const auto& name : base_.names()) n += blocks(base_.contents(name)->size());
    return n;
  }
  uint64_t free() { return capacity_ - used(); }

  storage::Status open(const std::string& path, storage::OpenMode mode,
                       std::unique_ptr<storage::RandomFile>* out) override {
    std::unique_ptr<storage::RandomFile> f;
    if (storage::Status s = base_.open(path, mode, &f); !s.ok()) return s;
    *out = std::make_unique<File>(*this, std::move(f), path);
    return storage::Status::Ok();
  }
  storage::Status remove(const std::string& path) override { return base_.remove(path); }
  storage::Status rename(const std::string& from, const std::string& to) override {
    return base_.rename(from, to);
  }
  bool exists(const std::string& path) override { return base_.exists(path); }
  bool is_read_only(const std::string& path) override { return base_.is_read_only(path); }

 private:
  static uint64_t blocks(uint64_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

  class File final : public storage::RandomFile {
   public:
    File(CapacityStorage& disk, std::unique_ptr<storage::RandomFile> base, std::string path)
        : disk_(disk), base_(std::move(base)), path_(std::move(path)) {}
    storage::Status read(uint64_t offset, std::span<uint8_t> out, std::size_t* got) override {
      return base_->read(offset, out, got);
    }
    storage::Status write(uint64_t offset, std::span<const uint8_t> data) override {
      const uint64_t size = disk_.base_.contents(path_)->size();
      const uint64_t grows = blocks(std::max(size, offset + data.size())) - blocks(size);
      if (grows > disk_.free()) return {storage::Errc::kNoSpace, path_, "disk full"};
      return base_->write(offset, data);
    }
    storage::Status size(uint64_t* out) override { return base_->size(out); }
    storage::Status truncate(uint64_t length) override { return base_->truncate(length); }
    storage::Status sync() override { return base_->sync(); }
    storage::Status lock() override { return base_->lock(); }

   private:
    CapacityStorage& disk_;
    std::unique_ptr<storage::RandomFile> base_;
    std::string path_;
  };

  storage::MemoryStorage base_;
  uint64_t capacity_;
};

// Adds grave after grave with Ctrl-Enter, passes any halt box with Enter and leaves the
// disk-full notice with Ctrl-Esc, for as long as the form asks.
class Feeder : public RecordingTerminal {
 public:
  int read_key(int timeout_ms) override {
    if (timeout_ms < 0 && keys_left() == 0 && fed_ < kMostKeys) {
      ++fed_;
      if (shows("THIS DATA DISK IS FULL!")) {
        ++notices;
        press("C-Esc");
      } else if (shows("PROGRAM HALTED")) {
        ++halts;
        press("Enter");
      } else {
        press("C-Enter");
      }
    }
    return RecordingTerminal::read_key(timeout_ms);
  }
  int notices = 0;
  int halts = 0;

 private:
  static constexpr int kMostKeys = 5000;
  bool shows(const std::string& text) const {
    for (int r = 1; r <= screen::kRows; ++r) {
      if (row_text(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  int fed_ = 0;
};

records::FileOptions on(storage::Storage& disk) {
  records::FileOptions o;
  o.storage = &disk;
  return o;
}

TEST(SmallDataDisk, TakesGravesUntilReallyFullAndKeepsEveryOne) {
  ScratchTree tree;
  Feeder term;
  forms::Session session{term};
  CapacityStorage disk(96 * 1024);
  Tmblt program{on(disk)};
  dos::set_free_space_probe(
      [&](const std::string&) { return std::optional<uint64_t>(disk.free()); });
  ASSERT_EQ(records::CREATE(program.FIELDATA), 0);
  ASSERT_EQ(records::CREATE(program.LOC_DAT), 0);
  records::clear_variable(program.LOC_DAT);
  program.LDT.CEMT_ID_NUM = "12";
  program.LDT.CEMT_NAME = "ST MARY";
  ASSERT_EQ(records::ADD(program.LOC_DAT), 0);

  term.type("12").press("Enter").type("JOHN").press("Enter").type("SMITH");
  EXPECT_EQ(run_on(term, [&] { program.ENTR_GRAVES(); }), End::kReturned) << term.keys_read();
  dos::set_free_space_probe({});
  EXPECT_EQ(term.notices, 1);
  EXPECT_EQ(program.DISK_FULL, 1);
  EXPECT_LT(disk.free(), 1000u) << "the notice only on a disk really full";
  // A grave that cannot fit is refused in the halt box, never lost unseen; at most the last.
  EXPECT_LE(term.halts, 1);

  std::set<int32_t> numbers;
  records::SET(program.CEMT_KEY);
  while (records::NEXT(program.FIELDATA) == 0) numbers.insert(program.FLD.ADD_NUM);
  EXPECT_EQ(records::error_code(), records::kNoMoreRecords);
  ASSERT_GT(numbers.size(), 100u) << "a 96 KiB disk holds a few hundred graves";
  // Every number the counter handed out is on the disk, but for a grave refused at the end.
  records::clear_variable(program.LOC_DAT);
  program.LDT.CEMT_ID_NUM = "12";
  ASSERT_EQ(records::GET(program.LOC_DAT, program.ID_KEY), 0);
  EXPECT_EQ(static_cast<int>(numbers.size()), program.LDT.LAST_ADD - term.halts);
  EXPECT_EQ(*numbers.rbegin(), program.LDT.LAST_ADD - term.halts);
  EXPECT_EQ(records::CLOSE(program.FIELDATA), 0) << records::error_detail();
  EXPECT_EQ(records::OPEN(program.FIELDATA), 0) << records::error_detail();
  EXPECT_EQ(program.FIELDATA.record_count(), numbers.size());
}

}  // namespace
}  // namespace tmb::field
