// Fixed-length text and numbers as the system stores them, and the one place where
// fixed-width values are encoded to and decoded from bytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tmb {

// Letters a-z only; every other byte is left as it is. Keys that ignore case order by this,
// so it must stay as it is whatever the fields take.
constexpr char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string upper(std::string_view s);

// The capital of a letter of the fields' character set, Latin-1 (the codes a typed key and a
// cell's character share below 256): a-z and the small accented letters U+00E0 .. U+00FE but
// the division sign. The small letters whose capitals lie outside the set (sharp s, y with
// diaeresis, micro sign) and every other character are left as they are.
constexpr char32_t upper_letter(char32_t ch) {
  const bool small = (ch >= U'a' && ch <= U'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7);
  return small ? ch - 32 : ch;
}
// The same for a byte of field text.
constexpr char upper_field_char(char c) {
  return static_cast<char>(upper_letter(static_cast<unsigned char>(c)));
}

// How many of the n bytes at p are left without their trailing blanks. Fields are fixed width
// and mostly blank or short (a memo is hundreds of bytes), so the blanks are passed eight
// bytes at a time, and the last word that is not all blank tells at once where its text ends.
inline std::size_t trimmed_length(const char* p, std::size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  for (; n >= 8; n -= 8) {
    uint64_t w;
    std::memcpy(&w, p + n - 8, 8);
    if (const uint64_t other = w ^ kBlanks; other != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return n - static_cast<std::size_t>(std::countl_zero(other)) / 8;
      } else {
        return n - static_cast<std::size_t>(std::countr_zero(other)) / 8;
      }
    }
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// `s` without its trailing blanks.
constexpr std::string_view trim_right(std::string_view s) {
  if (std::is_constant_evaluated()) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }
  return s.substr(0, trimmed_length(s.data(), s.size()));
}

// `bytes` without their trailing blanks.
inline std::span<const uint8_t> trim_right(std::span<const uint8_t> bytes) {
  return bytes.first(trimmed_length(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Compares as the system compares text: trailing blanks do not count.
int compare_text(std::string_view a, std::string_view b);

// The ordinary text-to-number conversion of assignment: leading blanks skipped, an optional
// sign, decimal digits up to the first other character; no digit gives 0. Saturates at the
// limits of a 32-bit number.
int32_t text_to_number(std::string_view s);

// Little-endian fixed-width integers in byte buffers. Callers guarantee the bytes exist.
inline void put_u16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void put_u64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void put_i32(uint8_t* p, int32_t v) { put_u32(p, static_cast<uint32_t>(v)); }
inline uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline int32_t get_i32(const uint8_t* p) { return static_cast<int32_t>(get_u32(p)); }

// Big-endian, for bytes that must order with memcmp as the number orders.
inline void put_u32_be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline uint32_t get_u32_be(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t get_u64_be(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Text of N characters, blank-padded; assignment pads or cuts. Layout is exactly N bytes, so
// a record struct made of these is the record's stored bytes.
template <std::size_t N>
struct Text {
  std::array<char, N> c;

  Text() { c.fill(' '); }
  Text(std::string_view s) { assign(s); }  // NOLINT: implicit like the system's assignment
  Text(const char* s) { assign(s); }       // NOLINT
  template <std::size_t M>
  Text(const Text<M>& o) {
    assign(o.view());
  }  // NOLINT

  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Text& operator=(const char* s) {
    assign(s);
    return *this;
  }
  template <std::size_t M>
  Text& operator=(const Text<M>& o) {
    assign(o.view());
    return *this;
  }

  void assign(std::string_view s) {
    const std::size_t n = std::min(s.size(), N);
    std::copy_n(s.data(), n, c.data());
    std::fill(c.begin() + n, c.end(), ' ');
  }
  static constexpr std::size_t size() { return N; }
  char& operator[](std::size_t i) { return c[i]; }
  char operator[](std::size_t i) const { return c[i]; }
  char* data() { return c.data(); }
  const char* data() const { return c.data(); }

  std::string_view view() const { return {c.data(), N}; }  // all N characters
  std::string_view trimmed() const { return trim_right(view()); }
  std::string str() const { return std::string(trimmed()); }  // without trailing blanks
  bool is_blank() const { return trimmed().empty(); }
  void to_upper() {
    for (auto& ch : c) ch = upper_char(ch);
  }

  friend bool operator==(const Text& a, std::string_view b) {
    return compare_text(a.view(), b) == 0;
  }
  template <std::size_t M>
  friend bool operator==(const Text& a, const Text<M>& b) {
    return compare_text(a.view(), b.view()) == 0;
  }
  friend std::strong_ordering operator<=>(const Text& a, std::string_view b) {
    return compare_text(a.view(), b) <=> 0;
  }
  template <std::size_t M>
  friend std::strong_ordering operator<=>(const Text& a, const Text<M>& b) {
    return compare_text(a.view(), b.view()) <=> 0;
  }
};

// 32-bit signed number stored little-endian with byte alignment, as in the records.
struct Num32 {
  uint8_t b[4];
  Num32(int32_t v = 0) { put_i32(b, v); }  // NOLINT: implicit like an int
  Num32& operator=(int32_t v) {
    put_i32(b, v);
    return *this;
  }
  operator int32_t() const { return get_i32(b); }  // NOLINT
};

// 8-bit unsigned number.
using Byte = uint8_t;

static_assert(sizeof(Text<7>) == 7 && alignof(Text<7>) == 1);
static_assert(sizeof(Num32) == 4 && alignof(Num32) == 1);

}  // namespace tmb
