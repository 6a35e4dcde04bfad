#include "platform/records/btree_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TMB_ADDRESS_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TMB_ADDRESS_CHECKER 1
#endif

#ifdef TMB_ADDRESS_CHECKER
#include <sanitizer/asan_interface.h>
#define TMB_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define TMB_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
constexpr bool kSlabsByDefault = false;
#else
#define TMB_POISON(at, bytes) ((void)(at), (void)(bytes))
#define TMB_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
constexpr bool kSlabsByDefault = true;
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

PagePool::PagePool(uint32_t page_size, std::optional<bool> slabs)
    : page_size_(page_size), slabs_on_(slabs.value_or(kSlabsByDefault)) {}

PagePool::~PagePool() {
  for (const auto& [at, bytes] : slabs_) {
    TMB_UNPOISON(at, bytes);
    ::munmap(at, bytes);
  }
}

// Under the address checker pages are by default allocations of their own, freed when given
// back, so that a read past a page's end is caught rather than landing in another page of a
// slab; a slab's free pages are poisoned there, so that a page used after it went back is.
uint8_t* PagePool::take() {
  if (!slabs_on_) return new uint8_t[page_size_];
  if (free_.empty()) grow();
  uint8_t* p = free_.back();
  free_.pop_back();
  TMB_UNPOISON(p, page_size_);
  return p;
}

void PagePool::give_back(uint8_t* page) {
  if (!slabs_on_) {
    delete[] page;
    return;
  }
  TMB_POISON(page, page_size_);
  free_.push_back(page);
}

void PagePool::grow() {
  const std::size_t least = std::max<std::size_t>(std::size_t{16} * page_size_, 4096);
  const std::size_t bytes =
      std::max<std::size_t>(std::min(std::max(next_bytes_, least), kHugePage), page_size_);
  const bool huge = bytes == kHugePage;
  // A huge page must start on its own boundary: map more and cut to it.
  const std::size_t mapped = huge ? bytes + kHugePage : bytes;
  void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* at = static_cast<uint8_t*>(p);
  if (huge) {
    auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at) + kHugePage - 1) &
                                               ~(kHugePage - 1));
    if (aligned > at) ::munmap(at, static_cast<std::size_t>(aligned - at));
    const std::size_t tail = mapped - static_cast<std::size_t>(aligned - at) - bytes;
    if (tail > 0) ::munmap(aligned + bytes, tail);
    at = aligned;
    ::madvise(at, bytes, MADV_HUGEPAGE);
  }
  // Where the system cannot do it, the pages fault in one by one as they are used.
  ::madvise(at, bytes, MADV_POPULATE_WRITE);
  TMB_POISON(at, bytes);
  slabs_.emplace_back(at, bytes);
  for (std::size_t off = bytes; off >= page_size_; off -= page_size_)
    free_.push_back(at + off - page_size_);
  next_bytes_ = bytes * 2;
}

PageCache::PageCache(storage::RandomFile* file, std::string path, uint32_t page_size,
                     std::size_t capacity_bytes, Verifier verifier, std::optional<bool> slabs)
    : file_(file),
      path_(std::move(path)),
      page_size_(page_size),
      capacity_pages_(std::max<std::size_t>(capacity_bytes / page_size, 16)),
      verifier_(std::move(verifier)),
      pool_(page_size, slabs) {}

PageCache::Frame* PageCache::insert(uint32_t page) {
  auto f = std::make_unique<Frame>();
  f->page = page;
  f->data = {pool_.take(), PagePool::Return{&pool_}};  // read or zeroed next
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
  if (it->second->dirty) leave_dirty(it->second.get());
  lru_.erase(it->second->lru);
  frames_.erase(it);
}

void PageCache::leave_dirty(Frame* f) {
  Frame* last = dirty_.back();
  dirty_[f->dirty_at] = last;
  last->dirty_at = f->dirty_at;
  dirty_.pop_back();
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
  // Neighbouring pages go out in one write: entries added in key order to a tree built in
  // order change leaves that lie one after another in the file.
  constexpr std::size_t kRunBytes = std::size_t{256} << 10;
  std::vector<uint8_t> run;
  std::size_t done = 0;
  while (done < dirty_.size()) {
    std::size_t end = done + 1;
    while (end < dirty_.size() && dirty_[end]->page == dirty_[end - 1]->page + 1 &&
           (end - done + 1) * page_size_ <= kRunBytes) {
      ++end;
    }
    KeyStatus s;
    if (end - done == 1) {
      s = write(dirty_[done]);
    } else {
      run.resize((end - done) * page_size_);
      for (std::size_t i = done; i < end; ++i) {
        seal_page(dirty_[i]->data.get(), page_size_);
        std::memcpy(run.data() + (i - done) * page_size_, dirty_[i]->data.get(), page_size_);
      }
      storage::Status st = file_->write(uint64_t{dirty_[done]->page} * page_size_, run);
      if (st.ok()) {
        for (std::size_t i = done; i < end; ++i) dirty_[i]->dirty = false;
      } else {
        s = io_error(st, path_);
      }
    }
    if (!s.ok()) {
      dirty_.erase(dirty_.begin(), dirty_.begin() + static_cast<std::ptrdiff_t>(done));
      for (std::size_t i = 0; i < dirty_.size(); ++i) dirty_[i]->dirty_at = i;
      return s;
    }
    done = end;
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
      leave_dirty(f);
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
