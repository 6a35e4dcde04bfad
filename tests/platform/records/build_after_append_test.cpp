// BUILD after APPENDs to a file whose keys were whole before them adds only the appended
// records' entries: the keys and the duplicates list must come out exactly as a full rebuild
// of the same records leaves them, and a failure half way must leave nothing a reopen cannot
// put right.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <string>

#include "tests/platform/records/records_fixture.h"

namespace tmb::records::testing {
namespace {

FileOptions storage_options(storage::Storage& s) {
  FileOptions o;
  o.storage = &s;
  return o;
}

struct Case {
  const char* what;
  int added;    // records ADDed first
  int deleted;  // of those, deleted before the appends (every seventh)
  bool reopen;  // closed and opened between the adds and the appends
  int appended;
  int number_clashes;  // appended numbers that another record already holds
  int tag_clashes;     // appended tags that another record already holds
};

const Case kCases[] = {
    {"plain appends", 400, 0, false, 20, 0, 0},
    {"after a reopen", 400, 0, true, 20, 0, 0},
    {"unique values given twice", 400, 0, false, 24, 5, 3},
    {"deleted slots reused", 400, 20, false, 20, 2, 0},
    {"too many for adding", 40, 0, false, 30, 2, 1},
    {"nothing added before", 0, 0, false, 30, 3, 2},
};

// The same operations on two files of one storage; `a` is built where it stands, `b` is
// closed and opened by BUILD, which always rebuilds every key from the records.
class BuildAfterAppend : public ::testing::TestWithParam<Case> {
 protected:
  storage::MemoryStorage mem;
  storage::FaultStorage faults{mem};
  Person pa, pb;
  File a{person_decl(), pa.bytes(), storage_options(faults)};
  File b{person_decl(), pb.bytes(), storage_options(faults)};
  std::mt19937 rng{7};

  void SetUp() override {
    a.name_from(std::string_view("A"));
    b.name_from(std::string_view("B"));
    ASSERT_EQ(CREATE(a), 0);
    ASSERT_EQ(CREATE(b), 0);
  }

  void both(const std::function<int(File&, Person&)>& op) {
    ASSERT_EQ(op(a, pa), op(b, pb)) << error_detail();
  }

  // Tags are 3 characters: up to 999 as digits.
  std::string tag_of(int i) { return i % 5 == 0 ? std::string() : std::to_string(i); }

  void load(const Case& c) {
    for (int i = 1; i <= c.added; ++i) {
      const std::string name = "n" + std::to_string(rng() % 50);
      both([&](File& f, Person& p) {
        fill(p, name, i * 3, tag_of(i), "memo " + std::to_string(i));
        return ADD(f);
      });
    }
    for (int i = 7; i <= c.added && i / 7 <= c.deleted; i += 7) {
      both([&](File& f, Person&) { return GET(f, i) != 0 ? -1 : DELETE(f); });
    }
    if (c.reopen) {
      both([](File& f, Person&) { return CLOSE(f); });
      both([](File& f, Person&) { return OPEN(f); });
    }
    for (int i = 0; i < c.appended; ++i) {
      // Clashes with records keyed before, and among the appended records themselves.
      int32_t number = 100000 + i;
      if (i < c.number_clashes)
        number = c.added > 0 ? 3 * (1 + static_cast<int>(rng() % c.added)) : 5;
      std::string tag = i % 4 == 0 ? "" : "x" + std::to_string(i);
      if (i < c.tag_clashes) tag = i == 0 && c.added > 0 ? "1" : "x0";
      both([&](File& f, Person& p) {
        fill(p, i % 3 == 0 ? "N1" : "a" + std::to_string(i), number, tag, "");
        return APPEND(f);
      });
    }
  }

  std::string listing(const std::string& name) {
    const std::vector<uint8_t>* bytes = mem.contents(name + ".BLD");
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
  }

