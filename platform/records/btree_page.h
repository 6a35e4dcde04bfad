// The page layout of a key file. Every page starts with the same 20 bytes:
//   0  u32  checksum of bytes 4..page end
//   4  u8   type
//   5  u8   level (0: leaf)
//   6  u16  count of entries (leaf) or separators (interior)
//   8  u32  the page's own number, so that a page written to the wrong place is caught
//  12  u32  leaf: next leaf; interior: leftmost child; free: next free page (0: none)
//  16  u32  leaf: previous leaf (0: none)
// An entry is the value bytes then the record number big-endian, so that memcmp of whole
// entries gives the tree's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/storage/checksum.h"
#include "platform/text/fixed.h"

namespace tmb::records::btree {

inline constexpr uint32_t kPageHeader = 20;
inline constexpr uint32_t kMinPageSize = 256;
inline constexpr uint32_t kMaxPageSize = 65536;
inline constexpr uint32_t kMaxLevel = 40;

enum PageType : uint8_t {
  kHeaderPage = 0x48,
  kLeafPage = 0x4C,
  kInteriorPage = 0x49,
  kFreePage = 0x46,
};

inline uint8_t page_type(const uint8_t* p) { return p[4]; }
inline uint8_t page_level(const uint8_t* p) { return p[5]; }
inline uint32_t page_count(const uint8_t* p) { return get_u16(p + 6); }
inline uint32_t page_self(const uint8_t* p) { return get_u32(p + 8); }
inline uint32_t page_link(const uint8_t* p) { return get_u32(p + 12); }
inline uint32_t page_prev(const uint8_t* p) { return get_u32(p + 16); }

inline void set_count(uint8_t* p, uint32_t n) { put_u16(p + 6, static_cast<uint16_t>(n)); }
inline void set_link(uint8_t* p, uint32_t v) { put_u32(p + 12, v); }
inline void set_prev(uint8_t* p, uint32_t v) { put_u32(p + 16, v); }

inline void init_page(uint8_t* p, uint32_t size, uint32_t self, PageType type, uint8_t level) {
  std::memset(p, 0, size);
  p[4] = type;
  p[5] = level;
  put_u32(p + 8, self);
}

inline uint32_t page_checksum(const uint8_t* p, std::size_t size) {
  return storage::crc32({p + 4, size - 4});
}
inline void seal_page(uint8_t* p, std::size_t size) { put_u32(p, page_checksum(p, size)); }
inline bool page_sealed(const uint8_t* p, std::size_t size) {
  return get_u32(p) == page_checksum(p, size);
}

// Fixed geometry of one file's pages.
struct Geometry {
  uint32_t page_size = 0;
  uint32_t entry = 0;  // value length + 4
  uint32_t leaf_capacity = 0;
  uint32_t interior_capacity = 0;

  static Geometry of(uint32_t page_size, uint32_t value_length) {
    Geometry g;
    g.page_size = page_size;
    g.entry = value_length + 4;
    g.leaf_capacity = (page_size - kPageHeader) / g.entry;
    g.interior_capacity = (page_size - kPageHeader) / (g.entry + 4);
    return g;
  }
  uint8_t* leaf_entry(uint8_t* p, uint32_t i) const { return p + kPageHeader + i * entry; }
  const uint8_t* leaf_entry(const uint8_t* p, uint32_t i) const {
    return p + kPageHeader + i * entry;
  }
  // Separator i; child i+1 (below) holds the entries >= it.
  uint8_t* separator(uint8_t* p, uint32_t i) const { return p + kPageHeader + i * (entry + 4); }
  const uint8_t* separator(const uint8_t* p, uint32_t i) const {
    return p + kPageHeader + i * (entry + 4);
  }
  // Child 0 is the leftmost; child i (i >= 1) follows separator i-1.
  uint32_t child(const uint8_t* p, uint32_t i) const {
    return i == 0 ? page_link(p) : get_u32(separator(p, i - 1) + entry);
  }
  void set_child(uint8_t* p, uint32_t i, uint32_t v) const {
    if (i == 0) {
      set_link(p, v);
    } else {
      put_u32(separator(p, i - 1) + entry, v);
    }
  }
};

}  // namespace tmb::records::btree
