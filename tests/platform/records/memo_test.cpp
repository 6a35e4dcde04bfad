// The memo file: texts stored without their trailing blanks, space given up by rewrites and
// deletions used again, but only once a sync lies between, and a rewrite that writes its memo
// only when the text changed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/records/memo_file.h"
#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::fill;
using testing::Person;
using testing::person_decl;

// Watches the size of the memo file while records are added, rewritten and deleted, since growth
// or its absence shows whether freed space was used again. Each test creates the file in an
// in-memory store, changes records through the shared buffer rec_ and compares memo_size() at
// chosen points. The store and the buffer are declared ahead of file_, which is built over both
// and so has to be constructed last and destroyed first.
class MemoSpace : public ::testing::Test {
 protected:
  MemoSpace() : file_(person_decl(), rec_.bytes(), FileOptions{&storage_, {}}) {}
  // In whole blocks: the last memo need not fill its last block.
  std::size_t memo_size() { return (storage_.contents("PEOPLE.MEM")->size() + 31) / 32 * 32; }

  storage::MemoryStorage storage_;
  Person rec_;
  File file_;
};

TEST_F(MemoSpace, BlankMemoTakesNoSpaceAndShortOneLittle) {
  ASSERT_EQ(CREATE(file_), 0);
  const std::size_t empty = memo_size();
  fill(rec_, "A", 1, "", "");
  ASSERT_EQ(ADD(file_), 0);
  EXPECT_EQ(memo_size(), empty);
  fill(rec_, "B", 2, "", "short");
  ASSERT_EQ(ADD(file_), 0);
  EXPECT_LE(memo_size(), empty + 32) << "a 5-character memo fits one block with its head";
  ASSERT_EQ(GET(file_, 2), 0);
  EXPECT_EQ(rec_.NOTE.view(), "short" + std::string(35, ' '));
}

TEST_F(MemoSpace, RewrittenMemosReuseSpaceAcrossSyncs) {
  ASSERT_EQ(CREATE(file_), 0);
  fill(rec_, "A", 1, "", "first text");
  ASSERT_EQ(ADD(file_), 0);
  std::size_t grown = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(GET(file_, 1), 0);
    rec_.NOTE = "text number " + std::to_string(i);
    ASSERT_EQ(PUT(file_), 0);
    sync_written_files();
    // By the sixth rewrite the file must have reached its steady size; the 44 that follow have to
    // fit into what earlier syncs released.
    if (i == 5) grown = memo_size();
  }
  EXPECT_EQ(memo_size(), grown) << "after a few syncs every rewrite finds freed space";
  ASSERT_EQ(GET(file_, 1), 0);
  EXPECT_EQ(rec_.NOTE.str(), "text number 49");
}

TEST_F(MemoSpace, NoReuseWithoutASync) {
  ASSERT_EQ(CREATE(file_), 0);
  fill(rec_, "A", 1, "", "first text");
  ASSERT_EQ(ADD(file_), 0);
  std::size_t before = memo_size();
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(GET(file_, 1), 0);
    rec_.NOTE = "text number " + std::to_string(i);
    ASSERT_EQ(PUT(file_), 0);
    // The baseline moves with each pass, so every single rewrite has to grow the file, not just
    // the ten together.
    EXPECT_GT(memo_size(), before) << "rewrite " << i << " went into space freed in the same epoch";
    before = memo_size();
  }
}

TEST_F(MemoSpace, DeletedRecordsMemoIsReusedAfterClose) {
  ASSERT_EQ(CREATE(file_), 0);
  fill(rec_, "A", 1, "", "a memo of some length");
  ASSERT_EQ(ADD(file_), 0);
  ASSERT_EQ(DELETE(file_), 0);
  ASSERT_EQ(CLOSE(file_), 0);
  const std::size_t size = memo_size();
  ASSERT_EQ(OPEN(file_), 0);
  fill(rec_, "B", 2, "", "a memo of same length");
  ASSERT_EQ(ADD(file_), 0);
  EXPECT_EQ(memo_size(), size);
  // The new record took the deleted one's slot, hence number 1. Both texts have 21 characters and
  // so need equal space.
  ASSERT_EQ(GET(file_, 1), 0);
  EXPECT_EQ(rec_.NOTE.str(), "a memo of same length");
}

