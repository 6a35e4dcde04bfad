// In-memory lists of fixed-size entries. A list is bound to one buffer, as a file is bound to
// its record buffer: entries are copied in from it and out to it. The list procedures keep
// one page of rows in a list, so entries live in memory only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/status/status.h"

namespace tmb::lists {

inline constexpr int kNoSuchEntry = kEntryNotFound;

class List {
 public:
  // The buffer must outlive the list; its size is the size of every entry.
  explicit List(std::span<uint8_t> buffer) : buffer_(buffer) {}
  template <class T>
  requires(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>) explicit List(T& buffer)
      : buffer_(reinterpret_cast<uint8_t*>(&buffer), sizeof(T)) {}

  List(const List&) = delete;
  List& operator=(const List&) = delete;

  std::size_t entry_size() const { return buffer_.size(); }
  std::size_t count() const { return entry_size() == 0 ? 0 : bytes_.size() / entry_size(); }

  void clear();
  // position 0 appends; 1..count() + 1 makes the copy entry `position`; beyond that appends.
  // The entry added becomes current.
  void add(std::size_t position);
  // 0 and the entry copied to the buffer, now current; kNoSuchEntry with the buffer unchanged
  // and no current entry when n is outside 1..count().
  int get(long n);
  // Removes the current entry; with none current it removes nothing. None is current after.
  void remove_current();
  // 1-based number of the current entry, 0 for none.
  std::size_t current() const { return current_; }

 private:
  std::span<uint8_t> buffer_;
  std::vector<uint8_t> bytes_;
  std::size_t current_ = 0;
};

// The operations as the procedures call them. get_list_entry leaves its code for
// error_code() and returns it too.
void free_list(List& list);
void add_list_entry(List& list, std::size_t position = 0);
int get_list_entry(List& list, long n);
void delete_list_entry(List& list);
std::size_t list_count(const List& list);

}  // namespace tmb::lists
