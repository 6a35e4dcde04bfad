// A bounded cache of one key file's pages. Pages read from the file are verified before the
// tree sees them; pages changed in memory reach the file at flush() or when evicted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/records/key_file.h"
#include "platform/storage/storage.h"

namespace tmb::records::btree {

KeyStatus io_error(const storage::Status& io, const std::string& path);
KeyStatus damaged(const std::string& path, std::string detail);

// Room for pages, taken in slabs: a new page of its own costs the process a fault, and the
// first reads of a large key file fault in thousands of them. Slabs grow from a few pages (a
// small file's cache stays small) to whole huge pages; their pages are made present a
// stretch at a time as they are first taken, a huge page with one call.
class PagePool {
 public:
  // `slabs` false: every page an allocation of its own, freed when given back.
  PagePool(uint32_t page_size, std::optional<bool> slabs);
  ~PagePool();
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;

  uint8_t* take();
  void give_back(uint8_t* page);

  struct Return {
    PagePool* pool = nullptr;
    void operator()(uint8_t* page) const { pool->give_back(page); }
  };

 private:
  void grow();

  uint32_t page_size_;
  bool slabs_on_;
  std::size_t next_bytes_ = 0;
  std::vector<std::pair<void*, std::size_t>> slabs_;
  std::vector<uint8_t*> free_;  // pages given back
  uint8_t* unused_ = nullptr;   // the last slab's pages not yet taken: up to slab_end_
  uint8_t* slab_end_ = nullptr;
  uint8_t* present_until_ = nullptr;  // made present up to here
};

class PageCache {
 public:
  struct Frame {
    uint32_t page = 0;
    bool dirty = false;
    std::unique_ptr<uint8_t[], PagePool::Return> data;
    bool used = false;       // found since it was last passed over for eviction
    Frame* newer = nullptr;  // the list in the order of coming in, or of a second chance
    Frame* older = nullptr;
    std::size_t dirty_at = 0;  // its place in dirty_ while dirty
  };
  // Says what is wrong with a page just read, or nullptr when it can be used.
  using Verifier = std::function<const char*(uint32_t page, const uint8_t* data)>;

  PageCache(storage::RandomFile* file, std::string path, uint32_t page_size,
            std::size_t capacity_bytes, Verifier verifier,
            std::optional<bool> slabs = std::nullopt);
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // The page when it is in memory, marked used; nullptr otherwise. Costs no more than an
  // index into a table and a store, so that a descent may look up every level.
  Frame* find(uint32_t page) {
    if (page >= table_.size()) return nullptr;
    Frame* f = table_[page];
    if (f != nullptr) f->used = true;
    return f;
  }
  // The page, read and verified when it is not in memory. Frames stay valid until trim() or
  // discard(), so an operation may hold several.
  KeyStatus get(uint32_t page, Frame** out) {
    *out = find(page);
    return *out != nullptr ? KeyStatus::Ok() : load(page, out);
  }
  // A page whose old bytes do not matter (just allocated): zeroed, dirty, not read.
  Frame* fresh(uint32_t page);
  void mark_dirty(Frame* f) {
    if (!f->dirty) {
      f->dirty = true;
      f->dirty_at = dirty_.size();
      dirty_.push_back(f);
    }
  }
  void forget(uint32_t page);  // drops the page without writing it

  KeyStatus flush();  // every dirty page to the file, sealed
  KeyStatus trim();   // evicts pages not used of late down to the capacity
  void discard();     // drops every page unwritten
  bool over_capacity() const { return in_use_ > capacity_pages_; }
  uint32_t page_size() const { return page_size_; }

 private:
  KeyStatus load(uint32_t page, Frame** out);
  KeyStatus write(Frame* f);
  Frame* insert(uint32_t page, uint8_t* data);
  void drop(Frame* f);
  void to_front(Frame* f) {
    unlink(f);
    link_front(f);
  }
  void unlink(Frame* f) {
    (f->newer != nullptr ? f->newer->older : newest_) = f->older;
    (f->older != nullptr ? f->older->newer : oldest_) = f->newer;
  }
  void link_front(Frame* f) {
    f->newer = nullptr;
    f->older = newest_;
    (newest_ != nullptr ? newest_->newer : oldest_) = f;
    newest_ = f;
  }
  // Takes the frame out of dirty_ in one step: a cache of thousands of dirty pages evicts
  // one with every page it reads.
  void leave_dirty(Frame* f);

  storage::RandomFile* file_;
  std::string path_;
  uint32_t page_size_;
  std::size_t capacity_pages_;
  Verifier verifier_;
  PagePool pool_;  // before the frames: they give their pages back to it
  // Frames by page number (nullptr: not in memory). Page numbers are dense, from 1 to the
  // file's page count, so a table costs a word per page of the file, far less than the pages
  // it finds.
  std::vector<Frame*> table_;
  std::deque<Frame> frames_;   // every frame made, in use or spare
  std::vector<Frame*> spare_;  // frames not in use
  std::size_t in_use_ = 0;
  Frame* newest_ = nullptr;
  Frame* oldest_ = nullptr;
  std::vector<Frame*> dirty_;
};

}  // namespace tmb::records::btree
