// The dirty mark, reopening, power cuts and failing storage.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/platform/keyfile/support.h"

namespace tmb::records::testing {
namespace {

// Follows the dirty mark of a key file through closes, dropped objects, power cuts and storage
// faults. The fixture keeps a file, its storage and a model in step: add changes tree and model
// together, reopen drops the object without closing it, and rebuild refills the tree from the
// model, as a caller would from its data file. Tests that want a clean file must therefore call
// close before reopen. The last test works without the fixture and fails one storage call after
// another.
class KeyFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.page_size = 256;
    ASSERT_TRUE(KeyFile::create(fs_, "D.K01", layout_, &kf_, options_).ok());
  }
  KeyStatus reopen() {
    // The old object goes before the file is opened again, so two of them never work on it at
    // once.
    kf_.reset();
    return KeyFile::open(fs_, "D.K01", layout_, &kf_, options_);
  }
  void add(uint32_t from, uint32_t to) {
    for (uint32_t r = from; r <= to; ++r) {
      Entry e{value_of(r % 31, 8), r};
      ASSERT_TRUE(kf_->insert(bytes_of(e.first), e.second).ok()) << show(e);
      // Reached only after a successful insert, so the model holds nothing the tree refused.
      model_.insert(e);
    }
  }
  void rebuild() {
    std::unique_ptr<KeyFile::Builder> b;
    ASSERT_TRUE(kf_->start_build(&b).ok());
    for (const Entry& e : model_) ASSERT_TRUE(b->add(bytes_of(e.first), e.second).ok());
    // Duplicates are allowed by this layout, so the callback has nothing to record.
    KeyStatus s = b->finish([](uint32_t) {});
    ASSERT_TRUE(s.ok()) << s.detail;
  }

  // Declared before kf_, because members are destroyed in reverse order and the key file must go
  // before the storage it uses.
  MemStorage fs_;
  KeyFileOptions options_;
  KeyFileLayout layout_ = layout_of(8, true);
  std::unique_ptr<KeyFile> kf_;
  Model model_;
};

TEST_F(KeyFileOnDisk, CleanCloseClearsTheMark) {
  add(1, 400);
  ASSERT_TRUE(kf_->close().ok());
  ASSERT_TRUE(reopen().ok());
  EXPECT_FALSE(kf_->opened_dirty());
  expect_same(*kf_, model_);
}

TEST_F(KeyFileOnDisk, DropWithoutCloseLeavesTheMark) {
  add(1, 400);
  ASSERT_TRUE(kf_->flush().ok());
  ASSERT_TRUE(reopen().ok());
  EXPECT_TRUE(kf_->opened_dirty());
  // Everything flushed reached the file, so it reads whole even before a rebuild.
  expect_same(*kf_, model_);
}

TEST_F(KeyFileOnDisk, MarkIsDurableBeforeTheFirstChange) {
  ASSERT_TRUE(kf_->close().ok());
  ASSERT_TRUE(reopen().ok());
  // From here calls() counts syncs only; the close and reopen above make sure that the first
  // insert meets an unmarked file.
  fs_.fault().count_only(storage::FaultStorage::kSync);
  uint64_t before = fs_.fault().calls();
  add(1, 300);
  EXPECT_EQ(fs_.fault().calls(), before + 1) << "one sync for the mark, none per entry";
  ASSERT_TRUE(kf_->flush().ok());
  // The flushed pages were not synced and are lost here, but the mark was, so the file still opens
  // dirty.
  fs_.power_cut();
  ASSERT_TRUE(reopen().ok());
  EXPECT_TRUE(kf_->opened_dirty());
}

TEST_F(KeyFileOnDisk, ReadingDoesNotMarkTheFile) {
  add(1, 50);
  ASSERT_TRUE(kf_->close().ok());
  ASSERT_TRUE(reopen().ok());
  expect_same(*kf_, model_);
  uint32_t r = 0;
  ASSERT_TRUE(kf_->find_value(bytes_of(value_of(3, 8)), 0, &r).ok());
  // Both calls fail without changing anything, since record 9999 is absent and record 3 is already
  // stored under value 3. Such refusals must not set the mark.
  EXPECT_EQ(kf_->erase(bytes_of(value_of(3, 8)), 9999).code, KeyError::kNotFound);
  EXPECT_EQ(kf_->insert(bytes_of(value_of(3, 8)), 3).code, KeyError::kExists);
  fs_.power_cut();
  ASSERT_TRUE(reopen().ok());
  EXPECT_FALSE(kf_->opened_dirty());
}

