// Failing storage calls and power cuts: after either, the files open and agree with each
// other, and an operation either fully happened or not at all.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "records_fixture.h"

namespace tmb::records {
namespace {

using storage::FaultStorage;
using storage::MemoryStorage;
using testing::check_consistent;
using testing::fill;
using testing::Person;
using testing::person_decl;
using testing::person_decl_duplicates;
using testing::Row;
using testing::row_of;
using testing::show;

using Rows = std::map<uint32_t, Row>;

// Used in failure messages only.
std::string describe(const Rows& rows) {
  std::string s;
  for (const auto& [recno, r] : rows) s += std::to_string(recno) + show(r) + " ";
  return s;
}

// Pages this small make a few records enough to spread a key over several of them.
FileOptions small_pages(storage::Storage* s) {
  FileOptions o{s, {}};
  o.key_files.page_size = 256;
  return o;
}

// A cache of a few pages, so that reads and changes of the keys read pages and can fail half
// way.
FileOptions few_cached_pages(storage::Storage* s) {
  FileOptions o = small_pages(s);
  o.key_files.cache_bytes = 4 * 256;
  return o;
}

// Twelve records, of which 9 and then 4 were deleted: the next new record takes slot 4;
// then `more` records with blank tags and memos.
Rows make_base(MemoryStorage& mem, int more = 0, const FileDecl& decl = person_decl()) {
  Person rec;
  File file(decl, rec.bytes(), small_pages(&mem));
  EXPECT_EQ(CREATE(file), 0);
  Rows rows;
  for (uint32_t i = 1; i <= 12; ++i) {
    fill(rec, "NAME" + std::to_string(i % 4), static_cast<int32_t>(i * 10),
         i % 3 ? "T" + std::to_string(i) : "", i % 2 ? "memo of " + std::to_string(i) : "");
    EXPECT_EQ(ADD(file), 0) << error_detail();
    rows[i] = row_of(rec);
  }
  for (int i = 0; i < more; ++i) {
    fill(rec, "MORE" + std::to_string(i % 9), 2000 + i, "", "");
    EXPECT_EQ(ADD(file), 0) << error_detail();
    rows[static_cast<uint32_t>(POINTER(file))] = row_of(rec);
  }
  for (int32_t r : {9, 4}) {
    EXPECT_EQ(GET(file, r), 0);
    EXPECT_EQ(DELETE(file), 0);
    rows.erase(static_cast<uint32_t>(r));
  }
  EXPECT_EQ(CLOSE(file), 0);
  return rows;
}

// Four ADDs: two fill the base's free slots, two go at the end, where a file whose keys all
// take duplicates keeps their entries back.
void add_four(File& f, Person& rec, Rows* rows) {
  for (int i = 1; i <= 4; ++i) {
    fill(rec, "KEPT" + std::to_string(i % 2), 3000 + i, "K" + std::to_string(i),
         i % 2 ? "kept memo" : "");
    EXPECT_EQ(ADD(f), 0) << error_detail();
    (*rows)[static_cast<uint32_t>(POINTER(f))] = row_of(rec);
  }
  if (&f.decl() == &person_decl_duplicates()) {
    EXPECT_EQ(f.records_kept_back(), 2u);
  }
}

// The two functions share the open file and its record buffer, so a record that prepare reads is
// the one run changes.
struct Operation {
  const char* name;
  // Runs before the failures start; may change the rows of the base.
  std::function<void(File&, Person&, Rows*)> prepare;
  // Runs the operation on an open file and gives the rows it must leave when it succeeds.
  std::function<int(File&, Person&, Rows*)> run;
};

const Operation kOperations[] = {
    {"ADD", nullptr,
     [](File& f, Person& rec, Rows* rows) {
       fill(rec, "NEWNAME", 999, "NEW", "a new memo that is long enough to need two blocks");
       (*rows)[4] = row_of(rec);
       return ADD(f);
     }},
    {"ADD at the end",
     [](File& f, Person& rec, Rows* rows) {
       // These two adds use up slots 9 and 4, so the add under test has to extend the file.
       fill(rec, "NEW1", 991, "N1", "first");
       EXPECT_EQ(ADD(f), 0);
       (*rows)[4] = row_of(rec);
       fill(rec, "NEW2", 992, "N2", "second");
       EXPECT_EQ(ADD(f), 0);
       (*rows)[9] = row_of(rec);
     },
     [](File& f, Person& rec, Rows* rows) {
       fill(rec, "NEW3", 993, "N3", "third, at the end");
       (*rows)[13] = row_of(rec);
       return ADD(f);
     }},
    {"APPEND", nullptr,
     [](File& f, Person& rec, Rows* rows) {
       fill(rec, "APPENDED", 555, "", "appended memo");
       (*rows)[4] = row_of(rec);
       return APPEND(f);
     }},
    {"PUT of keys and memo", [](File& f, Person&, Rows*) { EXPECT_EQ(GET(f, 5), 0); },
     [](File& f, Person& rec, Rows* rows) {
       fill(rec, "CHANGED", 5000, "CH", "the memo rewritten");
       (*rows)[5] = row_of(rec);
       return PUT(f);
     }},
    {"PUT of the memo only", [](File& f, Person&, Rows*) { EXPECT_EQ(GET(f, 7), 0); },
     [](File& f, Person& rec, Rows* rows) {
       rec.NOTE = "only the memo changes";
       (*rows)[7] = row_of(rec);
       return PUT(f);
     }},
    {"PUT of keys, the memo as it was", [](File& f, Person&, Rows*) { EXPECT_EQ(GET(f, 7), 0); },
     [](File& f, Person& rec, Rows* rows) {
       rec.NAME = "KEPT";
       rec.NUMBER = 7007;
       (*rows)[7] = row_of(rec);
       return PUT(f);
     }},
    {"PUT emptying the memo", [](File& f, Person&, Rows*) { EXPECT_EQ(GET(f, 7), 0); },
     [](File& f, Person& rec, Rows* rows) {
       rec.NOTE = "";
       (*rows)[7] = row_of(rec);
       return PUT(f);
     }},
    {"DELETE", [](File& f, Person&, Rows*) { EXPECT_EQ(GET(f, 3), 0); },
     [](File& f, Person&, Rows* rows) {
       rows->erase(3);
       return DELETE(f);
     }},
    {"BUILD", nullptr, [](File& f, Person&, Rows*) { return BUILD(f); }},
    {"CLOSE", nullptr, [](File& f, Person&, Rows*) { return CLOSE(f); }},
    // Each of these puts the entries kept back into the trees first, where the failure falls.
    {"GET by key after ADDs kept back", add_four,
     [](File& f, Person& rec, Rows*) {
       fill(rec, "KEPT0", 0);
       return GET(f, f.key(testing::kNameKey));
     }},
    {"NEXT in key order after ADDs kept back", add_four,
     [](File& f, Person&, Rows*) {
       SET(f.key(testing::kTagKey));
       return NEXT(f);
     }},
    {"DUPLICATE after ADDs kept back", add_four,
     [](File& f, Person& rec, Rows*) {
       fill(rec, "KEPT1", 0);
       (void)DUPLICATE(f.key(testing::kNameKey));
       return error_code();
     }},
    {"PUT after ADDs kept back",
     [](File& f, Person& rec, Rows* rows) {
       add_four(f, rec, rows);
       EXPECT_EQ(GET(f, POINTER(f)), 0);
     },
     [](File& f, Person& rec, Rows* rows) {
       rec.NAME = "PUTNEW";
       (*rows)[static_cast<uint32_t>(POINTER(f))] = row_of(rec);
       return PUT(f);
     }},
    {"DELETE after ADDs kept back",
     [](File& f, Person& rec, Rows* rows) {
       add_four(f, rec, rows);
       EXPECT_EQ(GET(f, POINTER(f)), 0);
     },
     [](File& f, Person&, Rows* rows) {
       rows->erase(static_cast<uint32_t>(POINTER(f)));
       return DELETE(f);
     }},
    {"ADD after an APPEND and ADDs kept back",
     [](File& f, Person& rec, Rows* rows) {
       add_four(f, rec, rows);
       fill(rec, "APPENDED", 556, "", "");
       EXPECT_EQ(APPEND(f), 0);
       (*rows)[static_cast<uint32_t>(POINTER(f))] = row_of(rec);
     },
     [](File& f, Person& rec, Rows* rows) {
       fill(rec, "LAST", 994, "LA", "");
       (*rows)[static_cast<uint32_t>(POINTER(f)) + 1] = row_of(rec);
       return ADD(f);
     }},
    {"BUILD after ADDs kept back", add_four, [](File& f, Person&, Rows*) { return BUILD(f); }},
    {"CLOSE after ADDs kept back", add_four, [](File& f, Person&, Rows*) { return CLOSE(f); }},
};

bool appends(const Operation& op) {
  return std::string(op.name).find("APPEND") != std::string::npos;
}

struct FaultCase {
  bool for_good;
  bool killed;      // the process ends after the failure instead of closing the file
  bool views;       // the storage offers its writing and reading views
  bool duplicates;  // every key takes duplicates
};

class FailNthCall : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FailNthCall, OperationHappensWhollyOrNotAtAll) {
  const FaultCase fc = GetParam();
  for (const Operation& op : kOperations) {
    bool fired = true;
    for (uint64_t n = 1; fired && n < 400; ++n) {
      const std::string where = std::string(op.name) + ", call " + std::to_string(n) +
                                (fc.for_good ? " failing for good" : " failing once") +
                                (fc.killed ? ", then killed" : ", then closed") +
                                (fc.views ? ", views" : "") +
                                (fc.duplicates ? ", keys taking duplicates" : "");
      const FileDecl& decl = fc.duplicates ? person_decl_duplicates() : person_decl();
      MemoryStorage mem;
      Rows before = make_base(mem, 0, decl);
      FaultStorage faults(mem);
      faults.set_views(fc.views);
      int code;
      Rows after;
      {
        Person rec;
        File file(decl, rec.bytes(), small_pages(&faults));
        ASSERT_EQ(OPEN(file), 0) << where;
        if (op.prepare) op.prepare(file, rec, &before);
        after = before;
        faults.fail_at(n, n % 2 ? kDiskFull : kIoError, fc.for_good);
        code = op.run(file, rec, &after);
        fired = faults.fault_fired();
        faults.clear_fault();
        EXPECT_TRUE(code == 0 || code == kDiskFull || code == kIoError)
            << where << ": code " << code << " " << error_detail();
        if (fired && code != 0) {
          EXPECT_EQ(code, n % 2 ? kDiskFull : kIoError) << where << ": " << error_detail();
        }
        if (fc.killed) {
          faults.kill();
        } else {
          (void)CLOSE(file);
        }
      }
      Person rec;
      File again(decl, rec.bytes(), small_pages(&mem));
      ASSERT_EQ(OPEN(again), 0) << where << ": " << error_detail();
      if (appends(op)) {
        ASSERT_EQ(BUILD(again), 0) << where;
      }
      const Rows found = check_consistent(again, rec, where);
      if (code == 0) {
        EXPECT_EQ(found, after) << where << "\n  found " << describe(found) << "\n  wanted "
                                << describe(after);
      } else if (!fc.for_good) {
        EXPECT_EQ(found, before) << where << "\n  found " << describe(found) << "\n  wanted "
                                 << describe(before);
      } else {
        EXPECT_TRUE(found == before || found == after) << where << "\n  found " << describe(found);
      }
      if (HasFailure()) return;
    }
    EXPECT_FALSE(fired) << op.name << ": never ran without failing";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailNthCall,
    ::testing::Values(FaultCase{false, false, false, false}, FaultCase{false, true, false, false},
                      FaultCase{true, false, false, false}, FaultCase{true, true, false, false},
                      FaultCase{false, false, true, false}, FaultCase{false, true, true, false},
                      FaultCase{true, false, true, false}, FaultCase{true, true, true, false},
                      FaultCase{false, false, false, true}, FaultCase{false, true, false, true},
                      FaultCase{true, false, false, true}, FaultCase{true, true, false, true},
                      FaultCase{false, false, true, true}, FaultCase{false, true, true, true},
                      FaultCase{true, false, true, true}, FaultCase{true, true, true, true}),
    [](const ::testing::TestParamInfo<FaultCase>& p) {
      return std::string(p.param.for_good ? "ForGood" : "Once") +
             (p.param.killed ? "Killed" : "Closed") + (p.param.views ? "Views" : "") +
             (p.param.duplicates ? "Duplicates" : "");
    });

// A failure that does not last leaves a file the session goes on with, keys and all.
TEST(TransientFailure, SessionGoesOn) {
  for (const FileDecl* decl : {&person_decl(), &person_decl_duplicates()})
    for (const Operation& op : kOperations) {
      // (The base here has more records than the end of these operations expects.)
      if (std::string(op.name).starts_with("CLOSE") || appends(op) ||
          std::string(op.name) == "ADD at the end")
        continue;
      bool fired = true;
      for (uint64_t n = 1; fired && n < 400; ++n) {
        const std::string where = std::string(op.name) + ", call " + std::to_string(n) +
                                  " failing once" +
                                  (decl == &person_decl() ? "" : ", keys taking duplicates");
        MemoryStorage mem;
        Rows before = make_base(mem, 300, *decl);
        FaultStorage faults(mem);
        Person rec;
        File file(*decl, rec.bytes(), few_cached_pages(&faults));
        ASSERT_EQ(OPEN(file), 0) << where;
        if (op.prepare) op.prepare(file, rec, &before);
        Rows after = before;
        faults.fail_at(n, kIoError, false);
        const int code = op.run(file, rec, &after);
        fired = faults.fault_fired();
        faults.clear_fault();
        Rows now = code == 0 ? after : before;
        // Keys a failed rebuild left half built wait for the next one.
        if (std::string(op.name).starts_with("BUILD") && code != 0) {
          ASSERT_EQ(BUILD(file), 0) << where << ": " << error_detail();
        }
        fill(rec, "LATER", 4242, "LT", "added after the failure");
        ASSERT_EQ(ADD(file), 0) << where << ": " << error_detail();
        now[static_cast<uint32_t>(POINTER(file))] = row_of(rec);
        testing::check_keys(file, rec, now, where + ", in the same session");
        for (const auto& [recno, row] : now) {
          ASSERT_EQ(GET(file, static_cast<int32_t>(recno)), 0) << where << ": record " << recno;
          EXPECT_EQ(row_of(rec), row) << where << ": record " << recno;
        }
        if (HasFailure()) return;
      }
    }
}

// A read looks one entry on to know whether it read the last. After a change or a read that
// failed, the next read finds what the keys now hold, or reports the failure that left them
// broken; it never gives a record the keys do not lead to.
TEST(ReadAfterFailure, FindsWhatTheKeysHold) {
  enum Then { kNext, kNone };  // after success: the record after X, or none
  struct Change {
    const char* name;
    std::function<int(File&, Person&)> run;  // on X, the record just read
    Then then;
  };
  const Change changes[] = {
      {"PUT moving X to the end",
       [](File& f, Person& rec) {
         rec.NAME = "ZZZZZZ";
         return PUT(f);
       },
       kNone},
      {"DELETE of X", [](File& f, Person&) { return DELETE(f); }, kNext},
      {"BUILD", [](File& f, Person&) { return BUILD(f); }, kNext},
      // X's successor is read when this succeeds; the NEXT after it reads the one after that.
      {"NEXT", [](File& f, Person&) { return NEXT(f); }, kNext},
  };
  for (const FileDecl* decl : {&person_decl(), &person_decl_duplicates()})
    for (const Change& change : changes)
      for (bool for_good : {false, true}) {
        bool fired = true;
        for (uint64_t n = 1; fired && n < 600; ++n) {
          const std::string where = std::string(change.name) + ", call " + std::to_string(n) +
                                    (for_good ? " failing for good" : " failing once") +
                                    (decl == &person_decl() ? "" : ", keys taking duplicates");
          MemoryStorage mem;
          Rows before = make_base(mem, 300, *decl);
          FaultStorage faults(mem);
          Person rec;
          File file(*decl, rec.bytes(), few_cached_pages(&faults));
          ASSERT_EQ(OPEN(file), 0) << where;
          std::vector<int32_t> order;
          SET(file.key(testing::kNameKey));
          while (NEXT(file) == 0) order.push_back(POINTER(file));
          ASSERT_GE(order.size(), 4u);
          SET(file.key(testing::kNameKey));
          ASSERT_EQ(NEXT(file), 0);
          ASSERT_EQ(NEXT(file), 0);
          ASSERT_EQ(POINTER(file), order[1]) << where;
          faults.fail_at(n, kIoError, for_good);
          const int code = change.run(file, rec);
          fired = faults.fault_fired();
          faults.clear_fault();
          const bool is_next = std::string(change.name) == "NEXT";
          const int read = NEXT(file);
          if (code == 0) {
            if (change.then == kNone) {
              EXPECT_EQ(read, kNoMoreRecords) << where << ": " << error_detail();
            } else {
              ASSERT_EQ(read, 0) << where << ": " << error_detail();
              EXPECT_EQ(POINTER(file), order[is_next ? 3 : 2]) << where;
            }
          } else if (read == 0) {
            // A read that failed may have passed its record by.
            const int32_t got = POINTER(file);
            EXPECT_TRUE(got == order[2] || (is_next && got == order[3]))
                << where << ": read record " << got << " after the failure";
          } else {
            // The storage works again: only keys that a failure left broken fail the read,
            // before it reads anything.
            EXPECT_EQ(read, kFileDamaged) << where << ": " << error_detail();
            EXPECT_EQ(POINTER(file), order[1]) << where << ": the current record";
          }
          if (read == 0) {
            auto it = before.find(static_cast<uint32_t>(POINTER(file)));
            ASSERT_TRUE(it != before.end()) << where;
            EXPECT_EQ(row_of(rec), it->second) << where;
          }
          if (HasFailure()) return;
        }
        EXPECT_FALSE(fired) << change.name << ": never ran without failing";
      }
}

TEST(PutWrites, OnlyKeysWhoseValuesChanged) {
  MemoryStorage mem;
  make_base(mem);
  // No fault is set here; this storage serves to count the writes to each file.
  FaultStorage watch(mem);
  Person rec;
  File file(person_decl(), rec.bytes(), small_pages(&watch));
  ASSERT_EQ(OPEN(file), 0);
  ASSERT_EQ(GET(file, 5), 0);
  // Each case starts from what the one before wrote. Record 5 is NAME1, so "name1" changes its
  // letters but not its upper-cased key value.
  const struct {
    const char* change;
    std::function<void(Person&)> apply;
    std::size_t k01, k02, k03;  // writes to each key file expected: 0 or some
  } cases[] = {
      {"memo only", [](Person& p) { p.NOTE = "another memo"; }, 0, 0, 0},
      {"number only", [](Person& p) { p.NUMBER = 777; }, 0, 1, 0},
      {"name in another case only", [](Person& p) { p.NAME = "name1"; }, 0, 0, 0},
      {"tag", [](Person& p) { p.TAG = "ZZ"; }, 0, 0, 1},
      {"name", [](Person& p) { p.NAME = "OTHER"; }, 1, 0, 0},
  };
  for (const auto& c : cases) {
    // Syncing the data and each key file first clears the counts, so that only writes of this case
    // are seen.
    sync_written_files();
    for (std::size_t k = 0; k < 3; ++k) ASSERT_TRUE(file.key_file(k)->sync().ok());
    ASSERT_EQ(GET(file, 5), 0);
    c.apply(rec);
    ASSERT_EQ(PUT(file), 0) << c.change << ": " << error_detail();
    // Key pages reach the disk when they leave the cache or the file closes: bring them out
    // now to see which keys the rewrite changed.
    for (std::size_t k = 0; k < 3; ++k) ASSERT_TRUE(file.key_file(k)->flush().ok());
    // The flush writes pages without syncing them, so they still count here. How many there are
    // does not matter, only whether there were some.
    EXPECT_EQ(watch.unsynced_writes("PEOPLE.K01") > 0, c.k01 > 0) << c.change;
    EXPECT_EQ(watch.unsynced_writes("PEOPLE.K02") > 0, c.k02 > 0) << c.change;
    EXPECT_EQ(watch.unsynced_writes("PEOPLE.K03") > 0, c.k03 > 0) << c.change;
  }
}

// A power cut keeps any subset of the writes since the last sync: every record synced before
// it survives with its memo, the others are in one of the states they had, and the keys agree.
TEST(PowerCut, SyncedRecordsSurviveAndKeysAgree) {
  uint32_t cut_with_entries_kept = 0;
  for (uint32_t run = 0; run < 750; ++run) {
    const uint32_t seed = run % 150 + 1;
    const bool views = run >= 600 || run % 300 >= 150;
    const bool duplicates = run >= 300 && run < 600;
    // Then half the rewrites keep their memo as it was.
    const bool keep_memos = run >= 600;
    const FileDecl& decl = duplicates ? person_decl_duplicates() : person_decl();
    const std::string where = "seed " + std::to_string(seed) + (views ? ", views" : "") +
                              (duplicates ? ", keys taking duplicates" : "") +
                              (keep_memos ? ", memos kept" : "");
    std::mt19937 rng(seed);
    MemoryStorage mem;
    FaultStorage faults(mem);
    faults.set_views(views);
    Rows synced;
    std::map<uint32_t, std::vector<Row>> versions;
    {
      Person rec;
      File file(decl, rec.bytes(), small_pages(&faults));
      ASSERT_EQ(CREATE(file), 0);
      Rows rows;
      auto random_ops = [&](int count, bool remember) {
        for (int i = 0; i < count; ++i) {
          const unsigned dice = rng() % 10;
          if (dice < 5 || rows.empty()) {
            fill(rec, "N" + std::to_string(rng() % 20), static_cast<int32_t>(rng() % 1000),
                 rng() % 2 ? "" : "T" + std::to_string(rng() % 50),
                 rng() % 3 ? "memo " + std::to_string(rng()) : "");
            const int code = dice == 4 ? APPEND(file) : ADD(file);
            if (code == kDuplicateKey) continue;
            ASSERT_EQ(code, 0) << where << ": " << error_detail();
            rows[static_cast<uint32_t>(POINTER(file))] = row_of(rec);
            if (remember) versions[static_cast<uint32_t>(POINTER(file))].push_back(row_of(rec));
          } else {
            auto it = rows.begin();
            std::advance(it, rng() % rows.size());
            const uint32_t recno = it->first;
            ASSERT_EQ(GET(file, static_cast<int32_t>(recno)), 0) << where;
            if (dice < 8) {
              if (!keep_memos || rng() % 2) rec.NOTE = "changed " + std::to_string(rng());
              if (rng() % 2) rec.NAME = "M" + std::to_string(rng() % 20);
              const int code = PUT(file);
              if (code == kDuplicateKey) continue;
              ASSERT_EQ(code, 0) << where << ": " << error_detail();
              rows[recno] = row_of(rec);
              if (remember) versions[recno].push_back(row_of(rec));
            } else {
              ASSERT_EQ(DELETE(file), 0) << where << ": " << error_detail();
              rows.erase(recno);
              if (remember) versions[recno].push_back(Row{"<deleted>", "", "", 0});
            }
          }
        }
      };
      random_ops(20 + static_cast<int>(rng() % 20), false);
      if (seed % 3 == 0) {
        ASSERT_EQ(CLOSE(file), 0);
        ASSERT_EQ(OPEN(file), 0);
      }
      sync_written_files();
      synced = rows;
      random_ops(1 + static_cast<int>(rng() % 25), true);
      const unsigned keep_percent = (seed % 5) * 25;
      if (file.records_kept_back() > 0) ++cut_with_entries_kept;
      faults.power_cut([&](const std::string&, std::size_t) { return rng() % 100 < keep_percent; });
    }
    Person rec;
    File again(decl, rec.bytes(), small_pages(&mem));
    ASSERT_EQ(OPEN(again), 0) << where << ": " << error_detail();
    const Rows found = check_consistent(again, rec, where);
    for (const auto& [recno, row] : synced) {
      if (versions.count(recno)) continue;
      auto it = found.find(recno);
      ASSERT_TRUE(it != found.end() && it->second == row)
          << where << ": synced record " << recno << " " << show(row) << " lost";
    }
    for (const auto& [recno, row] : found) {
      if (!versions.count(recno)) {
        EXPECT_TRUE(synced.count(recno)) << where << ": record " << recno << " from nowhere";
        continue;
      }
      // A record written since the sync may have reached the disk without its memo.
      std::vector<Row> allowed = versions[recno];
      for (Row r : versions[recno]) {
        r.note.clear();
        allowed.push_back(r);
      }
      if (synced.count(recno)) allowed.push_back(synced[recno]);
      EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), row) != allowed.end())
          << where << ": record " << recno << " holds " << show(row) << ", synced "
          << (synced.count(recno) ? show(synced[recno]) : "none") << ", then "
          << ::testing::PrintToString(versions[recno]);
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(cut_with_entries_kept, 0u) << "cuts while ADDs kept their key entries back";
}

}  // namespace
}  // namespace tmb::records
