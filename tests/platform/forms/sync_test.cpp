// What a procedure wrote is durable before the user is asked for the next key: with the sync
// installed as the session's key-wait hook, the waits for a key sync every written file;
// looking at a waiting key does not.
#include <gtest/gtest.h>

#include "support.h"
#include "tests/platform/records/records_fixture.h"

namespace tmb::forms {
namespace {

using records::testing::Person;
using records::testing::person_decl;

class SyncBeforeWait : public FormsTest {
 protected:
  // Declared before the file that works on them, so they are built first and destroyed last.
  storage::MemoryStorage memory;
  storage::FaultStorage disk{memory};
  records::FileOptions on_disk() {
    records::FileOptions o;
    o.storage = &disk;
    return o;
  }
  Person buffer;
  records::File people{person_decl(), buffer.bytes(), on_disk()};

  void SetUp() override {
    session.runtime().set_before_key_wait(records::sync_written_files);
    ASSERT_EQ(records::CREATE(people), 0);
    records::sync_written_files();
    records::testing::fill(buffer, "SMITH", 1, "A", "A NOTE");
    ASSERT_EQ(records::ADD(people), 0);
  }
  std::size_t unsynced() const {
    std::size_t n = 0;
    for (const char* f : {"PEOPLE.DAT", "PEOPLE.K01", "PEOPLE.K02", "PEOPLE.K03", "PEOPLE.MEM"})
      n += disk.unsynced_writes(f);
    return n;
  }
};

TEST_F(SyncBeforeWait, EveryWaitForAKeySyncsAndPeekingDoesNot) {
  term.press({"x", "y"});
  // There must be something to sync, or the zero checked after the wait would prove nothing.
  ASSERT_GT(unsynced(), 0u);
  EXPECT_EQ(peek_key(), 'x');
  EXPECT_GT(unsynced(), 0u) << "peek_key must not sync";
  EXPECT_EQ(wait_for_key(), 'x');
  EXPECT_EQ(unsynced(), 0u) << "wait_for_key must sync first";
}

TEST_F(SyncBeforeWait, InputInAFieldSyncsFirstAndARecordSurvivesAPowerCut) {
  Text<5> entry;
  auto w = open_screen(Screen(3, 10).entry(2, 2, entry));
  term.press("Enter");
  // The sync comes before the key is read, so the record is durable although no test code asked
  // for it.
  accept_screen_fields();
  EXPECT_EQ(unsynced(), 0u);
  disk.power_cut([](const std::string&, std::size_t) { return false; });
  Person again;
  // A second File with a buffer of its own: the values checked below can come from the disk alone,
  // not from what SetUp left in the first buffer.
  records::File reopened{person_decl(), again.bytes(), on_disk()};
  ASSERT_EQ(records::OPEN(reopened), 0);
  EXPECT_EQ(reopened.record_count(), 1u);
  EXPECT_EQ(records::GET(reopened, 1), 0);
  EXPECT_EQ(again.NAME.str(), "SMITH");
  EXPECT_EQ(again.NOTE.str(), "A NOTE");
}

// A setting holds the sync off, or has it run again inside one that holds it off, for as long
// as it lives; the first wait after it syncs what was held.
TEST_F(SyncBeforeWait, ASettingHoldsTheSyncOffForItsLifetimeAndNests) {
  term.press({"a", "b", "c", "d"});
  {
    KeyWaitHookSetting held(false);
    EXPECT_EQ(wait_for_key(), 'a');
    EXPECT_GT(unsynced(), 0u) << "held off";
    {
      KeyWaitHookSetting runs(true);
      EXPECT_EQ(wait_for_key(), 'b');
      EXPECT_EQ(unsynced(), 0u) << "run again inside";
    }
    records::testing::fill(buffer, "JONES", 2, "B", "");
    ASSERT_EQ(records::ADD(people), 0);
    EXPECT_EQ(wait_for_key(), 'c');
    EXPECT_GT(unsynced(), 0u) << "held off again once the inner setting went";
  }
  EXPECT_EQ(wait_for_key(), 'd');
  EXPECT_EQ(unsynced(), 0u) << "the first wait after the setting syncs";
}

}  // namespace
}  // namespace tmb::forms
