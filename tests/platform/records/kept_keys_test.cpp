// ADDs at the end of a file whose keys all take duplicates keep their key entries back and
// put them into the trees together before anything reads or changes a key. Every result must
// be the one the same operations give with each entry put in as its record is added (the way
// a disk short of space works), a failure while they go in must be reported and leave keys
// that agree with the records, and an unclean end must lose nothing.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "records_fixture.h"

namespace tmb::records::testing {
namespace {

using storage::FaultStorage;
using storage::MemoryStorage;
using Rows = std::map<uint32_t, Row>;

FileOptions small_pages(storage::Storage* s, std::size_t cache_pages = 0) {
  FileOptions o{s, {}};
  o.key_files.page_size = 256;
  if (cache_pages != 0) o.key_files.cache_bytes = cache_pages * 256;
  return o;
}

// Names with many equal values, so that the order of equal values is tested too.
void fill_nth(Person& p, int i) {
  fill(p, "n" + std::to_string(i * 7919 % 37), i * 7 % 101,
       i % 4 ? "t" + std::to_string(i % 23) : "", i % 3 ? "memo " + std::to_string(i) : "");
}

// Every entry of every key, as (value, record number) in the tree's order, checked whole.
std::vector<std::vector<std::pair<std::vector<uint8_t>, uint32_t>>> entries_of(File& f) {
  std::vector<std::vector<std::pair<std::vector<uint8_t>, uint32_t>>> all;
  for (std::size_t k = 0; k < f.decl().keys.size(); ++k) {
    KeyFile& key = *f.key_file(k);
    EXPECT_TRUE(key.check().ok()) << f.decl().keys[k].name;
    all.emplace_back();
    Cursor c;
    EXPECT_TRUE(key.first(&c).ok());
    while (c.valid()) {
      all.back().emplace_back(std::vector<uint8_t>(c.value().begin(), c.value().end()), c.recno());
      EXPECT_TRUE(key.next(&c).ok());
    }
  }
  return all;
}

// The base of records whose entries are in the trees before the ADDs kept back.
constexpr int kBase = 30;
constexpr int32_t kCurrent = 40;  // a record kept back

// Everything that reads or changes a key, each after what it needs that does not.
struct KeyUse {
  const char* name;
  std::function<void(File&, Person&)> before;
  std::function<int(File&, Person&)> run;
};

const KeyUse kKeyUses[] = {
    {"GET by key", [](File&, Person& p) { fill(p, "N5", 0); },
     [](File& f, Person&) { return GET(f, f.key(kNameKey)); }},
    {"SET, NEXT in key order", [](File& f, Person&) { SET(f.key(kTagKey)); },
     [](File& f, Person&) { return NEXT(f); }},
    {"SET, PREVIOUS in key order", [](File& f, Person&) { SET(f.key(kNameKey)); },
     [](File& f, Person&) { return PREVIOUS(f); }},
    {"SET at a value, NEXT",
     [](File& f, Person& p) {
       fill(p, "N2", 0);
       SET(f.key(kNameKey), f.key(kNameKey));
     },
     [](File& f, Person&) { return NEXT(f); }},
    {"SET at a record, PREVIOUS",
     [](File& f, Person& p) {
       fill_nth(p, kCurrent);
       SET(f.key(kNameKey), f.key(kNameKey), kCurrent);
     },
     [](File& f, Person&) { return PREVIOUS(f); }},
    {"SKIP in key order", [](File& f, Person&) { SET(f.key(kNumberKey)); },
     [](File& f, Person&) { return SKIP(f, 17); }},
    {"DUPLICATE", [](File&, Person& p) { fill_nth(p, kCurrent); },
     [](File& f, Person&) { return DUPLICATE(f.key(kNameKey)) * 1000 + error_code(); }},
    {"PUT of a record kept back", [](File& f, Person&) { EXPECT_EQ(GET(f, kCurrent), 0); },
     [](File& f, Person& p) {
       p.NAME = "n5";
       p.TAG = "zz";
       return PUT(f);
     }},
    {"DELETE of a record kept back", [](File& f, Person&) { EXPECT_EQ(GET(f, kCurrent), 0); },
     [](File& f, Person&) { return DELETE(f); }},
    {"ADD after an APPEND",
     [](File& f, Person& p) {
       fill_nth(p, 500);
       EXPECT_EQ(APPEND(f), 0);
     },
     [](File& f, Person& p) {
       fill_nth(p, 501);
       return ADD(f);
     }},
    {"BUILD", [](File&, Person&) {}, [](File& f, Person&) { return BUILD(f); }},
    {"CLOSE, OPEN", [](File&, Person&) {},
     [](File& f, Person&) {
       const int closed = CLOSE(f);
       return closed != 0 ? closed : OPEN(f);
     }},
    {"the key file", [](File&, Person&) {},
     [](File& f, Person&) {
       (void)f.key_file(0);
       return error_code();
     }},
};

// The same operations on two files: `kept` on a storage with room to spare, where ADDs keep
// their entries back, and `direct` on one that reports no free space, where each ADD puts its
// entries in at once.
class KeptBack : public ::testing::Test {
 protected:
  MemoryStorage kept_mem, direct_mem;
  Person kept_rec, direct_rec;
  File kept{person_decl_duplicates(), kept_rec.bytes(), small_pages(&kept_mem)};
  File direct{person_decl_duplicates(), direct_rec.bytes(), small_pages(&direct_mem)};

