// The tree against a std::set model: random inserts, erases, seeks and steps compared at
// every step, over page sizes, value lengths and numbers of distinct values.
#include <gtest/gtest.h>

#include <random>

#include "platform/text/fixed.h"
#include "tests/platform/keyfile/support.h"

namespace tmb::records::testing {
namespace {

struct TreeCase {
  uint32_t page_size;
  uint16_t value_length;
  uint32_t distinct;  // values drawn from 0..distinct-1: few values give many duplicates
  uint32_t steps;
  // Cached pages from slabs, also under the address checker (which otherwise takes them one
  // by one): slab pages given back are poisoned there, so a page used after eviction is caught.
  bool slabs = false;
};

std::string name_of(const TreeCase& c) {
  return "page" + std::to_string(c.page_size) + "_len" + std::to_string(c.value_length) +
         "_values" + std::to_string(c.distinct) + (c.slabs ? "_slabs" : "");
}

class TreeModel : public ::testing::TestWithParam<TreeCase> {
 protected:
  void SetUp() override {
    const TreeCase& c = GetParam();
    options_.page_size = c.page_size;
    options_.cache_bytes = 8 * c.page_size;  // small: pages are evicted and read back
    if (c.slabs) options_.page_slabs = true;
    layout_ = layout_of(c.value_length, true);
    KeyStatus s = KeyFile::create(fs_, "T.K01", layout_, &kf_, options_);
    ASSERT_TRUE(s.ok()) << s.detail;
  }

  // Closes the file and lets go of the tree before opening the same name again, so what is
  // compared afterwards has come through storage. A file closed in order must not report itself
  // dirty.
  void reopen() {
    ASSERT_TRUE(kf_->close().ok());
    kf_.reset();
    KeyStatus s = KeyFile::open(fs_, "T.K01", layout_, &kf_, options_);
    ASSERT_TRUE(s.ok()) << s.detail;
    ASSERT_FALSE(kf_->opened_dirty());
  }

  // Where the model says next / prev from `from` lead.
  Model::const_iterator model_next(const Entry& from) const { return model_.upper_bound(from); }
  // lower_bound gives the first entry not below `from`, so the one before it is strictly lower
  // whether or not `from` is still in the model. With (a,1) and (a,5) left, going back from an
  // erased (a,3) finds (a,5) and steps to (a,1). end() stands for no entry.
  Model::const_iterator model_prev(const Entry& from) const {
    auto it = model_.lower_bound(from);
    return it == model_.begin() ? model_.end() : std::prev(it);
  }

