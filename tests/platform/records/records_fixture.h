// A small declared file for the record manager's tests: a text name, a number and a byte,
// a memo, and keys of every flag combination the programs use.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "platform/records/file.h"
#include "platform/storage/fault_storage.h"
#include "platform/storage/memory_storage.h"
#include "platform/text/fixed.h"

namespace tmb::records::testing {

struct Person {
  Text<6> NAME;    // 0
  Num32 NUMBER;    // 6
  Text<3> TAG;     // 10
  Byte FLAG = 0;   // 13
  Text<40> NOTE;   // memo: 2 lines of 20

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};
static_assert(sizeof(Person) == 14 + 40);

enum PersonKey : std::size_t {
  kNameKey,    // NAME: duplicates, case ignored, blanks keyed
  kNumberKey,  // NUMBER: unique, blanks keyed
  kTagKey,     // TAG: unique, case ignored, blank values not keyed
};

inline const FileDecl& person_decl() {
  static const FileDecl decl{
      "PEOPLE",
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

inline void fill(Person& p, std::string_view name, int32_t number, std::string_view tag = "",
                 std::string_view note = "") {
  p.NAME = name;
  p.NUMBER = number;
  p.TAG = tag;
  p.FLAG = 0;
  p.NOTE = note;
}

}  // namespace tmb::records::testing