// A dirty file closed without a rebuild is still not to be trusted next time.
TEST_F(KeyFileOnDisk, UntrustedTreeStaysMarkedUntilRebuilt) {
  add(1, 100);
  ASSERT_TRUE(kf_->flush().ok());
  ASSERT_TRUE(reopen().ok());
  ASSERT_TRUE(kf_->opened_dirty());
  add(101, 120);
  ASSERT_TRUE(kf_->close().ok());
  ASSERT_TRUE(reopen().ok());
  EXPECT_TRUE(kf_->opened_dirty());
  // Closing alone did not clear the mark. It goes only once a build has replaced the doubtful tree
  // and a close follows.
  rebuild();
  ASSERT_TRUE(kf_->close().ok());
  ASSERT_TRUE(reopen().ok());
  EXPECT_FALSE(kf_->opened_dirty());
  expect_same(*kf_, model_);
}

TEST_F(KeyFileOnDisk, PowerCutAfterSyncKeepsWhatWasSynced) {
  add(1, 500);
  ASSERT_TRUE(kf_->sync().ok());
  add(501, 520);
  fs_.power_cut();  // the 20 entries may be lost, in any part
  ASSERT_TRUE(reopen().ok());
  EXPECT_TRUE(kf_->opened_dirty());
  // The facade rebuilds from the data file.
  rebuild();
  expect_same(*kf_, model_);
}

// A power cut keeps any subset of the writes since the last sync: whatever the subset, the
// file opens marked for rebuild, and the rebuild makes it whole.
TEST_F(KeyFileOnDisk, AnySubsetOfLostWritesLeavesTheFileMarked) {
  add(1, 300);
  ASSERT_TRUE(kf_->close().ok());
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(reopen().ok());
    std::mt19937 rng(seed);
    for (int i = 0; i < 200; ++i) {
      Entry e{value_of(rng() % 31, 8), 1 + rng() % 600};
      if (rng() % 2 == 0) {
        if (kf_->insert(bytes_of(e.first), e.second).ok()) model_.insert(e);
      } else {
        if (kf_->erase(bytes_of(e.first), e.second).ok()) model_.erase(e);
      }
      if (i % 20 == 0) {
        ASSERT_TRUE(kf_->flush().ok());
      }
    }
    ASSERT_TRUE(kf_->flush().ok());
    fs_.fault().power_cut([&](const std::string&, std::size_t) { return rng() % 2 == 0; });
    KeyStatus s = reopen();
    ASSERT_TRUE(s.ok()) << s.detail;
    ASSERT_TRUE(kf_->opened_dirty());
    rebuild();
    expect_same(*kf_, model_);
    ASSERT_TRUE(kf_->close().ok());
  }
}

TEST_F(KeyFileOnDisk, ReadOnlyFileReadsButRefusesChanges) {
  add(1, 200);
  ASSERT_TRUE(kf_->close().ok());
  fs_.set_read_only("D.K01", true);
  ASSERT_TRUE(reopen().ok());
  expect_same(*kf_, model_);
  KeyStatus s = kf_->insert(bytes_of(value_of(1, 8)), 9999);
  EXPECT_EQ(s.code, KeyError::kIo);
  EXPECT_EQ(s.io.code, tmb::kFileOpenedReadOnly);
  EXPECT_TRUE(kf_->close().ok());
}

TEST_F(KeyFileOnDisk, MissingFileIsNotFound) {
  std::unique_ptr<KeyFile> other;
  KeyStatus s = KeyFile::open(fs_, "NONE.K01", layout_, &other);
  EXPECT_EQ(s.code, KeyError::kNotFound);
  EXPECT_EQ(s.path, "NONE.K01");
}

// One of the changes made while the storage fails: the insert or erase of an entry.
struct Change {
  Entry e;
  bool erase;
};
using Changes = std::function<Change(std::mt19937& rng, int i)>;

