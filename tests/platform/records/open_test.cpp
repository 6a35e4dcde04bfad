// OPEN's results, file names, the error table, BUILD with duplicates, removal and clearing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/records/file_names.h"
#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::check_consistent;
using testing::fill;
using testing::Person;
using testing::person_decl;

// Exercises a record file from its naming to its removal: how file names are derived, what OPEN
// refuses and with which code, how BUILD restores keys and lists duplicates, and what a process
// that ends abruptly leaves behind. OpenTest works in a MemoryStorage, whose contents a test can
// delete, overwrite or mark read-only between a CLOSE and the next OPEN. RealFiles and the on-disk
// build test use temporary directories instead, for mode bits, the case of names, long runs and a
// forked child. Most tests first build a valid file and then disturb one thing.
struct NameCase {
  const char* given;
  const char* data;
  const char* k02;
  const char* memo;
  const char* bld;
};

TEST(FileNamesTest, FromTheDeclaredNameOrAVariable) {
  const NameCase cases[] = {
      {"FIELDATA", "FIELDATA.DAT", "FIELDATA.K02", "FIELDATA.MEM", "FIELDATA.BLD"},
      {"LOC_DAT   ", "LOC_DAT.DAT", "LOC_DAT.K02", "LOC_DAT.MEM", "LOC_DAT.BLD"},
      {"ABC_D.DAT", "ABC_D.DAT", "ABC_D.K02", "ABC_D.MEM", "ABC_D.BLD"},
      {"data\\set\\ABC_R", "data/set/ABC_R.DAT", "data/set/ABC_R.K02", "data/set/ABC_R.MEM",
       "data/set/ABC_R.BLD"},
      {"dir.x/FILE", "dir.x/FILE.DAT", "dir.x/FILE.K02", "dir.x/FILE.MEM", "dir.x/FILE.BLD"},
      {"/abs/F.TXT", "/abs/F.TXT", "/abs/F.K02", "/abs/F.MEM", "/abs/F.BLD"},
      {"lower", "lower.DAT", "lower.K02", "lower.MEM", "lower.BLD"},
  };
  for (const auto& c : cases) {
    FileNames n;
    ASSERT_EQ(make_file_names(c.given, 2, &n), 0) << c.given;
    EXPECT_EQ(n.data, c.data) << c.given;
    ASSERT_EQ(n.keys.size(), 2u) << c.given;
    EXPECT_EQ(n.keys[1], c.k02) << c.given;
    EXPECT_EQ(n.memo, c.memo) << c.given;
    EXPECT_EQ(n.duplicates, c.bld) << c.given;
  }
  const std::pair<const char*, int> bad[] = {{"", kInvalidFileName},
                                             {"    ", kInvalidFileName},
                                             {"dir/", kInvalidFileName},
                                             {".DAT", kInvalidFileName}};
  for (const auto& [given, code] : bad) {
    FileNames n;
    EXPECT_EQ(make_file_names(given, 1, &n), code) << "'" << given << "'";
  }
}

TEST(ErrorTableTest, CodesAndTexts) {
  const std::pair<int, const char*> table[] = {
      {kFileNotFound, "FILE NOT FOUND"},
      {kPathNotFound, "PATH NOT FOUND"},
      {kAccessDenied, "ACCESS DENIED"},
      {kInvalidDrive, "INVALID DRIVE"},
      {kDuplicateKey, "CREATES DUPLICATE KEY"},
      {kKeyFileMustBeRebuilt, "KEY FILE MUST BE REBUILT"},
      {kFileOpenedReadOnly, "FILE OPENED READ-ONLY"},
      {kRecordNotFound, "RECORD NOT FOUND"},
  };
  for (const auto& [code, text] : table) EXPECT_EQ(error_text_of(code), text) << code;
  EXPECT_EQ(error_text_of(0), "");
  // Every code of the table has its own text.
  std::set<std::string_view> texts;
  const int codes[] = {2, 3, 5, 15, 30, 33, 35, 40, 46, 75, 76, 77, 80, 81, 82, 83, 84, 85};
  for (int c : codes) EXPECT_TRUE(texts.insert(error_text_of(c)).second) << c;
  set_error(kDuplicateKey);
  EXPECT_EQ(error_code(), 40);
  EXPECT_EQ(error_text(), "CREATES DUPLICATE KEY");
  set_error(kOk);
  EXPECT_EQ(error_text(), "");
}

