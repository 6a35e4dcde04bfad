#include "platform/records/key_codec.h"

#include <array>
#include <cstring>

#include "platform/storage/checksum.h"
#include "platform/text/fixed.h"

namespace tmb::records {
namespace {

// Built at compile time, so folding a byte in encode_key is one table read.
constexpr std::array<uint8_t, 256> make_upper() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(upper_char(static_cast<char>(c)));
  return t;
}
constexpr std::array<uint8_t, 256> kUpper = make_upper();

constexpr uint64_t kEachByte = 0x0101010101010101u;

// Eight bytes at once, a-z upper-cased, every other byte as it is: a byte's low seven bits
// plus an offset reach its high bit from 'a' on and from past 'z' on, and a byte whose own
// high bit is set is no letter.
uint64_t upper_word(uint64_t x) {
  constexpr uint64_t kHigh = 0x80 * kEachByte;
  const uint64_t low = x & ~kHigh;
  const uint64_t from_a = low + (0x80 - 'a') * kEachByte;
  const uint64_t past_z = low + (0x80 - 'z' - 1) * kEachByte;
  const uint64_t letters = from_a & ~past_z & ~x & kHigh;
  return x ^ (letters >> 2);  // 0x20 in each letter
}

// Copies a text component into its key bytes; false when it is all blanks. Every record of
// a rebuild or an ADD passes here once per key: eight bytes a step, no branch per byte.
bool encode_text(const uint8_t* p, uint32_t length, bool ignore_case, uint8_t* out) {
  constexpr uint64_t kBlanks = ' ' * kEachByte;
  uint64_t other = 0;
  uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    other |= x ^ kBlanks;
    if (ignore_case) x = upper_word(x);
    std::memcpy(out + i, &x, 8);
  }
  for (; i < length; ++i) {
    other |= p[i] ^ ' ';
    out[i] = ignore_case ? kUpper[p[i]] : p[i];
  }
  return other != 0;
}

}  // namespace

uint16_t key_value_length(const FileDecl& decl, const KeyDecl& key) {
  uint32_t n = 0;
  for (std::size_t c : key.components) n += decl.fields.at(c).length;
  return static_cast<uint16_t>(n);
}

KeyFileLayout key_layout(const FileDecl& decl, std::size_t index) {
  const KeyDecl& key = decl.keys.at(index);
  KeyFileLayout l;
  l.record_length = decl.record_length;
  l.key_count = static_cast<uint16_t>(decl.keys.size());
  // Keys are numbered from 1: index 0 of the declaration is key 1.
  l.key_number = static_cast<uint16_t>(index + 1);
  l.value_length = key_value_length(decl, key);
  l.flags = static_cast<uint8_t>((key.duplicates ? KeyFileLayout::kDuplicates : 0) |
                                 (key.ignore_case ? KeyFileLayout::kIgnoreCase : 0) |
                                 (key.key_blanks ? KeyFileLayout::kKeyBlanks : 0));
  for (std::size_t c : key.components) {
    const FieldDecl& f = decl.fields.at(c);
    l.components.push_back({static_cast<uint8_t>(f.type), f.offset, f.length});
  }
  return l;
}

bool encode_key(const FileDecl& decl, const KeyDecl& key, const uint8_t* record, uint8_t* out) {
  bool blank = true;
  for (std::size_t c : key.components) {
    const FieldDecl& f = decl.fields[c];
    const uint8_t* p = record + f.offset;
    switch (f.type) {
      case FieldType::kText:
        if (encode_text(p, f.length, key.ignore_case, out)) blank = false;
        break;
      case FieldType::kNumber: {
        const uint32_t v = get_u32(p);
        if (v != 0) blank = false;
        const uint32_t flipped = v ^ 0x80000000u;
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(flipped >> (24 - 8 * i));
        break;
      }
      case FieldType::kByte:
        if (p[0] != 0) blank = false;
        out[0] = p[0];
        break;
    }
    out += f.length;
  }
  return key.key_blanks || !blank;
}

uint32_t key_components_digest(const FileDecl& decl, const KeyDecl& key) {
  uint32_t digest = 0;
  for (std::size_t c : key.components) {
    const FieldDecl& f = decl.fields.at(c);
    uint8_t b[9];
    b[0] = static_cast<uint8_t>(f.type);
    put_u32(b + 1, f.offset);
    put_u32(b + 5, f.length);
    // The running digest seeds the next call, so the order of the components counts too.
    digest = storage::crc32(b, digest);
  }
  return digest;
}

}  // namespace tmb::records
