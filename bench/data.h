// The benchmark's data: the same graves and name entries for both stores, each a pure
// function of its index under one fixed seed, so that any process can make any of them.
#pragma once

#include <cstdint>
#include <string>

namespace tmb::bench {

struct Grave {
  int32_t cemetery_num = 0;
  int32_t add_num = 0;
  std::string last_name, first_name, soundex;
  std::string day_of_birth, mon_of_birth, yr_of_birth;
  std::string day_of_death, mon_of_death, yr_of_death;
  std::string war_veteran;
  std::string remarks;  // empty for most graves
};

struct NameEntry {
  std::string name;  // "LAST, FIRST"
  std::string soundex;
  int32_t rec_num = 0;
};

// Grave i (from 0): the pair (cemetery, add number) is unique over all i.
Grave grave(uint64_t i);
NameEntry name_entry(uint64_t i, uint64_t graves);
// A name prefix for positioning, 1 to 4 letters of a surname in any letter case.
std::string name_prefix(uint64_t i);

}  // namespace tmb::bench