class OpenTest : public ::testing::Test {
 protected:
  OpenTest() : file_(person_decl(), rec_.bytes(), FileOptions{&storage_, {}}) {}

  void make_file(int records) {
    ASSERT_EQ(CREATE(file_), 0) << error_detail();
    for (int i = 1; i <= records; ++i) {
      fill(rec_, "N" + std::to_string(i % 3), i, i % 2 ? "T" + std::to_string(i) : "",
           "memo " + std::to_string(i));
      ASSERT_EQ(ADD(file_), 0) << error_detail();
    }
    ASSERT_EQ(CLOSE(file_), 0) << error_detail();
  }

  storage::MemoryStorage storage_;
  Person rec_;
  File file_;
};

TEST_F(OpenTest, MissingDataFileGives2) {
  EXPECT_EQ(OPEN(file_), kFileNotFound);
  EXPECT_EQ(error_text(), "FILE NOT FOUND");
  EXPECT_FALSE(file_.is_open());
}

TEST_F(OpenTest, MissingKeyFileGives46UntilBuild) {
  make_file(7);
  ASSERT_EQ(storage_.remove("PEOPLE.K02").code, tmb::kOk);
  EXPECT_EQ(OPEN(file_), kKeyFileMustBeRebuilt);
  EXPECT_EQ(error_text(), "KEY FILE MUST BE REBUILT");
  EXPECT_FALSE(file_.is_open());
  EXPECT_EQ(NEXT(file_), kFileNotOpen);
  EXPECT_EQ(BUILD(file_), 0) << error_detail();
  EXPECT_TRUE(file_.is_open());
  EXPECT_EQ(check_consistent(file_, rec_, "after BUILD").size(), 7u);
}

TEST_F(OpenTest, MissingMemoFileIsItsOwnError) {
  make_file(2);
  ASSERT_EQ(storage_.remove("PEOPLE.MEM").code, tmb::kOk);
  EXPECT_EQ(OPEN(file_), kMemoFileNotFound);
  EXPECT_FALSE(file_.is_open());
}

TEST_F(OpenTest, ReadOnlyFileIsNotOpened) {
  make_file(2);
  // One file of each kind is tried. The flag is taken back at the end of a pass, so that exactly
  // one file is read-only at a time and the refusal can be put down to it.
  for (const char* name : {"PEOPLE.DAT", "PEOPLE.K01", "PEOPLE.MEM"}) {
    storage_.set_read_only(name, true);
    EXPECT_EQ(OPEN(file_), kFileOpenedReadOnly) << name;
    EXPECT_EQ(error_text(), "FILE OPENED READ-ONLY") << name;
    EXPECT_FALSE(file_.is_open()) << name;
    storage_.set_read_only(name, false);
  }
  // Shows that the refusals came from the flags and did no lasting harm to the files.
  EXPECT_EQ(OPEN(file_), 0);
}

TEST_F(OpenTest, LayoutOfAnotherDeclarationIsRefused) {
  make_file(2);
  File other(testing::person_decl_two_keys(), rec_.bytes(), FileOptions{&storage_, {}});
  EXPECT_EQ(OPEN(other), kLayoutDiffers);
  EXPECT_EQ(error_text(), "FILE LAYOUT DIFFERS FROM DECLARATION");
  // A record of another length, with the same keys.
  FileDecl longer = person_decl();
  // One byte more than the declared 14. The length has to be changed before buffer_size() is
  // asked, or the buffer would not suit the declaration.
  longer.record_length = 15;
  std::vector<uint8_t> buf(longer.buffer_size());
  File wider(longer, buf, FileOptions{&storage_, {}});
  EXPECT_EQ(OPEN(wider), kLayoutDiffers);
  // A key whose flags differ.
  FileDecl flags = person_decl();
  // Ignoring case decides the order of entries, so a key file sorted one way cannot serve a
  // declaration that expects the other.
  flags.keys[0].ignore_case = false;
  File cased(flags, rec_.bytes(), FileOptions{&storage_, {}});
  EXPECT_EQ(OPEN(cased), kLayoutDiffers);
}

