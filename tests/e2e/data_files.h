// The stored bytes of a data file and its memo file, read directly, so that an end-to-end test
// sees what is on the disk whatever the program shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tmb::e2e {

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int32_t number_at(const std::string& bytes, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return static_cast<int32_t>(v);
}

// The live records of a data file: the stored record bytes, and the memo text beside them.
inline std::vector<std::pair<std::string, std::string>> live_records(const std::string& dat,
                                                                     const std::string& mem,
                                                                     std::size_t length) {
  const std::string d = read_all(dat), m = read_all(mem);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t at = 256; at + length + 5 <= d.size(); at += length + 5) {
    if (d[at] != 'R') continue;
    const auto block = static_cast<std::size_t>(number_at(d, at + 1));
    std::string memo;
    if (block != 0 && block * 32 + 16 <= m.size()) {
      const std::size_t n =
          static_cast<unsigned char>(m[block * 32 + 8]) |
          (static_cast<std::size_t>(static_cast<unsigned char>(m[block * 32 + 9])) << 8);
      memo = m.substr(block * 32 + 16, n);
    }
    out.emplace_back(d.substr(at + 5, length), memo);
  }
  return out;
}

}  // namespace tmb::e2e
