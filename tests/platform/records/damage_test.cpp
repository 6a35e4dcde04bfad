// Damaged files: truncated, a flipped byte anywhere in a header, a slot, a memo or a key page.
// Every case gives a clean error or correct data, never a crash or a read out of bounds.
#include <gtest/gtest.h>

#include <set>

#include "platform/storage/checksum.h"
#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::fill;
using testing::Person;
using testing::person_decl;

constexpr int kRecords = 60;

class Damage : public ::testing::Test {
 protected:
  Damage() : file_(person_decl(), rec_.bytes(), options()) {}

  FileOptions options() {
    FileOptions o{&storage_, {}};
    o.key_files.page_size = 256;
    return o;
  }

  void SetUp() override {
    ASSERT_EQ(CREATE(file_), 0);
    for (int i = 1; i <= kRecords; ++i) {
      fill(rec_, "N" + std::to_string(i % 7), i, i % 2 ? "T" + std::to_string(i) : "",
           "memo " + std::to_string(i));
      ASSERT_EQ(ADD(file_), 0);
    }
    for (int r : {10, 20}) {
      ASSERT_EQ(GET(file_, r), 0);
      ASSERT_EQ(DELETE(file_), 0);
    }
    ASSERT_EQ(CLOSE(file_), 0);
    for (const char* name :
         {"PEOPLE.DAT", "PEOPLE.K01", "PEOPLE.K02", "PEOPLE.K03", "PEOPLE.MEM"}) {
      originals_[name] = *storage_.contents(name);
    }
  }

  void restore() {
    (void)CLOSE(file_);
    for (const auto& [name, bytes] : originals_) *storage_.contents(name) = bytes;
  }

  // Opens and reads everything every way; returns OPEN's code. A key file OPEN asks to have
  // rebuilt is rebuilt, and then every record must be there. Any later failure must be one of
  // the codes a damaged file gives.
  int exercise(const std::string& where) {
    const int code = OPEN(file_);
    EXPECT_TRUE(code == 0 || code == kFileDamaged || code == kLayoutDiffers ||
                code == kKeyFileMustBeRebuilt)
        << where << ": OPEN gave " << code << " " << error_detail();
    if (code == kKeyFileMustBeRebuilt) {
      EXPECT_EQ(BUILD(file_), 0) << where << ": " << error_detail();
      EXPECT_EQ(testing::check_consistent(file_, rec_, where).size(), std::size_t{kRecords - 2})
          << where;
    }
    if (code != 0 && code != kKeyFileMustBeRebuilt) return code;
    auto acceptable = [&](int c, const char* op) {
      EXPECT_TRUE(c == 0 || c == kNoMoreRecords || c == kRecordNotFound || c == kFileDamaged ||
                  c == kMemoDamaged)
          << where << ": " << op << " gave " << c << " " << error_detail();
      return c == 0 || c == kMemoDamaged;
    };
    for (std::size_t k = 0; k < person_decl().keys.size(); ++k) {
      SET(file_.key(k));
      for (int i = 0; i < kRecords + 5 && acceptable(NEXT(file_), "NEXT"); ++i) {
      }
      SET(file_.key(k));
      for (int i = 0; i < kRecords + 5 && acceptable(PREVIOUS(file_), "PREVIOUS"); ++i) {
      }
    }
    for (int r = 0; r <= kRecords + 1; ++r) acceptable(GET(file_, r), "GET");
    fill(rec_, "N3", 33, "T33");
    acceptable(GET(file_, file_.key(testing::kNumberKey)), "GET by key");
    return code;
  }

  storage::MemoryStorage storage_;
  Person rec_;
  File file_;
  std::map<std::string, std::vector<uint8_t>> originals_;
};

TEST_F(Damage, UntouchedFilesReadBack) { EXPECT_EQ(exercise("untouched"), 0); }

TEST_F(Damage, TruncatedFiles) {
  for (const auto& [name, bytes] : originals_) {
    for (std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{255}, std::size_t{256},
                             std::size_t{300}, bytes.size() / 2, bytes.size() - 1}) {
      if (size >= bytes.size()) continue;
      restore();
      storage_.contents(name)->resize(size);
      const std::string where = name + " cut to " + std::to_string(size);
      const int code = exercise(where);
      // OPEN reads no memo, so a memo file cut after its header shows only when read. A data
      // file cut inside its records keeps the whole ones, as after an unclean end.
      if ((name == "PEOPLE.DAT" && size < 256) || (name == "PEOPLE.MEM" && size < 512)) {
        EXPECT_NE(code, 0) << where;
      }
      if (name == "PEOPLE.DAT" && size >= 256) {
        EXPECT_EQ(code, 0) << where << ": " << error_detail();
      }
    }
  }
}