TEST_F(OpenTest, KeyFileOfAnotherKeyIsRefused) {
  make_file(3);
  *storage_.contents("PEOPLE.K01") = *storage_.contents("PEOPLE.K03");
  // The file now in place of K01 is intact in itself but belongs to the third key, so OPEN has to
  // compare the key described in it and not just find it readable.
  EXPECT_EQ(OPEN(file_), kLayoutDiffers);
  EXPECT_FALSE(file_.is_open());
}

TEST_F(OpenTest, NameVariableNamesTheFile) {
  Text<12> name = "set1_d";
  // The file follows the variable rather than its value at this moment: the assignment further
  // down changes what the next OPEN looks for. The variable therefore has to live as long as the
  // file may be opened.
  file_.name_from(name);
  ASSERT_EQ(CREATE(file_), 0);
  EXPECT_TRUE(storage_.exists("SET1_D.DAT"));
  EXPECT_TRUE(storage_.exists("SET1_D.K03"));
  name = "other";
  // The variable already says "other", but closing still concerns the files opened under the old
  // name.
  ASSERT_EQ(CLOSE(file_), 0);
  EXPECT_EQ(OPEN(file_), kFileNotFound);
}

// On the real file system the keys of a rebuild are sorted and written at once; the result
// must be what the in-memory store, which builds one key after another, gives.
TEST(BuildOnDiskTest, KeysBuiltAtOnceEqualKeysBuiltInTurn) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tmb_build_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  storage::MemoryStorage memory;
  Person on_disk_rec, in_memory_rec;
  File on_disk(person_decl(), on_disk_rec.bytes()),
      in_memory(person_decl(), in_memory_rec.bytes(), FileOptions{&memory, {}});
  const std::string name = (dir / "PEOPLE").string();
  on_disk.name_from(name);
  ASSERT_EQ(CREATE(on_disk), 0) << error_detail();
  ASSERT_EQ(CREATE(in_memory), 0) << error_detail();
  for (int i = 1; i <= 3000; ++i) {
    // Few values, so that the unique keys meet many duplicates.
    for (Person* p : {&on_disk_rec, &in_memory_rec}) {
      fill(*p, "N" + std::to_string(i * 7 % 113), i * 13 % 997,
           i % 3 ? "T" + std::to_string(i % 89) : "", "memo " + std::to_string(i));
    }
    ASSERT_EQ(APPEND(on_disk), 0) << error_detail();
    ASSERT_EQ(APPEND(in_memory), 0) << error_detail();
  }
  EXPECT_EQ(BUILD(on_disk), kDuplicateKey) << error_detail();
  EXPECT_EQ(BUILD(in_memory), kDuplicateKey) << error_detail();
  std::ifstream bld(dir / "PEOPLE.BLD", std::ios::binary);
  std::stringstream listed;
  listed << bld.rdbuf();
  const auto* want = memory.contents("PEOPLE.BLD");
  ASSERT_NE(want, nullptr);
  EXPECT_EQ(listed.str(), std::string(want->begin(), want->end()));
  check_consistent(on_disk, on_disk_rec, "on disk");
  ASSERT_EQ(CLOSE(on_disk), 0);
  std::filesystem::remove_all(dir);
}

