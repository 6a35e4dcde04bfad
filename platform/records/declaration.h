// How a program declares one data file to the record manager: its fields at byte offsets,
// an optional memo and its keys. The record manager stores the layout (record length, the
// keys with their lengths and flags) in every file it writes and checks it at open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tmb::records {

enum class FieldType : uint8_t {
  kText = 1,    // blank-padded characters, ordered byte by byte
  kNumber = 2,  // 32-bit signed, little-endian, ordered by value
  kByte = 3,    // 8-bit unsigned
};

struct FieldDecl {
  std::string_view name;  // without the prefix: "LAST_NAME"
  FieldType type;
  uint32_t offset;  // in the record
  uint32_t length;  // bytes: n for text n, 4 for a number, 1 for a byte
};

struct KeyDecl {
  std::string_view name;                // "NAME_KEY"
  std::vector<std::size_t> components;  // indices into FileDecl::fields, major first
  bool duplicates;                      // false: unique
  bool ignore_case;                     // text components upper-cased (a-z only) in the key
  bool key_blanks;                      // false: an all-blank / zero value gets no entry
};

// The memo is held in the record buffer right after the stored record, as lines x columns
// characters, blank-padded; it is kept in the memo file, not in the data file.
struct MemoDecl {
  std::string_view name;  // "REMARKS"
  uint16_t lines;
  uint16_t columns;
  uint32_t size() const { return uint32_t{lines} * columns; }
};

struct FileDecl {
  std::string_view name;    // declared name, "FIELDATA"; ".DAT" is added when opened
  std::string_view prefix;  // "FLD"
  uint32_t record_length;   // stored bytes of one record, without the manager's own
  std::vector<FieldDecl> fields;
  std::optional<MemoDecl> memo;
  std::vector<KeyDecl> keys;

  // Bytes of the record buffer a program binds: the record, then the memo.
  uint32_t buffer_size() const { return record_length + (memo ? memo->size() : 0); }
};

}  // namespace tmb::records

// Checks at compile time that the member `field` of a record struct lies where entry `index`
// of the declaration's field table puts it, with its length and name.
#define TMB_RECORD_FIELD(Record, table, field, index)                                            \
  static_assert(offsetof(Record, field) == table[index].offset &&                                \
                    sizeof(Record::field) == table[index].length && table[index].name == #field, \
                "the struct and the declaration of " #field " disagree")
