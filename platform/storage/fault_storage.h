// A storage that passes every call to another one and can make calls fail or simulate a
// power cut, for tests of what the record manager leaves behind.
//
// Failures: the Nth counted call from now fails with a chosen code, once or for good (every
// counted call from then on fails). A failing call changes nothing.
//
// Views: with set_views(true) the files offer the writing view (map_for_writing) and, for reads
// of a page or less, the reading view, as the real file system does; each is a counted call of
// its own kind, and a failing one gives no view (the caller writes) or a failed read. Stores
// into a writing view count as writes for the power cut, made when the view is handed out.
//
// Power cut: the writes and truncations made to each file since its last successful sync are
// remembered; power_cut() keeps any chosen subset of them (applied in their order to the file
// as it was synced) and drops the rest. Creation, removal and renaming count as durable at
// once. Afterwards every handle opened before fails, as the handles of a dead process would.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace tmb::storage {

class FaultFile;

class FaultStorage final : public Storage {
 public:
  explicit FaultStorage(Storage& base);
  ~FaultStorage() override;

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<RandomFile>* out) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override;
  bool is_read_only(const std::string& path) override;
  // Not a counted call: it cannot fail, and nothing but a choice of how to work depends on it.
  uint64_t free_space(const std::string& path) override { return base_.free_space(path); }
  // Each file's sync is counted and may fail as its sync() would; those that pass are synced
  // together by the storage beneath.
  void sync_together(std::span<RandomFile* const> files, std::span<Status> results) override;

  // Which calls count towards the Nth. All of them by default.
  enum Kind : unsigned {
    kOpen = 1,
    kRead = 2,
    kWrite = 4,
    kSize = 8,
    kTruncate = 16,
    kSync = 32,
    kRemove = 64,
    kRename = 128,
    kMapWrite = 256,
    kMapRead = 512,
    kAll = 1023
  };
  void count_only(unsigned kinds) { counted_ = kinds; }

  // Whether files opened from now offer the views; off by default.
  void set_views(bool on) { views_ = on; }

  // The n-th counted call from now (1 = the next) fails with `code`.
  void fail_at(uint64_t n, int code, bool for_good);
  void clear_fault() {
    fail_at_ = 0;
    failing_ = false;
  }
  // Whether an injected failure has been returned since fail_at().
  bool fault_fired() const { return fired_; }
  // Counted calls so far.
  uint64_t calls() const { return calls_; }

  // Writes since the last sync of `path` (upper-cased match).
  std::size_t unsynced_writes(const std::string& path) const;
  // Keeps the unsynced writes for which keep(path, index) is true; see above.
  void power_cut(const std::function<bool(const std::string& path, std::size_t index)>& keep);
  // A process killed: every write stays, every handle dies.
  void kill() {
    power_cut([](const std::string&, std::size_t) { return true; });
  }

  struct Pending;

 private:
  friend class FaultFile;
  Status inject(Kind kind, const std::string& path);
  Pending& pending(const std::string& path);

  Storage& base_;
  unsigned counted_ = kAll;
  bool views_ = false;
  uint64_t calls_ = 0;
  uint64_t fail_at_ = 0;  // absolute call number; 0 none
  bool for_good_ = false;
  bool failing_ = false;
  bool fired_ = false;
  int code_ = kIoError;
  uint64_t generation_ = 1;
  std::map<std::string, std::unique_ptr<Pending>> pending_;  // by upper-cased name
  std::set<FaultFile*> live_;
};

}  // namespace tmb::storage
