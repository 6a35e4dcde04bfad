// The memo file: texts stored without their trailing blanks, and space given up by rewrites
// and deletions used again, but only once a sync lies between.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tmb::records
