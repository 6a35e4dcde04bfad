// Random positioning over a key whose equal values run across many tree pages and over a key
// that leaves blank values out, with writes between the reads, compared at every step with a
// model of the key orders: each read's result, the current record, EOF and BOF.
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
using testing::Person;
using testing::person_decl;

using Entry = std::pair<std::string, uint64_t>;  // upper-cased name, record number

// Where the model stands: NEXT reads the first entry >= (value, lo), PREVIOUS the last
// <= (value, hi); or before the first, after the last, or unpositioned.
struct ModelPoint {
  // The kinds differ in what they let a read do: from kUnpositioned either direction starts at its
  // own end, from kBeforeFirst only NEXT finds an entry, from kAfterLast only PREVIOUS.
  enum Kind { kUnpositioned, kBeforeFirst, kAfterLast, kAt } kind = kUnpositioned;
  std::string value;
  uint64_t lo = 0, hi = 0;
  // Both bounds leave the entry itself out, so the next read moves off it: at record 7, lo is 8
  // and hi is 6. Record numbers start at 1, so hi does not wrap.
  void at(const Entry& e) { *this = {kAt, e.first, e.second + 1, e.second - 1}; }
};

// The record values that matter, upper-cased as the keys hold them; a blank tag is not keyed.
struct Values {
  std::string name, tag;
};

class OrderModel {
 public:
  static constexpr int kName = 0, kTag = 1;
  // Sorted by value, then record number, so equal names follow each other in record order.
  std::set<Entry> keys[2];
  std::map<uint64_t, Values> records;
  std::vector<uint64_t> free_slots;  // most recently deleted last
  uint64_t slots = 0;
  int order = kName;
  ModelPoint point;
  // 0 when there is no current record.
  uint64_t current = 0;
  bool eof = false, bof = false;

  std::set<Entry>& entries() { return keys[order]; }
  // Tests for anything but spaces, so an empty tag and one padded with spaces both count as blank.
  static bool keyed(int k, const Values& v) { return k == kName || v.tag.find_first_not_of(' ') != std::string::npos; }
  static const std::string& value(int k, const Values& v) { return k == kName ? v.name : v.tag; }

