#include "bench/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace tmb::bench {
namespace {

std::atomic<long> own_peak{0}, file_peak{0};
std::atomic<bool> sampling{false};
std::thread sampler;

}  // namespace

// statm rather than status: its counters come without the formatting of forty other lines,
// so that a sample every millisecond costs the workload next to nothing.
void sample_memory() {
  static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  static const long page_kib = ::sysconf(_SC_PAGESIZE) / 1024;
  char buf[128];
  const ssize_t got = ::pread(fd, buf, sizeof buf - 1, 0);
  if (got <= 0) return;
  buf[got] = '\0';
  long size = 0, resident = 0, shared = 0;
  if (std::sscanf(buf, "%ld %ld %ld", &size, &resident, &shared) != 3) return;
  // "shared" counts the resident pages backed by a file (and shared memory, which we use none of).
  const long own = (resident - shared) * page_kib, file = shared * page_kib;
  for (long seen = own_peak; own > seen && !own_peak.compare_exchange_weak(seen, own);) {
  }
  for (long seen = file_peak; file > seen && !file_peak.compare_exchange_weak(seen, file);) {
  }
}

void start_memory_sampling() {
  sample_memory();
  sampling = true;
  sampler = std::thread([] {
    while (sampling) {
      sample_memory();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

MemoryPeak stop_memory_sampling() {
  sample_memory();
  sampling = false;
  if (sampler.joinable()) sampler.join();
  return {own_peak, file_peak};
}

}  // namespace tmb::bench
