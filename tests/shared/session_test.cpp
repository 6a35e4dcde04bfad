// A program's session makes what was written durable before the user is asked for a key.
#include "shared/session.h"

#include <gtest/gtest.h>

#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "platform/storage/fault_storage.h"
#include "platform/storage/memory_storage.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/records.h"

namespace tmb::shared {
namespace {

TEST(ProgramSessionTest, AWrittenRecordIsDurableOnceAKeyIsAwaited) {
  storage::MemoryStorage memory;
  storage::FaultStorage disk(memory);
  records::FileOptions on_disk;
  on_disk.storage = &disk;
  LocDatRecord LDT;
  records::File LOC_DAT(loc_dat_decl(), LDT.bytes(), on_disk);
  terminal::ScriptedTerminal term;
  ProgramSession session(term);

  ASSERT_EQ(records::CREATE(LOC_DAT), 0) << records::error_detail();
  LDT.CEMT_ID_NUM = "12";
  ASSERT_EQ(records::ADD(LOC_DAT), 0) << records::error_detail();
  ASSERT_GT(disk.unsynced_writes("LOC_DAT.DAT"), 0u);
  term.press("Enter");
  forms::wait_for_key();
  EXPECT_EQ(disk.unsynced_writes("LOC_DAT.DAT"), 0u);

  disk.power_cut([](const std::string&, std::size_t) { return false; });
  LocDatRecord again;
  records::File reopened(loc_dat_decl(), again.bytes(), on_disk);
  ASSERT_EQ(records::OPEN(reopened), 0) << records::error_detail();
  EXPECT_EQ(reopened.record_count(), 1u);
}

}  // namespace
}  // namespace tmb::shared
