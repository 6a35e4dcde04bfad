// Random positioning over a key whose equal values run across many tree pages, with writes
// between the reads, compared at every step with a model of the key order: each read's
// result, the current record, EOF and BOF.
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
  enum Kind { kUnpositioned, kBeforeFirst, kAfterLast, kAt } kind = kUnpositioned;
  std::string value;
  uint64_t lo = 0, hi = 0;
  void at(const Entry& e) { *this = {kAt, e.first, e.second + 1, e.second - 1}; }
};

class OrderModel {
 public:
  std::set<Entry> entries;
  std::map<uint64_t, std::string> names;  // record number -> upper-cased name
  std::vector<uint64_t> free_slots;       // most recently deleted last
  uint64_t slots = 0;
  ModelPoint point;
  uint64_t current = 0;
  bool eof = false, bof = false;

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
        if (forward && from_start && !entries.empty()) found = &*entries.begin();
        if (!forward && from_end && !entries.empty()) found = &*entries.rbegin();
        break;
      }
      case ModelPoint::kAt:
        if (forward) {
          auto it = entries.lower_bound({point.value, point.lo});
          if (it != entries.end()) found = &*it;
        } else {
          auto it = entries.upper_bound({point.value, point.hi});
          if (it != entries.begin()) found = &*std::prev(it);
        }
        break;
    }
    if (found == nullptr) point.kind = forward ? ModelPoint::kAfterLast : ModelPoint::kBeforeFirst;
    else point.at(*found);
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
    auto it = entries.find(*e);
    end = forward ? std::next(it) == entries.end() : it == entries.begin();
    return 0;
  }

  void wrote(uint64_t recno, const std::string& name) {
    if (names.count(recno)) entries.erase({names[recno], recno});
    names[recno] = name;
    entries.insert({name, recno});
    current = recno;
    point.at({name, recno});
    eof = bof = false;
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
  Key& name_key = file.key(testing::kNameKey);
  OrderModel m;
  std::mt19937 rng(page_size);
  const char* names[] = {"adams", "ADAMS", "baker", "Clark", "CLARK", "dunn"};
  const char* positions[] = {"", "A", "ADAMS", "b", "BAKER", "CLARK", "CLARKE", "DUNN", "ZZZ"};
  int32_t number = 0;

  auto add = [&](const std::string& name) {
    fill(rec, name, ++number, "", "");
    ASSERT_EQ(ADD(file), 0) << error_detail();
    uint64_t recno;
    if (!m.free_slots.empty()) {
      recno = m.free_slots.back();
      m.free_slots.pop_back();
    } else {
      recno = ++m.slots;
    }
    ASSERT_EQ(uint64_t(POINTER(file)), recno) << "slot taken by ADD";
    m.wrote(recno, upper(Text<6>(name).view()));
  };
  for (int i = 0; i < 240; ++i) add(names[rng() % 6]);
  SET(name_key);
  m.point = {};
  m.eof = m.bof = false;

  std::string walked;
  for (int step = 0; step < 3000; ++step) {
    const unsigned op = rng() % 100;
    int code = 0, expect = 0;
    std::string what;
    if (op < 10) {
      what = "SET(key)";
      SET(name_key);
      m.point = {};
      m.eof = m.bof = false;
    } else if (op < 22) {
      const std::string v = positions[rng() % 9];
      what = "SET(key, key) at '" + v + "'";
      rec.NAME = v;
      SET(name_key, name_key);
      m.point = {ModelPoint::kAt, upper(Text<6>(v).view()), 0, std::numeric_limits<uint64_t>::max()};
      m.eof = m.bof = false;
    } else if (op < 36) {
      const int32_t n = static_cast<int32_t>(rng() % (m.slots + 3));
      std::string v = positions[rng() % 9];
      if (rng() % 3 != 0 && m.names.count(uint64_t(n))) v = m.names[uint64_t(n)];
      what = "SET(key, key, " + std::to_string(n) + ") at '" + v + "'";
      rec.NAME = v;
      SET(name_key, name_key, n);
      m.point = {ModelPoint::kAt, upper(Text<6>(v).view()), uint64_t(n), uint64_t(n)};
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
      if (m.names.count(uint64_t(n))) {
        m.current = uint64_t(n);
        m.point.at({m.names[uint64_t(n)], uint64_t(n)});
        m.eof = m.bof = false;
      } else {
        m.current = 0;
        expect = kRecordNotFound;
      }
    } else if (op < 95) {
      const std::string name = names[rng() % 6];
      what = "ADD " + name;
      add(name);
    } else if (op < 97 && m.current != 0) {
      const std::string name = names[rng() % 6];
      what = "PUT " + name + " over " + std::to_string(m.current);
      rec.NAME = name;
      code = PUT(file);
      m.wrote(m.current, upper(Text<6>(name).view()));
    } else if (m.current != 0) {
      what = "DELETE " + std::to_string(m.current);
      code = DELETE(file);
      m.entries.erase({m.names[m.current], m.current});
      m.names.erase(m.current);
      m.free_slots.push_back(m.current);
      m.current = 0;
    } else {
      continue;
    }
    walked += what + "; ";
    if (walked.size() > 600) walked.erase(0, walked.size() - 600);
    const std::string where = "page size " + std::to_string(page_size) + ", step " + std::to_string(step) +
                              " " + what + "\n  after ..." + walked;
    ASSERT_EQ(code, expect) << where;
    ASSERT_EQ(uint64_t(POINTER(file)), m.current) << where;
    if (code == 0 && m.current != 0 && (what == "NEXT" || what == "PREVIOUS")) {
      ASSERT_EQ(upper(rec.NAME.view()), m.names[m.current]) << where << ": the record read";
    }
    ASSERT_EQ(EOF_(file), m.eof || m.entries.empty()) << where << ": EOF";
    ASSERT_EQ(BOF(file), m.bof || m.entries.empty()) << where << ": BOF";
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, PositioningWalk, ::testing::Values(256u, 512u, 4096u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return "page_" + std::to_string(i.param); });

}  // namespace
}  // namespace tmb::records
