// The workloads on our record manager. Each runs in a process of its own and reports what
// it measured through Result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tmb::bench {

struct Result {
  double seconds = 0;             // the whole workload
  std::vector<double> samples;    // per operation, seconds (workloads 4 and 5)
  std::string note;               // anything odd, printed beside the figures
};

// `dir` holds the store's files, `data` the records write_data() made.
Result ours_workload(int workload, uint64_t n, const std::string& dir, const std::string& data);
Result sqlite_workload(int workload, uint64_t n, const std::string& dir, const std::string& data);

// The transfer workloads 7 and 8 (bench/transfer.cpp), and their data disks, made once per N.
void write_transfer_disks(const std::string& data, uint64_t n);
Result ours_transfer(int workload, const std::string& dir, const std::string& data);
Result sqlite_transfer(int workload, const std::string& dir, const std::string& data);

}  // namespace tmb::bench
