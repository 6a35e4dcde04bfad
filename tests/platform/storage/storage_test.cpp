// The three storages: the real file system and the in-memory one behave alike, and the
// fault-injecting wrapper fails the calls it is told to and drops what a power cut drops.
#include "platform/storage/storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/storage/checksum.h"
#include "platform/storage/fault_storage.h"
#include "platform/storage/memory_storage.h"

namespace tmb::storage {
namespace {

std::span<const uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Trims the result to the count actually read, so a short read shows up as a shorter string. It
// uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
std::string read_all(RandomFile& f) {
  uint64_t n = 0;
  EXPECT_TRUE(f.size(&n).ok());
  std::string out(n, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(f.read(0, {reinterpret_cast<uint8_t*>(out.data()), out.size()}, &got).ok());
  out.resize(got);
  return out;
}

// Runs each test once against memory (false) and once against the real file system (true),
// reaching both through storage() and path(), so a test body seldom needs to know which it has.
class StorageBehaviour : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    real_ = GetParam();
    if (real_) {
      // The process id keeps test processes running at the same time out of each other's
      // directory. Clearing it first removes what an earlier process with the same id may have
      // left.
      dir_ = std::filesystem::temp_directory_path() / ("tmb_storage_" + std::to_string(::getpid()));
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
    }
  }
  void TearDown() override {
    if (real_) std::filesystem::remove_all(dir_);
  }
  Storage& storage() { return real_ ? system_storage() : memory_; }
  // The real storage needs a full path inside the test directory; the memory one takes the bare
  // name.
  std::string path(const std::string& name) { return real_ ? (dir_ / name).string() : name; }

