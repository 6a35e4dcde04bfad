// A record rewritten again and again, as a counter is: small changes go through the writing
// view, wider ones through a write call; either way the file reads back what was written,
// after a close, and after a power cut before the sync it reads back what was synced.
#include <gtest/gtest.h>

#include <array>

#include "tests/platform/records/records_fixture.h"

namespace tmb::records::testing {
namespace {

FileOptions on(storage::Storage* s) { return FileOptions{s, {}}; }

void rewrite(File& file, Person& rec, int32_t recno, std::string_view tag, std::string_view note) {
  ASSERT_EQ(GET(file, recno), 0);
  rec.TAG = tag;
  rec.NOTE = note;
  ASSERT_EQ(PUT(file), 0) << error_detail();
}

TEST(Rewrite, ARecordRewrittenAgainAndAgainReadsBackWhatWasWritten) {
  for (bool views : {false, true}) {
    SCOPED_TRACE(views ? "views" : "no views");
    storage::MemoryStorage mem;
    storage::FaultStorage faults(mem);
    faults.set_views(views);
    Person rec;
    File file(person_decl(), rec.bytes(), on(&faults));
    ASSERT_EQ(CREATE(file), 0);
    fill(rec, "ANN", 1, "A", "first");
    ASSERT_EQ(ADD(file), 0);
    fill(rec, "BOB", 2, "B", "second");
    ASSERT_EQ(ADD(file), 0);
    sync_written_files();
    // One byte, again and again; then the name and the number at once, further apart than
    // one store; then one byte again; and the other record between.
    rewrite(file, rec, 1, "C", "first");
    rewrite(file, rec, 1, "D", "first");
    ASSERT_EQ(GET(file, 1), 0);
    rec.NAME = "ZED";
    rec.NUMBER = 7;
    rec.TAG = "E";
    ASSERT_EQ(PUT(file), 0);
    ASSERT_EQ(GET(file, 1), 0);
    EXPECT_EQ(rec.NAME.trimmed(), "ZED");
    EXPECT_EQ(rec.NUMBER, 7);
    EXPECT_EQ(rec.TAG.trimmed(), "E");
    rewrite(file, rec, 1, "F", "first");
    rewrite(file, rec, 2, "G", "a new memo");
    rewrite(file, rec, 1, "H", "first");
    ASSERT_EQ(GET(file, 1), 0);
    EXPECT_EQ(rec.NAME.trimmed(), "ZED");
    EXPECT_EQ(rec.NUMBER, 7);
    EXPECT_EQ(rec.TAG.trimmed(), "H");
    ASSERT_EQ(CLOSE(file), 0);
    ASSERT_EQ(OPEN(file), 0);
    ASSERT_EQ(GET(file, 1), 0);
    EXPECT_EQ(rec.NAME.trimmed(), "ZED");
    EXPECT_EQ(rec.NUMBER, 7);
    EXPECT_EQ(rec.TAG.trimmed(), "H");
    ASSERT_EQ(GET(file, 2), 0);
    EXPECT_EQ(rec.TAG.trimmed(), "G");
    EXPECT_EQ(rec.NOTE.trimmed(), "a new memo");
    // Unsynced rewrites are lost in a power cut, small or wide alike.
    rewrite(file, rec, 1, "I", "first");
    rewrite(file, rec, 1, "J", "first");
    faults.power_cut([](const std::string&, std::size_t) { return false; });
    Person again;
    File reopened(person_decl(), again.bytes(), on(&faults));
    ASSERT_EQ(OPEN(reopened), 0) << error_detail();
    ASSERT_EQ(GET(reopened, 1), 0);
    EXPECT_EQ(again.TAG.trimmed(), "H");
    EXPECT_EQ(again.NAME.trimmed(), "ZED");
  }
}

// Every change of one or two bytes of the record, near or far apart, rewritten again and again:
// what is read back, in the session and after it, is what was put.
TEST(Rewrite, EveryChangeOfOneOrTwoBytesReadsBack) {
  storage::MemoryStorage mem;
  storage::FaultStorage faults(mem);
  faults.set_views(true);
  Person rec;
  File file(person_decl(), rec.bytes(), on(&faults));
  ASSERT_EQ(CREATE(file), 0);
  fill(rec, "ANN", 1, "A", "memo");
  ASSERT_EQ(ADD(file), 0);
  std::array<uint8_t, 14> put{};
  for (std::size_t a = 0; a < put.size(); ++a) {
    for (std::size_t b = a; b < put.size(); ++b) {
      const std::string where = "bytes " + std::to_string(a) + " and " + std::to_string(b);
      // Letters, so that every field stays a value its key takes.
      rec.bytes()[a] = static_cast<uint8_t>('A' + (a + b) % 26);
      rec.bytes()[b] = static_cast<uint8_t>('a' + (a * b) % 26);
      std::copy_n(rec.bytes().begin(), put.size(), put.begin());
      ASSERT_EQ(PUT(file), 0) << where << ": " << error_detail();
      ASSERT_EQ(GET(file, 1), 0) << where;
      ASSERT_TRUE(std::equal(put.begin(), put.end(), rec.bytes().begin())) << where;
    }
  }
  ASSERT_EQ(CLOSE(file), 0);
  ASSERT_EQ(OPEN(file), 0);
  ASSERT_EQ(GET(file, 1), 0);
  EXPECT_TRUE(std::equal(put.begin(), put.end(), rec.bytes().begin()));
}

}  // namespace
}  // namespace tmb::records::testing
