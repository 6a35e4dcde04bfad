// The sorter of key entries: whatever the entries, in memory or in runs on disk, they come out
// in the order of their bytes, each exactly once; a failed spill is reported and leaves no
// temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/records/btree_sort.h"
#include "tests/platform/keyfile/mem_storage.h"

namespace tmb::records::testing {
namespace {

using Entries = std::vector<std::string>;

struct SortCase {
  const char* name;
  uint32_t length;
  uint32_t count;
  // Entry i of the input, from a generator seeded by the case.
  std::string (*make)(uint32_t i, uint32_t length, std::mt19937& rng);
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

// The last four bytes a record number high byte first, as the keys' entries end.
std::string with_recno(std::string value, uint32_t recno) {
  for (int b = 3; b >= 0; --b) value.push_back(static_cast<char>(recno >> (8 * b)));
  return value;
}

std::string all_equal(uint32_t, uint32_t length, std::mt19937&) {
  return std::string(length, '\x7f');
}
std::string last_byte(uint32_t, uint32_t length, std::mt19937& rng) {
  std::string e(length, 'A');
  e.back() = static_cast<char>(rng() % 256);
  return e;
}
std::string recno_only(uint32_t i, uint32_t length, std::mt19937&) {
  return with_recno(std::string(length - 4, 'S'), 1 + i * 7919 % 100003);
}
// A surname and a given name from a few each, blank-padded, upper and lower halves of the
// byte range alike: whole words of blanks, long runs of equal names.
std::string names(uint32_t i, uint32_t length, std::mt19937& rng) {
  static const char* const kWords[] = {"SMITH", "SMYTHE", "O'NEIL",   "\xC4LV",   "ZZ",
                                       "A",     "MARY",   "MARYANNE", "\xFF\x01", ""};
  std::string v = kWords[rng() % 10];
  v.resize(19, ' ');
  v += kWords[rng() % 10];
  v.resize(length - 4, ' ');
  return with_recno(v, 1 + i);
}
std::string random_bytes(uint32_t, uint32_t length, std::mt19937& rng) {
  std::string e(length, '\0');
  for (char& c : e) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 0);
  return e;
}

class EntrySorting : public ::testing::TestWithParam<SortCase> {};

// Sorts the case's entries within `budget` and gives what came out.
Entries sorted(const SortCase& c, std::size_t budget, std::size_t* runs) {
  MemStorage fs;
  std::mt19937 rng(c.count * 31 + c.length);
  Entries input;
  for (uint32_t i = 0; i < c.count; ++i) input.push_back(c.make(i, c.length, rng));
  Entries out;
  {
    btree::EntrySorter sorter(fs, "S.SRT", c.length, budget);
    for (const std::string& e : input) {
      EXPECT_TRUE(sorter.add(reinterpret_cast<const uint8_t*>(e.data())).ok());
    }
    KeyStatus s = sorter.finish([&](const uint8_t* e) {
      out.emplace_back(reinterpret_cast<const char*>(e), c.length);
      return KeyStatus::Ok();
    });
    EXPECT_TRUE(s.ok()) << s.detail;
    *runs = sorter.run_count();
  }
  EXPECT_FALSE(fs.exists("S.SRT")) << "temporary file left behind";
  std::sort(input.begin(), input.end());  // std::string compares its chars as unsigned
  EXPECT_EQ(out, input);
  return out;
}

TEST_P(EntrySorting, InMemoryAndInRunsOnDisk) {
  const SortCase& c = GetParam();
  std::size_t runs = 0;
  const Entries in_memory = sorted(c, 1 << 24, &runs);
  EXPECT_EQ(runs, 0u);
  // Room for 100 entries at a time (past the radix pass's least): many runs, each sorted
  // alone, then merged.
  const Entries spilled = sorted(c, 100 * (c.length + sizeof(btree::SortSlot)), &runs);
  EXPECT_EQ(runs, c.count <= 100 ? 0u : (c.count + 99) / 100);
  EXPECT_EQ(spilled, in_memory);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EntrySorting,
                         ::testing::Values(SortCase{"empty", 12, 0, names},
                                           SortCase{"single", 43, 1, names},
                                           SortCase{"one_byte_entries", 1, 3000, random_bytes},
                                           SortCase{"all_equal", 43, 5000, all_equal},
                                           SortCase{"all_equal_word_long", 8, 300, all_equal},
                                           SortCase{"last_byte_only", 43, 5000, last_byte},
                                           SortCase{"last_byte_of_a_word", 16, 2000, last_byte},
                                           SortCase{"recno_only", 43, 5000, recno_only},
                                           SortCase{"names", 43, 20000, names},
                                           SortCase{"names_short_key", 23, 3000, names},
                                           SortCase{"below_radix_least", 43, 63, random_bytes},
                                           SortCase{"at_radix_least", 43, 64, random_bytes},
                                           SortCase{"above_radix_least", 43, 65, random_bytes},
                                           SortCase{"random_odd_length", 13, 10000, random_bytes},
                                           SortCase{"long_entries", 204, 3000, random_bytes}),
                         [](const ::testing::TestParamInfo<SortCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(EntrySorterFaults, FailedSpillIsReportedAndLeavesNoTemporaryFile) {
  constexpr uint32_t kLength = 43;
  std::mt19937 rng(7);
  Entries input;
  for (uint32_t i = 0; i < 600; ++i) input.push_back(names(i, kLength, rng));
  bool failed_any = false;
  for (int n = 1; n < 6; ++n) {
    for (bool for_good : {false, true}) {
      MemStorage fs;
      // Room for 200 entries: a run written every 200 adds, and the last at finish.
      auto sorter = std::make_unique<btree::EntrySorter>(fs, "F.SRT", kLength,
                                                         200 * (kLength + sizeof(btree::SortSlot)));
      fs.fail_at(n, for_good);
      KeyStatus s = KeyStatus::Ok();
      for (const std::string& e : input) {
        s = sorter->add(reinterpret_cast<const uint8_t*>(e.data()));
        if (!s.ok()) break;
      }
      uint32_t emitted = 0;
      if (s.ok()) {
        s = sorter->finish([&](const uint8_t*) {
          ++emitted;
          return KeyStatus::Ok();
        });
      }
      if (fs.fault().fault_fired()) {
        failed_any = true;
        EXPECT_EQ(s.code, KeyError::kIo) << "write " << n;
      } else {
        ASSERT_TRUE(s.ok()) << s.detail;
        EXPECT_EQ(emitted, input.size());
      }
      fs.fail_at(0);
      sorter.reset();
      EXPECT_FALSE(fs.exists("F.SRT")) << "write " << n;
    }
  }
  EXPECT_TRUE(failed_any);
}

}  // namespace
}  // namespace tmb::records::testing