// For N = 1, 2, ...: the Nth write or sync (or read) fails, once or for good, while the
// changes are made. Afterwards the file opens either marked dirty (to be rebuilt) or clean
// with exactly the changes that succeeded, or is reported damaged: never wrong without a sign.
void expect_marked_or_right(const Changes& change) {
  const KeyFileLayout layout = layout_of(8, true);
  KeyFileOptions o;
  o.page_size = 256;
  o.cache_bytes = 8 * 256;
  using Kind = storage::FaultStorage::Kind;
  struct Mode {
    unsigned kinds;
    bool for_good;
  };
  for (Mode mode : {Mode{Kind::kWrite | Kind::kSync, false}, Mode{Kind::kWrite | Kind::kSync, true},
                    Mode{Kind::kRead, false}, Mode{Kind::kRead, true}}) {
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(std::string(mode.kinds == Kind::kRead ? "reads, " : "writes, ") +
                   (mode.for_good ? "for good" : "once") + ", failing call " + std::to_string(n));
      MemStorage fs;
      std::unique_ptr<KeyFile> kf;
      Model model;
      ASSERT_TRUE(KeyFile::create(fs, "F.K01", layout, &kf, o).ok());
      for (uint32_t r = 1; r <= 400; ++r) {
        model.insert({value_of(r % 13, 8), r});
        ASSERT_TRUE(kf->insert(bytes_of(value_of(r % 13, 8)), r).ok());
      }
      ASSERT_TRUE(kf->close().ok());
      ASSERT_TRUE(KeyFile::open(fs, "F.K01", layout, &kf, o).ok());
      fs.fault().count_only(mode.kinds);
      fs.fail_at(n, mode.for_good);
      bool failed = false;
      std::mt19937 rng(n);
      for (int i = 0; i < 300 && !failed; ++i) {
        const auto [e, erase] = change(rng, i);
        KeyStatus s = erase ? kf->erase(bytes_of(e.first), e.second)
                            : kf->insert(bytes_of(e.first), e.second);
        if (s.code == KeyError::kIo) {
          failed = true;
          break;
        }
        ASSERT_TRUE(s.ok() || s.code == KeyError::kExists || s.code == KeyError::kNotFound)
            << show(e) << " " << s.detail;
        if (s.ok()) erase ? (void)model.erase(e) : (void)model.insert(e);
        if (i % 50 == 49) failed = !kf->flush().ok();
      }
      if (failed) {
        // What follows a failure is refused or right, never a crash.
        Cursor c;
        KeyStatus s = kf->first(&c);
        EXPECT_TRUE(s.ok() || s.code == KeyError::kIo || s.code == KeyError::kDamaged) << s.detail;
      } else {
        failed = !kf->close().ok();
      }
      kf.reset();
      fs.fail_at(0);
      KeyStatus s = KeyFile::open(fs, "F.K01", layout, &kf, o);
      if (s.code == KeyError::kDamaged) continue;
      ASSERT_TRUE(s.ok()) << s.detail;
      if (!kf->opened_dirty()) expect_same(*kf, model);
    }
  }
}

TEST(KeyFileFaults, FailingStorageLeavesTheFileMarkedOrRight) {
  expect_marked_or_right([](std::mt19937& rng, int) {
    Entry e{value_of(rng() % 13, 8), 1 + rng() % 800};
    bool erase = rng() % 3 == 0;
    return Change{e, erase};
  });
}

// The same with runs of ascending entries, as sorted additions come: most inserts go to the
// leaf of the one before without a descent, and the runs split leaves as they go.
TEST(KeyFileFaults, FailingStorageDuringSortedRunsLeavesTheFileMarkedOrRight) {
  expect_marked_or_right([](std::mt19937& rng, int i) {
    if (i % 17 == 16) {
      const uint32_t r = 1 + rng() % 400;
      return Change{{value_of(r % 13, 8), r}, true};
    }
    return Change{{value_of((i / 60) % 13, 8), 1000 + static_cast<uint32_t>(i)}, false};
  });
}

}  // namespace
}  // namespace tmb::records::testing
