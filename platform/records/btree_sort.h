// Sorts fixed-length entries by memcmp within a memory budget: in memory while they fit,
// else as sorted runs in a temporary file that are merged at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/records/key_file.h"
#include "platform/storage/storage.h"

namespace tmb::records::btree {

// An entry to be sorted beside its first eight bytes big-endian (zeros past its end), which
// settle most comparisons without reading the entry.
struct SortSlot {
  uint64_t prefix;
  const uint8_t* entry;
};
SortSlot sort_slot(const uint8_t* entry, uint32_t length);
// Puts slots in the order of their entries' bytes (memcmp order), each entry `length` bytes;
// equal entries in no particular order. Uses no memory beyond the slots.
void sort_slots(SortSlot* begin, SortSlot* end, uint32_t length);

class EntrySorter {
 public:
  // `temp_path` is created only when the entries outgrow `budget` bytes, removed at the end.
  EntrySorter(storage::Storage& storage, std::string temp_path, uint32_t entry_length,
              std::size_t budget);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  KeyStatus add(const uint8_t* entry);
  // Calls emit for every entry added, in ascending order; stops at the first failure.
  KeyStatus finish(const std::function<KeyStatus(const uint8_t*)>& emit);
  std::size_t run_count() const { return runs_.size(); }

 private:
  struct Run {
    uint64_t offset;
    uint64_t count;
  };
  void sort_buffer();
  void prefetch_entry(std::size_t i) const {
    if (i < order_.size()) __builtin_prefetch(order_[i].entry);
  }
  void drop_temp();
  KeyStatus spill();
  KeyStatus merge(const std::function<KeyStatus(const uint8_t*)>& emit);

  storage::Storage& storage_;
  std::string temp_path_;
  uint32_t entry_;
  std::size_t budget_;
  std::size_t capacity_;  // entries held in memory at once
  using Slot = SortSlot;
  std::size_t chunk_entries_;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  std::size_t held_ = 0;
  std::vector<Slot> order_;
  std::unique_ptr<storage::RandomFile> temp_;
  uint64_t temp_size_ = 0;
  std::vector<Run> runs_;
};

}  // namespace tmb::records::btree
