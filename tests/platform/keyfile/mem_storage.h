// The storage the key file tests run on: files in memory behind the fault-injecting wrapper,
// with the few calls the tests need.
#pragma once

#include <string>
#include <vector>

#include "platform/storage/fault_storage.h"
#include "platform/storage/memory_storage.h"

namespace tmb::records::testing {

class MemStorage : public storage::Storage {
 public:
  MemStorage() { fault_.count_only(storage::FaultStorage::kWrite | storage::FaultStorage::kSync); }

  storage::Status open(const std::string& path, storage::OpenMode mode,
                       std::unique_ptr<storage::RandomFile>* out) override {
    return fault_.open(path, mode, out);
  }
  storage::Status remove(const std::string& path) override { return fault_.remove(path); }
  storage::Status rename(const std::string& from, const std::string& to) override {
    return fault_.rename(from, to);
  }
  bool exists(const std::string& path) override { return fault_.exists(path); }
  bool is_read_only(const std::string& path) override { return fault_.is_read_only(path); }

  // Every file loses what was written since its last sync.
  void power_cut() {
    fault_.power_cut([](const std::string&, std::size_t) { return false; });
  }
  // The Nth write or sync from now fails (1: the next one); 0 disarms.
  void fail_at(int n, bool for_good = false) {
    if (n == 0) {
      fault_.clear_fault();
    } else {
      fault_.fail_at(static_cast<uint64_t>(n), tmb::kIoError, for_good);
    }
  }
  std::vector<uint8_t>& bytes(const std::string& path) { return *memory_.contents(path); }
  void set_read_only(const std::string& path, bool ro) { memory_.set_read_only(path, ro); }
  storage::FaultStorage& fault() { return fault_; }

 private:
  storage::MemoryStorage memory_;
  storage::FaultStorage fault_{memory_};
};

}  // namespace tmb::records::testing