TEST_F(Damage, FlippedBytes) {
  for (const auto& [name, bytes] : originals_) {
    // Every byte of the first 600 (headers, first slots, first memos, first pages), then a
    // stride through the rest.
    for (std::size_t at = 0; at < bytes.size(); at += at < 600 ? 1 : 37) {
      restore();
      (*storage_.contents(name))[at] ^= 0x5A;
      const std::string where = name + " byte " + std::to_string(at);
      const int code = exercise(where);
      if ((name == "PEOPLE.DAT" && at < 256) || (name == "PEOPLE.MEM" && at < 512)) {
        EXPECT_EQ(code, kFileDamaged) << where;
      }
      if (HasFailure()) return;
    }
  }
}

TEST_F(Damage, FlippedMemoOrStateByteIsReportedOnRead) {
  // The first memo, of record 1, starts at block 16; its text begins 16 bytes in.
  restore();
  (*storage_.contents("PEOPLE.MEM"))[16 * 32 + 16] ^= 0x01;
  ASSERT_EQ(OPEN(file_), 0);
  EXPECT_EQ(GET(file_, 1), kMemoDamaged);
  EXPECT_EQ(error_text(), "MEMO DAMAGED");
  EXPECT_EQ(POINTER(file_), 1);
  EXPECT_EQ(int32_t(rec_.NUMBER), 1) << "the record is read";
  EXPECT_EQ(rec_.NOTE.trimmed(), "") << "with its memo blank";
  EXPECT_EQ(GET(file_, 2), 0);
  restore();
  // The state byte of record 5's slot.
  (*storage_.contents("PEOPLE.DAT"))[256 + 4 * 19] = 'X';
  ASSERT_EQ(OPEN(file_), 0);
  EXPECT_EQ(GET(file_, 5), kFileDamaged);
  EXPECT_EQ(GET(file_, 6), 0);
}

// What OPEN answers for damage in one file of a cleanly closed set, and that every record
// that can be read is still read and listed in every order.
TEST_F(Damage, EveryReadableRecordStaysListed) {
  struct Case {
    const char* what;
    const char* file;
    std::size_t at;  // byte flipped; or with `cut` the new length
    bool cut;
    int open;          // OPEN's answer
    int damaged_memo;  // record whose read reports kMemoDamaged; 0 none
  };
  const std::size_t slot = 5 + 14;
  const Case cases[] = {
      {"name key header", "PEOPLE.K01", 40, false, kKeyFileMustBeRebuilt, 0},
      {"number key header", "PEOPLE.K02", 40, false, kKeyFileMustBeRebuilt, 0},
      {"tag key header", "PEOPLE.K03", 40, false, kKeyFileMustBeRebuilt, 0},
      {"name key cut short", "PEOPLE.K01", 300, true, kKeyFileMustBeRebuilt, 0},
      {"data cut inside the last record", "PEOPLE.DAT", 256 + kRecords * slot - 7, true, 0, 0},
      {"data cut inside record 30", "PEOPLE.DAT", 256 + 29 * slot + 3, true, 0, 0},
      {"first memo's text", "PEOPLE.MEM", 16 * 32 + 16, false, 0, 1},
      {"first memo's head", "PEOPLE.MEM", 16 * 32 + 4, false, 0, 1},
  };
  for (const Case& c : cases) {
    restore();
    auto& bytes = *storage_.contents(c.file);
    if (c.cut)
      bytes.resize(c.at);
    else
      bytes[c.at] ^= 0x5A;
    const int opened = OPEN(file_);
    EXPECT_EQ(opened, c.open) << c.what << ": " << error_detail();
    if (opened == kKeyFileMustBeRebuilt) {
      EXPECT_EQ(BUILD(file_), 0) << c.what << ": " << error_detail();
    }
    // The records the damage leaves whole: those before a cut, all of them otherwise.
    std::set<int32_t> expected;
    const int last = c.cut && std::string(c.file) == "PEOPLE.DAT"
                         ? static_cast<int>((c.at - 256) / slot)
                         : kRecords;
    for (int r = 1; r <= last; ++r) {
      if (r != 10 && r != 20) expected.insert(r);
    }
    for (std::size_t k = 0; k < person_decl().keys.size(); ++k) {
      if (k == testing::kTagKey) continue;  // leaves out blank tags
      SET(file_.key(k));
      std::set<int32_t> listed;
      for (int rc; (rc = NEXT(file_)) != kNoMoreRecords;) {
        const bool memo_damaged = POINTER(file_) == c.damaged_memo;
        ASSERT_EQ(rc, memo_damaged ? kMemoDamaged : 0)
            << c.what << ", key " << k << ": " << error_detail();
        EXPECT_EQ(int32_t(rec_.NUMBER), POINTER(file_)) << c.what;
        if (memo_damaged) {
          EXPECT_EQ(rec_.NOTE.trimmed(), "") << c.what;
        }
        listed.insert(POINTER(file_));
      }
      EXPECT_EQ(listed, expected) << c.what << ", key " << k;
    }
    // A repaired set closes clean and opens without complaint.
    EXPECT_EQ(CLOSE(file_), 0) << c.what << ": " << error_detail();
    EXPECT_EQ(OPEN(file_), 0) << c.what << ": " << error_detail();
  }
}

