#include "platform/storage/fault_storage.h"

#include <algorithm>
#include <cstring>

#include "platform/text/fixed.h"

namespace tmb::storage {

struct FaultStorage::Pending {
  struct Op {
    bool truncate = false;
    uint64_t offset = 0;  // or the new length
    std::vector<uint8_t> bytes;
  };
  std::string name;
  // Separate from ops being non-empty: once a change has been attempted, power_cut() rebuilds the
  // file even if nothing was logged.
  bool tracking = false;
  std::vector<uint8_t> synced;  // contents at the last sync, once tracking
  std::vector<Op> ops;
};

class FaultFile final : public RandomFile {
 public:
  FaultFile(FaultStorage& owner, std::unique_ptr<RandomFile> base, std::string path)
      : owner_(owner),
        base_(std::move(base)),
        path_(std::move(path)),
        generation_(owner.generation_),
        views_(owner.views_) {
    owner_.live_.insert(this);
  }
  ~FaultFile() override {
    if (base_) flush_views();
    owner_.live_.erase(this);
  }

  // A dead process's handle lets go of its file, and of its lock.
  void die() { base_.reset(); }
  bool alive() const { return generation_ == owner_.generation_; }

  // What was stored into the views handed out reaches the file (where the base gave no view of
  // its own) and the list of unsynced writes.
  void flush_views() {
    for (auto& v : stored_) {
      if (v.real == nullptr) {
        (void)base_->write(v.offset, v.shadow);
      } else {
        v.shadow.assign(v.real, v.real + v.length);
      }
      owner_.pending(path_).ops.push_back({false, v.offset, std::move(v.shadow)});
    }
    stored_.clear();
  }

  uint8_t* map_for_writing(uint64_t offset, std::size_t length) override {
    if (!views_ || generation_ != owner_.generation_) return nullptr;
    flush_views();
    if (!owner_.inject(FaultStorage::kMapWrite, path_).ok() || !track().ok()) return nullptr;
    View v{offset, length, base_->map_for_writing(offset, length), {}};
    if (v.real == nullptr) {
      // The base has no views: the stores wait in a copy until the next call on the file.
      v.shadow.assign(length, 0);
      std::size_t got = 0;
      if (!base_->read(offset, v.shadow, &got).ok()) return nullptr;
    }
    stored_.push_back(std::move(v));
    return stored_.back().real != nullptr ? stored_.back().real : stored_.back().shadow.data();
  }

  void will_read(uint64_t offset, std::size_t length) override {
    if (views_ && generation_ == owner_.generation_) base_->will_read(offset, length);
  }

  Status lock() override {
    if (generation_ != owner_.generation_) return {kIoError, "handle lost in a power cut", path_};
    return base_->lock();
  }

  Status read(uint64_t offset, std::span<uint8_t> out, std::size_t* got) override {
    *got = 0;
    // As on the real file system, reads of a page or less come through the reading view.
    const bool from_view = views_ && out.size() <= kPage;
    if (Status s = check(from_view ? FaultStorage::kMapRead : FaultStorage::kRead); !s.ok())
      return s;
    flush_views();
    return base_->read(offset, out, got);
  }

  Status write(uint64_t offset, std::span<const uint8_t> data) override {
    if (Status s = check(FaultStorage::kWrite); !s.ok()) return s;
    flush_views();
    if (Status s = track(); !s.ok()) return s;
    Status s = base_->write(offset, data);
    if (s.ok()) owner_.pending(path_).ops.push_back({false, offset, {data.begin(), data.end()}});
    return s;
  }

  Status size(uint64_t* out) override {
    if (Status s = check(FaultStorage::kSize); !s.ok()) return s;
    flush_views();
    return base_->size(out);
  }

  Status truncate(uint64_t length) override {
    if (Status s = check(FaultStorage::kTruncate); !s.ok()) return s;
    flush_views();
    if (Status s = track(); !s.ok()) return s;
    Status s = base_->truncate(length);
    if (s.ok()) owner_.pending(path_).ops.push_back({true, length, {}});
    return s;
  }

  Status sync() override {
    if (Status s = check(FaultStorage::kSync); !s.ok()) return s;
    flush_views();
    Status s = base_->sync();
    if (s.ok()) synced();
    return s;
  }

  // For FaultStorage::sync_together: the sync in two halves around the base's own.
  Status check_sync() {
    if (Status s = check(FaultStorage::kSync); !s.ok()) return s;
    flush_views();
    return Status::Ok();
  }
  RandomFile* base() { return base_.get(); }
  void synced() {
    auto& p = owner_.pending(path_);
    p.tracking = false;
    p.synced.clear();
    p.ops.clear();
  }

 private:
  Status check(FaultStorage::Kind kind) {
    if (generation_ != owner_.generation_) return {kIoError, "handle lost in a power cut", path_};
    return owner_.inject(kind, path_);
  }

  // Remembers the synced contents before the first change since the last sync.
  Status track() {
    auto& p = owner_.pending(path_);
    if (p.tracking) return Status::Ok();
    uint64_t n = 0;
    if (Status s = base_->size(&n); !s.ok()) return s;
    p.synced.assign(n, 0);
    std::size_t got = 0;
    if (Status s = base_->read(0, p.synced, &got); !s.ok()) return s;
    p.synced.resize(got);
    p.tracking = true;
    return Status::Ok();
  }

