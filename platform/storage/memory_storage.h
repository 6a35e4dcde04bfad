// Files held in memory, for tests: names match ignoring the case of a-z as on the real file
// system, and a file removed while open stays readable through its open handles.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace tmb::storage {

class MemoryStorage final : public Storage {
 public:
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<RandomFile>* out) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override;
  bool is_read_only(const std::string& path) override;
  // Memory sets no bound: as much as on a disk with room to spare, unless told otherwise.
  uint64_t free_space(const std::string&) override { return free_space_; }
  void set_free_space(uint64_t bytes) { free_space_ = bytes; }

  // The write permission bit of an existing file.
  void set_read_only(const std::string& path, bool read_only);
  // The bytes of a file, to inspect or damage; nullptr when it does not exist.
  std::vector<uint8_t>* contents(const std::string& path);
  // Names of all files, as created.
  std::vector<std::string> names() const;

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<std::vector<uint8_t>> bytes;
    std::shared_ptr<bool> locked;  // lock() of a handle open on it
    bool read_only = false;
  };
  std::map<std::string, Entry> files_;  // by upper-cased name
  uint64_t free_space_ = uint64_t{1} << 40;
};

}  // namespace tmb::storage