  // Declared before kf_, so it is destroyed after the tree that was created on it.
  MemStorage fs_;
  KeyFileOptions options_;
  KeyFileLayout layout_;
  std::unique_ptr<KeyFile> kf_;
  Model model_;
};

// Each step draws one operation and makes it on tree and model alike. One cursor lives through the
// whole run, so inserts and erases keep happening between its steps.
TEST_P(TreeModel, RandomOperationsMatchTheModel) {
  const TreeCase& c = GetParam();
  // Seeded from the parameters alone: a failing case repeats exactly on the next run, and the step
  // number in the trace leads back to the same state.
  std::mt19937 rng(c.page_size * 131 + c.value_length * 7 + c.distinct);
  auto pick_value = [&] { return value_of(rng() % c.distinct, c.value_length); };
  // Numbers start at 1, which leaves 0 free as a bound below every record of a value and as "none"
  // in find_value.
  auto pick_recno = [&] { return 1 + rng() % 5000; };
  Cursor cur;
  // The entry the cursor last stood on, kept as a copy because a later erase may take it out of
  // the model and would invalidate an iterator. It means something only while cur is valid.
  Entry cur_entry;
  // Grow for the first half, shrink to (almost) nothing in the second.
  for (uint32_t step = 0; step < c.steps; ++step) {
    bool growing = step < c.steps / 2;
    uint32_t op = rng() % 100;
    // Out of 100 draws the first half gives 45 inserts, 15 erases and 15 seeks; the second gives
    // 15 inserts and 60 erases. The erase range then reaches 75, so the seek branch is not entered
    // and steps go on from where the cursor was left.
    if (op < (growing ? 45u : 15u)) {
      Entry e{pick_value(), pick_recno()};
      SCOPED_TRACE("step " + std::to_string(step) + " insert " + show(e));
      KeyStatus s = kf_->insert(bytes_of(e.first), e.second);
      bool fresh = model_.insert(e).second;
      ASSERT_EQ(s.code, fresh ? KeyError::kOk : KeyError::kExists) << s.detail;
    } else if (op < (growing ? 60u : 75u)) {
      Entry e;
      // Three erases in four aim at an entry that exists: the first one at or above a random
      // value, wrapping to the lowest. With 100000 values and 5000 record numbers a purely random
      // pair would hardly ever be present. The remaining quarter mostly exercises kNotFound.
      if (!model_.empty() && rng() % 4 != 0) {
        auto it = model_.lower_bound({pick_value(), 0});
        if (it == model_.end()) it = model_.begin();
        e = *it;
      } else {
        e = {pick_value(), pick_recno()};
      }
      SCOPED_TRACE("step " + std::to_string(step) + " erase " + show(e));
      KeyStatus s = kf_->erase(bytes_of(e.first), e.second);
      bool had = model_.erase(e) == 1;
      ASSERT_EQ(s.code, had ? KeyError::kOk : KeyError::kNotFound) << s.detail;
    } else if (op < 75) {
      // Record number 0 in a third of the seeks asks for the first entry of a value; the others
      // may land inside a run of duplicates or beyond it.
      Entry e{pick_value(), rng() % 3 == 0 ? 0 : pick_recno()};
      SCOPED_TRACE("step " + std::to_string(step) + " seek " + show(e));
      ASSERT_TRUE(kf_->seek_ge(bytes_of(e.first), e.second, &cur).ok());
      auto it = model_.lower_bound(e);
      // Compared as text, so that an invalid cursor and the model's end() can be matched as well
      // as two entries, and a failure prints both.
      ASSERT_EQ(show(cur), show(it, model_));
      if (cur.valid()) cur_entry = *it;
    } else if (op < 88) {
      if (!cur.valid()) continue;
      SCOPED_TRACE("step " + std::to_string(step) + " next from " + show(cur_entry));
      // Taken from the remembered entry, which may have been erased since: the cursor must then go
      // to the first entry after where it stood.
      auto it = model_next(cur_entry);
      ASSERT_TRUE(kf_->next(&cur).ok());
      ASSERT_EQ(show(cur), show(it, model_));
      if (cur.valid()) cur_entry = *it;
    } else if (op < 98) {
      if (!cur.valid()) continue;
      SCOPED_TRACE("step " + std::to_string(step) + " prev from " + show(cur_entry));
      auto it = model_prev(cur_entry);
      ASSERT_TRUE(kf_->prev(&cur).ok());
      ASSERT_EQ(show(cur), show(it, model_));
      if (cur.valid()) cur_entry = *it;
    } else {
      std::string v = pick_value();
      uint32_t except = rng() % 2 == 0 ? 0 : pick_recno();
      SCOPED_TRACE("step " + std::to_string(step) + " find " + hex(v) + " except " +
                   std::to_string(except));
      // A number preset so that a call which succeeds without writing its result does not pass for
      // "none".
      uint32_t got = 99;
      ASSERT_TRUE(kf_->find_value(bytes_of(v), except, &got).ok());
      auto it = model_.lower_bound({v, 0});
      // The answer is the lowest record number of v other than except, so only the first entry can
      // need skipping. With records 4 and 9, except 4 gives 9, while except 9 or 0 gives 4. The
      // step may leave v or reach the end, hence the second test of the value below.
      if (it != model_.end() && it->first == v && it->second == except) ++it;
      uint32_t want = (it != model_.end() && it->first == v) ? it->second : 0;
      ASSERT_EQ(got, want);
    }
    // Comparing the whole contents at every step would be slow, so it is done now and then,
    // beginning with step 0.
    if (step % 997 == 0) {
      SCOPED_TRACE("step " + std::to_string(step));
      expect_same(*kf_, model_);
    }
  }
  expect_same(*kf_, model_);
  reopen();
  expect_same(*kf_, model_);
}

// Erasing everything frees every page for reuse and brings the tree back to one leaf.
TEST_P(TreeModel, EmptiedTreeReusesItsPages) {
  const TreeCase& c = GetParam();
  std::mt19937 rng(c.page_size + c.value_length);
  std::vector<Entry> all;
  for (uint32_t i = 0; i < c.steps / 4; ++i) {
    // i + 1 makes every entry different even where only three values are drawn, so each insert
    // must succeed.
    Entry e{value_of(rng() % c.distinct, c.value_length), i + 1};
    ASSERT_TRUE(kf_->insert(bytes_of(e.first), e.second).ok()) << show(e);
    all.push_back(e);
  }
  // Pages may still be in the cache; they are written out before the file's size is taken as the
  // measure for later.
  ASSERT_TRUE(kf_->flush().ok());
  const std::size_t grown = fs_.bytes("T.K01").size();
  // Each round erases in a new random order, checks that nothing is left and puts the same entries
  // back. A second round shows that pages freed after the first refill can be taken again too.
  for (int round = 0; round < 2; ++round) {
    std::shuffle(all.begin(), all.end(), rng);
    for (const Entry& e : all) {
      KeyStatus s = kf_->erase(bytes_of(e.first), e.second);
      ASSERT_TRUE(s.ok()) << show(e) << " " << s.detail;
    }
    expect_same(*kf_, {});
    for (const Entry& e : all) ASSERT_TRUE(kf_->insert(bytes_of(e.first), e.second).ok());
  }
  ASSERT_TRUE(kf_->flush().ok());
  // Freed pages were taken again rather than the file growing each round.
  EXPECT_LE(fs_.bytes("T.K01").size(), grown + grown / 2);
  expect_same(*kf_, Model(all.begin(), all.end()));
}

// Inserts in runs of ascending and descending entries, as record numbers and sorted
// additions come, with erases and inserts elsewhere between them: each lands in the leaf the
// last one used or one beside it, at both ends of the tree and in its middle.
TEST_P(TreeModel, InsertsInRunsMatchTheModel) {
  const TreeCase& c = GetParam();
  std::mt19937 rng(c.page_size * 17 + c.value_length + c.distinct);
  uint32_t at = 0;
  for (uint32_t step = 0; step < c.steps; ++step) {
    const uint32_t op = rng() % 100;
    if (op < 3) {
      at = static_cast<uint32_t>(rng() % c.distinct);  // a run starts elsewhere
    } else if (op < 8 && !model_.empty()) {
      auto it = model_.lower_bound({value_of(rng() % c.distinct, c.value_length), 0});
      if (it == model_.end()) it = model_.begin();
      SCOPED_TRACE("step " + std::to_string(step) + " erase " + show(*it));
      ASSERT_TRUE(kf_->erase(bytes_of(it->first), it->second).ok());
      model_.erase(it);
      continue;
    }
    const bool down = (step / 200) % 3 == 2;
    at = down ? (at == 0 ? c.distinct - 1 : at - 1) : (at + 1) % c.distinct;
    const Entry e{value_of(at, c.value_length), down ? c.steps - step : step + 1};
    SCOPED_TRACE("step " + std::to_string(step) + " insert " + show(e));
    const KeyStatus s = kf_->insert(bytes_of(e.first), e.second);
    ASSERT_EQ(s.code, model_.insert(e).second ? KeyError::kOk : KeyError::kExists) << s.detail;
    if (step % 997 == 0) expect_same(*kf_, model_);
  }
  expect_same(*kf_, model_);
  reopen();
  expect_same(*kf_, model_);
}

// The shapes range from three values, whose runs of duplicates outgrow a leaf of 19 entries many
// times over, to a million values with next to no duplicates, and from one-byte values to 200-byte
// ones that leave room for few entries in a 1024-byte page.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TreeModel,
    ::testing::Values(TreeCase{256, 1, 200, 6000}, TreeCase{256, 8, 3, 6000},
                      TreeCase{256, 8, 100000, 6000}, TreeCase{256, 39, 40, 4000},
                      TreeCase{512, 39, 1000000, 4000}, TreeCase{1024, 200, 7, 3000},
                      TreeCase{4096, 39, 500, 20000}, TreeCase{4096, 200, 100000, 6000}),
    [](const ::testing::TestParamInfo<TreeCase>& i) { return name_of(i.param); });

INSTANTIATE_TEST_SUITE_P(Slabs, TreeModel,
                         ::testing::Values(TreeCase{256, 8, 100000, 6000, true},
                                           TreeCase{4096, 39, 500, 20000, true}),
                         [](const ::testing::TestParamInfo<TreeCase>& i) {
                           return name_of(i.param);
                         });

// A key file of small pages (19 entries of 8 bytes a leaf), so that a few hundred entries
// make several levels.
std::unique_ptr<KeyFile> small_tree(MemStorage& fs, const std::string& name, bool duplicates) {
  std::unique_ptr<KeyFile> kf;
  KeyFileOptions o;
  o.page_size = 256;
  // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. Callers
  // therefore test the returned pointer before using it.
  EXPECT_TRUE(KeyFile::create(fs, name, layout_of(8, duplicates), &kf, o).ok());
  return kf;
}

// After a change, a cursor continues from where its entry stood.
TEST(TreeCursor, StepsFromAnErasedEntryGoToItsNeighbours) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf = small_tree(fs, "C.K01", true);
  ASSERT_TRUE(kf);
  // Ten records share a value (10 to 19 have value 1), while record 300 is alone with value 30.
  // Sorted by value and then record number, the tree's order is simply 1 to 300.
  for (uint32_t r = 1; r <= 300; ++r) {
    ASSERT_TRUE(kf->insert(bytes_of(value_of(r / 10, 8)), r).ok());
  }
  std::set<uint32_t> erased;
  // Taken in ascending order, so the record after the erased one is still there. The numbers cover
  // the middle of a value (5), the last and first of neighbouring values (9 and 10) and the end of
  // the tree (300).
  for (uint32_t gone : {5u, 9u, 10u, 150u, 299u, 300u}) {
    SCOPED_TRACE("record " + std::to_string(gone));
    std::string v = value_of(gone / 10, 8);
    Cursor at, back;
    ASSERT_TRUE(kf->seek_ge(bytes_of(v), gone, &at).ok());
    ASSERT_EQ(at.recno(), gone);
    // Copied before the erase, since a step moves its cursor and both directions have to start
    // from the same entry.
    back = at;
    ASSERT_TRUE(kf->erase(bytes_of(v), gone).ok());
    erased.insert(gone);
    ASSERT_TRUE(kf->next(&at).ok());
    if (gone == 300) {
      EXPECT_FALSE(at.valid());
    } else {
      EXPECT_EQ(at.recno(), gone + 1);
    }
    ASSERT_TRUE(kf->prev(&back).ok());
    // Passes over records erased in earlier rounds: for 10 it skips 9 and gives 8, for 300 it
    // skips 299 and gives 298.
    uint32_t before = gone - 1;
    while (erased.count(before)) --before;
    EXPECT_EQ(back.recno(), before);
    // Seeking the erased entry itself lands on the first after where it stood.
    Cursor again;
    ASSERT_TRUE(kf->seek_ge(bytes_of(v), gone, &again).ok());
    EXPECT_EQ(show(again), show(at));
  }
}