  // Moves the point only; current, eof and bof are left to the caller, which lets SKIP use it too.
  // The result points into the set and is good until that entry is erased.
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
          // With ADAMS in records 3 and 7 and the point at 3, lo is 4 and the bound lands on
          // record 7.
          auto it = entries().lower_bound({point.value, point.lo});
          if (it != entries().end()) found = &*it;
        } else {
          // The bound is the first entry past (value, hi), so the one before it is wanted. With
          // ADAMS in 3 and 7 and the point at 7, hi is 6, the bound is 7 and the result 3.
          auto it = entries().upper_bound({point.value, point.hi});
          if (it != entries().begin()) found = &*std::prev(it);
        }
        break;
    }
    // Running off an end is remembered: a second NEXT fails again, while PREVIOUS then gives the
    // last entry.
    if (found == nullptr) point.kind = forward ? ModelPoint::kAfterLast : ModelPoint::kBeforeFirst;
    else point.at(*found);
    return found;
  }

  // The result code of NEXT or PREVIOUS.
  int read(bool forward) {
    const Entry* e = step(forward);
    bool& end = forward ? eof : bof;
    // A read that finds nothing keeps the current record as it was.
    if (e == nullptr) {
      end = true;
      return kNoMoreRecords;
    }
    current = e->second;
    auto it = entries().find(*e);
    // The flag is already set by reading the last entry in that direction, before any read fails.
    // The other direction's flag is not touched.
    end = forward ? std::next(it) == entries().end() : it == entries().begin();
    return 0;
  }

  // A record read or written becomes current; the position moves to its entry, if it has one.
  void reached(uint64_t recno) {
    current = recno;
    // The record must exist, as operator[] would otherwise add an empty one to the model.
    const Values& v = records[recno];
    if (keyed(order, v)) point.at({value(order, v), recno});
    eof = bof = false;
  }

  // The old entries go first, so a changed name or tag leaves none behind; for a new record the
  // erase does nothing.
  void wrote(uint64_t recno, const Values& v) {
    erase(recno);
    records[recno] = v;
    for (int k = 0; k < 2; ++k)
      if (keyed(k, v)) keys[k].insert({value(k, v), recno});
    reached(recno);
  }

  // The point stays where it was. It holds a value and bounds, not an iterator, so reads go on
  // from the place of a deleted record.
  void erase(uint64_t recno) {
    auto it = records.find(recno);
    if (it == records.end()) return;
    // For a blank tag there is no such entry and the set's erase has no effect.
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
  // Seeded with the page size, so each case repeats the same steps on every run.
  std::mt19937 rng(page_size);
  // Six spellings of four key values: ADAMS and CLARK each get about a third of the records, some
  // 80 of the first 240.
  const char* names[] = {"adams", "ADAMS", "baker", "Clark", "CLARK", "dunn"};
  // Some match a name in either case, some fall between names, as CLARKE after CLARK, and some lie
  // before or after all of them.
  const char* positions[] = {"", "A", "ADAMS", "b", "BAKER", "CLARK", "CLARKE", "DUNN", "ZZZ", "m"};
  int32_t number = 0;
  int tags = 0;

  // Half the records have no tag; the others a tag no other record has, in either case.
  auto random_values = [&] {
    Values v{names[rng() % 6], ""};
    if (rng() % 2 == 0) {
      const int t = ++tags;
      // The count in base 26, lowest digit first: 1 gives "baa", 26 gives "aba". Tags repeat only
      // after 17576, more than the test can make.
      v.tag = {char('a' + t % 26), char('a' + t / 26 % 26), char('a' + t / 676 % 26)};
      if (rng() % 2 == 0) v.tag = upper(v.tag);
    }
    return v;
  };
  // Takes the values through the same Text sizes as put_value, so that entries and positions
  // compare alike.
  auto keyed_form = [](const Values& v) { return Values{upper(Text<6>(v.name).view()), upper(Text<3>(v.tag).view())}; };
  auto add = [&] {
    const Values v = random_values();
    fill(rec, v.name, ++number, v.tag, "");
    ASSERT_EQ(ADD(file), 0) << error_detail();
    uint64_t recno;
    // A new record takes the slot deleted last, and the file grows only when no slot is free.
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
  // The adds left a position on the last record; dropping it on both sides starts the walk
  // unpositioned.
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
      // The bounds take in every record number, so NEXT gives the first record with the value and
      // PREVIOUS the last. put_value also fills the buffer, so it must run before SET.
      m.point = {ModelPoint::kAt, put_value(v), 0, std::numeric_limits<uint64_t>::max()};
      SET(*keys[m.order], *keys[m.order]);
      m.eof = m.bof = false;
    } else if (op < 36) {
      // Runs from 0 to slots + 2, so it also names deleted slots and records that never existed.
      const int32_t n = static_cast<int32_t>(rng() % (m.slots + 3));
      std::string v = positions[rng() % 10];
      // Two times in three an existing record's own value is used, so that value and number often
      // name a real entry.
      if (rng() % 3 != 0 && m.records.count(uint64_t(n))) v = OrderModel::value(m.order, m.records[uint64_t(n)]);
      what = "SET(key, key, " + std::to_string(n) + ") at '" + v + "'";
      const std::string keyed = put_value(v);
      // Here both bounds include n: either direction gives that very entry if it exists, unlike
      // after a read.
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
      // A skip clears both flags and keeps the current record, even when it runs off the end, and
      // its code is still 0.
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
        // A failed GET drops the current record but leaves the position and the flags alone.
        m.current = 0;
        expect = kRecordNotFound;
      }
    } else if (op < 95) {
      what = "ADD";
      add();
    } else if (op < 97 && m.current != 0) {
      // With no current record, this and the DELETE branch are both passed over and the step ends
      // without checks.
      const Values v = random_values();
      what = "PUT " + v.name + "/" + v.tag + " over " + std::to_string(m.current);
      // Only these two fields are assigned; fill would replace the number and memo as well.
      rec.NAME = v.name;
      rec.TAG = v.tag;
      code = PUT(file);
      m.wrote(m.current, keyed_form(v));
    } else if (m.current != 0) {
      what = "DELETE " + std::to_string(m.current);
      code = DELETE(file);
      m.erase(m.current);
      m.free_slots.push_back(m.current);
      // Only the current record is dropped; the next NEXT or PREVIOUS goes on from the deleted
      // entry's place.
      m.current = 0;
    } else {
      continue;
    }
    walked += what + "; ";
    if (walked.size() > 600) walked.erase(0, walked.size() - 600);
    const std::string where = "page size " + std::to_string(page_size) + ", step " + std::to_string(step) +
                              " " + what + "\n  after ..." + walked;
    ASSERT_EQ(code, expect) << where << ": " << error_detail();
    ASSERT_EQ(uint64_t(POINTER(file)), m.current) << where;
    if (code == 0 && m.current != 0 && (what == "NEXT" || what == "PREVIOUS")) {
      ASSERT_EQ(upper(rec.NAME.view()), m.records[m.current].name) << where << ": the record read";
    }
    // An order with no entries is at both ends at once, whatever the flags say.
    ASSERT_EQ(EOF_(file), m.eof || m.entries().empty()) << where << ": EOF";
    ASSERT_EQ(BOF(file), m.bof || m.entries().empty()) << where << ": BOF";
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, PositioningWalk, ::testing::Values(256u, 512u, 4096u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return "page_" + std::to_string(i.param); });

}  // namespace
}  // namespace tmb::records