// A rewrite writes the memo only when its text differs from the stored one, and reads back
// what was put either way.
TEST(MemoRewrite, WritesTheMemoOnlyWhenItsTextChanged) {
  const std::string second_line = std::string(20, ' ') + "on the second line";
  const struct {
    const char* what;
    std::string before, after;
    bool written;
  } cases[] = {
      {"unchanged", "a memo of some length", "a memo of some length", false},
      {"unchanged, on its second line only", second_line, second_line, false},
      {"its last character changed", "a memo of some length", "a memo of some lengtH", true},
      {"its first character changed", "a memo of some length", "A memo of some length", true},
      {"lengthened", "abc", "abc d", true},
      {"cut to its start", "abc def", "abc", true},
      {"emptied", "abc", "", false},
      {"made non-empty", "", "new text", true},
      {"blank before and after", "", "", false},
  };
  for (const auto& c : cases) {
    storage::MemoryStorage mem;
    storage::FaultStorage watch(mem);
    Person rec;
    File file(person_decl(), rec.bytes(), FileOptions{&watch, {}});
    ASSERT_EQ(CREATE(file), 0);
    fill(rec, "A", 1, "T", c.before);
    ASSERT_EQ(ADD(file), 0);
    sync_written_files();
    ASSERT_EQ(GET(file, 1), 0);
    rec.TAG = "U";
    rec.NOTE = c.after;
    ASSERT_EQ(PUT(file), 0) << c.what << ": " << error_detail();
    EXPECT_EQ(watch.unsynced_writes("PEOPLE.MEM") > 0, c.written) << c.what;
    for (const bool reopen : {false, true}) {
      if (reopen) {
        ASSERT_EQ(CLOSE(file), 0);
        ASSERT_EQ(OPEN(file), 0);
      }
      ASSERT_EQ(GET(file, 1), 0) << c.what;
      EXPECT_EQ(rec.NOTE.view(), Text<40>(c.after).view()) << c.what;
      EXPECT_EQ(rec.TAG.trimmed(), "U") << c.what;
    }
  }
}