// Readers step twice from one cursor (once to look ahead, once to move): a change in between
// must show in the second step.
TEST(TreeCursor, SecondStepFromACursorSeesChangesInBetween) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf = small_tree(fs, "S.K01", true);
  ASSERT_TRUE(kf);
  for (uint32_t r = 10; r <= 200; r += 10)
    ASSERT_TRUE(kf->insert(bytes_of(value_of(r, 8)), r).ok());
  Cursor at;
  ASSERT_TRUE(kf->seek_ge(bytes_of(value_of(100, 8)), 0, &at).ok());
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "next" : "prev");
    auto step = [&](Cursor c) {
      EXPECT_TRUE((forward ? kf->next(&c) : kf->prev(&c)).ok());
      return c.recno();
    };
    const uint32_t beside = forward ? 110 : 90, between = forward ? 105 : 95;
    EXPECT_EQ(step(at), beside);
    EXPECT_EQ(step(at), beside) << "the same step twice";
    ASSERT_TRUE(kf->insert(bytes_of(value_of(between, 8)), between).ok());
    EXPECT_EQ(step(at), between) << "an entry put in between";
    ASSERT_TRUE(kf->erase(bytes_of(value_of(between, 8)), between).ok());
    EXPECT_EQ(step(at), beside) << "the entry taken out again";
    ASSERT_TRUE(kf->erase(bytes_of(value_of(beside, 8)), beside).ok());
    EXPECT_EQ(step(at), forward ? 120u : 80u) << "the neighbour erased";
  }
}