  std::vector<uint32_t> entries(File& f, std::size_t k) {
    std::vector<uint32_t> out;
    SET(f.key(k));
    while (NEXT(f) == 0) out.push_back(static_cast<uint32_t>(POINTER(f)));
    return out;
  }
};

TEST_P(BuildAfterAppend, KeysAndDuplicatesListAsAFullRebuild) {
  const Case& c = GetParam();
  load(c);
  const int built = BUILD(a);
  const bool added_only = a.last_build_added_only();
  ASSERT_EQ(CLOSE(b), 0);
  EXPECT_EQ(built, BUILD(b)) << error_detail();
  EXPECT_EQ(listing("A"), listing("B"));
  for (std::size_t k = 0; k < person_decl().keys.size(); ++k) {
    EXPECT_EQ(entries(a, k), entries(b, k)) << "key " << person_decl().keys[k].name;
  }
  const auto rows = check_consistent(a, pa, c.what);
  check_consistent(b, pb, c.what);
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.added - c.deleted + c.appended));
  // Where the appends are few and went to the end, the comparisons above covered the path
  // that adds only their entries.
  EXPECT_EQ(added_only, c.added >= 400 && c.deleted == 0);

  // A second round of appends after a build that listed duplicates needs the full rebuild.
  both([&](File& f, Person& p) {
    fill(p, "late", 3, "2", "");
    return APPEND(f);
  });
  const int again = BUILD(a);
  ASSERT_EQ(CLOSE(b), 0);
  EXPECT_EQ(again, BUILD(b));
  EXPECT_EQ(listing("A"), listing("B"));
  for (std::size_t k = 0; k < person_decl().keys.size(); ++k) {
    EXPECT_EQ(entries(a, k), entries(b, k)) << "second round, key " << person_decl().keys[k].name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildAfterAppend, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string n = param.param.what;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// Records appended before a CLOSE have no entries when the file opens again: the BUILD after
// more appends must key them too.
TEST(BuildAfterAppendAndReopen, KeysTheRecordsAppendedBeforeTheClose) {
  for (const FileDecl* decl : {&person_decl(), &person_decl_duplicates()}) {
    storage::MemoryStorage mem;
    Person p;
    File f(*decl, p.bytes(), storage_options(mem));
    ASSERT_EQ(CREATE(f), 0);
    std::map<uint32_t, Row> rows;
    for (int i = 1; i <= 400; ++i) {
      fill(p, "n" + std::to_string(i % 13), i, "", "");
      ASSERT_EQ(i <= 390 ? ADD(f) : APPEND(f), 0);
      rows[static_cast<uint32_t>(i)] = row_of(p);
    }
    ASSERT_EQ(CLOSE(f), 0);
    ASSERT_EQ(OPEN(f), 0);
    for (int i = 401; i <= 410; ++i) {
      fill(p, "m" + std::to_string(i % 13), i, "", "");
      ASSERT_EQ(i <= 405 ? ADD(f) : APPEND(f), 0);
      rows[static_cast<uint32_t>(i)] = row_of(p);
    }
    ASSERT_EQ(BUILD(f), 0) << error_detail();
    check_keys(f, p, rows, "after the BUILD");
    EXPECT_EQ(check_consistent(f, p, "reopened"), rows);
  }
}

// The Nth storage call of such a build fails, once and for good: the reopened file agrees
// with its records, which are all still there.
TEST(BuildAfterAppendFaults, EveryCallFailing) {
  for (bool for_good : {false, true}) {
    for (uint64_t n = 1;; ++n) {
      storage::MemoryStorage mem;
      storage::FaultStorage faults(mem);
      Person p;
      File f(person_decl(), p.bytes(), storage_options(faults));
      ASSERT_EQ(CREATE(f), 0);
      for (int i = 1; i <= 200; ++i) {
        fill(p, "n" + std::to_string(i % 13), i, i % 5 == 0 ? "" : std::to_string(i), "");
        ASSERT_EQ(ADD(f), 0);
      }
      for (int i = 0; i < 10; ++i) {
        fill(p, "z" + std::to_string(i), i < 2 ? i + 1 : 1000 + i, "", "m");
        ASSERT_EQ(APPEND(f), 0);
      }
      faults.fail_at(n, kIoError, for_good);
      const int built = BUILD(f);
      const bool fired = faults.fault_fired();
      EXPECT_TRUE(f.last_build_added_only()) << "call " << n;
      faults.clear_fault();
      const std::string where = "call " + std::to_string(n) + (for_good ? " for good" : " once");
      if (fired) {
        EXPECT_NE(built, 0) << where;
      }
      const auto rows = check_consistent(f, p, where);
      EXPECT_EQ(rows.size(), 210u) << where;
      if (!fired) {
        EXPECT_EQ(built, kDuplicateKey) << where;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace tmb::records::testing