  void SetUp() override {
    direct_mem.set_free_space(0);
    ASSERT_EQ(CREATE(kept), 0);
    ASSERT_EQ(CREATE(direct), 0);
  }

  // Runs `op` on both and compares its result, the current record and the position's ends.
  void both(const std::string& where, const std::function<int(File&, Person&)>& op) {
    const int a = op(kept, kept_rec);
    const std::string detail = error_detail();
    const int b = op(direct, direct_rec);
    ASSERT_EQ(a, b) << where << ": " << detail << " / " << error_detail();
    EXPECT_EQ(POINTER(kept), POINTER(direct)) << where;
    EXPECT_EQ(row_of(kept_rec), row_of(direct_rec)) << where;
    EXPECT_EQ(EOF_(kept), EOF_(direct)) << where;
    EXPECT_EQ(BOF(kept), BOF(direct)) << where;
  }

  void add(int from, int to) {
    for (int i = from; i <= to; ++i) {
      both("ADD " + std::to_string(i), [&](File& f, Person& p) {
        fill_nth(p, i);
        return ADD(f);
      });
    }
  }

  void same_entries(const std::string& where) {
    EXPECT_EQ(entries_of(kept), entries_of(direct)) << where;
  }
};

TEST_F(KeptBack, EveryKindOfReadSeesThem) {
  for (const KeyUse& use : kKeyUses) {
    SCOPED_TRACE(use.name);
    ASSERT_EQ(CREATE(kept), 0);
    ASSERT_EQ(CREATE(direct), 0);
    add(1, kBase);
    ASSERT_EQ(CLOSE(kept), 0);
    ASSERT_EQ(CLOSE(direct), 0);
    ASSERT_EQ(OPEN(kept), 0);
    ASSERT_EQ(OPEN(direct), 0);
    add(kBase + 1, kBase + 30);
    ASSERT_EQ(kept.records_kept_back(), 30u);
    ASSERT_EQ(direct.records_kept_back(), 0u);
    both("before", [&](File& f, Person& p) {
      use.before(f, p);
      return 0;
    });
    ASSERT_EQ(kept.records_kept_back(), 30u);
    both(use.name, use.run);
    // The read after it in the same order: the position it left lies among the new entries.
    both(std::string(use.name) + ", then NEXT", [](File& f, Person&) { return NEXT(f); });
    EXPECT_EQ(kept.records_kept_back(), 0u);
    same_entries(use.name);
    if (HasFailure()) return;
  }
}

TEST_F(KeptBack, EndsOfAnOrderCountThem) {
  add(1, 3);
  ASSERT_EQ(kept.records_kept_back(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    both("SET", [&](File& f, Person&) {
      SET(f.key(k));
      return 0;
    });
  }
  EXPECT_EQ(kept.records_kept_back(), 3u) << "no key read for EOF and BOF";
  EXPECT_FALSE(EOF_(kept));
}

// Random operations on both files, compared at every step; then every key entry for entry.
TEST_F(KeptBack, RandomOperationsGiveWhatImmediateInsertsGive) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    kept_rec = direct_rec = Person{};
    ASSERT_EQ(CREATE(kept), 0);
    ASSERT_EQ(CREATE(direct), 0);
    uint32_t most_kept = 0;
    int next_record = 1;
    for (int step = 0; step < 1500; ++step) {
      const unsigned dice = rng() % 100;
      const std::string where = "step " + std::to_string(step) + ", dice " + std::to_string(dice);
      const std::size_t k = rng() % 3;
      const int32_t recno = static_cast<int32_t>(rng() % (next_record + 1));
      const int32_t n = static_cast<int32_t>(rng() % 9) - 4;
      const int i = next_record;
      const int value = static_cast<int>(rng() % 400);
      if (dice < 60) {
        // A run of ADDs, as a bulk load makes.
        for (int a = 0, run = 1 + static_cast<int>(rng() % 15); a < run; ++a) {
          const int r = next_record++;
          both(where + " ADD", [&](File& f, Person& p) {
            fill_nth(p, r);
            return ADD(f);
          });
        }
      } else if (dice < 62) {
        ++next_record;
        both(where + " APPEND", [&](File& f, Person& p) {
          fill_nth(p, i);
          return APPEND(f);
        });
      } else if (dice < 68) {
        both(where + " GET by key", [&](File& f, Person& p) {
          fill_nth(p, value);
          return GET(f, f.key(k));
        });
      } else if (dice < 76) {
        both(where + " SET at a value and read", [&](File& f, Person& p) {
          fill_nth(p, value);
          SET(f.key(k), f.key(k));
          int code = 0;
          for (int s = 0; s < 3 && code == 0; ++s) code = n < 0 ? PREVIOUS(f) : NEXT(f);
          return code;
        });
      } else if (dice < 80) {
        both(where + " SKIP", [&](File& f, Person&) { return SKIP(f, n); });
      } else if (dice < 82) {
        both(where + " DUPLICATE", [&](File& f, Person& p) {
          fill_nth(p, value);
          return DUPLICATE(f.key(k)) * 1000 + error_code();
        });
      } else if (dice < 90) {
        both(where + " PUT", [&](File& f, Person& p) {
          const int got = GET(f, recno);
          if (got != 0) return got;
          fill_nth(p, value);
          return PUT(f);
        });
      } else if (dice < 95) {
        both(where + " DELETE", [&](File& f, Person&) {
          const int got = GET(f, recno);
          return got != 0 ? got : DELETE(f);
        });
      } else if (dice < 97) {
        both(where + " BUILD", [](File& f, Person&) { return BUILD(f); });
      } else if (dice < 98) {
        both(where + " CLOSE, OPEN", [](File& f, Person&) {
          const int closed = CLOSE(f);
          return closed != 0 ? closed : OPEN(f);
        });
      } else {
        both(where + " SET", [&](File& f, Person&) {
          SET(f.key(k));
          return 0;
        });
      }
      most_kept = std::max(most_kept, kept.records_kept_back());
      if (HasFailure()) return;
    }
    EXPECT_GT(most_kept, 10u) << "ADDs kept their entries back";
    same_entries("at the end");
    both("BUILD at the end", [](File& f, Person&) { return BUILD(f); });
    check_consistent(kept, kept_rec, "at the end");
    if (HasFailure()) return;
  }
}

TEST(KeptBackWhen, OnlyEveryKeyTakingDuplicatesAndRoomToSpare) {
  const struct {
    const char* what;
    const FileDecl& decl;
    uint64_t free;
    bool kept;
  } cases[] = {
      {"keys taking duplicates, room to spare", person_decl_duplicates(), uint64_t{1} << 40, true},
      {"a unique key", person_decl(), uint64_t{1} << 40, false},
      {"free space unknown", person_decl_duplicates(), 0, false},
      {"no more free than the writing views keep", person_decl_duplicates(), uint64_t{64} << 20,
       false},
  };
  for (const auto& c : cases) {
    MemoryStorage mem;
    mem.set_free_space(c.free);
    Person rec;
    File f(c.decl, rec.bytes(), small_pages(&mem));
    ASSERT_EQ(CREATE(f), 0);
    for (int i = 1; i <= 99; ++i) {
      fill(rec, "N" + std::to_string(i % 10), i, "T" + std::to_string(i));
      ASSERT_EQ(ADD(f), 0) << c.what;
    }
    EXPECT_EQ(f.records_kept_back() > 0, c.kept) << c.what;
    Rows rows;
    for (int i = 1; i <= 99; ++i) {
      fill(rec, "N" + std::to_string(i % 10), i, "T" + std::to_string(i));
      rows[static_cast<uint32_t>(i)] = row_of(rec);
    }
    EXPECT_EQ(check_consistent(f, rec, c.what), rows);
  }
}

TEST(KeptBackWhen, WhatIsKeptIsBoundByTheFreeSpace) {
  // Room for what a few hundred records' entries could take at the worst, beside the writing
  // views' spare: the entries go in a batch at a time, each when the next ADD would pass it.
  MemoryStorage mem;
  mem.set_free_space((uint64_t{64} << 20) + (uint64_t{16} << 20));
  Person rec;
  File f(person_decl_duplicates(), rec.bytes(), small_pages(&mem));
  ASSERT_EQ(CREATE(f), 0);
  Rows rows;
  uint32_t most = 0;
  int batches = 0;
  for (int i = 1; i <= 3000; ++i) {
    fill_nth(rec, i);
    const uint32_t before = f.records_kept_back();
    ASSERT_EQ(ADD(f), 0);
    rows[static_cast<uint32_t>(i)] = row_of(rec);
    if (f.records_kept_back() < before) ++batches;
    most = std::max(most, f.records_kept_back());
  }
  EXPECT_GT(most, 64u);
  EXPECT_LT(most, 3000u);
  EXPECT_GT(batches, 2);
  EXPECT_EQ(check_consistent(f, rec, "batches"), rows);
}

// A base of records whose entries are in, then 150 ADDs kept back on a file whose key pages
// do not fit the cache, so that putting the entries in reads and writes pages: each storage
// call it makes fails in turn, once and for good, under each operation that puts them in.
TEST(KeptBackFailure, IsReportedAndTheKeysAgreeWithEveryRecord) {
  for (const KeyUse& use : kKeyUses) {
    for (const bool for_good : {false, true}) {
      bool fired = true;
      int failed = 0;
      for (uint64_t n = 1; fired && n < 2000; ++n) {
        const std::string where = std::string(use.name) + ", call " + std::to_string(n) +
                                  (for_good ? " failing for good" : " failing once");
        MemoryStorage mem;
        Rows rows;
        Person rec;
        {
          File base(person_decl_duplicates(), rec.bytes(), small_pages(&mem));
          ASSERT_EQ(CREATE(base), 0);
          for (int i = 1; i <= kBase; ++i) {
            fill_nth(rec, i);
            ASSERT_EQ(ADD(base), 0);
            rows[static_cast<uint32_t>(i)] = row_of(rec);
          }
        }
        FaultStorage faults(mem);
        File f(person_decl_duplicates(), rec.bytes(), small_pages(&faults, 6));
        ASSERT_EQ(OPEN(f), 0) << where;
        for (int i = kBase + 1; i <= kBase + 150; ++i) {
          fill_nth(rec, i);
          ASSERT_EQ(ADD(f), 0) << where;
          rows[static_cast<uint32_t>(i)] = row_of(rec);
        }
        use.before(f, rec);
        const uint32_t last = static_cast<uint32_t>(POINTER(f));
        ASSERT_EQ(f.records_kept_back(), 150u) << where;
        // The records as the operation leaves them when it got through, and when it did not.
        Rows done = rows;
        if (std::string(use.name) == "PUT of a record kept back") {
          done[kCurrent].name = "n5";
          done[kCurrent].tag = "zz";
        }
        if (std::string(use.name) == "DELETE of a record kept back") done.erase(kCurrent);
        if (std::string(use.name) == "ADD after an APPEND") {
          rows[last] = done[last] = row_of(rec);
          fill_nth(rec, 501);
          done[last + 1] = row_of(rec);
        }
        faults.fail_at(n, kIoError, for_good);
        const int code = use.run(f, rec);
        fired = faults.fault_fired();
        faults.clear_fault();
        if (fired) {
          ++failed;
          // Only PUT may get through: it takes an old memo it cannot read for one changed.
          if (std::string(use.name) != "PUT of a record kept back" || code != 0) {
            EXPECT_EQ(code % 1000, kIoError) << where << ": a failure passed over";
          }
        }
        EXPECT_EQ(f.records_kept_back(), 0u) << where;
        const Rows& now = code % 1000 == 0 ? done : rows;
        // The appended record waits for a BUILD, and so do keys a failed rebuild left half built.
        const bool appended = done.rbegin()->first > uint32_t{kBase + 150};
        if (appended || (std::string(use.name) == "BUILD" && code != 0)) (void)BUILD(f);
        if (!for_good && f.is_open()) {
          // Repaired in the same session.
          check_keys(f, rec, now, where + ", in the same session");
        }
        (void)CLOSE(f);
        File again(person_decl_duplicates(), rec.bytes(), small_pages(&mem));
        ASSERT_EQ(OPEN(again), 0) << where << ": " << error_detail();
        if (appended) {
          ASSERT_EQ(BUILD(again), 0) << where;
        }
        const Rows found = check_consistent(again, rec, where);
        // A change failing for good may be on the disk all the same: it cannot be taken back.
        if (!for_good || found != done) {
          EXPECT_EQ(found, now) << where;
        }
        if (HasFailure()) return;
      }
      EXPECT_FALSE(fired) << use.name << ": never ran without failing";
      EXPECT_GT(failed, 3) << use.name << ": failures while the entries went in";
    }
  }
}

// A process killed or a power cut while entries are kept back: the data file was marked
// dirty before the first record was stored, so OPEN rebuilds the keys from the records.
TEST(KeptBackEnd, UncleanEndLosesNoSyncedRecordAndKeysAgree) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const std::string where = "seed " + std::to_string(seed);
    std::mt19937 rng(seed);
    MemoryStorage mem;
    FaultStorage faults(mem);
    faults.set_views(seed % 2 == 0);
    Rows synced, all;
    {
      Person rec;
      File f(person_decl_duplicates(), rec.bytes(), small_pages(&faults));
      ASSERT_EQ(CREATE(f), 0);
      if (seed % 4 < 2) {
        // Entries already in the trees, and a clean close, before the ones kept back.
        for (int i = 1; i <= 50; ++i) {
          fill_nth(rec, i);
          ASSERT_EQ(ADD(f), 0);
          all[static_cast<uint32_t>(i)] = row_of(rec);
        }
        ASSERT_EQ(CLOSE(f), 0);
        ASSERT_EQ(OPEN(f), 0);
      }
      const int first = static_cast<int>(all.size()) + 1;
      const int count = 20 + static_cast<int>(rng() % 100);
      for (int i = first; i < first + count; ++i) {
        fill_nth(rec, i);
        ASSERT_EQ(ADD(f), 0) << where;
        all[static_cast<uint32_t>(i)] = row_of(rec);
        if (i == first + count / 2) {
          sync_written_files();
          synced = all;
        }
      }
      ASSERT_GT(f.records_kept_back(), 0u) << where;
      const unsigned keep_percent = seed % 5 * 25;
      if (seed % 3 == 0) {
        faults.kill();
      } else {
        faults.power_cut(
            [&](const std::string&, std::size_t) { return rng() % 100 < keep_percent; });
      }
    }
    Person rec;
    File again(person_decl_duplicates(), rec.bytes(), small_pages(&mem));
    ASSERT_EQ(OPEN(again), 0) << where << ": " << error_detail();
    const Rows found = check_consistent(again, rec, where);
    if (seed % 3 == 0) {
      EXPECT_EQ(found, all) << where << ": a kill keeps every record stored";
    } else {
      for (const auto& [recno, row] : synced) {
        auto it = found.find(recno);
        EXPECT_TRUE(it != found.end() && it->second == row) << where << ": synced " << recno;
      }
      for (const auto& [recno, row] : found) {
        // A record not synced may have reached the disk without its memo.
        Row bare = all[recno];
        bare.note.clear();
        EXPECT_TRUE(row == all[recno] || row == bare) << where << ": record " << recno;
      }
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace tmb::records::testing
