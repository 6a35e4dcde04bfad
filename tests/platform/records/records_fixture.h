// A small declared file for the record manager's tests: a text name, a number and a byte,
// a memo, and keys of every flag combination the programs use.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/records/file.h"
#include "platform/records/sync.h"
#include "platform/storage/fault_storage.h"
#include "platform/storage/memory_storage.h"
#include "platform/text/fixed.h"

namespace tmb::records::testing {

struct Person {
  Text<6> NAME;   // 0
  Num32 NUMBER;   // 6
  Text<3> TAG;    // 10
  Byte FLAG = 0;  // 13
  Text<40> NOTE;  // memo: 2 lines of 20

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};
static_assert(sizeof(Person) == 14 + 40);

enum PersonKey : std::size_t {
  kNameKey,    // NAME: duplicates, case ignored, blanks keyed
  kNumberKey,  // NUMBER: unique, blanks keyed
  kTagKey,     // TAG: unique, case ignored, blank values not keyed
};

inline const FileDecl& person_decl() {
  static const FileDecl decl{"PEOPLE",
                             "PPL",
                             14,
                             {{"NAME", FieldType::kText, 0, 6},
                              {"NUMBER", FieldType::kNumber, 6, 4},
                              {"TAG", FieldType::kText, 10, 3},
                              {"FLAG", FieldType::kByte, 13, 1}},
                             MemoDecl{"NOTE", 2, 20},
                             {{"NAME_KEY", {0}, true, true, true},
                              {"NUMBER_KEY", {1}, false, false, true},
                              {"TAG_KEY", {2}, false, true, false}}};
  return decl;
}

// The same file without its third key, as another program might declare it.
inline const FileDecl& person_decl_two_keys() {
  static const FileDecl decl = [] {
    FileDecl d = person_decl();
    d.keys.pop_back();
    return d;
  }();
  return decl;
}

// The same file with every key taking duplicates: its ADDs at the end keep their key entries
// back to put them into the trees together.
inline const FileDecl& person_decl_duplicates() {
  static const FileDecl decl = [] {
    FileDecl d = person_decl();
    for (KeyDecl& k : d.keys) k.duplicates = true;
    return d;
  }();
  return decl;
}

inline void fill(Person& p, std::string_view name, int32_t number, std::string_view tag = "",
                 std::string_view note = "") {
  p.NAME = name;
  p.NUMBER = number;
  p.TAG = tag;
  p.FLAG = 0;
  p.NOTE = note;
}

}  // namespace tmb::records::testing

namespace tmb::records::testing {

// What a record holds, as the tests compare it.
struct Row {
  std::string name, tag, note;
  int32_t number = 0;
  bool operator==(const Row&) const = default;
};

inline Row row_of(const Person& p) { return {p.NAME.str(), p.TAG.str(), p.NOTE.str(), p.NUMBER}; }

inline std::string show(const Row& r) {
  return "{" + r.name + "," + std::to_string(r.number) + "," + r.tag + ",'" + r.note + "'}";
}
inline void PrintTo(const Row& r, std::ostream* os) { *os << show(r); }

// The key value a Row has for key k, as bytes that order like the key; false: not keyed.
inline bool model_value(const Row& r, std::size_t k, std::string* out) {
  switch (k) {
    case kNameKey:
      *out = upper(Text<6>(r.name).view());
      return true;
    case kNumberKey: {
      const uint32_t v = static_cast<uint32_t>(r.number) ^ 0x80000000u;
      *out = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
      return true;
    }
    default:
      *out = upper(Text<3>(r.tag).view());
      return !Text<3>(r.tag).is_blank();
  }
}

// Checks that each key holds exactly the entries a rebuild would give `rows` (for a unique
// key, the lowest record of each value), in order both ways, with the records as they are.
inline void check_keys(File& file, Person& rec, const std::map<uint32_t, Row>& rows,
                       const std::string& where) {
  for (std::size_t k = 0; k < file.decl().keys.size(); ++k) {
    std::vector<std::pair<std::string, uint32_t>> want;
    std::map<std::string, uint32_t> first_of;
    for (const auto& [recno, r] : rows) {
      std::string v;
      if (!model_value(r, k, &v)) continue;
      if (!file.decl().keys[k].duplicates && !first_of.emplace(v, recno).second) continue;
      want.emplace_back(v, recno);
    }
    std::sort(want.begin(), want.end());
    std::vector<uint32_t> forward, backward, expect;
    for (const auto& w : want) expect.push_back(w.second);
    SET(file.key(k));
    while (NEXT(file) == 0) {
      forward.push_back(static_cast<uint32_t>(POINTER(file)));
      auto it = rows.find(forward.back());
      if (it == rows.end() || !(it->second == row_of(rec))) {
        ADD_FAILURE() << where << ": key " << file.decl().keys[k].name << " read record "
                      << forward.back() << " as " << show(row_of(rec));
        break;
      }
    }
    SET(file.key(k));
    while (PREVIOUS(file) == 0)
      backward.insert(backward.begin(), static_cast<uint32_t>(POINTER(file)));
    EXPECT_EQ(forward, expect) << where << ": key " << file.decl().keys[k].name << " forwards";
    EXPECT_EQ(backward, expect) << where << ": key " << file.decl().keys[k].name << " backwards";
  }
}

// Reopens the file, reads every live record in record order and checks every key against
// them. Returns the records read.
inline std::map<uint32_t, Row> check_consistent(File& file, Person& rec, const std::string& where) {
  std::map<uint32_t, Row> rows;
  // Record order from the start: reopen so that no key is set.
  EXPECT_EQ(CLOSE(file), 0) << where << ": " << error_detail();
  EXPECT_EQ(OPEN(file), 0) << where << ": " << error_detail();
  while (NEXT(file) == 0) rows[static_cast<uint32_t>(POINTER(file))] = row_of(rec);
  EXPECT_EQ(error_code(), kNoMoreRecords) << where << ": " << error_detail();
  EXPECT_EQ(rows.size(), file.record_count()) << where;
  check_keys(file, rec, rows, where);
  return rows;
}

}  // namespace tmb::records::testing