// A cursor carries only its entry as far as the caller is concerned: used on another tree, or
// on this one after a rebuild, it continues from that entry there.
TEST(TreeCursor, CursorFromElsewhereContinuesFromItsEntry) {
  MemStorage fs;
  std::unique_ptr<KeyFile> a = small_tree(fs, "A.K01", true), b = small_tree(fs, "B.K01", true);
  ASSERT_TRUE(a && b);
  Model in_b, rebuilt;
  // Odd records go to b and even ones to a. As 50 is even, r % 50 keeps the parity of r, so the
  // two trees have no value in common. rebuilt takes the multiples of 3 from both.
  for (uint32_t r = 1; r <= 400; ++r) {
    Entry e{value_of(r % 50, 8), r};
    ASSERT_TRUE((r % 2 ? b : a)->insert(bytes_of(e.first), e.second).ok());
    if (r % 2) in_b.insert(e);
    if (r % 3 == 0) rebuilt.insert(e);
  }
  Cursor c;
  ASSERT_TRUE(a->first(&c).ok());
  // 77 steps from the first reach the 78th entry. With eight records to a value that is value 18,
  // record 268, which is neither in b nor in rebuilt, so both continuations start from an entry
  // that is absent there.
  for (int i = 0; i < 77; ++i) ASSERT_TRUE(a->next(&c).ok());
  Entry at{std::string(c.value().begin(), c.value().end()), c.recno()};
  Cursor d = c;
  ASSERT_TRUE(b->next(&c).ok());
  EXPECT_EQ(show(c), show(in_b.upper_bound(at), in_b)) << "from " << show(at);

  std::unique_ptr<KeyFile::Builder> builder;
  ASSERT_TRUE(a->start_build(&builder).ok());
  // A std::set is walked in ascending order, so the builder gets its entries sorted. After finish,
  // tree a is expected to hold these in place of what it had.
  for (const Entry& e : rebuilt) ASSERT_TRUE(builder->add(bytes_of(e.first), e.second).ok());
  ASSERT_TRUE(builder->finish([](uint32_t) {}).ok());
  Cursor back = d;
  ASSERT_TRUE(a->next(&d).ok());
  EXPECT_EQ(show(d), show(rebuilt.upper_bound(at), rebuilt)) << "from " << show(at);
  ASSERT_TRUE(a->prev(&back).ok());
  auto it = rebuilt.lower_bound(at);
  // The same rule as model_prev: the entry before the first one not below `at`, or none. Here
  // record 168 of value 18 comes before and 318 after.
  EXPECT_EQ(show(back), it == rebuilt.begin() ? "(none)" : show(*std::prev(it)));
}

