// Random operations against an in-memory model of the records and of what each key holds,
// compared at every step and checked by every key both ways, over a table of page sizes.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::fill;
using testing::model_value;
using testing::Person;
using testing::person_decl;
using testing::Row;
using testing::row_of;
using testing::show;

// Applies one random sequence of adds, appends, rewrites, deletions, rebuilds, reopenings and
// syncs to a File and to a Model kept in standard containers. The Model predicts result codes and
// the slot a new record takes, and it changes only after the file's answer has matched the
// prediction. At intervals check() compares the whole contents: the order of each key in both
// directions, then the records by number. The random seed comes from the page size, so a failing
// run can be repeated.
constexpr std::size_t kKeys = 3;

struct ModelRecord {
  Row row;
  bool in_key[kKeys] = {};  // whether the key holds the record's entry
};

// The expected state of the file. Numbers run from 1 to slots, and each of them is either in
// records or in free_slots.
class Model {
 public:
  std::map<uint32_t, ModelRecord> records;
  std::vector<uint32_t> free_slots;  // most recently deleted last
  uint32_t slots = 0;

  bool unique(std::size_t k) const { return !person_decl().keys[k].duplicates; }

  // Another keyed record holding `r`'s value of a unique key (a changed key only for PUT).
  bool collides(const Row& r, uint32_t except, const ModelRecord* old) const {
    for (std::size_t k = 0; k < kKeys; ++k) {
      std::string v, ov;
      if (!unique(k) || !model_value(r, k, &v)) continue;
      // An unchanged value is not tested again: a record appended with a duplicate tag, and so
      // without an entry, can still have its note rewritten.
      if (old && model_value(old->row, k, &ov) && ov == v) continue;
      for (const auto& [recno, m] : records) {
        std::string w;
        // Only records with an entry collide, so an appended one does not until a rebuild or a
        // changed value enters it. ADD passes 0 as `except`, which excludes nobody because slots
        // start at 1.
        if (recno != except && m.in_key[k] && model_value(m.row, k, &w) && w == v) return true;
      }
    }
    return false;
  }

  // Last freed, first reused: if only 3 and then 7 were deleted, the next two records take 7 and
  // 3, and after that slots grows.
  uint32_t take_slot() {
    if (!free_slots.empty()) {
      const uint32_t r = free_slots.back();
      free_slots.pop_back();
      return r;
    }
    return ++slots;
  }

  void build() {
    for (std::size_t k = 0; k < kKeys; ++k) {
      std::set<std::string> seen;
      for (auto& [recno, m] : records) {
        std::string v;
        // The map runs by record number, so among records sharing a unique value the lowest gets
        // the entry. A record without a key value stops at the first test and never reaches
        // `seen`.
        m.in_key[k] = model_value(m.row, k, &v) && (!unique(k) || seen.insert(v).second);
      }
    }
  }

  bool build_finds_duplicates() const {
    for (std::size_t k = 0; k < kKeys; ++k) {
      std::set<std::string> seen;
      for (const auto& [recno, m] : records) {
        std::string v;
        if (unique(k) && model_value(m.row, k, &v) && !seen.insert(v).second) return true;
      }
    }
    return false;
  }

  std::vector<uint32_t> order(std::size_t k) const {
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (const auto& [recno, m] : records) {
      std::string v;
      if (m.in_key[k] && model_value(m.row, k, &v)) entries.emplace_back(v, recno);
    }
    // Pairs sort by value and then by record number, which is the order expected of records with
    // equal names.
    std::sort(entries.begin(), entries.end());
    std::vector<uint32_t> out;
    for (const auto& e : entries) out.push_back(e.second);
    return out;
  }
};

// A failed ASSERT leaves only this function, so the caller has to test HasFatalFailure() to stop
// the run.
void check(File& file, Person& rec, const Model& model, const std::string& where) {
  ASSERT_EQ(file.record_count(), model.records.size()) << where;
  for (std::size_t k = 0; k < kKeys; ++k) {
    const std::string key_name(person_decl().keys[k].name);
    const std::vector<uint32_t> want = model.order(k);
    std::vector<uint32_t> forward, backward;
    SET(file.key(k));
    while (NEXT(file) == 0) {
      const uint32_t r = static_cast<uint32_t>(POINTER(file));
      forward.push_back(r);
      auto it = model.records.find(r);
      ASSERT_TRUE(it != model.records.end() && it->second.row == row_of(rec))
          << where << ": " << key_name << " read record " << r << " as " << show(row_of(rec));
    }
    // NEXT ends the loop with any nonzero code; this tells the end of the key from a failed read.
    ASSERT_EQ(error_code(), kNoMoreRecords) << where << ": " << error_detail();
    ASSERT_EQ(forward, want) << where << ": " << key_name << " forwards";
    SET(file.key(k));
    while (PREVIOUS(file) == 0) backward.insert(backward.begin(), static_cast<uint32_t>(POINTER(file)));
    ASSERT_EQ(backward, want) << where << ": " << key_name << " backwards";
  }
  // A record may lack an entry in some or all keys and then not come up in the walks above, so
  // each is also fetched by number.
  for (const auto& [recno, m] : model.records) {
    ASSERT_EQ(GET(file, static_cast<int32_t>(recno)), 0) << where << ": record " << recno << " " << error_detail();
    ASSERT_EQ(row_of(rec), m.row) << where << ": record " << recno;
  }
}