TEST_F(OpenTest, BuildListsDuplicatesOfUniqueKeys) {
  ASSERT_EQ(CREATE(file_), 0);
  // Appended without key entries, so nothing stops the duplicates.
  const struct {
    const char* name;
    int number;
    const char* tag;
  } rows[] = {{"A", 1, "X"}, {"B", 2, "x"}, {"C", 1, ""},
              {"D", 4, ""},  {"E", 1, "Y"}, {"F", 6, "X"}};
  for (const auto& r : rows) {
    fill(rec_, r.name, r.number, r.tag);
    ASSERT_EQ(APPEND(file_), 0);
  }
  EXPECT_EQ(BUILD(file_), kDuplicateKey);
  const auto* bld = storage_.contents("PEOPLE.BLD");
  ASSERT_NE(bld, nullptr);
  EXPECT_EQ(std::string(bld->begin(), bld->end()),
            "NUMBER_KEY 3\nNUMBER_KEY 5\nTAG_KEY 2\nTAG_KEY 6\n");
  // Every other record is keyed: the lowest record of each value.
  SET(file_.key(testing::kNumberKey));
  std::string seen;
  while (NEXT(file_) == 0) seen += std::to_string(POINTER(file_));
  EXPECT_EQ(seen, "1246");
  SET(file_.key(testing::kNameKey));
  seen.clear();
  while (NEXT(file_) == 0) seen += std::to_string(POINTER(file_));
  EXPECT_EQ(seen, "123456");
  // Once the duplicates are gone the list goes too.
  for (int r : {3, 5, 2, 6}) {
    ASSERT_EQ(GET(file_, r), 0);
    ASSERT_EQ(DELETE(file_), 0);
  }
  EXPECT_EQ(BUILD(file_), 0);
  EXPECT_FALSE(storage_.exists("PEOPLE.BLD"));
}

TEST_F(OpenTest, RemoveFileTakesEveryFileOfIt) {
  make_file(3);
  // Number 1 is already taken by record 1, so appending this record makes the BUILD below write a
  // duplicates list for remove_file to find.
  fill(rec_, "A", 1, "X");
  ASSERT_EQ(OPEN(file_), 0);
  ASSERT_EQ(APPEND(file_), 0);
  ASSERT_EQ(BUILD(file_), kDuplicateKey);
  ASSERT_EQ(CLOSE(file_), 0);
  ASSERT_TRUE(storage_.exists("PEOPLE.BLD"));
  {
    // What a rebuild killed part way leaves behind goes too.
    std::unique_ptr<storage::RandomFile> runs;
    ASSERT_TRUE(storage_.open("PEOPLE.K02.SRT", storage::OpenMode::kCreate, &runs).ok());
  }
  EXPECT_EQ(remove_file(file_), 0);
  EXPECT_TRUE(storage_.names().empty()) << storage_.names().front();
  // With the data file gone, a second removal is an error and not a silent success.
  EXPECT_EQ(remove_file(file_), kFileNotFound);
}

TEST_F(OpenTest, ClearVariableModes) {
  ASSERT_EQ(CREATE(file_), 0);
  fill(rec_, "X", 5, "T", "note");
  // fill() has no argument for FLAG, so it is set by hand to show that clearing reaches this field
  // too.
  rec_.FLAG = 7;
  clear_variable(file_, 0);
  EXPECT_EQ(rec_.NAME.view(), "      ");
  EXPECT_EQ(int32_t(rec_.NUMBER), 0);
  EXPECT_EQ(rec_.FLAG, 0);
  EXPECT_TRUE(rec_.NOTE.is_blank());
  // Mode 1 fills with the highest value of each type and -1 with the lowest, while 0 gives blanks
  // and zeros. For text the extremes are bytes FF and 00, not blanks.
  clear_variable(file_, 1);
  EXPECT_EQ(int32_t(rec_.NUMBER), INT32_MAX);
  EXPECT_EQ(rec_.NAME[0], '\xFF');
  EXPECT_EQ(rec_.FLAG, 255);
  clear_variable(file_, -1);
  EXPECT_EQ(int32_t(rec_.NUMBER), INT32_MIN);
  EXPECT_EQ(rec_.NAME[0], '\0');
  // The last of the 40 characters of the memo is checked, so clearing must cover its whole length.
  EXPECT_EQ(rec_.NOTE[39], '\0');
  Text<4> t = "ab";
  clear_variable(t, 0);
  EXPECT_EQ(t.view(), "    ");
  Num32 n = 3;
  clear_variable(n, -1);
  EXPECT_EQ(int32_t(n), INT32_MIN);
}

