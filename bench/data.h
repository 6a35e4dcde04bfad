// The benchmark's data: the same graves and name entries for both stores, each a pure
// function of its index under one fixed seed, so that any process can make any of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/master_records.h"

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

// The data both stores load, made once per N before any measurement so that no workload's
// time includes making it: graves 0 .. graves-1 as master grave records with their memos,
// name entries 0 .. names-1 as name index records.
void write_data(const std::string& dir, uint64_t graves, uint64_t names);
std::string graves_path(const std::string& dir);
std::string names_path(const std::string& dir);

// One record as both stores' contents show it: its fields without trailing blanks, joined by
// '|', so that a field lost or cut anywhere shows.
std::string grave_line(const transfer::CemtdataRecord& r);
// "what N" and then "key K E" for each key, as every side and the expectation print counts.
std::string counts_lines(const std::string& what, int64_t records,
                         const std::vector<int64_t>& key_entries);
std::string name_line(const transfer::RemdexRecord& r);
// The k-th of `samples` indices spread over 0 .. count-1.
uint64_t sample_index(int k, int samples, uint64_t count);

// Reads the records of one data file in order, a block at a time: its memory stays small.
class RecordReader {
 public:
  RecordReader(const std::string& path, std::size_t record_size);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  const uint8_t* at(uint64_t i);  // best in ascending order

 private:
  void unmap();

  int fd_ = -1;
  std::size_t size_;
  uint64_t file_size_ = 0;
  uint64_t first_ = 0, count_ = 0;
  uint8_t* window_ = nullptr;
  std::size_t window_length_ = 0;
  const uint8_t* base_ = nullptr;  // record first_
};

}  // namespace tmb::bench
