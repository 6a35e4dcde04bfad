#include "platform/records/btree_cache.h"

#include <algorithm>
#include <cstring>

#include "platform/records/btree_page.h"

namespace tmb::records::btree {

KeyStatus io_error(const storage::Status& io, const std::string& path) {
  KeyStatus s;
  s.code = KeyError::kIo;
  s.io = io;
  s.path = path;
  s.detail = io.detail;
  return s;
}

KeyStatus damaged(const std::string& path, std::string detail) {
  KeyStatus s;
  s.code = KeyError::kDamaged;
  s.path = path;
  s.detail = std::move(detail);
  return s;
}

PageCache::PageCache(storage::RandomFile* file, std::string path, uint32_t page_size,
                     std::size_t capacity_bytes, Verifier verifier)
    : file_(file),
      path_(std::move(path)),
      page_size_(page_size),
      capacity_pages_(std::max<std::size_t>(capacity_bytes / page_size, 16)),
      verifier_(std::move(verifier)) {}

PageCache::Frame* PageCache::insert(uint32_t page) {
  auto f = std::make_unique<Frame>();
  f->page = page;
  f->data = std::make_unique_for_overwrite<uint8_t[]>(page_size_);  // read or zeroed next
  lru_.push_front(f.get());
  f->lru = lru_.begin();
  Frame* raw = f.get();
  frames_[page] = std::move(f);
  return raw;
}

KeyStatus PageCache::get(uint32_t page, Frame** out) {
  auto it = frames_.find(page);
  if (it != frames_.end()) {
    Frame* f = it->second.get();
    if (f->lru != lru_.begin()) lru_.splice(lru_.begin(), lru_, f->lru);
    *out = f;
    return KeyStatus::Ok();
  }
  Frame* f = insert(page);
  std::size_t got = 0;
  storage::Status st =
      file_->read(uint64_t{page} * page_size_, std::span<uint8_t>(f->data.get(), page_size_), &got);
  if (!st.ok()) {
    forget(page);
    return io_error(st, path_);
  }
  if (got != page_size_) {
    forget(page);
    return damaged(path_, "page " + std::to_string(page) + " beyond the end of the file");
  }
  if (const char* why = verifier_(page, f->data.get())) {
    forget(page);
    return damaged(path_, "page " + std::to_string(page) + ": " + why);
  }
  *out = f;
  return KeyStatus::Ok();
}

PageCache::Frame* PageCache::fresh(uint32_t page) {
  auto it = frames_.find(page);
  Frame* f = it != frames_.end() ? it->second.get() : insert(page);
  std::memset(f->data.get(), 0, page_size_);
  mark_dirty(f);
  return f;
}

void PageCache::forget(uint32_t page) {
  auto it = frames_.find(page);
  if (it == frames_.end()) return;
  if (it->second->dirty) std::erase(dirty_, it->second.get());
  lru_.erase(it->second->lru);
  frames_.erase(it);
}

KeyStatus PageCache::write(Frame* f) {
  seal_page(f->data.get(), page_size_);
  storage::Status st = file_->write(uint64_t{f->page} * page_size_,
                                    std::span<const uint8_t>(f->data.get(), page_size_));
  if (!st.ok()) return io_error(st, path_);
  f->dirty = false;
  return KeyStatus::Ok();
}

KeyStatus PageCache::flush() {
  std::sort(dirty_.begin(), dirty_.end(),
            [](const Frame* a, const Frame* b) { return a->page < b->page; });
  std::size_t done = 0;
  for (; done < dirty_.size(); ++done) {
    KeyStatus s = write(dirty_[done]);
    if (!s.ok()) {
      dirty_.erase(dirty_.begin(), dirty_.begin() + static_cast<std::ptrdiff_t>(done));
      return s;
    }
  }
  dirty_.clear();
  return KeyStatus::Ok();
}

KeyStatus PageCache::trim() {
  while (frames_.size() > capacity_pages_) {
    Frame* f = lru_.back();
    if (f->dirty) {
      KeyStatus s = write(f);
      if (!s.ok()) return s;
      std::erase(dirty_, f);
    }
    forget(f->page);
  }
  return KeyStatus::Ok();
}

void PageCache::discard() {
  dirty_.clear();
  lru_.clear();
  frames_.clear();
}

}  // namespace tmb::records::btree