TEST_F(OpenTest, DuplicateTestsAnotherRecordsEntry) {
  make_file(0);
  ASSERT_EQ(OPEN(file_), 0);
  fill(rec_, "A", 1, "X");
  ASSERT_EQ(ADD(file_), 0);
  Key& tag = file_.key(testing::kTagKey);
  // Record 1 was just added and is the current one, so its own entry under X does not count.
  EXPECT_EQ(DUPLICATE(tag), 0) << "its own entry";
  fill(rec_, "B", 2, "y");
  ASSERT_EQ(ADD(file_), 0);
  rec_.TAG = "x";
  // Record 2 is current by now, and x in the buffer meets the entry X of record 1. Only the buffer
  // was changed; nothing has been written.
  EXPECT_EQ(DUPLICATE(tag), 1);
  rec_.TAG = "";
  EXPECT_EQ(DUPLICATE(tag), 0) << "blank values are not keyed";
}

// On the real file system, in a temporary directory.
class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name is part of the path besides the process id, so tests of this fixture never
    // share a directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("tmb_records_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights again before the removal, since a test may have taken write
    // permission from a file.
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
    }
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(RealFiles, CreateReopenAndFindIgnoringCase) {
  Person rec;
  File file(person_decl(), rec.bytes());
  const std::string name = (dir_ / "people").string();
  file.name_from(name);
  ASSERT_EQ(CREATE(file), 0) << error_detail();
  for (int i = 1; i <= 50; ++i) {
    // Memo lengths run from 0 to 39: record 33 gets 33 letters, and record 40 gets none.
    fill(rec, "N" + std::to_string(i), i, "", std::string(i % 40, 'm'));
    ASSERT_EQ(ADD(file), 0) << error_detail();
  }
  ASSERT_EQ(CLOSE(file), 0) << error_detail();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "people.DAT"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "people.K03"));
  const std::string upper_name = (dir_ / "PEOPLE.DAT").string();
  File again(person_decl(), rec.bytes());
  // The files were created as "people", so the open succeeds only if names are matched without
  // regard to case, also where the file system itself distinguishes it.
  again.name_from(upper_name);
  ASSERT_EQ(OPEN(again), 0) << error_detail();
  EXPECT_EQ(check_consistent(again, rec, "real files").size(), 50u);
  ASSERT_EQ(GET(again, 33), 0);
  EXPECT_EQ(rec.NOTE.str(), std::string(33, 'm'));
}

TEST_F(RealFiles, ReadOnlyModeBitsAndMissingDirectory) {
  Person rec;
  File file(person_decl(), rec.bytes());
  const std::string name = (dir_ / "RO").string();
  file.name_from(name);
  ASSERT_EQ(CREATE(file), 0) << error_detail();
  ASSERT_EQ(CLOSE(file), 0);
  ::chmod((dir_ / "RO.DAT").c_str(), 0444);
  // Holds for root as well: the mode bits decide, not whether a write would succeed.
  EXPECT_EQ(OPEN(file), kFileOpenedReadOnly);
  EXPECT_FALSE(file.is_open());
  // A missing directory has its own code, apart from that of a missing file in an existing
  // directory.
  const std::string missing = (dir_ / "no_such_dir" / "X").string();
  File nowhere(person_decl(), rec.bytes());
  nowhere.name_from(missing);
  EXPECT_EQ(OPEN(nowhere), kPathNotFound);
  EXPECT_EQ(error_text(), "PATH NOT FOUND");
  EXPECT_EQ(CREATE(nowhere), kPathNotFound);
}