  static constexpr std::size_t kPage = 4096;
  struct View {
    uint64_t offset;
    std::size_t length;
    uint8_t* real;                // the base's own view, or
    std::vector<uint8_t> shadow;  // the copy handed out in its place
  };

  FaultStorage& owner_;
  std::unique_ptr<RandomFile> base_;
  std::string path_;
  uint64_t generation_;
  bool views_;
  std::vector<View> stored_;  // handed out since the last call on the file
};

FaultStorage::FaultStorage(Storage& base) : base_(base) {}
FaultStorage::~FaultStorage() = default;

FaultStorage::Pending& FaultStorage::pending(const std::string& path) {
  auto& slot = pending_[upper(path)];
  if (!slot) {
    slot = std::make_unique<Pending>();
    slot->name = path;
  }
  return *slot;
}

Status FaultStorage::inject(Kind kind, const std::string& path) {
  if ((counted_ & kind) == 0) return Status::Ok();
  ++calls_;
  if (failing_ || (fail_at_ != 0 && calls_ == fail_at_)) {
    failing_ = for_good_;
    if (calls_ == fail_at_) fail_at_ = 0;
    fired_ = true;
    return {code_, "injected failure", path};
  }
  return Status::Ok();
}

void FaultStorage::fail_at(uint64_t n, int code, bool for_good) {
  fail_at_ = n == 0 ? 0 : calls_ + n;
  for_good_ = for_good;
  failing_ = false;
  fired_ = false;
  code_ = code;
}

Status FaultStorage::open(const std::string& path, OpenMode mode,
                          std::unique_ptr<RandomFile>* out) {
  if (Status s = inject(kOpen, path); !s.ok()) return s;
  std::unique_ptr<RandomFile> f;
  if (Status s = base_.open(path, mode, &f); !s.ok()) return s;
  if (mode == OpenMode::kCreate) pending_.erase(upper(path));
  *out = std::make_unique<FaultFile>(*this, std::move(f), path);
  return Status::Ok();
}

Status FaultStorage::remove(const std::string& path) {
  if (Status s = inject(kRemove, path); !s.ok()) return s;
  Status s = base_.remove(path);
  // Without this, power_cut() would create the removed file again from its record.
  if (s.ok()) pending_.erase(upper(path));
  return s;
}

Status FaultStorage::rename(const std::string& from, const std::string& to) {
  if (Status s = inject(kRename, from); !s.ok()) return s;
  Status s = base_.rename(from, to);
  if (s.ok()) {
    auto it = pending_.find(upper(from));
    pending_.erase(upper(to));
    if (it != pending_.end()) {
      auto p = std::move(it->second);
      pending_.erase(it);
      // power_cut() opens the file by this name, so it has to follow the rename.
      p->name = to;
      pending_[upper(to)] = std::move(p);
    }
  }
  return s;
}

void FaultStorage::sync_together(std::span<RandomFile* const> files, std::span<Status> results) {
  std::vector<FaultFile*> passed;
  std::vector<RandomFile*> bases;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto* f = static_cast<FaultFile*>(files[i]);
    results[i] = f->check_sync();
    if (!results[i].ok()) continue;
    passed.push_back(f);
    bases.push_back(f->base());
  }
  std::vector<Status> synced(bases.size());
  base_.sync_together(bases, synced);
  for (std::size_t i = 0, j = 0; i < files.size(); ++i) {
    if (!results[i].ok()) continue;
    results[i] = synced[j];
    if (synced[j].ok()) passed[j]->synced();
    ++j;
  }
}

bool FaultStorage::exists(const std::string& path) { return base_.exists(path); }
bool FaultStorage::is_read_only(const std::string& path) { return base_.is_read_only(path); }

std::size_t FaultStorage::unsynced_writes(const std::string& path) const {
  auto it = pending_.find(upper(path));
  return it == pending_.end() ? 0 : it->second->ops.size();
}

void FaultStorage::power_cut(const std::function<bool(const std::string&, std::size_t)>& keep) {
  for (FaultFile* f : live_) {
    if (f->alive()) f->flush_views();
  }
  ++generation_;
  for (FaultFile* f : live_) f->die();
  for (auto& [key, p] : pending_) {
    if (!p->tracking) continue;
    std::vector<uint8_t> image = p->synced;
    for (std::size_t i = 0; i < p->ops.size(); ++i) {
      if (!keep(p->name, i)) continue;
      const auto& op = p->ops[i];
      if (op.truncate) {
        image.resize(op.offset, 0);
      } else {
        if (image.size() < op.offset + op.bytes.size())
          image.resize(op.offset + op.bytes.size(), 0);
        std::copy(op.bytes.begin(), op.bytes.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(op.offset));
      }
    }
    std::unique_ptr<RandomFile> f;
    if (base_.open(p->name, OpenMode::kCreate, &f).ok()) (void)f->write(0, image), (void)f->sync();
  }
  pending_.clear();
  fail_at_ = 0;
  failing_ = false;
}

}  // namespace tmb::storage
