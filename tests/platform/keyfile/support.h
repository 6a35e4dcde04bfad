// Shared pieces of the key file tests: layouts, values and the model the tree is held to.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/records/key_file.h"
#include "tests/platform/keyfile/mem_storage.h"

namespace tmb::records::testing {

using Entry = std::pair<std::string, uint32_t>;
using Model = std::set<Entry>;

inline KeyFileLayout layout_of(uint16_t value_length, bool duplicates) {
  KeyFileLayout l;
  l.record_length = 300;
  l.key_count = 2;
  l.key_number = 1;
  l.value_length = value_length;
  l.flags = duplicates ? KeyFileLayout::kDuplicates : 0;
  l.components = {{1, 0, value_length}};
  return l;
}

// Value number v as value_length bytes, distinct for distinct v (below 256 for one byte);
// the bytes 0x00 and 0xFF both occur, so that the order is that of unsigned bytes.
inline std::string value_of(uint32_t v, uint16_t value_length) {
  std::string s(value_length, '\0');
  std::size_t k = std::min<std::size_t>(value_length, 4);
  for (std::size_t i = 0; i + k < value_length; ++i) s[i] = static_cast<char>(0xA0 + i % 7);
  uint32_t x = value_length >= 4 ? v * 0x01010101u : v;  // odd factor: one to one
  for (std::size_t i = 0; i < k; ++i)
    s[value_length - 1 - i] = static_cast<char>((x >> (8 * i)) & 0xFF);
  return s;
}

inline std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

inline std::string hex(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

inline std::string show(const Entry& e) { return hex(e.first) + "/" + std::to_string(e.second); }

inline std::string show(const Cursor& c) {
  if (!c.valid()) return "(none)";
  return show(Entry{std::string(c.value().begin(), c.value().end()), c.recno()});
}

inline std::string show(const Model::const_iterator& it, const Model& m) {
  return it == m.end() ? "(none)" : show(*it);
}

// Whole-order comparison both ways, plus the tree's own structural check.
inline void expect_same(KeyFile& kf, const Model& m) {
  ASSERT_EQ(kf.entry_count(), m.size());
  KeyStatus s = kf.check();
  ASSERT_TRUE(s.ok()) << s.detail;
  Cursor c;
  ASSERT_TRUE(kf.first(&c).ok());
  for (const Entry& e : m) {
    ASSERT_EQ(show(c), show(e)) << "forward scan";
    ASSERT_TRUE(kf.next(&c).ok());
  }
  ASSERT_FALSE(c.valid()) << "forward scan runs on to " << show(c);
  ASSERT_TRUE(kf.last(&c).ok());
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    ASSERT_EQ(show(c), show(*it)) << "backward scan";
    ASSERT_TRUE(kf.prev(&c).ok());
  }
  ASSERT_FALSE(c.valid()) << "backward scan runs on to " << show(c);
}

}  // namespace tmb::records::testing