// Draws from small sets so that values collide often: names that differ only in case, numbers from
// -100 to 299, and short tags, some of them blank.
Row random_row(std::mt19937& rng) {
  static const char* kNames[] = {"ADAMS", "adams", "Baker", "CLARK", "davis", "", "EVANS", "fox", "GREEN"};
  static const char* kTags[] = {"", "", "", "A", "b", "C", "dd", "EE", "f", "g", "H", "i", "jj"};
  Row r;
  r.name = kNames[rng() % std::size(kNames)];
  r.number = static_cast<int32_t>(rng() % 400) - 100;
  r.tag = kTags[rng() % std::size(kTags)];
  if (rng() % 3 != 0) {
    const std::size_t len = rng() % 40;
    for (std::size_t i = 0; i < len; ++i) r.note += static_cast<char>(i % 7 == 6 ? ' ' : 'a' + rng() % 26);
  }
  // Index 6 is a blank, so a note of 7 characters ends in one. The memo file does not keep
  // trailing blanks, and the model must hold the text as it will be read back.
  r.note = std::string(trim_right(r.note));
  return r;
}

void to_buffer(const Row& r, Person& p) { fill(p, r.name, r.number, r.tag, r.note); }

class RandomModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomModel, AgreesWithTheModel) {
  const uint32_t page_size = GetParam();
  storage::MemoryStorage storage;
  FileOptions options{&storage, {}};
  options.key_files.page_size = page_size;
  Person rec;
  File file(person_decl(), rec.bytes(), options);
  ASSERT_EQ(CREATE(file), 0) << error_detail();
  Model model;
  // Page size 256 gives seed 1793, and each page size runs through its own sequence.
  std::mt19937 rng(page_size * 7 + 1);
  const int kSteps = 3000;
  for (int step = 0; step < kSteps; ++step) {
    const std::string where = "page size " + std::to_string(page_size) + ", step " + std::to_string(step);
    const unsigned dice = rng() % 100;
    const bool have = !model.records.empty();
    auto pick = [&] {
      auto it = model.records.begin();
      std::advance(it, rng() % model.records.size());
      return it->first;
    };
    // An empty model forces an add, since pick() would otherwise take a remainder by zero.
    if (dice < 40 || !have) {
      const Row r = random_row(rng);
      const bool append = rng() % 8 == 0;
      to_buffer(r, rec);
      const int code = append ? APPEND(file) : ADD(file);
      // APPEND makes no key entries and so refuses no duplicate. A refused ADD takes no slot,
      // which is why the model is left alone.
      if (!append && model.collides(r, 0, nullptr)) {
        ASSERT_EQ(code, kDuplicateKey) << where << " adding " << show(r);
        continue;
      }
      ASSERT_EQ(code, 0) << where << " adding " << show(r) << ": " << error_detail();
      const uint32_t recno = model.take_slot();
      ASSERT_EQ(static_cast<uint32_t>(POINTER(file)), recno) << where << ": slot taken";
      ModelRecord m{r, {}};
      for (std::size_t k = 0; k < kKeys; ++k) {
        std::string v;
        m.in_key[k] = !append && model_value(r, k, &v);
      }
      model.records[recno] = m;
    } else if (dice < 65) {
      const uint32_t recno = pick();
      ASSERT_EQ(GET(file, static_cast<int32_t>(recno)), 0) << where;
      Row r = model.records[recno].row;
      switch (rng() % 4) {
        case 0: r.name = random_row(rng).name; break;
        case 1: r.number = random_row(rng).number; break;
        case 2: r.tag = random_row(rng).tag; break;
        default: r.note = random_row(rng).note; break;
      }
      to_buffer(r, rec);
      ModelRecord& old = model.records[recno];
      const int code = PUT(file);
      if (model.collides(r, recno, &old)) {
        ASSERT_EQ(code, kDuplicateKey) << where << " putting " << show(r);
        continue;
      }
      ASSERT_EQ(code, 0) << where << " putting " << show(r) << ": " << error_detail();
      for (std::size_t k = 0; k < kKeys; ++k) {
        std::string v, ov;
        const bool keyed = model_value(r, k, &v);
        const bool was = model_value(old.row, k, &ov);
        // An entry changes only along with its key value. Rewriting the note of an appended record
        // leaves it unkeyed, while giving it a new tag enters it under the tag key alone.
        if (keyed != was || v != ov) old.in_key[k] = keyed;
      }
      old.row = r;
    } else if (dice < 88) {
      const uint32_t recno = pick();
      ASSERT_EQ(GET(file, static_cast<int32_t>(recno)), 0) << where;
      ASSERT_EQ(DELETE(file), 0) << where << ": " << error_detail();
      model.records.erase(recno);
      model.free_slots.push_back(recno);
    } else if (dice < 91) {
      const int code = BUILD(file);
      // With duplicates BUILD returns an error yet still keys the other records, so the model is
      // rebuilt in both cases.
      ASSERT_EQ(code, model.build_finds_duplicates() ? kDuplicateKey : 0) << where << ": " << error_detail();
      model.build();
    } else if (dice < 96) {
      // The model stays as it is: the order of the free slots and the missing entries of appended
      // records have to survive the reopening.
      ASSERT_EQ(CLOSE(file), 0) << where << ": " << error_detail();
      ASSERT_EQ(OPEN(file), 0) << where << ": " << error_detail();
    } else {
      sync_written_files();
    }
    // Full comparisons are costly, so they fall on steps 0, 250 and so on up to 2750, and on the
    // last, 2999.
    if (step % 250 == 0 || step == kSteps - 1) {
      check(file, rec, model, where);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, RandomModel, ::testing::Values(256u, 512u, 4096u),
                         [](const ::testing::TestParamInfo<uint32_t>& p) { return "page" + std::to_string(p.param); });

}  // namespace
}  // namespace tmb::records
