#include "platform/records/btree_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/records/btree_page.h"
#include "platform/storage/huge_mapping.h"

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

using storage::kHugePage;
// Smaller slabs are made present this much at a time as their pages are first taken: the
// system zeroes each page it gives, and a process that reads a few pages of a key (the first
// query of a fresh process) should not wait for a slab's worth.
constexpr std::size_t kPresentAhead = std::size_t{64} << 10;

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
  uint8_t* p;
  if (!free_.empty()) {
    p = free_.back();
    free_.pop_back();
  } else {
    if (unused_ == slab_end_) grow();
    p = unused_;
    unused_ += page_size_;
    if (p >= present_until_) {
      // Where the system cannot do it, the pages fault in one by one as they are used.
      present_until_ = std::min(slab_end_, p + std::max<std::size_t>(kPresentAhead, page_size_));
      ::madvise(p, static_cast<std::size_t>(present_until_ - p), MADV_POPULATE_WRITE);
    }
  }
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

// Pages are taken from a slab in the order they lie. The first slab is left to fault in
// page by page; a whole huge page is made present at once.
void PagePool::grow() {
  const std::size_t least = std::max<std::size_t>(std::size_t{16} * page_size_, 4096);
  const std::size_t bytes =
      std::max<std::size_t>(std::min(std::max(next_bytes_, least), kHugePage), page_size_);
  const bool huge = bytes == kHugePage;
  // A huge page must start on its own boundary.
  constexpr int kProt = PROT_READ | PROT_WRITE, kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
  void* p = huge ? storage::map_on_huge_boundary(bytes, kProt, kFlags, -1)
                 : ::mmap(nullptr, bytes, kProt, kFlags, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* at = static_cast<uint8_t*>(p);
  if (huge) ::madvise(at, bytes, MADV_HUGEPAGE);
  TMB_POISON(at, bytes);
  slabs_.emplace_back(at, bytes);
  unused_ = at;
  slab_end_ = at + bytes;
  present_until_ = huge || slabs_.size() == 1 ? slab_end_ : at;
  if (huge) ::madvise(at, bytes, MADV_POPULATE_WRITE);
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

PageCache::Frame* PageCache::insert(uint32_t page, uint8_t* data) {
  Frame* f;
  if (!spare_.empty()) {
    f = spare_.back();
    spare_.pop_back();
  } else {
    f = &frames_.emplace_back();
  }
  f->page = page;
  f->dirty = false;
  f->used = false;
  f->data = {data, PagePool::Return{&pool_}};
  link_front(f);
  if (page >= table_.size()) table_.resize(std::max<std::size_t>(page + 1, table_.size() * 2));
  table_[page] = f;
  ++in_use_;
  return f;
}

// The page is read and checked before it takes a place in the table, so that the table only
// grows to pages the file holds, whatever number a damaged page names.
KeyStatus PageCache::load(uint32_t page, Frame** out) {
  std::unique_ptr<uint8_t[], PagePool::Return> data{pool_.take(), PagePool::Return{&pool_}};
  std::size_t got = 0;
  storage::Status st =
      file_->read(uint64_t{page} * page_size_, std::span<uint8_t>(data.get(), page_size_), &got);
  if (!st.ok()) return io_error(st, path_);
  if (got != page_size_) {
    return damaged(path_, "page " + std::to_string(page) + " beyond the end of the file");
  }
  if (const char* why = verifier_(page, data.get())) {
    return damaged(path_, "page " + std::to_string(page) + ": " + why);
  }
  *out = insert(page, data.release());
  return KeyStatus::Ok();
}

PageCache::Frame* PageCache::fresh(uint32_t page) {
  Frame* f = find(page);
  if (f == nullptr) f = insert(page, pool_.take());
  std::memset(f->data.get(), 0, page_size_);
  mark_dirty(f);
  return f;
}

void PageCache::forget(uint32_t page) {
  if (page < table_.size() && table_[page] != nullptr) drop(table_[page]);
}

void PageCache::drop(Frame* f) {
  if (f->dirty) leave_dirty(f);
  f->dirty = false;
  unlink(f);
  table_[f->page] = nullptr;
  f->data.reset();
  spare_.push_back(f);
  --in_use_;
}

void PageCache::leave_dirty(Frame* f) {
  Frame* last = dirty_.back();
  dirty_[f->dirty_at] = last;
  last->dirty_at = f->dirty_at;
  dirty_.pop_back();
}

KeyStatus PageCache::write(Frame* f) {
  // The checksum is computed just before writing, so code that changes a page in memory need not
  // maintain it.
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

// The oldest page goes unless it was used since it came in or was last passed over, when it
// goes to the front instead: the order of use is kept up only here, not at every find.
KeyStatus PageCache::trim() {
  while (in_use_ > capacity_pages_) {
    Frame* f = oldest_;
    if (f->used) {
      f->used = false;
      to_front(f);
      continue;
    }
    if (f->dirty) {
      KeyStatus s = write(f);
      if (!s.ok()) return s;
      leave_dirty(f);
    }
    drop(f);
  }
  return KeyStatus::Ok();
}

void PageCache::discard() {
  dirty_.clear();
  for (Frame* f = newest_; f != nullptr;) {
    Frame* next = f->older;
    f->dirty = false;
    table_[f->page] = nullptr;
    f->data.reset();
    spare_.push_back(f);
    f = next;
  }
  newest_ = oldest_ = nullptr;
  in_use_ = 0;
}

}  // namespace tmb::records::btree
