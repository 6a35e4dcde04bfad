// Mappings on a huge-page boundary (2 MiB): a fault in one can then map a whole huge unit at
// once, of anonymous memory or of a file's cached pages alike.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace tmb::storage {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// mmap(nullptr, length, prot, flags, fd, offset) at an address on a huge-page boundary: more room
// is reserved, the mapping made over it, the room's ends around it given back. Where no room
// can be reserved the mapping lies wherever the system puts it. MAP_FAILED as mmap says it.
inline void* map_on_huge_boundary(std::size_t length, int prot, int flags, int fd,
                                  off_t offset = 0) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t whole = (length + page - 1) / page * page;
  void* room = ::mmap(nullptr, whole + kHugePage, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return ::mmap(nullptr, length, prot, flags, fd, offset);
  auto* start = static_cast<uint8_t*>(room);
  auto* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) &
                                        ~uintptr_t{kHugePage - 1});
  void* p = ::mmap(at, length, prot, flags | MAP_FIXED, fd, offset);
  if (p == MAP_FAILED) {
    ::munmap(room, whole + kHugePage);
    return MAP_FAILED;
  }
  const auto before = static_cast<std::size_t>(at - start);
  if (before > 0) ::munmap(start, before);
  if (kHugePage - before > 0) ::munmap(at + whole, kHugePage - before);
  return p;
}

}  // namespace tmb::storage