// A rewrite knows the memo last read or written without reading it back, but only while that
// memo is stored where the record names it. Each case ends in a PUT of a text that a memory
// outliving its memo would take for the stored one, and so keep the wrong memo.
TEST(MemoRewrite, KnowsAMemoOnlyWhileItIsStored) {
  using Step = std::function<void(File&, Person&, storage::MemoryStorage&, storage::FaultStorage&)>;
  // Only the writes count, so that the second is the slot's, after the memo's.
  auto failing_slot_write = [](storage::FaultStorage& faults, const std::function<int()>& write) {
    faults.count_only(storage::FaultStorage::kWrite);
    faults.fail_at(2, kIoError, false);
    ASSERT_EQ(write(), kIoError);
    ASSERT_TRUE(faults.fault_fired());
    faults.clear_fault();
    faults.count_only(storage::FaultStorage::kAll);
    ASSERT_GT(faults.unsynced_writes("PEOPLE.MEM"), 0u) << "the memo was written first";
  };
  // A damaged link: record 2's slot (5 bytes of its own, then 14) names record 1's memo.
  auto second_naming_first_memo = [](File& f, Person& rec, storage::MemoryStorage& mem) {
    fill(rec, "B", 2, "", "second");
    ASSERT_EQ(ADD(f), 0);
    ASSERT_EQ(CLOSE(f), 0);
    std::vector<uint8_t>& data = *mem.contents("PEOPLE.DAT");
    std::copy_n(data.begin() + 256 + 1, 4, data.begin() + 256 + 19 + 1);
    ASSERT_EQ(OPEN(f), 0);
  };
  const struct {
    const char* what;
    Step before;
    const char* last;   // the text of the last PUT
    int32_t recno = 1;  // the record it rewrites
  } cases[] = {
      {"the text it had before it was emptied and its space went to another text",
       [](File& f, Person& rec, storage::MemoryStorage& mem, storage::FaultStorage&) {
         rec.NOTE = "";
         ASSERT_EQ(PUT(f), 0);
         // A sync makes the old space free, the next one after a write lets it be handed out.
         sync_written_files();
         rec.TAG = "V";
         ASSERT_EQ(PUT(f), 0);
         sync_written_files();
         // In whole blocks: the last memo need not fill its last block.
         auto blocks = [&] { return (mem.contents("PEOPLE.MEM")->size() + 31) / 32; };
         const std::size_t size = blocks();
         rec.NOTE = "third text";
         ASSERT_EQ(PUT(f), 0);
         ASSERT_EQ(blocks(), size) << "the first text's space taken";
       },
       "the text"},
      {"a text whose write for another record failed",
       [&](File& f, Person& rec, storage::MemoryStorage&, storage::FaultStorage& faults) {
         fill(rec, "B", 2, "", "first text");
         failing_slot_write(faults, [&] { return ADD(f); });
         fill(rec, "A", 1, "T", "");
       },
       "first text"},
      {"the text of its own rewrite that failed",
       [&](File& f, Person& rec, storage::MemoryStorage&, storage::FaultStorage& faults) {
         rec.NOTE = "first text";
         failing_slot_write(faults, [&] { return PUT(f); });
       },
       "first text"},
      {"the text its damaged memo had",
       [](File& f, Person&, storage::MemoryStorage& mem, storage::FaultStorage&) {
         ASSERT_EQ(CLOSE(f), 0);
         // Record 1's memo is the first, at block 16; its text begins 16 bytes in.
         (*mem.contents("PEOPLE.MEM"))[16 * 32 + 16 + 2] ^= 0x01;
         ASSERT_EQ(OPEN(f), 0);
         ASSERT_EQ(GET(f, 1), kMemoDamaged);
       },
       "the text"},
      {"the text it had, once another record naming its memo was deleted",
       [&](File& f, Person& rec, storage::MemoryStorage& mem, storage::FaultStorage&) {
         second_naming_first_memo(f, rec, mem);
         ASSERT_EQ(GET(f, 2), kMemoDamaged);
         ASSERT_EQ(DELETE(f), 0);
         ASSERT_EQ(GET(f, 1), 0);
         // The memo record 2 named is marked free, over record 1's.
         sync_written_files();
       },
       "the text"},
      {"the text of the memo another record has where it names its own",
       [&](File& f, Person& rec, storage::MemoryStorage& mem, storage::FaultStorage&) {
         second_naming_first_memo(f, rec, mem);
         ASSERT_EQ(GET(f, 1), 0);
         ASSERT_EQ(GET(f, 2), kMemoDamaged);
       },
       "the text", 2},
  };
  for (const auto& c : cases) {
    storage::MemoryStorage mem;
    storage::FaultStorage faults(mem);
    Person rec;
    File file(person_decl(), rec.bytes(), FileOptions{&faults, {}});
    ASSERT_EQ(CREATE(file), 0);
    fill(rec, "A", 1, "T", "the text");
    ASSERT_EQ(ADD(file), 0);
    sync_written_files();
    ASSERT_EQ(GET(file, 1), 0);
    c.before(file, rec, mem, faults);
    if (::testing::Test::HasFatalFailure()) return;
    rec.NOTE = c.last;
    ASSERT_EQ(PUT(file), 0) << c.what << ": " << error_detail();
    for (const bool reopen : {false, true}) {
      if (reopen) {
        ASSERT_EQ(CLOSE(file), 0);
        ASSERT_EQ(OPEN(file), 0);
      }
      ASSERT_EQ(GET(file, c.recno), 0) << c.what << (reopen ? ", reopened" : "");
      EXPECT_EQ(rec.NOTE.str(), c.last) << c.what << (reopen ? ", reopened" : "");
    }
  }
}

