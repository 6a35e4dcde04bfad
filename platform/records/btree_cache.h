// A bounded cache of one key file's pages. Pages read from the file are verified before the
// tree sees them; pages changed in memory reach the file at flush() or when evicted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/records/key_file.h"
#include "platform/storage/storage.h"

namespace tmb::records::btree {

KeyStatus io_error(const storage::Status& io, const std::string& path);
KeyStatus damaged(const std::string& path, std::string detail);

// Room for pages, taken in slabs: a new page of its own costs the process a fault, and the
// first reads of a large key file fault in thousands of them. Slabs grow from a few pages (a
// small file's cache stays small) to whole huge pages, each made present with one call.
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
  std::vector<uint8_t*> free_;
};

class PageCache {
 public:
  struct Frame {
    uint32_t page = 0;
    bool dirty = false;
    std::unique_ptr<uint8_t[], PagePool::Return> data;
    std::list<Frame*>::iterator lru;
    std::size_t dirty_at = 0;  // its place in dirty_ while dirty
  };
  // Says what is wrong with a page just read, or nullptr when it can be used.
  using Verifier = std::function<const char*(uint32_t page, const uint8_t* data)>;

  PageCache(storage::RandomFile* file, std::string path, uint32_t page_size,
            std::size_t capacity_bytes, Verifier verifier,
            std::optional<bool> slabs = std::nullopt);
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // The page, read and verified when it is not in memory. Frames stay valid until trim() or
  // discard(), so an operation may hold several.
  KeyStatus get(uint32_t page, Frame** out);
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
  KeyStatus trim();   // evicts least recently used pages down to the capacity
  void discard();     // drops every page unwritten
  uint32_t page_size() const { return page_size_; }

 private:
  KeyStatus write(Frame* f);
  Frame* insert(uint32_t page);
  // Takes the frame out of dirty_ in one step: a cache of thousands of dirty pages evicts
  // one with every page it reads.
  void leave_dirty(Frame* f);

  storage::RandomFile* file_;
  std::string path_;
  uint32_t page_size_;
  std::size_t capacity_pages_;
  Verifier verifier_;
  PagePool pool_;  // before the frames: they give their pages back to it
  std::unordered_map<uint32_t, std::unique_ptr<Frame>> frames_;
  std::list<Frame*> lru_;  // most recent first
  std::vector<Frame*> dirty_;
};

}  // namespace tmb::records::btree
