// The six files of the transfer program and the names they are opened under.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/storage/memory_storage.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {
namespace {

TEST(TransferFiles, EachFileTakesItsNameVariableAtEveryCreateOpenAndRemoval) {
  storage::MemoryStorage disk;
  Tmbxfer program(records::FileOptions{&disk, {}});
  program.FLD_FILE_NAME = "DISK/FIELDATA.DAT";
  program.LDT_FILE_NAME = "DISK/LOC_DAT.DAT";
  program.CMT_FILE_NAME = "ABC_D.DAT";
  program.CLC_FILE_NAME = "ABC_L.DAT";
  program.RMX_FILE_NAME = "ABC_R.DAT";
  for (records::File* f : {&program.TMBPRO, &program.FIELDATA, &program.LOC_DAT, &program.CEMTDATA,
                           &program.CEM_LOC, &program.REMDEX}) {
    ASSERT_EQ(records::CREATE(*f), 0) << f->decl().name << ": " << records::error_text();
    ASSERT_EQ(records::CLOSE(*f), 0) << f->decl().name;
  }
  std::vector<std::string> names = disk.names();
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {
      "ABC_D.DAT",         "ABC_D.K01",         "ABC_D.K02",         "ABC_D.K03",
      "ABC_D.MEM",         "ABC_L.DAT",         "ABC_L.K01",         "ABC_L.MEM",
      "ABC_R.DAT",         "ABC_R.K01",         "ABC_R.K02",         "ABC_R.K03",
      "DISK/FIELDATA.DAT", "DISK/FIELDATA.K01", "DISK/FIELDATA.K02", "DISK/FIELDATA.MEM",
      "DISK/LOC_DAT.DAT",  "DISK/LOC_DAT.K01",  "DISK/LOC_DAT.MEM",  "TMBPRO.DAT",
      "TMBPRO.K01",
  };
  EXPECT_EQ(names, expected);

  // A name changed while the file is closed is the name of the next open.
  program.CMT_FILE_NAME = "XYZ_D.DAT";
  EXPECT_EQ(records::OPEN(program.CEMTDATA), records::kFileNotFound);
  program.CMT_FILE_NAME = "ABC_D.DAT";
  EXPECT_EQ(records::OPEN(program.CEMTDATA), 0) << records::error_text();
  EXPECT_EQ(records::remove_file(program.CEMTDATA), 0) << records::error_text();
  EXPECT_EQ(disk.contents("ABC_D.DAT"), nullptr);
  EXPECT_NE(disk.contents("ABC_L.DAT"), nullptr);
}

}  // namespace
}  // namespace tmb::transfer