// A memo longer than a memo's first read comes in a second one. A failure of either read
// leaves the record buffer as it was; a memo file cut short within the text gives the record
// with its memo blank.
TEST(LongMemo, ComesWholeOrNotAtAll) {
  struct Long {
    Text<4> ID;
    Text<1200> NOTE;  // 20 lines of 60
    std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
  };
  static const FileDecl decl{"LONG",
                             "LNG",
                             4,
                             {{"ID", FieldType::kText, 0, 4}},
                             MemoDecl{"NOTE", 20, 60},
                             {{"ID_KEY", {0}, false, false, true}}};
  std::string text;
  for (int i = 0; i < 1100; ++i) text += static_cast<char>('a' + i * 7 % 26);
  storage::MemoryStorage mem;
  {
    Long rec;
    File file(decl, rec.bytes(), FileOptions{&mem, {}});
    ASSERT_EQ(CREATE(file), 0);
    rec.ID = "1";
    rec.NOTE = text;
    ASSERT_EQ(ADD(file), 0);
    ASSERT_EQ(CLOSE(file), 0);
  }
  for (const bool views : {false, true}) {
    bool fired = true;
    for (uint64_t n = 1; fired; ++n) {
      const std::string where =
          "read " + std::to_string(n) + (views ? " failing, views" : " failing");
      storage::FaultStorage faults(mem);
      faults.set_views(views);
      Long rec;
      File file(decl, rec.bytes(), FileOptions{&faults, {}});
      ASSERT_EQ(OPEN(file), 0);
      rec.ID = "X";
      rec.NOTE = "as it was";
      faults.count_only(storage::FaultStorage::kRead | storage::FaultStorage::kMapRead);
      faults.fail_at(n, kIoError, false);
      const int code = GET(file, 1);
      fired = faults.fault_fired();
      if (fired) {
        EXPECT_EQ(code, kIoError) << where;
        EXPECT_EQ(rec.ID.str(), "X") << where;
        EXPECT_EQ(rec.NOTE.str(), "as it was") << where;
      } else {
        EXPECT_EQ(code, 0) << where << ": " << error_detail();
        EXPECT_EQ(rec.ID.str(), "1") << where;
        EXPECT_EQ(rec.NOTE.str(), text) << where;
      }
    }
  }
  // Record 1's memo starts at block 16 (byte 512); its text, 16 bytes in.
  const std::vector<uint8_t> whole = *mem.contents("LONG.MEM");
  for (const std::size_t cut : {512u + 16 + 100, 512u + 16 + 700, 512u + 16 + 1099}) {
    const std::string where = "cut at " + std::to_string(cut);
    *mem.contents("LONG.MEM") = whole;
    mem.contents("LONG.MEM")->resize(cut);
    Long rec;
    File file(decl, rec.bytes(), FileOptions{&mem, {}});
    ASSERT_EQ(OPEN(file), 0) << where;
    EXPECT_EQ(GET(file, 1), kMemoDamaged) << where;
    EXPECT_EQ(rec.ID.str(), "1") << where;
    EXPECT_TRUE(rec.NOTE.is_blank()) << where;
  }
}

// A memo's stored text is what it holds up to its last character that is not a blank, wherever
// that falls among the words the blanks are skipped by.
TEST(MemoText, EndsAtTheLastCharacterThatIsNotABlank) {
  for (std::size_t size = 0; size <= 100; ++size) {
    for (std::size_t end = 0; end <= size; ++end) {
      for (const uint8_t last : {uint8_t{'x'}, uint8_t{0}, uint8_t{'\t'}, uint8_t{0xA0}}) {
        std::vector<uint8_t> padded(size, ' ');
        if (end > 0) {
          padded[0] = 'a';
          padded[end - 1] = last;
        }
        EXPECT_EQ(MemoFile::text_of(padded).size(), end)
            << "size " << size << ", last character " << int{last} << " at " << end;
      }
    }
  }
}

}  // namespace
}  // namespace tmb::records
