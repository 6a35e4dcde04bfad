// Two processes on one set of files: while one has the file open, another's OPEN and CREATE
// are refused with their own error and touch nothing; once the first ends, by CLOSE or by
// being killed, the other opens it and no record of either is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::fill;
using testing::Person;
using testing::person_decl;

class InUse : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tmb-in-use-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    name_ = dir_ + "/PEOPLE";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs `body` in a child process; its return value is the child's exit status.
  template <class Body>
  int in_child(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      Person rec;
      File file(person_decl(), rec.bytes());
      file.name_from(std::string_view(name_));
      ::_exit(body(file, rec));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static int add_numbers(File& file, Person& rec, int from, int to) {
    for (int n = from; n <= to; ++n) {
      fill(rec, "N" + std::to_string(n), n, "", "memo " + std::to_string(n));
      if (ADD(file) != 0) return 10;
    }
    return 0;
  }

  std::set<int32_t> numbers_on_disk() {
    Person rec;
    File file(person_decl(), rec.bytes());
    file.name_from(std::string_view(name_));
    std::set<int32_t> numbers;
    EXPECT_EQ(OPEN(file), 0) << error_detail();
    SET(file.key(testing::kNameKey));
    while (NEXT(file) == 0) numbers.insert(rec.NUMBER);
    EXPECT_EQ(error_code(), kNoMoreRecords) << error_detail();
    return numbers;
  }

  std::string dir_, name_;
};

std::set<int32_t> range(int from, int to) {
  std::set<int32_t> s;
  for (int n = from; n <= to; ++n) s.insert(n);
  return s;
}

TEST_F(InUse, SecondProgramIsRefusedUntilTheFirstCloses) {
  Person rec;
  File first(person_decl(), rec.bytes());
  first.name_from(std::string_view(name_));
  ASSERT_EQ(CREATE(first), 0);
  ASSERT_EQ(add_numbers(first, rec, 1, 5), 0);

  EXPECT_EQ(in_child([](File& f, Person&) {
              if (OPEN(f) != kFileInUse || error_text() != "FILE IN USE BY ANOTHER PROGRAM")
                return 1;
              // Creating would empty the file: refused too.
              if (CREATE(f) != kFileInUse) return 2;
              return f.is_open() ? 3 : 0;
            }),
            0);
  // The refused program changed nothing: the first goes on writing.
  ASSERT_EQ(add_numbers(first, rec, 6, 8), 0);
  ASSERT_EQ(CLOSE(first), 0);

  EXPECT_EQ(in_child([](File& f, Person& r) {
              if (OPEN(f) != 0) return 1;
              if (int c = add_numbers(f, r, 9, 12); c != 0) return c;
              return CLOSE(f);
            }),
            0);
  EXPECT_EQ(numbers_on_disk(), range(1, 12));
}

TEST_F(InUse, AKilledProgramLeavesNoLockBehind) {
  {
    Person rec;
    File file(person_decl(), rec.bytes());
    file.name_from(std::string_view(name_));
    ASSERT_EQ(CREATE(file), 0);
    ASSERT_EQ(CLOSE(file), 0);
  }
  EXPECT_EQ(in_child([](File& f, Person& r) {
              if (OPEN(f) != 0 || add_numbers(f, r, 1, 4) != 0) return 1;
              ::kill(::getpid(), SIGKILL);
              return 2;
            }),
            128 + SIGKILL);
  EXPECT_EQ(numbers_on_disk(), range(1, 4));
}

}  // namespace
}  // namespace tmb::records
