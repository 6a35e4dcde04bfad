// Bulk build: entries in any order become a tree equal to the model, duplicates of a unique
// key are reported, and the tree built takes changes like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "tests/platform/keyfile/support.h"

namespace tmb::records::testing {
namespace {

// Feeds shuffled entries to a KeyFile::Builder and checks the finished tree against a std::set
// model worked out from the same input. Each case then applies 600 random inserts and erases to
// tree and model alike, closes the file and compares again after reopening. The durability tests
// go from start_build through add to finish, then cut the power or fail a write inside finish, to
// see what a later open finds.
struct BuildCase {
  const char* name;
  uint32_t page_size;
  uint16_t value_length;
  bool unique;
  uint32_t count;
  // Values are drawn from 0 to distinct - 1, so a number below count forces repeats.
  uint32_t distinct;
  std::size_t budget;  // small budgets force sorted runs on disk
};

// GoogleTest finds this by argument lookup and prints the case name in place of raw bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

// Leaf capacity of a page, to build exactly a page's worth.
constexpr uint32_t leaf_fill(uint32_t page, uint32_t value_length) {
  // A leaf has a 20-byte head, and each entry is the value plus a 4-byte record number: (256 - 20)
  // / (8 + 4) = 19, so one entry more needs a second leaf.
  return (page - 20) / (value_length + 4);
}

class Build : public ::testing::TestWithParam<BuildCase> {};

TEST_P(Build, BuildsTheModelThenTakesChanges) {
  const BuildCase& c = GetParam();
  MemStorage fs;
  KeyFileOptions o;
  o.page_size = c.page_size;
  o.build_budget = c.budget;
  o.cache_bytes = 16 * c.page_size;
  KeyFileLayout layout = layout_of(c.value_length, !c.unique);
  std::unique_ptr<KeyFile> kf;
  ASSERT_TRUE(KeyFile::create(fs, "B.K01", layout, &kf, o).ok());
  // Old contents, all replaced by the build.
  for (uint32_t r = 1; r <= 50; ++r) {
    // Record numbers above 100000 occur nowhere in the build input, so an old entry that survived
    // would show up in the comparison.
    ASSERT_TRUE(kf->insert(bytes_of(value_of(r, c.value_length)), 100000 + r).ok());
  }

  std::mt19937 rng(c.count + c.page_size);
  std::vector<Entry> input;
  for (uint32_t r = 1; r <= c.count; ++r) {
    input.push_back({value_of(rng() % c.distinct, c.value_length), r});
  }
  std::shuffle(input.begin(), input.end(), rng);
  Model model;
  std::vector<uint32_t> want_dups;
  std::map<std::string, uint32_t> lowest;
  for (const Entry& e : input) {
    // A unique key keeps the lowest record number of each value, whatever the order of arrival, so
    // the minimum must be known before entries are sorted into kept and reported. With 500 records
    // of one value, record 1 stays and 2 to 500 are duplicates.
    auto [it, fresh] = lowest.emplace(e.first, e.second);
    if (!fresh) it->second = std::min(it->second, e.second);
  }
  for (const Entry& e : input) {
    if (!c.unique || lowest[e.first] == e.second) {
      model.insert(e);
    } else {
      want_dups.push_back(e.second);
    }
  }
  // The vectors are compared element by element, so finish has to report duplicates in ascending
  // record number.
  std::sort(want_dups.begin(), want_dups.end());

  std::unique_ptr<KeyFile::Builder> b;
  ASSERT_TRUE(kf->start_build(&b).ok());
  for (const Entry& e : input) ASSERT_TRUE(b->add(bytes_of(e.first), e.second).ok());
  // Looked up before finish, which must have removed the file by the time it returns.
  bool spilled = fs.exists("B.K01.SRT");
  std::vector<uint32_t> dups;
  KeyStatus s = b->finish([&](uint32_t r) { dups.push_back(r); });
  ASSERT_TRUE(s.ok()) << s.detail;
  EXPECT_EQ(spilled, c.budget < 4096 && c.count > 200) << "sorted runs on disk";
  EXPECT_FALSE(fs.exists("B.K01.SRT")) << "temporary file left behind";
  EXPECT_EQ(dups, want_dups);
  expect_same(*kf, model);

  // The built tree (full pages) takes inserts and erases everywhere.
  for (int i = 0; i < 600; ++i) {
    Entry e{value_of(rng() % (c.distinct + 5), c.value_length), 1 + rng() % (c.count + 300)};
    if (rng() % 2 == 0 || model.empty()) {
      KeyStatus st = kf->insert(bytes_of(e.first), e.second);
      // The same value under a new record number is expected to succeed even with a unique layout;
      // kExists is only for an identical pair.
      ASSERT_EQ(st.code, model.insert(e).second ? KeyError::kOk : KeyError::kExists) << show(e);
    } else {
      // Takes the nearest entry at or after the random one, wrapping to the first, so the erase
      // has a real target.
      auto it = model.lower_bound(e);
      if (it == model.end()) it = model.begin();
      Entry victim = *it;
      ASSERT_TRUE(kf->erase(bytes_of(victim.first), victim.second).ok()) << show(victim);
      model.erase(victim);
    }
  }
  expect_same(*kf, model);
  ASSERT_TRUE(kf->close().ok());
  ASSERT_TRUE(KeyFile::open(fs, "B.K01", layout, &kf, o).ok());
  EXPECT_FALSE(kf->opened_dirty());
  expect_same(*kf, model);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Build,
    ::testing::Values(
        BuildCase{"empty", 256, 8, false, 0, 1, 1 << 20},
        BuildCase{"one", 256, 8, true, 1, 1, 1 << 20},
        BuildCase{"one_page", 256, 8, false, leaf_fill(256, 8), 1000, 1 << 20},
        BuildCase{"one_page_and_one", 256, 8, false, leaf_fill(256, 8) + 1, 1000, 1 << 20},
        BuildCase{"levels_small_pages", 256, 39, false, 3000, 400, 1 << 20},
        BuildCase{"unique_with_duplicates", 256, 8, true, 3000, 700, 1 << 20},
        BuildCase{"unique_one_value", 512, 4, true, 500, 1, 1 << 20},
        BuildCase{"runs_on_disk", 512, 39, false, 5000, 900, 2048},
        BuildCase{"runs_on_disk_unique", 256, 8, true, 5000, 1500, 1000},
        BuildCase{"one_byte_values", 256, 1, true, 2000, 256, 1 << 20},
        BuildCase{"long_values", 4096, 200, false, 3000, 50, 1 << 20},
        // Pages written in windows of 2 MiB: over 16,000 small pages, four
        // interior entries to a page, so that interior pages numbered after a
        // leaf still to come fall in every window and across their edges.
        BuildCase{"many_windows_of_pages", 256, 40, false, 60000, 1u << 30, 16u << 20}),
    [](const ::testing::TestParamInfo<BuildCase>& i) { return std::string(i.param.name); });

TEST(BuildDurability, BuiltTreeIsSyncedAndSurvivesAPowerCut) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf;
  KeyFileLayout layout = layout_of(8, true);
  ASSERT_TRUE(KeyFile::create(fs, "P.K01", layout, &kf).ok());
  std::unique_ptr<KeyFile::Builder> b;
  ASSERT_TRUE(kf->start_build(&b).ok());
  Model model;
  for (uint32_t r = 1; r <= 2000; ++r) {
    Entry e{value_of(r % 97, 8), r};
    model.insert(e);
    ASSERT_TRUE(b->add(bytes_of(e.first), e.second).ok());
  }
  ASSERT_TRUE(b->finish([](uint32_t) {}).ok());
  // No flush, sync or close comes between finish and the cut, so what reopening finds was synced
  // by finish itself.
  fs.power_cut();
  kf.reset();
  ASSERT_TRUE(KeyFile::open(fs, "P.K01", layout, &kf).ok());
  EXPECT_TRUE(kf->opened_dirty()) << "never closed";
  expect_same(*kf, model);
}

TEST(BuildDurability, FailedBuildLeavesTheFileToBeRebuilt) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf;
  KeyFileLayout layout = layout_of(8, true);
  KeyFileOptions o;
  o.page_size = 256;
  ASSERT_TRUE(KeyFile::create(fs, "F.K01", layout, &kf, o).ok());
  ASSERT_TRUE(kf->insert(bytes_of(value_of(1, 8)), 1).ok());
  auto build = [&](int fail_at) {
    std::unique_ptr<KeyFile::Builder> b;
    EXPECT_TRUE(kf->start_build(&b).ok());
    for (uint32_t r = 1; r <= 500; ++r) EXPECT_TRUE(b->add(bytes_of(value_of(r, 8)), r).ok());
    // Armed after the adds, so that the failure falls inside finish; 0 arms nothing and gives a
    // normal build.
    fs.fail_at(fail_at);
    KeyStatus s = b->finish([](uint32_t) {});
    fs.fail_at(0);
    return s;
  };
  EXPECT_EQ(build(1).code, KeyError::kIo);
  Cursor c;
  EXPECT_EQ(kf->first(&c).code, KeyError::kDamaged) << "half-built tree must not be read";
  EXPECT_TRUE(kf->close().ok());
  ASSERT_TRUE(KeyFile::open(fs, "F.K01", layout, &kf, o).ok());
  EXPECT_TRUE(kf->opened_dirty());
  KeyStatus s = build(0);
  ASSERT_TRUE(s.ok()) << s.detail;
  EXPECT_EQ(kf->entry_count(), 500u);
  EXPECT_TRUE(kf->check().ok());
}

}  // namespace
}  // namespace tmb::records::testing