// Appends at the end go through a view of the file; runs longer than one view, and a process
// that ends without closing, must leave what every call wrote.
TEST_F(RealFiles, LongAppendRunsAcrossViews) {
  Person rec;
  File file(person_decl(), rec.bytes());
  const std::string name = (dir_ / "LONG").string();
  file.name_from(name);
  ASSERT_EQ(CREATE(file), 0) << error_detail();
  constexpr int kCount = 180000;  // more than one view of the data file and of the memo file
  for (int i = 1; i <= kCount; ++i) {
    fill(rec, "N" + std::to_string(i % 1000), i, "",
         i % 5 ? "memo " + std::to_string(i) + std::string(20, 'x') : "");
    ASSERT_EQ(APPEND(file), 0) << i << ": " << error_detail();
  }
  ASSERT_EQ(CLOSE(file), 0) << error_detail();
  EXPECT_EQ(std::filesystem::file_size(dir_ / "LONG.DAT"), 256u + uint64_t{kCount} * (14 + 5));
  ASSERT_EQ(OPEN(file), 0) << error_detail();
  EXPECT_EQ(file.record_count(), uint32_t{kCount});
  for (int i : {1, 2, 99999, 100000, 100001, 150000, kCount}) {
    ASSERT_EQ(GET(file, i), 0) << i << ": " << error_detail();
    EXPECT_EQ(int32_t(rec.NUMBER), i);
    EXPECT_EQ(rec.NOTE.str(), i % 5 ? "memo " + std::to_string(i) + std::string(20, 'x') : "") << i;
  }
  ASSERT_EQ(BUILD(file), 0) << error_detail();
  fill(rec, "", 123456);
  ASSERT_EQ(GET(file, file.key(testing::kNumberKey)), 0);
  EXPECT_EQ(POINTER(file), 123456);
}

TEST_F(RealFiles, ProcessEndingWithoutCloseLosesNothing) {
  const std::string name = (dir_ / "KILLED").string();
  {
    Person rec;
    File file(person_decl(), rec.bytes());
    file.name_from(name);
    ASSERT_EQ(CREATE(file), 0);
    for (int i = 1; i <= 10; ++i) {
      fill(rec, "OLD", i, "", "old memo");
      ASSERT_EQ(ADD(file), 0);
    }
    // The child starts from a file that was closed properly, so whatever needs repair later is its
    // doing.
    ASSERT_EQ(CLOSE(file), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child uses plain codes instead of ASSERT, which would return from the test and let a
  // second process carry on with the test run.
  if (child == 0) {
    Person rec;
    File file(person_decl(), rec.bytes());
    file.name_from(name);
    int bad = OPEN(file);
    for (int i = 11; i <= 3000 && bad == 0; ++i) {
      fill(rec, "NEW", i, "", "new memo " + std::to_string(i));
      // Multiples of 3 are added with key entries and the rest appended without them, so both ways
      // of writing are under way when the process ends.
      bad = i % 3 ? APPEND(file) : ADD(file);
    }
    // DELETE acts on the record just read and runs only if GET succeeded. The result of || is 0 or
    // 1, so error_detail() has to tell the cause.
    if (bad == 0) bad = GET(file, 4) || DELETE(file);
    if (bad != 0) std::fprintf(stderr, "child: %d %s\n", bad, error_detail().c_str());
    ::_exit(bad == 0 ? 0 : 1);  // without closing anything
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Person rec;
  File file(person_decl(), rec.bytes());
  file.name_from(name);
  ASSERT_EQ(OPEN(file), 0) << error_detail();
  const auto rows = check_consistent(file, rec, "after the process ended");
  // 3000 records were written and record 4 was deleted.
  EXPECT_EQ(rows.size(), 2999u);
  EXPECT_EQ(rows.count(4), 0u);
  ASSERT_TRUE(rows.count(3000));
  EXPECT_EQ(rows.at(3000).note, "new memo 3000");
  ASSERT_EQ(CLOSE(file), 0);
  // The deleted record keeps its slot, so 3000 slots of 19 bytes count, not 2999: 57256 bytes with
  // the header.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "KILLED.DAT"), 256u + 3000u * 19u);
  // The slot deleted last is taken first, also after the repair.
  ASSERT_EQ(OPEN(file), 0);
  fill(rec, "AGAIN", 99999, "", "");
  ASSERT_EQ(ADD(file), 0);
  EXPECT_EQ(POINTER(file), 4);
}

}  // namespace
}  // namespace tmb::records