  bool real_ = false;
  std::filesystem::path dir_;
  MemoryStorage memory_;
};

TEST_P(StorageBehaviour, WriteReadSizeTruncate) {
  std::unique_ptr<RandomFile> f;
  ASSERT_TRUE(storage().open(path("A.DAT"), OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(f->write(0, bytes("hello")).ok());
  ASSERT_TRUE(f->write(8, bytes("XY")).ok());  // leaves a gap of zeros
  // Bytes 5 to 7 were not written and must read as zeros. The length is given because the literal
  // contains zero bytes.
  EXPECT_EQ(read_all(*f), std::string("hello\0\0\0XY", 10));
  std::array<uint8_t, 8> buf{};
  std::size_t got = 0;
  // The file holds 10 bytes, so asking for 8 from offset 6 gives only 4, and the call still
  // succeeds.
  ASSERT_TRUE(f->read(6, buf, &got).ok());
  EXPECT_EQ(got, 4u) << "a read past the end is short";
  ASSERT_TRUE(f->truncate(3).ok());
  EXPECT_EQ(read_all(*f), "hel");
  ASSERT_TRUE(f->sync().ok());
  f.reset();
  ASSERT_TRUE(storage().open(path("A.DAT"), OpenMode::kExisting, &f).ok());
  EXPECT_EQ(read_all(*f), "hel");
  ASSERT_TRUE(storage().open(path("A.DAT"), OpenMode::kCreate, &f).ok());
  EXPECT_EQ(read_all(*f), "") << "create replaces";
}

// Calls after the first use other spellings than the one stored, so on a file system that tells
// case apart the real storage has to find the matching name itself.
TEST_P(StorageBehaviour, NamesIgnoreCase) {
  std::unique_ptr<RandomFile> f;
  ASSERT_TRUE(storage().open(path("Mixed.Dat"), OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(f->write(0, bytes("x")).ok());
  f.reset();
  EXPECT_TRUE(storage().exists(path("MIXED.DAT")));
  ASSERT_TRUE(storage().open(path("mixed.dat"), OpenMode::kExisting, &f).ok());
  EXPECT_EQ(read_all(*f), "x");
  f.reset();
  ASSERT_TRUE(storage().rename(path("MIXED.DAT"), path("Other.dat")).ok());
  EXPECT_FALSE(storage().exists(path("Mixed.Dat")));
  ASSERT_TRUE(storage().remove(path("OTHER.DAT")).ok());
  EXPECT_FALSE(storage().exists(path("Other.dat")));
}

TEST_P(StorageBehaviour, MissingAndReadOnly) {
  std::unique_ptr<RandomFile> f;
  EXPECT_EQ(storage().open(path("NONE.DAT"), OpenMode::kExisting, &f).code, kFileNotFound);
  EXPECT_EQ(storage().remove(path("NONE.DAT")).code, kFileNotFound);
  ASSERT_TRUE(storage().open(path("RO.DAT"), OpenMode::kCreate, &f).ok());
  f.reset();
  if (real_) {
    ::chmod(path("RO.DAT").c_str(), 0444);
  } else {
    memory_.set_read_only("RO.DAT", true);
  }
  EXPECT_TRUE(storage().is_read_only(path("ro.dat")));
  EXPECT_EQ(storage().open(path("RO.DAT"), OpenMode::kExisting, &f).code, kFileOpenedReadOnly);
  EXPECT_TRUE(storage().open(path("RO.DAT"), OpenMode::kReadOnly, &f).ok());
  if (real_) ::chmod(path("RO.DAT").c_str(), 0644);
}

// Small reads may come from a view of the file rather than from the file: whatever changed
// the file (a write, a store through a writing view, another handle, a truncation), a read
// afterwards must see exactly what the file holds, also across the view's stretches.
TEST_P(StorageBehaviour, SmallReadsSeeEveryChange) {
  std::unique_ptr<RandomFile> f, other;
  ASSERT_TRUE(storage().open(path("V.DAT"), OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(storage().open(path("V.DAT"), OpenMode::kExisting, &other).ok());
  std::string model;  // the file's bytes
  std::mt19937 rng(7);
  auto pick = [&](uint64_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, n - 1)(rng);
  };
  auto random_bytes = [&](std::size_t n) {
    std::string b(n, '\0');
    for (char& c : b) c = static_cast<char>('a' + pick(26));
    return b;
  };
  auto put = [&](uint64_t at, const std::string& b) {
    if (model.size() < at + b.size()) model.resize(at + b.size(), '\0');
    model.replace(at, b.size(), b);
  };
  constexpr uint64_t kStretch = uint64_t{1} << 20;
  for (int step = 0; step < 2000; ++step) {
    const int what = static_cast<int>(pick(100));
    if (what < 40) {
      const std::string b = random_bytes(1 + pick(300));
      const uint64_t at = pick(model.size() + 1);
      ASSERT_TRUE(f->write(at, bytes(b)).ok());
      put(at, b);
    } else if (what < 60) {
      // Grow past a stretch boundary now and then.
      const std::string b = random_bytes(1 + pick(4096));
      const uint64_t at = model.size() + (pick(8) == 0 ? kStretch / 2 : 0);
      ASSERT_TRUE(f->write(at, bytes(b)).ok());
      put(at, b);
    } else if (what < 70) {
      const std::string b = random_bytes(1 + pick(200));
      ASSERT_TRUE(other->write(model.size(), bytes(b)).ok());
      put(model.size(), b);
    } else if (what < 80) {
      const std::string b = random_bytes(1 + pick(200));
      const uint64_t at = model.size();
      if (uint8_t* view = f->map_for_writing(at, b.size())) {
        std::memcpy(view, b.data(), b.size());
        uint64_t size = 0;
        ASSERT_TRUE(f->size(&size).ok());
        model.resize(size, '\0');  // the view reserves room beyond what it holds
        put(at, b);
      }
    } else if (what < 84) {
      const uint64_t to = pick(model.size() + 1);
      ASSERT_TRUE(f->truncate(to).ok());
      model.resize(to);
    } else if (what < 88) {
      ASSERT_TRUE(f->sync().ok());  // changes how the writing view reserves its room
    }
    for (int k = 0; k < 4; ++k) {
      const std::size_t n = 1 + pick(k == 0 ? 16 : 2000);
      // Across a stretch boundary, across the end, anywhere.
      uint64_t at = pick(model.size() + 64);
      if (k == 1 && model.size() > kStretch) at = kStretch - n / 2;
      if (k == 2) at = model.size() > n / 2 ? model.size() - n / 2 : 0;
      std::string got(n, '\0');
      std::size_t count = 0;
      ASSERT_TRUE(f->read(at, {reinterpret_cast<uint8_t*>(got.data()), n}, &count).ok());
      const std::string want = at >= model.size() ? "" : model.substr(at, n);
      ASSERT_EQ(count, want.size()) << "step " << step << " read at " << at;
      ASSERT_EQ(got.substr(0, count), want) << "step " << step << " read at " << at;
    }
  }
}

// Small reads come by pread until their stretch of the file has been read a few times, and
// through the view after: reads in stretches of either kind, across an edge between a warm
// one and a cold one, at the end of a file shorter than one stretch or ending on an edge, and
// after another handle changed the file or grew it beyond the view's room, all give what the
// file holds. Through the fault-injecting storage too, whose failed reads change nothing.
TEST_P(StorageBehaviour, SmallReadsAgreeInEveryStretch) {
  constexpr uint64_t kStretch = uint64_t{2} << 20;
  struct Case {
    const char* name;
    uint64_t size;
    bool through_faults;
    bool grows_far;
  };
  const Case cases[] = {
      {"shorter than a stretch", 10000, false, false},
      {"ending on an edge", 3 * kStretch, false, false},
      {"across edges", 2 * kStretch + kStretch / 2, false, true},
      {"across edges, failing reads", 2 * kStretch + kStretch / 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultStorage faults(storage());
    faults.set_views(true);
    Storage& through = c.through_faults ? static_cast<Storage&>(faults) : storage();
    std::mt19937 rng(static_cast<unsigned>(c.size));
    auto random_bytes = [&](uint64_t n) {
      std::string b(n, '\0');
      for (char& ch : b) ch = static_cast<char>('a' + rng() % 26);
      return b;
    };
    std::string model = random_bytes(c.size);
    std::unique_ptr<RandomFile> f, other;
    ASSERT_TRUE(through.open(path("S.DAT"), OpenMode::kCreate, &f).ok());
    ASSERT_TRUE(f->write(0, bytes(model)).ok());
    ASSERT_TRUE(storage().open(path("S.DAT"), OpenMode::kExisting, &other).ok());
    auto change = [&](uint64_t at, uint64_t n) {
      const std::string b = random_bytes(n);
      ASSERT_TRUE(other->write(at, bytes(b)).ok());
      if (model.size() < at + b.size()) model.resize(at + b.size(), '\0');
      model.replace(at, b.size(), b);
    };
    int reads = 0;
    bool failed = false;
    auto check = [&](uint64_t at, std::size_t n) {
      const std::string where = "read " + std::to_string(reads++) + " of " + std::to_string(n) +
                                " at " + std::to_string(at);
      f->will_read(at, n);
      std::string got(n, '\0');
      std::size_t count = 0;
      if (!f->read(at, {reinterpret_cast<uint8_t*>(got.data()), n}, &count).ok()) {
        ASSERT_TRUE(c.through_faults && !failed) << where << ": only the injected read fails";
        failed = true;
        return;
      }
      const std::string want = at >= model.size() ? "" : model.substr(at, n);
      ASSERT_EQ(count, want.size()) << where;
      ASSERT_EQ(got.substr(0, count), want) << where;
    };
    // The first and the last stretch alone first, past the reads a view waits for: they are
    // warm, their neighbours still cold, when the reads across the edges begin.
    const uint64_t within = std::min(c.size, kStretch) - 200;
    for (int i = 0; i < 60; ++i) check(i % 2 ? rng() % within : c.size - 200 - rng() % within, 200);
    if (c.through_faults) {
      faults.count_only(FaultStorage::kMapRead);
      faults.fail_at(7, kIoError, false);
    }
    for (int round = 0; round < 40; ++round) {
      const std::size_t n = 1 + rng() % 4096;
      for (uint64_t edge = kStretch; edge < c.size; edge += kStretch) check(edge - n / 2, n);
      check(model.size() - std::min<uint64_t>(model.size(), n / 2), n);  // the end
      check(rng() % model.size(), n);
      if (round % 10 == 9) {
        // Another handle overwrites every edge and the end, and appends.
        for (uint64_t edge = kStretch; edge < c.size; edge += kStretch) change(edge - 2048, 4096);
        const uint64_t old_end = model.size();
        change(old_end - 100, 300);
        check(old_end, 150);  // wholly in what the other handle added
      }
      // Beyond the room the view keeps for growth (on the real files, where it matters).
      if (round == 25 && real_ && c.grows_far) change(model.size() + (uint64_t{65} << 20), 100);
    }
    EXPECT_EQ(failed, c.through_faults);
    faults.count_only(FaultStorage::kAll);
  }
}

// Once a file's small reads come through the view, reads at the edges of what the file holds
// and of what a small read is still give what the file holds: one ending on the end, one past
// it, empty ones, the largest small read and one byte more, and reads after the file was cut
// short by this handle and grown again by another or by this one.
TEST_P(StorageBehaviour, WarmReadsAtTheEdgesOfTheFile) {
  for (const bool through_faults : {false, true}) {
    SCOPED_TRACE(through_faults ? "through the fault-injecting storage" : "directly");
    FaultStorage faults(storage());
    faults.set_views(true);
    Storage& through = through_faults ? static_cast<Storage&>(faults) : storage();
    std::string model(10000, '\0');
    for (std::size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>('a' + i % 23);
    std::unique_ptr<RandomFile> f, other;
    ASSERT_TRUE(through.open(path("E.DAT"), OpenMode::kCreate, &f).ok());
    ASSERT_TRUE(f->write(0, bytes(model)).ok());
    ASSERT_TRUE(storage().open(path("E.DAT"), OpenMode::kExisting, &other).ok());
    auto check = [&](uint64_t at, std::size_t n, const char* what) {
      std::string got(n + 1, '#');
      std::size_t count = 99;
      ASSERT_TRUE(f->read(at, {reinterpret_cast<uint8_t*>(got.data()), n}, &count).ok()) << what;
      const std::string want = at >= model.size() ? "" : model.substr(at, n);
      ASSERT_EQ(count, want.size()) << what;
      ASSERT_EQ(got.substr(0, count), want) << what;
      ASSERT_EQ(got[n], '#') << what << ": nothing written past the buffer";
    };
    for (int i = 0; i < 40; ++i) check(100 * (i % 20), 100, "warming up");
    auto write = [&](RandomFile& to, uint64_t at, const std::string& b) {
      ASSERT_TRUE(to.write(at, bytes(b)).ok());
      if (model.size() < at + b.size()) model.resize(at + b.size(), '\0');
      model.replace(at, b.size(), b);
    };
    check(model.size() - 100, 100, "ending on the end");
    check(model.size() - 99, 100, "one byte past the end");
    check(model.size(), 1, "wholly past the end");
    check(0, 0, "empty");
    check(model.size(), 0, "empty at the end");
    check(0, 4096, "the largest small read");
    check(1, 4097, "one byte more");
    ASSERT_TRUE(f->truncate(5000).ok());
    model.resize(5000);
    check(4950, 100, "across the new end");
    check(5000, 10, "in what was cut away");
    write(*other, 6000, std::string(100, 'X'));
    check(6000, 100, "grown by another handle");
    check(4990, 100, "zeros where it grew over a gap");
    write(*f, 7000, std::string(50, 'Y'));
    check(6990, 100, "grown by this handle");
  }
}

// A long run of stores through the writing view with no sync between, as a bulk append makes:
// its pages go to the disk a stretch at a time as it goes, and it moves on to views further on,
// each from a huge unit's boundary before its first store, the zeros ahead in whole huge units
// past the first 16 MiB. Whatever was handed over so far, the
// file holds exactly what was stored, read by this handle and another: after a rewrite in a
// view before where its stores began, after a truncation back into what was handed over and
// the stores after it, and after the sync that ends the run.
TEST_P(StorageBehaviour, LongRunsOfViewStoresReadBackWhole) {
  std::unique_ptr<RandomFile> f, other;
  ASSERT_TRUE(storage().open(path("L.DAT"), OpenMode::kCreate, &f).ok());
  std::string model;
  uint64_t end = 0;  // stored up to here
  std::mt19937 rng(11);
  auto store_until = [&](uint64_t to) {
    while (end < to) {
      std::string b(87 + rng() % 200, ' ');
      for (char& c : b) c = static_cast<char>('a' + rng() % 26);
      // The memory storage has no views: its callers write, as they do where a view fails.
      if (uint8_t* view = f->map_for_writing(end, b.size())) {
        std::memcpy(view, b.data(), b.size());
      } else {
        ASSERT_FALSE(real_) << "no view at " << end;
        ASSERT_TRUE(f->write(end, bytes(b)).ok());
      }
      if (model.size() < end + b.size()) model.resize(end + b.size(), '\0');
      model.replace(end, b.size(), b);
      end += b.size();
    }
  };
  auto holds_the_model = [&](const char* when) {
    ASSERT_TRUE(f->truncate(end).ok()) << when;  // the room reserved ahead goes
    model.resize(end);
    ASSERT_EQ(read_all(*f), model) << when;
    ASSERT_TRUE(storage().open(path("L.DAT"), OpenMode::kExisting, &other).ok());
    ASSERT_EQ(read_all(*other), model) << when << ", through another handle";
  };
  store_until(uint64_t{19} << 20);
  auto rewrite = [&](uint64_t at) {
    const std::string b(100, '#');
    uint8_t* view = f->map_for_writing(at, b.size());
    if (view == nullptr) {
      ASSERT_FALSE(real_);
      ASSERT_TRUE(f->write(at, bytes(b)).ok());
    } else {
      std::memcpy(view, b.data(), b.size());
    }
    model.replace(at, b.size(), b);
  };
  rewrite((uint64_t{7} << 20) + 5);  // the second view begins at 6 MiB, its stores near 8 MiB
  holds_the_model("after 19 MiB of stores and a rewrite");
  end = (uint64_t{3} << 19) + 123;  // back into what went to the disk
  store_until(uint64_t{4} << 20);
  holds_the_model("after a truncation and more stores");
  ASSERT_TRUE(f->sync().ok());
  holds_the_model("after the sync");
}

// The views of the fault-injecting storage, over memory and over the real file system: stores
// through the writing view are read back, survive a sync and a kill, and are dropped by a power
// cut when unsynced; each view is a call that can fail.
TEST_P(StorageBehaviour, FaultStorageViewsAreCountedFailableAndCutLikeWrites) {
  FaultStorage faults(storage());
  faults.set_views(true);
  std::unique_ptr<RandomFile> f;
  ASSERT_TRUE(faults.open(path("V.DAT"), OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(f->write(0, bytes("head")).ok());
  ASSERT_TRUE(f->sync().ok());
  uint8_t* view = f->map_for_writing(4, 5);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, "synced", 5);
  ASSERT_TRUE(f->sync().ok());
  view = f->map_for_writing(9, 4);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, "lost", 4);
  std::array<uint8_t, 13> back{};
  std::size_t got = 0;
  ASSERT_TRUE(f->read(0, back, &got).ok());
  EXPECT_EQ(std::string(back.begin(), back.begin() + got), "headsyncelost")
      << "stores are read back at once";
  EXPECT_EQ(faults.unsynced_writes(path("V.DAT")), 1u) << "an unsynced store counts as a write";

  faults.count_only(FaultStorage::kMapWrite);
  faults.fail_at(1, kIoError, false);
  EXPECT_EQ(f->map_for_writing(13, 4), nullptr) << "a failing view is no view";
  EXPECT_TRUE(faults.fault_fired());
  faults.count_only(FaultStorage::kMapRead);
  faults.fail_at(1, kIoError, false);
  EXPECT_FALSE(f->read(0, back, &got).ok()) << "a small read goes through the reading view";
  faults.count_only(FaultStorage::kAll);

  faults.power_cut([](const std::string&, std::size_t) { return false; });
  f.reset();
  ASSERT_TRUE(storage().open(path("V.DAT"), OpenMode::kExisting, &f).ok());
  // Beyond the stores, the real file keeps the zeros its view reserved and synced.
  const std::string after_cut = read_all(*f);
  EXPECT_EQ(after_cut.substr(0, 9), "headsynce") << "the synced store stays";
  EXPECT_EQ(after_cut.find("lost"), std::string::npos) << "the unsynced store is gone";

  FaultStorage again(storage());
  again.set_views(true);
  ASSERT_TRUE(again.open(path("V.DAT"), OpenMode::kExisting, &f).ok());
  view = f->map_for_writing(9, 4);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, "kept", 4);
  again.kill();
  f.reset();
  ASSERT_TRUE(storage().open(path("V.DAT"), OpenMode::kExisting, &f).ok());
  EXPECT_EQ(read_all(*f).substr(0, 13), "headsyncekept") << "a killed process's stores stay";
}

INSTANTIATE_TEST_SUITE_P(Both, StorageBehaviour, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Real" : "Memory";
                         });

TEST(SystemStorageTest, MissingDirectoryIsPathNotFound) {
  std::unique_ptr<RandomFile> f;
  const std::string p =
      (std::filesystem::temp_directory_path() / "tmb_no_such_dir_x" / "A.DAT").string();
  EXPECT_EQ(system_storage().open(p, OpenMode::kExisting, &f).code, kPathNotFound);
  EXPECT_EQ(system_storage().open(p, OpenMode::kCreate, &f).code, kPathNotFound);
}

TEST(FaultStorageTest, FailsTheNthCallOnceOrForGood) {
  struct Case {
    uint64_t n;
    bool for_good;
    const char* outcome;  // of five writes: . ok, x failed
  };
  const Case cases[] = {
      {1, false, "x...."}, {3, false, "..x.."}, {3, true, "..xxx"}, {6, false, "....."}};
  for (const auto& c : cases) {
    MemoryStorage mem;
    FaultStorage faults(mem);
    std::unique_ptr<RandomFile> f;
    ASSERT_TRUE(faults.open("F", OpenMode::kCreate, &f).ok());
    faults.count_only(FaultStorage::kWrite);
    faults.fail_at(c.n, kDiskFull, c.for_good);
    std::string outcome;
    for (int i = 0; i < 5; ++i) {
      const Status s = f->write(static_cast<uint64_t>(i), bytes("a"));
      outcome += s.ok() ? '.' : 'x';
      if (!s.ok()) {
        EXPECT_EQ(s.code, kDiskFull);
      }
    }
    EXPECT_EQ(outcome, c.outcome) << "n " << c.n << (c.for_good ? " for good" : " once");
    // A failed write changed nothing.
    std::string want;
    for (char ch : outcome) want += ch == '.' ? 'a' : '\0';
    while (!want.empty() && want.back() == '\0') want.pop_back();
    EXPECT_EQ(std::string(mem.contents("F")->begin(), mem.contents("F")->end()), want)
        << "n " << c.n;
  }
}

TEST(FaultStorageTest, PowerCutKeepsTheChosenUnsyncedWrites) {
  MemoryStorage mem;
  FaultStorage faults(mem);
  std::unique_ptr<RandomFile> f;
  ASSERT_TRUE(faults.open("F", OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(f->write(0, bytes("synced")).ok());
  ASSERT_TRUE(f->sync().ok());
  ASSERT_TRUE(f->write(0, bytes("S")).ok());      // 0: kept
  ASSERT_TRUE(f->write(6, bytes("-more")).ok());  // 1: dropped
  ASSERT_TRUE(f->write(1, bytes("Y")).ok());      // 2: kept
  EXPECT_EQ(faults.unsynced_writes("f"), 3u);
  faults.power_cut([](const std::string&, std::size_t i) { return i != 1; });
  EXPECT_EQ(std::string(mem.contents("F")->begin(), mem.contents("F")->end()), "SYnced");
  std::size_t got = 0;
  std::array<uint8_t, 4> buf{};
  EXPECT_EQ(f->read(0, buf, &got).code, kIoError) << "handles die with the process";
  EXPECT_EQ(f->write(0, bytes("z")).code, kIoError);
  ASSERT_TRUE(faults.open("F", OpenMode::kExisting, &f).ok());
  EXPECT_EQ(read_all(*f), "SYnced");
}

// Truncation counts as an unsynced change too: when it is dropped, the cut-off "cdef" comes back.
TEST(FaultStorageTest, PowerCutUndoesATruncation) {
  MemoryStorage mem;
  FaultStorage faults(mem);
  std::unique_ptr<RandomFile> f;
  ASSERT_TRUE(faults.open("F", OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(f->write(0, bytes("abcdef")).ok());
  ASSERT_TRUE(f->sync().ok());
  ASSERT_TRUE(f->truncate(2).ok());
  faults.power_cut([](const std::string&, std::size_t) { return false; });
  EXPECT_EQ(std::string(mem.contents("F")->begin(), mem.contents("F")->end()), "abcdef");
}

// Files synced together: each sync counts and may fail as its own sync() would, whichever
// storage lies beneath (the real one syncs them at once, on threads); a power cut then keeps
// exactly the files whose sync succeeded.
TEST_P(StorageBehaviour, SyncTogetherSyncsEachFileOrReportsIt) {
  for (uint64_t failing : {0, 1, 2, 3}) {
    const std::string where = "sync " + std::to_string(failing) + " of 3 failing";
    FaultStorage faults(storage());
    const std::string names[] = {path("A.DAT"), path("B.MEM"), path("C.DAT")};
    std::unique_ptr<RandomFile> files[3];
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(faults.open(names[i], OpenMode::kCreate, &files[i]).ok());
      ASSERT_TRUE(files[i]->write(0, bytes("old")).ok());
      ASSERT_TRUE(files[i]->sync().ok());
      ASSERT_TRUE(files[i]->write(0, bytes("new")).ok());
    }
    faults.count_only(FaultStorage::kSync);
    faults.fail_at(failing, kIoError, false);
    RandomFile* const handles[] = {files[0].get(), files[1].get(), files[2].get()};
    Status results[3];
    faults.sync_together(handles, results);
    for (uint64_t i = 0; i < 3; ++i) {
      EXPECT_EQ(results[i].ok(), i + 1 != failing) << where << ", file " << i;
      EXPECT_EQ(faults.unsynced_writes(names[i]), i + 1 == failing ? 1u : 0u)
          << where << ", file " << i;
    }
    faults.power_cut([](const std::string&, std::size_t) { return false; });
    for (uint64_t i = 0; i < 3; ++i) {
      std::unique_ptr<RandomFile> f;
      ASSERT_TRUE(storage().open(names[i], OpenMode::kExisting, &f).ok());
      EXPECT_EQ(read_all(*f), i + 1 == failing ? "old" : "new") << where << ", file " << i;
    }
  }
}

TEST(ChecksumTest, KnownValueAndChaining) {
  EXPECT_EQ(crc32(bytes("123456789")), 0xCBF43926u);
  // The second argument is the sum of the bytes before, so summing in pieces gives the same result
  // as summing the whole.
  EXPECT_EQ(crc32(bytes("6789"), crc32(bytes("12345"))), 0xCBF43926u);
}

// Long pieces take a faster way than short ones: every length, seed, alignment and split must
// give what the checksum is bit by bit.
TEST(ChecksumTest, EveryLengthAndSplitAgreesWithTheBitwiseSum) {
  auto bitwise = [](std::span<const uint8_t> b, uint32_t seed) {
    uint32_t c = ~seed;
    for (uint8_t byte : b) {
      c ^= byte;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    }
    return ~c;
  };
  std::mt19937 rng(11);
  std::vector<uint8_t> buf(5000);
  for (uint8_t& b : buf) b = static_cast<uint8_t>(rng());
  for (std::size_t length = 0; length <= 700; ++length) {
    const std::size_t at = rng() % 16;
    const uint32_t seed = length % 3 == 0 ? 0 : static_cast<uint32_t>(rng());
    const std::span<const uint8_t> piece(buf.data() + at, length);
    ASSERT_EQ(crc32(piece, seed), bitwise(piece, seed)) << "length " << length << " at " << at;
    const std::size_t cut = length == 0 ? 0 : rng() % length;
    ASSERT_EQ(crc32(piece.subspan(cut), crc32(piece.first(cut), seed)), bitwise(piece, seed))
        << "cut at " << cut;
  }
  const std::span<const uint8_t> page(buf.data() + 3, 4096);
  EXPECT_EQ(crc32(page), bitwise(page, 0));
}

}  // namespace
}  // namespace tmb::storage
