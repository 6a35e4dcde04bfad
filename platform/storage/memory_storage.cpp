#include "platform/storage/memory_storage.h"

#include <algorithm>
#include <cstring>

#include "platform/text/fixed.h"

namespace tmb::storage {
namespace {

class MemoryFile final : public RandomFile {
 public:
  MemoryFile(std::shared_ptr<std::vector<uint8_t>> bytes, std::shared_ptr<bool> locked,
             bool writable)
      : bytes_(std::move(bytes)), locked_(std::move(locked)), writable_(writable) {}
  ~MemoryFile() override {
    if (holds_lock_) *locked_ = false;
  }

  Status lock() override {
    if (holds_lock_) return Status::Ok();
    if (*locked_) return {kFileInUse, "locked by another handle", ""};
    *locked_ = holds_lock_ = true;
    return Status::Ok();
  }

  Status read(uint64_t offset, std::span<uint8_t> out, std::size_t* got) override {
    *got = 0;
    // Must come before the subtraction below, which is unsigned and would wrap. With 10 bytes, a
    // read of 4 at offset 8 gets 2; one at offset 10 gets 0 and still succeeds.
    if (offset >= bytes_->size()) return Status::Ok();
    const std::size_t n = std::min<uint64_t>(out.size(), bytes_->size() - offset);
    std::memcpy(out.data(), bytes_->data() + offset, n);
    *got = n;
    return Status::Ok();
  }

  Status write(uint64_t offset, std::span<const uint8_t> data) override {
    if (!writable_) return {kAccessDenied, "opened read-only", ""};
    if (data.empty()) return Status::Ok();
    if (bytes_->size() < offset + data.size()) bytes_->resize(offset + data.size(), 0);
    std::memcpy(bytes_->data() + offset, data.data(), data.size());
    return Status::Ok();
  }

  Status size(uint64_t* out) override {
    *out = bytes_->size();
    return Status::Ok();
  }

  Status truncate(uint64_t length) override {
    if (!writable_) return {kAccessDenied, "opened read-only", ""};
    bytes_->resize(length, 0);
    return Status::Ok();
  }

  Status sync() override { return Status::Ok(); }

 private:
  std::shared_ptr<std::vector<uint8_t>> bytes_;
  std::shared_ptr<bool> locked_;
  bool writable_;
  bool holds_lock_ = false;
};

}  // namespace

Status MemoryStorage::open(const std::string& path, OpenMode mode,
                           std::unique_ptr<RandomFile>* out) {
  const std::string key = upper(path);
  auto it = files_.find(key);
  if (mode == OpenMode::kCreate) {
    if (it != files_.end() && it->second.read_only) return {kAccessDenied, "read-only", path};
    if (it == files_.end()) {
      it = files_
               .emplace(key, Entry{path, std::make_shared<std::vector<uint8_t>>(),
                                   std::make_shared<bool>(false), false})
               .first;
    } else {
      it->second.bytes->clear();
    }
    *out = std::make_unique<MemoryFile>(it->second.bytes, it->second.locked, true);
    return Status::Ok();
  }
  if (it == files_.end()) return {kFileNotFound, "no such file", path};
  if (mode == OpenMode::kExisting && it->second.read_only)
    return {kFileOpenedReadOnly, "read-only", path};
  *out = std::make_unique<MemoryFile>(it->second.bytes, it->second.locked,
                                      mode == OpenMode::kExisting);
  return Status::Ok();
}

Status MemoryStorage::remove(const std::string& path) {
  if (files_.erase(upper(path)) == 0) return {kFileNotFound, "no such file", path};
  return Status::Ok();
}

Status MemoryStorage::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(upper(from));
  if (it == files_.end()) return {kFileNotFound, "no such file", from};
  Entry e = std::move(it->second);
  files_.erase(it);
  e.name = to;
  files_[upper(to)] = std::move(e);
  return Status::Ok();
}

bool MemoryStorage::exists(const std::string& path) { return files_.count(upper(path)) != 0; }

bool MemoryStorage::is_read_only(const std::string& path) {
  auto it = files_.find(upper(path));
  return it != files_.end() && it->second.read_only;
}

void MemoryStorage::set_read_only(const std::string& path, bool read_only) {
  auto it = files_.find(upper(path));
  if (it != files_.end()) it->second.read_only = read_only;
}

std::vector<uint8_t>* MemoryStorage::contents(const std::string& path) {
  auto it = files_.find(upper(path));
  return it == files_.end() ? nullptr : it->second.bytes.get();
}

std::vector<std::string> MemoryStorage::names() const {
  std::vector<std::string> out;
  for (const auto& [key, e] : files_) out.push_back(e.name);
  return out;
}

}  // namespace tmb::storage
