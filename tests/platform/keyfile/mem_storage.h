// A small in-memory storage for the key file tests: files as byte vectors, a power cut that
// takes every file back to what was last synced, and a countdown that fails the Nth write or
// sync.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace tmb::records::testing {

class MemStorage : public storage::Storage {
 public:
  struct Data {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> synced;
    bool read_only = false;
  };

  storage::Status open(const std::string& path, storage::OpenMode mode,
                       std::unique_ptr<storage::RandomFile>* out) override {
    auto it = files_.find(path);
    if (mode == storage::OpenMode::kCreate) {
      files_[path] = std::make_shared<Data>();
    } else if (it == files_.end()) {
      return {storage::Errc::kNotFound, path, "missing"};
    } else if (mode == storage::OpenMode::kExisting && it->second->read_only) {
      return {storage::Errc::kReadOnly, path, "read only"};
    }
    *out = std::make_unique<File>(this, files_[path], path, mode == storage::OpenMode::kReadOnly);
    return {};
  }
  storage::Status remove(const std::string& path) override {
    if (files_.erase(path) == 0) return {storage::Errc::kNotFound, path, "missing"};
    return {};
  }
  storage::Status rename(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) return {storage::Errc::kNotFound, from, "missing"};
    files_[to] = it->second;
    files_.erase(from);
    return {};
  }
  bool exists(const std::string& path) override { return files_.count(path) != 0; }
  bool is_read_only(const std::string& path) override {
    auto it = files_.find(path);
    return it != files_.end() && it->second->read_only;
  }

  // Every file loses what was written since its last sync.
  void power_cut() {
    for (auto& [name, d] : files_) d->bytes = d->synced;
  }
  // The Nth write or sync from now fails (1: the next one); 0 disarms.
  void fail_at(int n, bool for_good = false) {
    countdown_ = n;
    fail_for_good_ = for_good;
    failing_ = false;
  }
  std::vector<uint8_t>& bytes(const std::string& path) { return files_.at(path)->bytes; }
  void set_read_only(const std::string& path, bool ro) { files_.at(path)->read_only = ro; }
  int syncs() const { return syncs_; }
  std::size_t file_count() const { return files_.size(); }

 private:
  bool fault() {
    if (failing_) return true;
    if (countdown_ > 0 && --countdown_ == 0) {
      failing_ = fail_for_good_;
      return true;
    }
    return false;
  }

  class File : public storage::RandomFile {
   public:
    File(MemStorage* fs, std::shared_ptr<Data> d, std::string path, bool ro)
        : fs_(fs), d_(std::move(d)), path_(std::move(path)), ro_(ro) {}
    storage::Status read(uint64_t offset, std::span<uint8_t> out, std::size_t* got) override {
      *got = 0;
      if (offset < d_->bytes.size()) {
        *got = std::min<std::size_t>(out.size(), d_->bytes.size() - offset);
        std::memcpy(out.data(), d_->bytes.data() + offset, *got);
      }
      return {};
    }
    storage::Status write(uint64_t offset, std::span<const uint8_t> data) override {
      if (ro_) return {storage::Errc::kReadOnly, path_, "read only"};
      if (fs_->fault()) return {storage::Errc::kIo, path_, "injected write failure"};
      if (d_->bytes.size() < offset + data.size()) d_->bytes.resize(offset + data.size());
      std::memcpy(d_->bytes.data() + offset, data.data(), data.size());
      return {};
    }
    storage::Status size(uint64_t* out) override {
      *out = d_->bytes.size();
      return {};
    }
    storage::Status truncate(uint64_t length) override {
      if (ro_) return {storage::Errc::kReadOnly, path_, "read only"};
      d_->bytes.resize(length);
      return {};
    }
    storage::Status sync() override {
      if (fs_->fault()) return {storage::Errc::kIo, path_, "injected sync failure"};
      ++fs_->syncs_;
      d_->synced = d_->bytes;
      return {};
    }

   private:
    MemStorage* fs_;
    std::shared_ptr<Data> d_;
    std::string path_;
    bool ro_;
  };

  std::map<std::string, std::shared_ptr<Data>> files_;
  int countdown_ = 0;
  bool fail_for_good_ = false;
  bool failing_ = false;
  int syncs_ = 0;
};

}  // namespace tmb::records::testing