// Sorted runs of inserts into a tree built bottom-up, whose leaves are known: each leaf of
// 256-byte pages holds 18 of the built entries (a tenth of its room left free), 40 of value 7
// first, then the values 10, 20, 30, ... with record number 5. An insert that goes to the leaf
// of the one before it without a descent must land exactly where a descent would.
struct RunCase {
  const char* name;
  // The inserts in the order made, each as (value, record number); a record number 0 asks
  // for a seek there first, a negative value for the erase of a built entry.
  std::vector<std::pair<int64_t, uint32_t>> (*inserts)();
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kBuiltEntries = 400;
constexpr uint32_t kSevens = 40;
constexpr uint32_t kPerLeaf = 18;

// Eight bytes that order as the number does.
std::string ordered_value(uint32_t v) {
  std::string s = "RUN-    ";
  tmb::put_u32_be(reinterpret_cast<uint8_t*>(s.data()) + 4, v);
  return s;
}

const RunCase kRunCases[] = {
    // Nine entries after each of 40 built ones: the run splits its leaves over and over.
    {"run_splitting_leaves",
     [] {
       std::vector<std::pair<int64_t, uint32_t>> v;
       for (uint32_t i = 100; i < 140; ++i)
         for (uint32_t k = 1; k <= 9; ++k) v.push_back({10 * i + k, 1});
       return v;
     }},
    // Around the first and last entry of every leaf: just before, the entry itself again
    // (already there), just after.
    {"first_and_last_of_leaves",
     [] {
       std::vector<std::pair<int64_t, uint32_t>> v;
       for (uint32_t leaf = 3; leaf * kPerLeaf < kSevens + kBuiltEntries; ++leaf) {
         for (uint32_t at : {leaf * kPerLeaf, leaf * kPerLeaf + kPerLeaf - 1}) {
           const int64_t value = 10 * (at - kSevens + 1);
           v.push_back({value - 1, 5});
           v.push_back({value, 4});
           v.push_back({value, 5});
           v.push_back({value, 6});
           v.push_back({value + 1, 5});
         }
       }
       return v;
     }},
    // One value with ascending record numbers across several leaves, between the built
    // entries of that value (record numbers 0 mod 10 there, see the fixture).
    {"equal_values_ascending_records",
     [] {
       std::vector<std::pair<int64_t, uint32_t>> v;
       for (uint32_t r = 1; r <= 400; ++r) {
         if (r % 10 != 0) v.push_back({7, r});
       }
       return v;
     }},
    // A run with seeks elsewhere and erases of built entries in between.
    {"run_between_reads_and_erases",
     [] {
       std::vector<std::pair<int64_t, uint32_t>> v;
       for (uint32_t i = 200; i < 230; ++i) {
         for (uint32_t k = 1; k <= 9; ++k) {
           v.push_back({10 * i + k, 1});
           if (k % 3 == 0) v.push_back({10 * (i + 50), 0});
         }
         if (i % 4 == 0) v.push_back({-10 * static_cast<int64_t>(i + 2), 5});
       }
       return v;
     }},
};

class SortedRuns : public ::testing::TestWithParam<std::tuple<RunCase, bool>> {};

TEST_P(SortedRuns, LandWhereADescentWould) {
  const auto& [c, slabs] = GetParam();
  MemStorage fs;
  KeyFileOptions o;
  o.page_size = 256;
  o.page_slabs = slabs;
  const KeyFileLayout layout = layout_of(8, true);
  std::unique_ptr<KeyFile> kf;
  ASSERT_TRUE(KeyFile::create(fs, "R.K01", layout, &kf, o).ok());
  Model model;
  std::unique_ptr<KeyFile::Builder> builder;
  ASSERT_TRUE(kf->start_build(&builder).ok());
  for (uint32_t i = 1; i <= kBuiltEntries; ++i) {
    model.insert({ordered_value(10 * i), 5});
  }
  for (uint32_t r = 10; r <= 10 * kSevens; r += 10) model.insert({ordered_value(7), r});
  for (const Entry& e : model) ASSERT_TRUE(builder->add(bytes_of(e.first), e.second).ok());
  ASSERT_TRUE(builder->finish([](uint32_t) {}).ok());
  for (const auto& [value, recno] : c.inserts()) {
    const Entry e{ordered_value(static_cast<uint32_t>(value < 0 ? -value : value)), recno};
    SCOPED_TRACE(std::string(value < 0 ? "erase " : recno == 0 ? "seek " : "insert ") + show(e));
    if (value < 0) {
      ASSERT_TRUE(kf->erase(bytes_of(e.first), e.second).ok());
      model.erase(e);
    } else if (recno == 0) {
      Cursor cur;
      ASSERT_TRUE(kf->seek_ge(bytes_of(e.first), 0, &cur).ok());
      ASSERT_EQ(show(cur), show(model.lower_bound(e), model));
    } else {
      const KeyStatus s = kf->insert(bytes_of(e.first), e.second);
      ASSERT_EQ(s.code, model.insert(e).second ? KeyError::kOk : KeyError::kExists) << s.detail;
    }
  }
  expect_same(*kf, model);
  ASSERT_TRUE(kf->close().ok());
  ASSERT_TRUE(KeyFile::open(fs, "R.K01", layout, &kf, o).ok());
  expect_same(*kf, model);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortedRuns,
                         ::testing::Combine(::testing::ValuesIn(kRunCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RunCase, bool>>& i) {
                           return std::string(std::get<0>(i.param).name) +
                                  (std::get<1>(i.param) ? "_slabs" : "");
                         });

// Records are mostly added in ascending order of some key: such inserts fill pages instead of
// leaving every page half empty.
TEST(TreeSpace, AscendingInsertsFillThePages) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf = small_tree(fs, "S.K01", false);
  ASSERT_TRUE(kf);
  const uint32_t n = 5000;
  for (uint32_t r = 1; r <= n; ++r) {
    std::string v(8, '\0');
    // Big-endian after four zero bytes, so that comparing bytes gives the order of the numbers and
    // every insert goes to the end.
    tmb::put_u32_be(reinterpret_cast<uint8_t*>(v.data()) + 4, r);
    ASSERT_TRUE(kf->insert(bytes_of(v), r).ok());
  }
  ASSERT_TRUE(kf->close().ok());
  // 236 / 12 gives 19 entries a leaf, so 5000 entries need 264 leaves. The limit below is 264 + 33
  // + 2 = 299 pages, where half-full leaves would take over 500.
  const uint32_t leaves = n / ((256 - 20) / 12) + 1;
  EXPECT_LE(fs.bytes("S.K01").size() / 256, leaves + leaves / 8 + 2);
}

// After most entries are erased, the leaves left hold a fair share each: the tree does not
// stay the size of what it once held.
TEST(TreeSpace, ErasingMostEntriesShrinksTheLeaves) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf = small_tree(fs, "M.K01", true);
  ASSERT_TRUE(kf);
  std::mt19937 rng(5);
  Model model;
  for (uint32_t r = 1; r <= 4000; ++r) {
    Entry e{value_of(rng() % 100000, 8), r};
    ASSERT_TRUE(kf->insert(bytes_of(e.first), e.second).ok());
    model.insert(e);
  }
  std::vector<Entry> order(model.begin(), model.end());
  std::shuffle(order.begin(), order.end(), rng);
  // 3600 of 4000 entries go in random order, which thins out all leaves alike instead of emptying
  // some of them.
  for (std::size_t i = 0; i < 3600; ++i) {
    ASSERT_TRUE(kf->erase(bytes_of(order[i].first), order[i].second).ok()) << show(order[i]);
    model.erase(order[i]);
  }
  expect_same(*kf, model);
  KeyFile::Shape shape;
  ASSERT_TRUE(kf->check(&shape).ok());
  // The 400 entries left may take 100 leaves at most, four to a leaf on average. The 4000 needed
  // at least 211, so leaves that were never joined would mostly still be there.
  EXPECT_LE(shape.leaves, model.size() / 4) << "levels " << shape.levels;
}

