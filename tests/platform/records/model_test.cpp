// Random operations against an in-memory model of the records and of what each key holds,
// compared at every step and checked by every key both ways, over a table of page sizes; and
// positioning walked at random against a model of the key orders.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>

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
using Entry = std::pair<std::string, uint64_t>;  // upper-cased name, record number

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
    ASSERT_EQ(error_code(), kNoMoreRecords) << where << ": " << error_detail();
    ASSERT_EQ(forward, want) << where << ": " << key_name << " forwards";
    SET(file.key(k));
    while (PREVIOUS(file) == 0)
      backward.insert(backward.begin(), static_cast<uint32_t>(POINTER(file)));
    ASSERT_EQ(backward, want) << where << ": " << key_name << " backwards";
  }
  for (const auto& [recno, m] : model.records) {
    ASSERT_EQ(GET(file, static_cast<int32_t>(recno)), 0)
        << where << ": record " << recno << " " << error_detail();
    ASSERT_EQ(row_of(rec), m.row) << where << ": record " << recno;
  }
}

Row random_row(std::mt19937& rng) {
  static const char* kNames[] = {"ADAMS", "adams", "Baker", "CLARK", "davis",
                                 "",      "EVANS", "fox",   "GREEN"};
  static const char* kTags[] = {"", "", "", "A", "b", "C", "dd", "EE", "f", "g", "H", "i", "jj"};
  Row r;
  r.name = kNames[rng() % std::size(kNames)];
  r.number = static_cast<int32_t>(rng() % 400) - 100;
  r.tag = kTags[rng() % std::size(kTags)];
  if (rng() % 3 != 0) {
    const std::size_t len = rng() % 40;
    for (std::size_t i = 0; i < len; ++i)
      r.note += static_cast<char>(i % 7 == 6 ? ' ' : 'a' + rng() % 26);
  }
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
  std::mt19937 rng(page_size * 7 + 1);
  const int kSteps = 3000;
  for (int step = 0; step < kSteps; ++step) {
    const std::string where =
        "page size " + std::to_string(page_size) + ", step " + std::to_string(step);
    const unsigned dice = rng() % 100;
    const bool have = !model.records.empty();
    auto pick = [&] {
      auto it = model.records.begin();
      std::advance(it, rng() % model.records.size());
      return it->first;
    };
    if (dice < 40 || !have) {
      const Row r = random_row(rng);
      const bool append = rng() % 8 == 0;
      to_buffer(r, rec);
      const int code = append ? APPEND(file) : ADD(file);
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
        case 0:
          r.name = random_row(rng).name;
          break;
        case 1:
          r.number = random_row(rng).number;
          break;
        case 2:
          r.tag = random_row(rng).tag;
          break;
        default:
          r.note = random_row(rng).note;
          break;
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
      ASSERT_EQ(code, model.build_finds_duplicates() ? kDuplicateKey : 0)
          << where << ": " << error_detail();
      model.build();
    } else if (dice < 96) {
      ASSERT_EQ(CLOSE(file), 0) << where << ": " << error_detail();
      ASSERT_EQ(OPEN(file), 0) << where << ": " << error_detail();
    } else {
      sync_written_files();
    }
    if (step % 250 == 0 || step == kSteps - 1) {
      check(file, rec, model, where);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, RandomModel, ::testing::Values(256u, 512u, 4096u),
                         [](const ::testing::TestParamInfo<uint32_t>& p) {
                           return "page" + std::to_string(p.param);
                         });

// Random positioning over a key whose equal values run across many tree pages and over a key
// that leaves blank values out, with writes between the reads, compared at every step with a
// model of the key orders: each read's result, the current record, EOF and BOF.

// Where the model stands: NEXT reads the first entry >= (value, lo), PREVIOUS the last
// <= (value, hi); or before the first, after the last, or unpositioned.
struct ModelPoint {
  enum Kind { kUnpositioned, kBeforeFirst, kAfterLast, kAt } kind = kUnpositioned;
  std::string value;
  uint64_t lo = 0, hi = 0;
  void at(const Entry& e) { *this = {kAt, e.first, e.second + 1, e.second - 1}; }
};

// The record values that matter, upper-cased as the keys hold them; a blank tag is not keyed.
struct Values {
  std::string name, tag;
};

class OrderModel {
 public:
  static constexpr int kName = 0, kTag = 1;
  std::set<Entry> keys[2];
  std::map<uint64_t, Values> records;
  std::vector<uint64_t> free_slots;  // most recently deleted last
  uint64_t slots = 0;
  int order = kName;
  ModelPoint point;
  uint64_t current = 0;
  bool eof = false, bof = false;

  std::set<Entry>& entries() { return keys[order]; }
  static bool keyed(int k, const Values& v) {
    return k == kName || v.tag.find_first_not_of(' ') != std::string::npos;
  }
  static const std::string& value(int k, const Values& v) { return k == kName ? v.name : v.tag; }

  const Entry* step(bool forward) {
    const Entry* found = nullptr;
    switch (point.kind) {
      case ModelPoint::kUnpositioned:
      case ModelPoint::kBeforeFirst:
      case ModelPoint::kAfterLast: {
        const bool from_start = point.kind == ModelPoint::kBeforeFirst ||
                                (point.kind == ModelPoint::kUnpositioned && forward);
        const bool from_end = point.kind == ModelPoint::kAfterLast ||
                              (point.kind == ModelPoint::kUnpositioned && !forward);
        if (forward && from_start && !entries().empty()) found = &*entries().begin();
        if (!forward && from_end && !entries().empty()) found = &*entries().rbegin();
        break;
      }
      case ModelPoint::kAt:
        if (forward) {
          auto it = entries().lower_bound({point.value, point.lo});
          if (it != entries().end()) found = &*it;
        } else {
          auto it = entries().upper_bound({point.value, point.hi});
          if (it != entries().begin()) found = &*std::prev(it);
        }
        break;
    }
    if (found == nullptr)
      point.kind = forward ? ModelPoint::kAfterLast : ModelPoint::kBeforeFirst;
    else
      point.at(*found);
    return found;
  }

  // The result code of NEXT or PREVIOUS.
  int read(bool forward) {
    const Entry* e = step(forward);
    bool& end = forward ? eof : bof;
    if (e == nullptr) {
      end = true;
      return kNoMoreRecords;
    }
    current = e->second;
    auto it = entries().find(*e);
    end = forward ? std::next(it) == entries().end() : it == entries().begin();
    return 0;
  }

  // A record read or written becomes current; the position moves to its entry, if it has one.
  void reached(uint64_t recno) {
    current = recno;
    const Values& v = records[recno];
    if (keyed(order, v)) point.at({value(order, v), recno});
    eof = bof = false;
  }

  void wrote(uint64_t recno, const Values& v) {
    erase(recno);
    records[recno] = v;
    for (int k = 0; k < 2; ++k)
      if (keyed(k, v)) keys[k].insert({value(k, v), recno});
    reached(recno);
  }

  void erase(uint64_t recno) {
    auto it = records.find(recno);
    if (it == records.end()) return;
    for (int k = 0; k < 2; ++k) keys[k].erase({value(k, it->second), recno});
    records.erase(it);
  }
};

class PositioningWalk : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PositioningWalk, FollowsTheModel) {
  const uint32_t page_size = GetParam();
  storage::MemoryStorage storage;
  Person rec;
  FileOptions options{&storage, {}};
  options.key_files.page_size = page_size;
  File file(person_decl(), rec.bytes(), options);
  ASSERT_EQ(CREATE(file), 0) << error_detail();
  Key* const keys[2] = {&file.key(testing::kNameKey), &file.key(testing::kTagKey)};
  OrderModel m;
  std::mt19937 rng(page_size);
  const char* names[] = {"adams", "ADAMS", "baker", "Clark", "CLARK", "dunn"};
  const char* positions[] = {"", "A", "ADAMS", "b", "BAKER", "CLARK", "CLARKE", "DUNN", "ZZZ", "m"};
  int32_t number = 0;
  int tags = 0;

  // Half the records have no tag; the others a tag no other record has, in either case.
  auto random_values = [&] {
    Values v{names[rng() % 6], ""};
    if (rng() % 2 == 0) {
      const int t = ++tags;
      v.tag = {char('a' + t % 26), char('a' + t / 26 % 26), char('a' + t / 676 % 26)};
      if (rng() % 2 == 0) v.tag = upper(v.tag);
    }
    return v;
  };
  auto keyed_form = [](const Values& v) {
    return Values{upper(Text<6>(v.name).view()), upper(Text<3>(v.tag).view())};
  };
  auto add = [&] {
    const Values v = random_values();
    fill(rec, v.name, ++number, v.tag, "");
    ASSERT_EQ(ADD(file), 0) << error_detail();
    uint64_t recno;
    if (!m.free_slots.empty()) {
      recno = m.free_slots.back();
      m.free_slots.pop_back();
    } else {
      recno = ++m.slots;
    }
    ASSERT_EQ(uint64_t(POINTER(file)), recno) << "slot taken by ADD";
    m.wrote(recno, keyed_form(v));
  };
  for (int i = 0; i < 240; ++i) add();
  SET(*keys[0]);
  m.point = {};
  m.eof = m.bof = false;

  // The buffer's value of the order's key, and the model's form of it.
  auto put_value = [&](const std::string& v) {
    if (m.order == OrderModel::kName) {
      rec.NAME = v;
      return upper(Text<6>(v).view());
    }
    rec.TAG = v;
    return upper(Text<3>(v).view());
  };

  std::string walked;
  for (int step = 0; step < 4000; ++step) {
    const unsigned op = rng() % 100;
    int code = 0, expect = 0;
    std::string what;
    if (op < 10) {
      m.order = rng() % 3 == 0 ? OrderModel::kTag : OrderModel::kName;
      what = m.order == OrderModel::kName ? "SET(name)" : "SET(tag)";
      SET(*keys[m.order]);
      m.point = {};
      m.eof = m.bof = false;
    } else if (op < 22) {
      const std::string v = positions[rng() % 10];
      what = "SET(key, key) at '" + v + "'";
      m.point = {ModelPoint::kAt, put_value(v), 0, std::numeric_limits<uint64_t>::max()};
      SET(*keys[m.order], *keys[m.order]);
      m.eof = m.bof = false;
    } else if (op < 36) {
      const int32_t n = static_cast<int32_t>(rng() % (m.slots + 3));
      std::string v = positions[rng() % 10];
      if (rng() % 3 != 0 && m.records.count(uint64_t(n)))
        v = OrderModel::value(m.order, m.records[uint64_t(n)]);
      what = "SET(key, key, " + std::to_string(n) + ") at '" + v + "'";
      const std::string keyed = put_value(v);
      m.point = {ModelPoint::kAt, keyed, uint64_t(n), uint64_t(n)};
      SET(*keys[m.order], *keys[m.order], n);
      m.eof = m.bof = false;
    } else if (op < 60) {
      what = "NEXT";
      code = NEXT(file);
      expect = m.read(true);
    } else if (op < 84) {
      what = "PREVIOUS";
      code = PREVIOUS(file);
      expect = m.read(false);
    } else if (op < 90) {
      const int32_t n = std::array{-2, -1, 1, 2}[rng() % 4];
      what = "SKIP " + std::to_string(n);
      code = SKIP(file, n);
      m.eof = m.bof = false;
      for (int i = 0; i < std::abs(n); ++i)
        if (m.step(n > 0) == nullptr) break;
    } else if (op < 93) {
      const int32_t n = static_cast<int32_t>(rng() % (m.slots + 2));
      what = "GET " + std::to_string(n);
      code = GET(file, n);
      if (m.records.count(uint64_t(n))) {
        m.reached(uint64_t(n));
      } else {
        m.current = 0;
        expect = kRecordNotFound;
      }
    } else if (op < 95) {
      what = "ADD";
      add();
    } else if (op < 97 && m.current != 0) {
      const Values v = random_values();
      what = "PUT " + v.name + "/" + v.tag + " over " + std::to_string(m.current);
      rec.NAME = v.name;
      rec.TAG = v.tag;
      code = PUT(file);
      m.wrote(m.current, keyed_form(v));
    } else if (m.current != 0) {
      what = "DELETE " + std::to_string(m.current);
      code = DELETE(file);
      m.erase(m.current);
      m.free_slots.push_back(m.current);
      m.current = 0;
    } else {
      continue;
    }
    walked += what + "; ";
    if (walked.size() > 600) walked.erase(0, walked.size() - 600);
    const std::string where = "page size " + std::to_string(page_size) + ", step " +
                              std::to_string(step) + " " + what + "\n  after ..." + walked;
    ASSERT_EQ(code, expect) << where << ": " << error_detail();
    ASSERT_EQ(uint64_t(POINTER(file)), m.current) << where;
    if (code == 0 && m.current != 0 && (what == "NEXT" || what == "PREVIOUS")) {
      ASSERT_EQ(upper(rec.NAME.view()), m.records[m.current].name) << where << ": the record read";
    }
    ASSERT_EQ(EOF_(file), m.eof || m.entries().empty()) << where << ": EOF";
    ASSERT_EQ(BOF(file), m.bof || m.entries().empty()) << where << ": BOF";
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, PositioningWalk, ::testing::Values(256u, 512u, 4096u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                           return "page_" + std::to_string(i.param);
                         });

}  // namespace
}  // namespace tmb::records
