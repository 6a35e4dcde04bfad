// The peak memory of a workload's process, split into what the process holds of its own
// (anonymous and private pages: heaps, caches, sort room) and the file pages it maps (the
// system's file cache, shared and given back under pressure). The peak of the total alone
// would let either hide behind the other.
#pragma once

namespace tmb::bench {

struct MemoryPeak {
  long own_kib = 0;
  long file_kib = 0;
};

// Samples the process's resident pages every millisecond in a thread of its own until
// stop_memory_sampling(), which returns the highest of each.
void start_memory_sampling();
MemoryPeak stop_memory_sampling();
// One sample now, for a workload too short for the thread to see.
void sample_memory();

}  // namespace tmb::bench
