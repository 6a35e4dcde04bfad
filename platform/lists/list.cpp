#include "platform/lists/list.h"

#include <algorithm>

namespace tmb::lists {

void List::clear() {
  bytes_.clear();
  current_ = 0;
}

void List::add(std::size_t position) {
  const std::size_t n = count();
  // With three entries, position 2 shifts the old second and third up, while 0 or 9 becomes 4 and
  // appends.
  if (position == 0 || position > n + 1) position = n + 1;
  const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>((position - 1) * entry_size());
  bytes_.insert(at, buffer_.begin(), buffer_.end());
  current_ = position;
}

int List::get(long n) {
  if (n < 1 || static_cast<std::size_t>(n) > count()) {
    current_ = 0;
    return kNoSuchEntry;
  }
  const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>((n - 1) * entry_size());
  std::copy_n(from, entry_size(), buffer_.begin());
  current_ = static_cast<std::size_t>(n);
  return 0;
}

void List::remove_current() {
  if (current_ == 0) return;
  const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>((current_ - 1) * entry_size());
  bytes_.erase(from, from + static_cast<std::ptrdiff_t>(entry_size()));
  // The number would now point at the following entry, so a repeated removal must find none
  // current.
  current_ = 0;
}

void free_list(List& list) { list.clear(); }
void add_list_entry(List& list, std::size_t position) { list.add(position); }
int get_list_entry(List& list, long n) {
  const int code = list.get(n);
  set_error(code);
  return code;
}
void delete_list_entry(List& list) { list.remove_current(); }
std::size_t list_count(const List& list) { return list.count(); }

}  // namespace tmb::lists