TEST_F(Damage, DirtyFileWithDamagedKeyFileIsRepaired) {
  // A dirty data file's keys are rebuilt whatever they hold.
  restore();
  ASSERT_EQ(OPEN(file_), 0);
  fill(rec_, "NEW", 1000, "NEW", "new");
  ASSERT_EQ(ADD(file_), 0);
  const auto data = *storage_.contents("PEOPLE.DAT");
  const auto memo = *storage_.contents("PEOPLE.MEM");
  ASSERT_EQ(CLOSE(file_), 0);
  *storage_.contents("PEOPLE.DAT") = data;  // as the process left it: dirty
  *storage_.contents("PEOPLE.MEM") = memo;
  auto& k2 = *storage_.contents("PEOPLE.K02");
  for (std::size_t i = 300; i < k2.size(); i += 3) k2[i] ^= 0xFF;
  ASSERT_EQ(OPEN(file_), 0) << error_detail();
  EXPECT_EQ(testing::check_consistent(file_, rec_, "repaired").size(),
            std::size_t{kRecords - 2 + 1});
}

TEST_F(Damage, DirtyFileWithADamagedSlotOpensAndReportsIt) {
  restore();
  ASSERT_EQ(OPEN(file_), 0);
  fill(rec_, "NEW", 1000, "", "");
  ASSERT_EQ(ADD(file_), 0);
  auto data = *storage_.contents("PEOPLE.DAT");
  ASSERT_EQ(CLOSE(file_), 0);
  data[256 + 6 * 19] = 'Q';  // record 7's state, in a file the process left dirty
  *storage_.contents("PEOPLE.DAT") = data;
  ASSERT_EQ(OPEN(file_), 0) << error_detail();
  EXPECT_EQ(GET(file_, 7), kFileDamaged);
  EXPECT_EQ(GET(file_, 8), 0);
  EXPECT_EQ(file_.record_count(), uint32_t{kRecords - 2});  // 60 - 2 deleted + 1 new - 1 damaged
}

TEST_F(Damage, DamagedFreeChainIsGivenUp) {
  // The header's chain head names record 20, deleted last; make it name a live record.
  restore();
  auto& data = *storage_.contents("PEOPLE.DAT");
  put_u32(data.data() + 28, 5);
  put_u32(data.data() + 252, storage::crc32({data.data(), 252}));
  ASSERT_EQ(OPEN(file_), 0);
  fill(rec_, "NEW", 1000, "", "new");
  ASSERT_EQ(ADD(file_), 0) << error_detail();
  EXPECT_EQ(POINTER(file_), kRecords + 1) << "goes to the end, record 5 untouched";
  ASSERT_EQ(GET(file_, 5), 0);
  EXPECT_EQ(int32_t(rec_.NUMBER), 5);
  ASSERT_EQ(GET(file_, 5), 0);
  ASSERT_EQ(DELETE(file_), 0);
  ASSERT_EQ(CLOSE(file_), 0);
  EXPECT_EQ(OPEN(file_), 0) << error_detail();
}

}  // namespace
}  // namespace tmb::records