TEST(TreeCursor, EmptyTreeHasNoEntries) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf;
  ASSERT_TRUE(KeyFile::create(fs, "E.K01", layout_of(4, false), &kf).ok());
  Cursor c;
  ASSERT_TRUE(kf->first(&c).ok());
  EXPECT_FALSE(c.valid());
  ASSERT_TRUE(kf->last(&c).ok());
  EXPECT_FALSE(c.valid());
  ASSERT_TRUE(kf->seek_ge(bytes_of(value_of(0, 4)), 0, &c).ok());
  EXPECT_FALSE(c.valid());
  // Stepping a cursor that has no entry is not an error: the call succeeds and the cursor stays
  // without one.
  ASSERT_TRUE(kf->next(&c).ok());
  EXPECT_FALSE(c.valid());
  // Preset to something other than 0, so that the 0 for "not found" must have been written by the
  // call.
  uint32_t r = 7;
  ASSERT_TRUE(kf->find_value(bytes_of(value_of(0, 4)), 0, &r).ok());
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(kf->erase(bytes_of(value_of(0, 4)), 1).code, KeyError::kNotFound);
}

TEST(TreeArguments, WrongValueLengthIsRefused) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf;
  ASSERT_TRUE(KeyFile::create(fs, "A.K01", layout_of(8, false), &kf).ok());
  std::string shorter(7, 'x');
  Cursor c;
  EXPECT_EQ(kf->insert(bytes_of(shorter), 1).code, KeyError::kLayout);
  EXPECT_EQ(kf->seek_ge(bytes_of(shorter), 1, &c).code, KeyError::kLayout);
  // The refused insert must not have been counted.
  EXPECT_EQ(kf->entry_count(), 0u);
}

TEST(TreeArguments, KeyTooLongForThePageIsRefused) {
  MemStorage fs;
  std::unique_ptr<KeyFile> kf;
  KeyFileOptions o;
  o.page_size = 256;
  // One 200-byte value would fit into 256 bytes, but create still refuses the layout.
  EXPECT_EQ(KeyFile::create(fs, "L.K01", layout_of(200, false), &kf, o).code, KeyError::kLayout);
  // Now the page size alone is at fault, as 8-byte values are accepted with pages of 256 bytes.
  o.page_size = 1000;
  EXPECT_EQ(KeyFile::create(fs, "L.K01", layout_of(8, false), &kf, o).code, KeyError::kLayout);
}

}  // namespace
}  // namespace tmb::records::testing
