#include "platform/records/key_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/records/btree_cache.h"
#include "platform/records/btree_page.h"
#include "platform/records/btree_sort.h"
#include "platform/text/fixed.h"

namespace tmb::records {

using btree::damaged;
using btree::Geometry;
using btree::io_error;
using btree::kPageHeader;
using btree::PageCache;
using Frame = btree::PageCache::Frame;

namespace {

// Header page, after the common page header (see btree_page.h).
constexpr uint8_t kMagic[8] = {'T', 'M', 'B', 'K', 'E', 'Y', 0x1A, 0x00};
// Open accepts exactly this number; another one is reported as a layout error before the layout
// fields are read.
constexpr uint16_t kVersion = 1;
// These offsets are the format on disk: encode_header writes through them and KeyFile::open reads
// through them. Moving one changes the meaning of files already written and calls for a new
// kVersion.
constexpr uint32_t kOffMagic = 20;
constexpr uint32_t kOffVersion = 28;
constexpr uint32_t kOffPageSize = 32;
constexpr uint32_t kOffRecordLength = 36;
constexpr uint32_t kOffKeyCount = 40;
constexpr uint32_t kOffKeyNumber = 42;
constexpr uint32_t kOffValueLength = 44;
constexpr uint32_t kOffFlags = 46;
constexpr uint32_t kOffComponentCount = 47;
constexpr uint32_t kOffRoot = 48;
constexpr uint32_t kOffRootLevel = 52;
constexpr uint32_t kOffPageCount = 56;
constexpr uint32_t kOffFreeHead = 60;
constexpr uint32_t kOffFreeCount = 64;
constexpr uint32_t kOffEntryCount = 68;
constexpr uint32_t kOffDirty = 76;
constexpr uint32_t kOffComponents = 80;
// Components are packed without padding, so component i starts at 80 + 9 * i and the third one
// lies at 98.
constexpr uint32_t kComponentSize = 9;  // type u8, offset u32, length u32
// A file may use the smallest page size, so a full component table has to fit even there.
static_assert(kOffComponents + KeyFileLayout::kMaxComponents * kComponentSize <=
              btree::kMinPageSize);

KeyStatus error(KeyError code, const std::string& path, std::string detail) {
  KeyStatus s;
  s.code = code;
  s.path = path;
  s.detail = std::move(detail);
  return s;
}

// The first number handed out is 1. The counter is atomic, so trees used on different threads
// still get distinct versions.
uint64_t new_version() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// 4096 & 4095 is 0, while 6144 & 6143 leaves 4096. Zero would pass the bit test as well, hence the
// separate condition.
bool power_of_two(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string describe(const KeyFileLayout& l) {
  std::string s = "record " + std::to_string(l.record_length) + ", key " +
                  std::to_string(l.key_number) + " of " + std::to_string(l.key_count) +
                  ", length " + std::to_string(l.value_length) + ", flags " +
                  std::to_string(l.flags) + ", components";
  for (const KeyComponent& c : l.components) {
    s += " (" + std::to_string(c.type) + "," + std::to_string(c.offset) + "," +
         std::to_string(c.length) + ")";
  }
  return s;
}

}  // namespace

struct KeyFile::Impl {
  storage::Storage* storage = nullptr;
  std::string path;
  std::unique_ptr<storage::RandomFile> file;
  bool read_only = false;
  KeyFileLayout layout;
  KeyFileOptions options;
  Geometry g;
  std::unique_ptr<PageCache> cache;

  // These defaults describe the empty tree that create writes: the header at page 0 and one empty
  // leaf, the root, at page 1.
  uint32_t root = 1;
  // Levels count upwards from the leaves, so 0 means that the root is itself a leaf.
  uint32_t root_level = 0;
  uint32_t pages = 2;
  uint32_t free_head = 0;
  uint32_t free_count = 0;
  uint64_t entries = 0;
  bool dirty_on_disk = false;  // the file carries the dirty mark
  bool header_changed = false;
  // Open clears this when the file already carried the mark; a completed build sets it again.
  bool trusted = true;  // the tree is known sound: a clean close may clear the mark
  bool closed = false;
  bool broken = false;  // a change failed half way: nothing here can be trusted
  // Changes with every change of the tree; unique across all key files, so that a cursor
  // never takes another tree's state for its own.
  uint64_t version = new_version();

  // make_key overwrites this, and the operation then works on a pointer into it, so nothing called
  // on the way down may build another key.
  std::vector<uint8_t> key;  // scratch: the entry being looked for
  std::vector<uint8_t> scratch;

  // One interior page passed on the way down. trail[0] is the root and trail[i] lies at level
  // root_level - i, so the last step is the parent of the leaf. With a leaf as root the trail is
  // empty.
  struct Step {
    uint32_t page;
    uint32_t child;  // index of the child the descent took
  };
  std::vector<Step> trail;

  // The leaf the last insert went into and the way down to it, while no split, erase or
  // build has changed the tree (0: none). Entries that come in order, as record numbers do or
  // a sorted run, belong there again while they lie between the separators on either side of
  // that way, and go there as a descent would, without one.
  uint32_t insert_leaf = 0;
  std::vector<Step> insert_trail;

  // The last step taken: readers look one entry on to know whether they are at the end, and
  // then step there; while the tree is unchanged the second step is the first one's result.
  struct LastStep {
    bool taken = false;
    bool forward = false;
    uint64_t version = 0;
    uint32_t leaf = 0, slot = 0, recno = 0;
    Cursor to;
  } last_step;

  // --- entries -------------------------------------------------------------------------

  // As memcmp over the whole entry. Most comparisons of a search are told apart by the first
  // eight bytes, compared here as one number instead of by a call.
  int compare(const uint8_t* a, const uint8_t* b) const {
    if (g.entry >= 8) {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
      return std::memcmp(a + 8, b + 8, g.entry - 8);
    }
    return std::memcmp(a, b, g.entry);
  }

  void make_key(std::span<const uint8_t> value, uint32_t recno) {
    if (key.size() != g.entry) key.resize(g.entry);
    std::memcpy(key.data(), value.data(), layout.value_length);
    put_u32_be(key.data() + layout.value_length, recno);
  }

  KeyStatus check_value(std::span<const uint8_t> value) const {
    if (value.size() != layout.value_length) {
      return error(KeyError::kLayout, path,
                   "value of " + std::to_string(value.size()) + " bytes for a key of " +
                       std::to_string(layout.value_length));
    }
    return KeyStatus::Ok();
  }

  // The two refusals carry different codes: BuilderImpl::finish lets a build go ahead on a damaged
  // tree but not on a closed one.
  KeyStatus usable() const {
    if (closed) return error(KeyError::kIo, path, "the key file is closed");
    if (broken) return damaged(path, "an earlier change failed half way; rebuild");
    return KeyStatus::Ok();
  }

  // First slot whose entry is >= key (or > key when `after`).
  uint32_t search_leaf(const uint8_t* p, const uint8_t* k, bool after) const {
    // Slots below lo are known to lie before the wanted place and slots from hi on are known not
    // to. With entries 10, 20, 30, key 20 gives slot 1, or 2 with `after`; key 40 gives 3, the
    // count, which callers must handle as "not in this leaf".
    uint32_t lo = 0, hi = btree::page_count(p);
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      int c = compare(g.leaf_entry(p, mid), k);
      if (c < 0 || (after && c == 0)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // The child to descend to: the number of separators <= key.
  uint32_t search_interior(const uint8_t* p, const uint8_t* k) const {
    // A separator equal to k sends the search right, because entries equal to a separator lie in
    // the child after it. With separators 10, 20, 30, key 5 goes to child 0, key 20 to child 2 and
    // key 35 to child 3.
    uint32_t lo = 0, hi = btree::page_count(p);
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      if (compare(g.separator(p, mid), k) <= 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // --- pages ---------------------------------------------------------------------------

  // What is wrong with a page as read from the file, whatever its place in the tree.
  const char* verify(uint32_t page, const uint8_t* p) const {
    using namespace btree;
    if (!page_sealed(p, g.page_size)) return "checksum mismatch";
    if (page_self(p) != page) return "page holds another page's number";
    uint32_t n = btree::page_count(p);
    switch (page_type(p)) {
      case kLeafPage: {
        if (page_level(p) != 0) return "leaf with a level";
        if (n > g.leaf_capacity) return "entry count beyond the page";
        uint32_t next = page_link(p), prev = page_prev(p);
        if (next >= pages || prev >= pages || next == page || prev == page) {
          return "sibling outside the file";
        }
        for (uint32_t i = 1; i < n; ++i) {
          if (compare(g.leaf_entry(p, i - 1), g.leaf_entry(p, i)) >= 0)
            return "entries out of order";
        }
        return nullptr;
      }
      case kInteriorPage: {
        if (page_level(p) == 0 || page_level(p) > kMaxLevel) return "interior level out of range";
        if (n > g.interior_capacity) return "separator count beyond the page";
        for (uint32_t i = 0; i <= n; ++i) {
          uint32_t c = g.child(p, i);
          if (c == 0 || c >= pages || c == page) return "child outside the file";
        }
        for (uint32_t i = 1; i < n; ++i) {
          if (compare(g.separator(p, i - 1), g.separator(p, i)) >= 0) {
            return "separators out of order";
          }
        }
        return nullptr;
      }
      case kFreePage:
        if (page_link(p) >= pages || page_link(p) == page) return "free list leaves the file";
        return nullptr;
      default:
        return "unknown page type";
    }
  }

  // A page of the tree at `level` (0: leaf).
  KeyStatus fetch(uint32_t page, uint32_t level, Frame** out) {
    if (page == 0 || page >= pages) {
      return damaged(path, "reference to page " + std::to_string(page) + " outside the file");
    }
    KeyStatus s = cache->get(page, out);
    if (!s.ok()) return s;
    if (!has_level(*out, level)) return wrong_level(page, level);
    return KeyStatus::Ok();
  }

  // The page when it is in memory and of the right kind for `level`; nullptr otherwise,
  // when fetch() reads it or tells what is wrong.
  Frame* cached(uint32_t page, uint32_t level) {
    Frame* f = page != 0 && page < pages ? cache->find(page) : nullptr;
    return f != nullptr && has_level(f, level) ? f : nullptr;
  }

  static bool has_level(const Frame* f, uint32_t level) {
    const uint8_t* p = f->data.get();
    const uint8_t want = level == 0 ? btree::kLeafPage : btree::kInteriorPage;
    return btree::page_type(p) == want && btree::page_level(p) == level;
  }

  KeyStatus wrong_level(uint32_t page, uint32_t level) const {
    return damaged(path, "page " + std::to_string(page) + " has the wrong type for level " +
                             std::to_string(level));
  }

  KeyStatus allocate(btree::PageType type, uint32_t level, Frame** out) {
    uint32_t page;
    if (free_head != 0) {
      page = free_head;
      Frame* f = nullptr;
      if (page >= pages) return damaged(path, "free list leaves the file");
      KeyStatus s = cache->get(page, &f);
      if (!s.ok()) return s;
      if (btree::page_type(f->data.get()) != btree::kFreePage) {
        return damaged(path, "free list reaches page " + std::to_string(page) + " in use");
      }
      free_head = btree::page_link(f->data.get());
      --free_count;
    } else {
      if (pages == UINT32_MAX) return error(KeyError::kIo, path, "key file full");
      page = pages;
      // The page's room is taken on the disk now, while the change can still be refused: a
      // full disk must refuse this ADD, not the close that writes the page back.
      static const std::vector<uint8_t> zeros(btree::kMaxPageSize, 0);
      storage::Status st = file->write(uint64_t{page} * g.page_size, {zeros.data(), g.page_size});
      if (!st.ok()) return io_error(st, path);
      ++pages;
    }
    header_changed = true;
    Frame* f = cache->fresh(page);
    btree::init_page(f->data.get(), g.page_size, page, type, static_cast<uint8_t>(level));
    *out = f;
    return KeyStatus::Ok();
  }

  // Puts the page at the front of the free list: with free_head at 7, releasing 9 makes the list
  // 9, 7 and so on. The old content is gone afterwards, so callers read the links or children they
  // need first.
  void release(uint32_t page) {
    Frame* f = cache->fresh(page);
    btree::init_page(f->data.get(), g.page_size, page, btree::kFreePage, 0);
    btree::set_link(f->data.get(), free_head);
    free_head = page;
    ++free_count;
    header_changed = true;
  }

  // --- header --------------------------------------------------------------------------

  void encode_header(uint8_t* p) const {
    // Writes the state as it stands, including dirty_on_disk, so a caller that wants the mark
    // changed must set that field before calling.
    btree::init_page(p, g.page_size, 0, btree::kHeaderPage, 0);
    std::memcpy(p + kOffMagic, kMagic, sizeof kMagic);
    put_u16(p + kOffVersion, kVersion);
    put_u32(p + kOffPageSize, g.page_size);
    put_u32(p + kOffRecordLength, layout.record_length);
    put_u16(p + kOffKeyCount, layout.key_count);
    put_u16(p + kOffKeyNumber, layout.key_number);
    put_u16(p + kOffValueLength, layout.value_length);
    p[kOffFlags] = layout.flags;
    p[kOffComponentCount] = static_cast<uint8_t>(layout.components.size());
    put_u32(p + kOffRoot, root);
    put_u16(p + kOffRootLevel, static_cast<uint16_t>(root_level));
    put_u32(p + kOffPageCount, pages);
    put_u32(p + kOffFreeHead, free_head);
    put_u32(p + kOffFreeCount, free_count);
    put_u64(p + kOffEntryCount, entries);
    p[kOffDirty] = dirty_on_disk ? 1 : 0;
    for (std::size_t i = 0; i < layout.components.size(); ++i) {
      uint8_t* c = p + kOffComponents + i * kComponentSize;
      c[0] = layout.components[i].type;
      put_u32(c + 1, layout.components[i].offset);
      put_u32(c + 5, layout.components[i].length);
    }
    // The seal has to come after the last field, since open tests it over the whole page.
    btree::seal_page(p, g.page_size);
  }

  KeyStatus write_header() {
    if (read_only) return io_error({kFileOpenedReadOnly, "read-only key file", path}, path);
    std::vector<uint8_t> p(g.page_size);
    encode_header(p.data());
    storage::Status st = file->write(0, p);
    if (!st.ok()) return io_error(st, path);
    header_changed = false;
    return KeyStatus::Ok();
  }

  KeyStatus sync_file() {
    storage::Status st = file->sync();
    return st.ok() ? KeyStatus::Ok() : io_error(st, path);
  }

  // Before the first change after open: the mark must be durable before any page changes.
  KeyStatus mark_dirty() {
    // The write and sync below are paid for by the first change; later ones find the mark in place
    // and return here.
    if (dirty_on_disk) return KeyStatus::Ok();
    dirty_on_disk = true;
    KeyStatus s = write_header();
    if (s.ok()) s = sync_file();
    // Taken back on failure, so that the next change tries again instead of altering pages with no
    // mark in the file.
    if (!s.ok()) dirty_on_disk = false;
    return s;
  }

  KeyStatus flush() {
    if (read_only) return KeyStatus::Ok();
    // Pages go before the header. If writing them fails, the header on disk is left alone and
    // header_changed stays set.
    KeyStatus s = cache->flush();
    if (s.ok() && header_changed) s = write_header();
    return s;
  }

  // --- descent -------------------------------------------------------------------------

  // Descends from the root to a leaf, taking at each interior page the child `choose`
  // names; trail records the way.
  template <class Choose>
  KeyStatus descend(Choose choose, Frame** leaf) {
    trail.clear();
    uint32_t page = root;
    for (uint32_t level = root_level;; --level) {
      Frame* f = cached(page, level);
      if (f == nullptr) {
        KeyStatus s = fetch(page, level, &f);
        if (!s.ok()) return s;
      }
      const uint8_t* p = f->data.get();
      if (level == 0) {
        if (btree::page_count(p) == 0 && page != root) {
          return damaged(path, "empty leaf " + std::to_string(page) + " in the tree");
        }
        *leaf = f;
        return KeyStatus::Ok();
      }
      uint32_t c = choose(p);
      trail.push_back({page, c});
      page = g.child(p, c);
    }
  }

  KeyStatus find_leaf(const uint8_t* k, Frame** leaf) {
    return descend([&](const uint8_t* p) { return search_interior(p, k); }, leaf);
  }

  // The outermost leaf (leftmost or rightmost).
  KeyStatus edge_leaf(bool rightmost, Frame** leaf) {
    // The last child's index equals the number of separators, so page_count names the rightmost
    // one.
    return descend([&](const uint8_t* p) { return rightmost ? btree::page_count(p) : 0; }, leaf);
  }

  // The leaf after (before) `from`, checked to point back and to
  // continue the order, so that damaged links cannot send a scan round in circles.
  KeyStatus sibling(Frame* from, bool forward, Frame** out) {
    const uint8_t* p = from->data.get();
    uint32_t next = forward ? btree::page_link(p) : btree::page_prev(p);
    *out = nullptr;
    // The end of the chain is no error: the status is Ok and *out stays null, which callers must
    // test.
    if (next == 0) return KeyStatus::Ok();
    Frame* f = nullptr;
    KeyStatus s = fetch(next, 0, &f);
    if (!s.ok()) return s;
    const uint8_t* q = f->data.get();
    uint32_t back = forward ? btree::page_prev(q) : btree::page_link(q);
    uint32_t n = btree::page_count(q);
    uint32_t m = btree::page_count(p);
    // Going forward, the last entry here must be below the first one there; going back, the last
    // one there must be below the first one here. An empty leaf on either side counts as broken,
    // because only a root leaf may be empty and it has no siblings.
    bool ordered = n > 0 && m > 0 &&
                   (forward ? compare(g.leaf_entry(p, m - 1), g.leaf_entry(q, 0)) < 0
                            : compare(g.leaf_entry(q, n - 1), g.leaf_entry(p, 0)) < 0);
    if (back != from->page || !ordered) {
      return damaged(path, "leaf links between pages " + std::to_string(from->page) + " and " +
                               std::to_string(next) + " broken");
    }
    *out = f;
    return KeyStatus::Ok();
  }

  // --- cursor --------------------------------------------------------------------------

  void place(Cursor* c, const Frame* leaf, uint32_t slot) const {
    // The cursor gets both a copy of the entry and its position. The position serves while the
    // version matches; after a change of the tree, step searches by the copy instead.
    const uint8_t* e = g.leaf_entry(leaf->data.get(), slot);
    c->valid_ = true;
    c->value_.assign(e, e + layout.value_length);
    c->recno_ = get_u32_be(e + layout.value_length);
    c->version_ = version;
    c->leaf_ = leaf->page;
    c->slot_ = slot;
  }

  // The leaf, slot and version keep their old values; valid_ is what tells that the cursor names
  // no entry.
  static void clear(Cursor* c) {
    c->valid_ = false;
    c->value_.clear();
    c->recno_ = 0;
  }

  enum class Seek { kAtOrAfter, kAfter, kBefore };

  // Places the cursor at the first entry >= key, the first > key, or the last < key.
  KeyStatus seek(const uint8_t* k, Seek mode, Cursor* c) {
    // The neighbour may lie one leaf away from where the descent ends. With leaves 10, 20 and 30,
    // 40 and separator 30, the first entry >= 25 is sought in the left leaf, gives slot 2, the
    // count, and is found as slot 0 of the right leaf. The last entry < 30 is sought in the right
    // leaf, gives slot 0, and is found as 20 at the end of the left one.
    Frame* leaf = nullptr;
    KeyStatus s = find_leaf(k, &leaf);
    if (!s.ok()) return s;
    const bool forward = mode != Seek::kBefore;
    const uint32_t n = btree::page_count(leaf->data.get());
    uint32_t slot = search_leaf(leaf->data.get(), k, mode == Seek::kAfter);
    if (forward ? slot == n : slot == 0) {
      // An empty leaf is the root and has no neighbours, so there is nothing to follow.
      if (n != 0) s = sibling(leaf, forward, &leaf);
      if (!s.ok()) return s;
      if (n == 0 || leaf == nullptr) {
        clear(c);
        return KeyStatus::Ok();
      }
      // Going back, the count is used as one past the wanted slot, which the `slot - 1` below
      // turns into the last entry.
      slot = forward ? 0 : btree::page_count(leaf->data.get());
    }
    place(c, leaf, forward ? slot : slot - 1);
    return KeyStatus::Ok();
  }

  KeyStatus edge(bool rightmost, Cursor* c) {
    Frame* leaf = nullptr;
    KeyStatus s = edge_leaf(rightmost, &leaf);
    if (!s.ok()) return s;
    uint32_t n = btree::page_count(leaf->data.get());
    if (n == 0) {
      clear(c);
    } else {
      place(c, leaf, rightmost ? n - 1 : 0);
    }
    return KeyStatus::Ok();
  }

  KeyStatus step(Cursor* c, bool forward) {
    if (!c->valid_) return KeyStatus::Ok();
    if (c->value_.size() != layout.value_length) {
      return error(KeyError::kLayout, path, "cursor of another key");
    }
    make_key(c->value_, c->recno_);
    if (c->version_ == version) {
      Frame* leaf = cached(c->leaf_, 0);
      if (leaf == nullptr) {
        KeyStatus s = fetch(c->leaf_, 0, &leaf);
        if (!s.ok()) return s;
      }
      const uint8_t* p = leaf->data.get();
      uint32_t n = btree::page_count(p);
      if (c->slot_ < n && compare(g.leaf_entry(p, c->slot_), key.data()) == 0) {
        if (forward ? c->slot_ + 1 < n : c->slot_ > 0) {
          place(c, leaf, forward ? c->slot_ + 1 : c->slot_ - 1);
          return KeyStatus::Ok();
        }
        KeyStatus s = sibling(leaf, forward, &leaf);
        if (!s.ok()) return s;
        if (leaf == nullptr) {
          clear(c);
        } else {
          place(c, leaf, forward ? 0 : btree::page_count(leaf->data.get()) - 1);
        }
        return KeyStatus::Ok();
      }
    }
    return seek(key.data(), forward ? Seek::kAfter : Seek::kBefore, c);
  }

  // --- changes -------------------------------------------------------------------------

  // The leaf of the last insert when a descent for `k` would take the same way to it;
  // nullptr otherwise. The way's lowest page is looked at first: it bounds the leaf closest.
  Frame* leaf_of_last_insert(const uint8_t* k) {
    if (insert_leaf == 0) return nullptr;
    for (std::size_t depth = insert_trail.size(); depth-- > 0;) {
      const Step& step = insert_trail[depth];
      const Frame* f = cached(step.page, root_level - static_cast<uint32_t>(depth));
      if (f == nullptr) return nullptr;
      const uint8_t* p = f->data.get();
      if (step.child > 0 && compare(k, g.separator(p, step.child - 1)) < 0) return nullptr;
      if (step.child < btree::page_count(p) && compare(k, g.separator(p, step.child)) >= 0)
        return nullptr;
    }
    return cached(insert_leaf, 0);
  }

  KeyStatus insert(const uint8_t* k) {
    Frame* leaf = leaf_of_last_insert(k);
    const bool descended = leaf == nullptr;
    insert_leaf = 0;
    if (descended) {
      KeyStatus s = find_leaf(k, &leaf);
      if (!s.ok()) return s;
    }
    uint8_t* p = leaf->data.get();
    const uint32_t n = btree::page_count(p);
    const uint32_t slot = search_leaf(p, k, false);
    if (slot < n && compare(g.leaf_entry(p, slot), k) == 0) {
      if (!descended) insert_leaf = leaf->page;  // the tree is as it was
      return error(KeyError::kExists, path, "entry already keyed");
    }
    if (!dirty_on_disk) {
      KeyStatus s = mark_dirty();
      if (!s.ok()) return s;
    }
    version = new_version();
    ++entries;
    header_changed = true;
    cache->mark_dirty(leaf);
    if (n < g.leaf_capacity) {
      std::memmove(g.leaf_entry(p, slot + 1), g.leaf_entry(p, slot), (n - slot) * g.entry);
      std::memcpy(g.leaf_entry(p, slot), k, g.entry);
      btree::set_count(p, n + 1);
      if (descended) std::swap(insert_trail, trail);  // trail is set again by each descent
      insert_leaf = leaf->page;
      return KeyStatus::Ok();
    }
    if (!descended) trail = insert_trail;  // the way the split goes up
    return changed(split_leaf(leaf, slot, k));
  }

  // The outcome of a change that may have failed half way: the tree in memory is then not
  // to be used any more (the file carries the dirty mark).
  KeyStatus changed(KeyStatus s) {
    if (!s.ok()) broken = true;
    return s;
  }

  KeyStatus split_leaf(Frame* leaf, uint32_t slot, const uint8_t* k) {
    uint8_t* p = leaf->data.get();
    const uint32_t n = btree::page_count(p);
    const uint32_t e = g.entry;
    // Appending at the end keeps the left page full: ascending inserts fill pages.
    const uint32_t keep = slot == n ? n : (n + 1) / 2;
    // The n + 1 entries are laid out in order in scratch and then cut at `keep`. With a full leaf
    // of 4 and slot 1, keep is 2, leaving 2 entries on the left and 3 on the right. With slot 4,
    // keep is 4 and the new entry alone starts the right page.
    scratch.resize(std::size_t{n + 1} * e);
    std::memcpy(scratch.data(), g.leaf_entry(p, 0), std::size_t{slot} * e);
    std::memcpy(scratch.data() + std::size_t{slot} * e, k, e);
    std::memcpy(scratch.data() + std::size_t{slot + 1} * e, g.leaf_entry(p, slot),
                std::size_t{n - slot} * e);

    Frame* right = nullptr;
    KeyStatus s = allocate(btree::kLeafPage, 0, &right);
    if (!s.ok()) return s;
    uint8_t* r = right->data.get();
    std::memcpy(g.leaf_entry(p, 0), scratch.data(), std::size_t{keep} * e);
    btree::set_count(p, keep);
    std::memcpy(g.leaf_entry(r, 0), scratch.data() + std::size_t{keep} * e,
                std::size_t{n + 1 - keep} * e);
    btree::set_count(r, n + 1 - keep);

    // The old link is needed for both the following leaf and the new page, so it is read before
    // the left leaf is pointed at the new page. Afterwards the chain runs left, right, next in
    // both directions.
    uint32_t next = btree::page_link(p);
    if (next != 0) {
      Frame* nf = nullptr;
      s = fetch(next, 0, &nf);
      if (!s.ok()) return s;
      btree::set_prev(nf->data.get(), right->page);
      cache->mark_dirty(nf);
    }
    btree::set_link(r, next);
    btree::set_prev(r, leaf->page);
    btree::set_link(p, right->page);
    // The right leaf's first entry is copied up, not moved: separators steer searches, while the
    // entries themselves stay in the leaves.
    std::vector<uint8_t> separator(g.leaf_entry(r, 0), g.leaf_entry(r, 0) + e);
    return insert_separator(static_cast<int>(trail.size()) - 1, separator, right->page);
  }

  // Puts (separator, child) into the interior page at trail[depth], right after the child
  // the descent took; splits upwards as needed.
  KeyStatus insert_separator(int depth, std::vector<uint8_t> sep, uint32_t child) {
    const uint32_t e = g.entry;
    // A separator is followed by the 4-byte number of the child on its right, so moving w bytes
    // moves both together.
    const uint32_t w = e + 4;
    for (;; --depth) {
      // The old root itself has split. A new root takes the old one as child 0 and the new page as
      // child 1, and the tree grows by one level. The trail no longer matches the tree after this.
      if (depth < 0) {
        Frame* top = nullptr;
        KeyStatus s = allocate(btree::kInteriorPage, root_level + 1, &top);
        if (!s.ok()) return s;
        uint8_t* t = top->data.get();
        g.set_child(t, 0, root);
        std::memcpy(g.separator(t, 0), sep.data(), e);
        g.set_child(t, 1, child);
        btree::set_count(t, 1);
        root = top->page;
        ++root_level;
        header_changed = true;
        return KeyStatus::Ok();
      }
      Frame* f = nullptr;
      KeyStatus s = fetch(trail[depth].page, root_level - static_cast<uint32_t>(depth), &f);
      if (!s.ok()) return s;
      cache->mark_dirty(f);
      uint8_t* p = f->data.get();
      const uint32_t n = btree::page_count(p);
      const uint32_t at = trail[depth].child;  // the separator goes at index `at`
      if (n < g.interior_capacity) {
        // Moving from `at` on carries the later children along, so the new child lands at index at
        // + 1, directly right of the page that split.
        std::memmove(g.separator(p, at + 1), g.separator(p, at), std::size_t{n - at} * w);
        std::memcpy(g.separator(p, at), sep.data(), e);
        put_u32(g.separator(p, at) + e, child);
        btree::set_count(p, n + 1);
        return KeyStatus::Ok();
      }
      // Split: n + 1 separators, n + 2 children; the one at `mid` moves up.
      std::vector<uint8_t> seps(std::size_t{n + 1} * e);
      std::vector<uint32_t> kids(n + 2);
      // The new separator takes index `at` and the new child index at + 1. With 3 separators and
      // at = 1 the order becomes s0, new, s1, s2 for separators and c0, c1, new, c2, c3 for
      // children.
      for (uint32_t i = 0, j = 0; i <= n; ++i) {
        if (i == at) {
          std::memcpy(seps.data() + std::size_t{i} * e, sep.data(), e);
        } else {
          std::memcpy(seps.data() + std::size_t{i} * e, g.separator(p, j++), e);
        }
      }
      for (uint32_t i = 0, j = 0; i <= n + 1; ++i) {
        kids[i] = (i == at + 1) ? child : g.child(p, j++);
      }
      // With 4 separators and at = 1, mid is 2: the left page keeps 2 separators and 3 children,
      // the third separator moves up, and the right page gets 2 separators and 3 children. When
      // the new separator comes last, the left page stays full, that separator moves up and the
      // right page starts with a single child and no separator.
      const uint32_t mid = at == n ? n : n / 2;
      Frame* right = nullptr;
      s = allocate(btree::kInteriorPage, btree::page_level(p), &right);
      if (!s.ok()) return s;
      uint8_t* r = right->data.get();
      // The page can be overwritten from here on, since seps and kids hold copies of what it
      // contained.
      btree::set_count(p, mid);
      for (uint32_t i = 0; i < mid; ++i) {
        std::memcpy(g.separator(p, i), seps.data() + std::size_t{i} * e, e);
      }
      for (uint32_t i = 0; i <= mid; ++i) g.set_child(p, i, kids[i]);
      btree::set_count(r, n - mid);
      for (uint32_t i = mid + 1; i <= n; ++i) {
        std::memcpy(g.separator(r, i - mid - 1), seps.data() + std::size_t{i} * e, e);
      }
      for (uint32_t i = mid + 1; i <= n + 1; ++i) g.set_child(r, i - mid - 1, kids[i]);
      // The loop repeats one level up, now placing the middle separator and the new right page
      // into the parent.
      sep.assign(seps.data() + std::size_t{mid} * e, seps.data() + std::size_t{mid + 1} * e);
      child = right->page;
    }
  }

  KeyStatus erase(const uint8_t* k) {
    insert_leaf = 0;
    Frame* leaf = nullptr;
    KeyStatus s = find_leaf(k, &leaf);
    if (!s.ok()) return s;
    uint8_t* p = leaf->data.get();
    uint32_t n = btree::page_count(p);
    uint32_t slot = search_leaf(p, k, false);
    if (slot == n || compare(g.leaf_entry(p, slot), k) != 0) {
      return error(KeyError::kNotFound, path, "no such entry");
    }
    s = mark_dirty();
    if (!s.ok()) return s;
    version = new_version();
    --entries;
    header_changed = true;
    cache->mark_dirty(leaf);
    std::memmove(g.leaf_entry(p, slot), g.leaf_entry(p, slot + 1), (n - slot - 1) * g.entry);
    btree::set_count(p, n - 1);
    if (leaf->page == root) return KeyStatus::Ok();
    if (n - 1 == 0) return changed(drop_leaf(leaf));
    if (n - 1 < g.leaf_capacity / 4) return changed(merge_leaf(leaf));
    return KeyStatus::Ok();
  }

  // A leaf down to a quarter joins a sibling under the same parent when both fit in three
  // quarters of a page, so that deletions do not leave the tree of nearly empty pages (and
  // a page just merged is not split again at the next insert).
  KeyStatus merge_leaf(Frame* leaf) {
    Frame* parent = nullptr;
    KeyStatus s = fetch(trail.back().page, 1, &parent);
    if (!s.ok()) return s;
    const uint8_t* pp = parent->data.get();
    const uint32_t at = trail.back().child;
    const uint32_t limit = g.leaf_capacity - g.leaf_capacity / 4;
    const uint32_t n = btree::page_count(leaf->data.get());
    for (bool left : {true, false}) {
      if (left ? at == 0 : at == btree::page_count(pp)) continue;
      Frame* other = nullptr;
      s = fetch(g.child(pp, left ? at - 1 : at + 1), 0, &other);
      if (!s.ok()) return s;
      const uint32_t m = btree::page_count(other->data.get());
      if (n + m > limit) continue;
      Frame* into = left ? other : leaf;
      Frame* from = left ? leaf : other;
      if (btree::page_link(into->data.get()) != from->page) {
        return damaged(path,
                       "leaf chain differs from the tree at page " + std::to_string(into->page));
      }
      uint8_t* dst = into->data.get();
      const uint32_t have = btree::page_count(dst);
      std::memcpy(g.leaf_entry(dst, have), g.leaf_entry(from->data.get(), 0),
                  std::size_t{btree::page_count(from->data.get())} * g.entry);
      btree::set_count(dst, n + m);
      cache->mark_dirty(into);
      btree::set_count(from->data.get(), 0);
      if (!left) trail.back().child = at + 1;
      return drop_leaf(from);
    }
    return KeyStatus::Ok();
  }

  // Takes an emptied leaf out of the chain and out of its parent.
  KeyStatus drop_leaf(Frame* leaf) {
    KeyStatus s;
    const uint8_t* p = leaf->data.get();
    // Both links must be read before release, which initialises the page and puts a free-list link
    // in it.
    uint32_t prev = btree::page_prev(p), next = btree::page_link(p);
    if (prev != 0) {
      Frame* f = nullptr;
      s = fetch(prev, 0, &f);
      if (!s.ok()) return s;
      btree::set_link(f->data.get(), next);
      cache->mark_dirty(f);
    }
    if (next != 0) {
      Frame* f = nullptr;
      s = fetch(next, 0, &f);
      if (!s.ok()) return s;
      btree::set_prev(f->data.get(), prev);
      cache->mark_dirty(f);
    }
    release(leaf->page);
    return remove_child(static_cast<int>(trail.size()) - 1);
  }

  // Removes the child the descent took from the interior page at trail[depth].
  KeyStatus remove_child(int depth) {
    // Works upwards only while pages become empty. The first page that still has a separator loses
    // one child and one separator, and the loop ends there.
    const uint32_t w = g.entry + 4;
    for (; depth >= 0; --depth) {
      Frame* f = nullptr;
      KeyStatus s = fetch(trail[depth].page, root_level - static_cast<uint32_t>(depth), &f);
      if (!s.ok()) return s;
      uint8_t* p = f->data.get();
      const uint32_t n = btree::page_count(p);
      if (n == 0) {
        // Its only child went: the page goes too, and its parent loses it.
        release(f->page);
        // Nothing is left up to the root, so the tree starts again as one empty leaf. allocate
        // takes the page just released.
        if (depth == 0) {
          Frame* leaf = nullptr;
          s = allocate(btree::kLeafPage, 0, &leaf);
          if (!s.ok()) return s;
          root = leaf->page;
          root_level = 0;
          return KeyStatus::Ok();
        }
        // The parent's step in the trail names the page just released, so the next round removes
        // it there.
        continue;
      }
      cache->mark_dirty(f);
      const uint32_t at = trail[depth].child;
      // Child 0 has no separator before it: child 1 takes its place and separator 0 disappears. A
      // later child goes together with the separator before it, at - 1, which the other branch
      // overwrites.
      if (at == 0) {
        g.set_child(p, 0, g.child(p, 1));
        std::memmove(g.separator(p, 0), g.separator(p, 1), std::size_t{n - 1} * w);
      } else {
        std::memmove(g.separator(p, at - 1), g.separator(p, at), std::size_t{n - at} * w);
      }
      btree::set_count(p, n - 1);
      break;
    }
    return collapse_root();
  }

  // A root with one child is replaced by that child.
  KeyStatus collapse_root() {
    // A loop, because the child that becomes the root may itself have a single child. The tree
    // loses one level per round.
    while (root_level > 0) {
      Frame* f = nullptr;
      KeyStatus s = fetch(root, root_level, &f);
      if (!s.ok()) return s;
      if (btree::page_count(f->data.get()) != 0) break;
      // The child must be read before the root page is released and overwritten.
      uint32_t only = g.child(f->data.get(), 0);
      release(root);
      root = only;
      --root_level;
      header_changed = true;
    }
    return KeyStatus::Ok();
  }

  // Runs one public operation: refused on a closed or broken file; the cache is trimmed
  // after it, never during, so that the pages an operation holds stay put.
  template <class Op>
  KeyStatus run(Op op) {
    const bool open = !closed && !broken;
    KeyStatus s = open ? op() : usable();  // one object returned: no copy of it
    if (open && cache->over_capacity()) {
      KeyStatus t = cache->trim();
      if (s.ok()) s = std::move(t);  // else the operation's failure is the one to tell
    }
    return s;
  }

  // The same for an operation on `value` (checked) and `recno`, put together in `key`.
  template <class Op>
  KeyStatus run_on(std::span<const uint8_t> value, uint32_t recno, Op op) {
    return run([&] {
      if (value.size() != layout.value_length) return check_value(value);
      make_key(value, recno);
      return op(key.data());
    });
  }

  // --- bulk build ----------------------------------------------------------------------

  KeyStatus build(btree::EntrySorter& sorter, const std::function<void(uint32_t)>& on_duplicate);

  // --- whole-tree check ----------------------------------------------------------------

  KeyStatus check(KeyFile::Shape* shape);
};

// Writes a tree bottom-up from entries in ascending order: leaves filled one after another,
// each finished page handed up to the interior level above as soon as it is complete. A leaf
// keeps a tenth of its room free, so that entries added later seldom split it.
class TreeWriter {
 public:
  TreeWriter(KeyFile::Impl& f) : f_(f), g_(f.g) {}

  KeyStatus add(const uint8_t* entry) {
    if (!leaf_open_) {
      open_leaf(next_page_++, 0);
    } else if (btree::page_count(leaf_.data()) == g_.leaf_capacity - g_.leaf_capacity / 10) {
      uint32_t id = next_page_++;
      btree::set_link(leaf_.data(), id);
      KeyStatus s = close_leaf();
      if (!s.ok()) return s;
      open_leaf(id, leaf_id_);
    }
    uint32_t n = btree::page_count(leaf_.data());
    std::memcpy(g_.leaf_entry(leaf_.data(), n), entry, g_.entry);
    btree::set_count(leaf_.data(), n + 1);
    ++entries_;
    return KeyStatus::Ok();
  }

  KeyStatus finish() {
    // Without any entry an empty leaf at page 1 is written and becomes the root.
    if (!leaf_open_) open_leaf(next_page_++, 0);
    KeyStatus s = close_leaf();
    if (!s.ok()) return s;
    for (std::size_t k = 0;; ++k) {
      bool top = k + 1 == levels_.size();
      Level& l = levels_[k];
      // A top page with a single child would be a useless level, so it is not written and its
      // child becomes the root. With one leaf in all, the root is that leaf at level 0 and no
      // interior page exists.
      if (top && btree::page_count(l.page.data()) == 0) {
        root_ = g_.child(l.page.data(), 0);
        root_level_ = static_cast<uint32_t>(k);
        break;
      }
      uint32_t id = next_page_++;
      // Copied, because push may add a level and move the elements of levels_, leaving `l`
      // dangling.
      std::vector<uint8_t> lower = l.lower;
      s = write(id, l.page.data());
      if (!s.ok()) return s;
      if (top) {
        root_ = id;
        root_level_ = static_cast<uint32_t>(k + 1);
        break;
      }
      s = push(k + 1, lower, id);
      if (!s.ok()) return s;
    }
    return flush_writes();
  }

  uint32_t root() const { return root_; }
  uint32_t root_level() const { return root_level_; }
  // The next unused number equals the page count, as numbering began at 1 and the header is page
  // 0.
  uint32_t pages() const { return next_page_; }
  uint64_t entries() const { return entries_; }

 private:
  // The unfinished interior page of one level. It gets its page number only when it is written.
  struct Level {
    std::vector<uint8_t> page;
    bool open = false;
    std::vector<uint8_t> lower;  // the lowest entry below the page; empty for the leftmost
  };

  void open_leaf(uint32_t id, uint32_t prev) {
    leaf_.assign(g_.page_size, 0);
    btree::init_page(leaf_.data(), g_.page_size, id, btree::kLeafPage, 0);
    btree::set_prev(leaf_.data(), prev);
    leaf_id_ = id;
    leaf_open_ = true;
  }

  KeyStatus close_leaf() {
    std::vector<uint8_t> lower;
    // The leftmost leaf has no lower bound. Its empty `lower` is kept as the bound of the page it
    // starts and is not stored as a separator.
    if (leaf_id_ != first_leaf_) {
      lower.assign(g_.leaf_entry(leaf_.data(), 0), g_.leaf_entry(leaf_.data(), 0) + g_.entry);
    }
    KeyStatus s = write(leaf_id_, leaf_.data());
    if (!s.ok()) return s;
    return push(0, lower, leaf_id_);
  }

  // Hands `child`, whose entries are all >= `lower`, to the interior level k (level k + 1 of
  // the tree).
  KeyStatus push(std::size_t k, const std::vector<uint8_t>& lower, uint32_t child) {
    if (k == levels_.size()) levels_.emplace_back();
    // The first child of an interior page needs no separator there; its bound is kept as the
    // page's own and goes up when the page is handed on.
    if (!levels_[k].open) {
      start_interior(k, lower, child);
      return KeyStatus::Ok();
    }
    uint8_t* p = levels_[k].page.data();
    uint32_t n = btree::page_count(p);
    if (n < g_.interior_capacity) {
      std::memcpy(g_.separator(p, n), lower.data(), g_.entry);
      g_.set_child(p, n + 1, child);
      btree::set_count(p, n + 1);
      return KeyStatus::Ok();
    }
    // The page is full: it is written, a new one starts with `child`, and the full page goes to
    // the level above with its own lower bound. That may fill the next page too, so one entry can
    // finish a page on several levels.
    uint32_t id = next_page_++;
    // Taken before start_interior replaces it with the bound of the new page.
    std::vector<uint8_t> up = levels_[k].lower;
    KeyStatus s = write(id, p);
    if (!s.ok()) return s;
    start_interior(k, lower, child);
    return push(k + 1, up, id);
  }

  void start_interior(std::size_t k, const std::vector<uint8_t>& lower, uint32_t child) {
    Level& l = levels_[k];
    l.page.assign(g_.page_size, 0);
    btree::init_page(l.page.data(), g_.page_size, 0, btree::kInteriorPage,
                     static_cast<uint8_t>(k + 1));
    g_.set_child(l.page.data(), 0, child);
    l.lower = lower;
    l.open = true;
  }

  // Pages come in the order of their numbers, but for an interior page, numbered when it
  // fills and so written just before the leaf numbered before it. They are gathered in a
  // window of kBatchBytes on its boundary in the file, written with one call when a page
  // beyond it comes, a page still to come as zeros until it is written in its turn: the
  // system then caches each window whole, as one unit that one fault maps when the file is
  // read.
  KeyStatus write(uint32_t id, uint8_t* page) {
    put_u32(page + 8, id);
    btree::seal_page(page, g_.page_size);
    const uint32_t per_window = static_cast<uint32_t>(kBatchBytes / g_.page_size);
    const uint32_t window = id / per_window * per_window;
    if (gathered_ != 0 && window != window_) {
      if (window < window_) {  // its window went to the file with zeros in its place
        storage::Status st = f_.file->write(uint64_t{id} * g_.page_size, {page, g_.page_size});
        return st.ok() ? KeyStatus::Ok() : io_error(st, f_.path);
      }
      KeyStatus s = flush_writes();
      if (!s.ok()) return s;
    }
    if (gathered_ == 0) {
      window_ = window;
      batch_.assign(kBatchBytes, 0);
      lowest_ = highest_ = id;
    }
    std::memcpy(batch_.data() + uint64_t{id - window_} * g_.page_size, page, g_.page_size);
    lowest_ = std::min(lowest_, id);
    highest_ = std::max(highest_, id);
    ++gathered_;
    return KeyStatus::Ok();
  }

  KeyStatus flush_writes() {
    if (gathered_ == 0) return KeyStatus::Ok();
    gathered_ = 0;
    const std::span<const uint8_t> pages(batch_.data() + uint64_t{lowest_ - window_} * g_.page_size,
                                         uint64_t{highest_ - lowest_ + 1} * g_.page_size);
    storage::Status st = f_.file->write(uint64_t{lowest_} * g_.page_size, pages);
    return st.ok() ? KeyStatus::Ok() : io_error(st, f_.path);
  }

  static constexpr std::size_t kBatchBytes = 2u << 20;  // a huge page; page sizes divide it
  KeyFile::Impl& f_;
  const Geometry& g_;
  uint32_t next_page_ = 1;
  const uint32_t first_leaf_ = 1;
  std::vector<uint8_t> leaf_;
  uint32_t leaf_id_ = 0;
  bool leaf_open_ = false;
  std::vector<Level> levels_;
  std::vector<uint8_t> batch_;  // the window's pages, from window_ on
  uint32_t window_ = 0;
  uint32_t lowest_ = 0, highest_ = 0;  // the window's pages gathered lie between these
  uint32_t gathered_ = 0;
  uint32_t root_ = 1;
  uint32_t root_level_ = 0;
  uint64_t entries_ = 0;
};

KeyStatus KeyFile::Impl::build(btree::EntrySorter& sorter,
                               const std::function<void(uint32_t)>& on_duplicate) {
  KeyStatus s = mark_dirty();
  if (!s.ok()) return s;
  // From here the old tree is being overwritten: until the new one is complete nothing in
  // the file can be trusted.
  cache->discard();
  broken = true;
  insert_leaf = 0;
  version = new_version();
  TreeWriter writer(*this);
  std::vector<uint32_t> duplicates;
  std::vector<uint8_t> last;
  const uint32_t vlen = layout.value_length;
  const bool unique = !layout.duplicates();
  s = sorter.finish([&](const uint8_t* e) -> KeyStatus {
    if (!last.empty()) {
      if (std::memcmp(last.data(), e, g.entry) == 0) return KeyStatus::Ok();
      if (unique && std::memcmp(last.data(), e, vlen) == 0) {
        duplicates.push_back(get_u32_be(e + vlen));
        return KeyStatus::Ok();
      }
    }
    last.assign(e, e + g.entry);
    return writer.add(e);
  });
  if (s.ok()) s = writer.finish();
  if (!s.ok()) return s;
  storage::Status st = file->truncate(uint64_t{writer.pages()} * g.page_size);
  if (!st.ok()) return io_error(st, path);
  root = writer.root();
  root_level = writer.root_level();
  pages = writer.pages();
  free_head = 0;
  free_count = 0;
  entries = writer.entries();
  s = write_header();
  if (s.ok()) s = sync_file();
  if (!s.ok()) return s;
  broken = false;
  trusted = true;
  std::sort(duplicates.begin(), duplicates.end());
  for (uint32_t recno : duplicates) on_duplicate(recno);
  return KeyStatus::Ok();
}

KeyStatus KeyFile::Impl::check(KeyFile::Shape* shape) {
  // Every page reachable once: from the tree or from the free list.
  std::vector<uint8_t> seen(pages, 0);
  // The header counts as used, so a free-list link or child naming it would show up as damage.
  seen[0] = 1;
  uint64_t counted = 0;
  uint32_t leaves = 0;
  uint32_t expect_prev = 0;
  std::vector<uint8_t> last;
  struct Item {
    uint32_t page, level;
    std::vector<uint8_t> lo, hi;  // bounds: lo <= entries < hi; empty: unbounded
  };
  std::vector<Item> stack;
  stack.push_back({root, root_level, {}, {}});
  while (!stack.empty()) {
    Item it = std::move(stack.back());
    stack.pop_back();
    Frame* f = nullptr;
    // fetch also rejects numbers outside the file, which keeps the index into `seen` in range.
    KeyStatus s = fetch(it.page, it.level, &f);
    if (!s.ok()) return s;
    if (seen[it.page]) return damaged(path, "page " + std::to_string(it.page) + " used twice");
    seen[it.page] = 1;
    const uint8_t* p = f->data.get();
    uint32_t n = btree::page_count(p);
    auto in_bounds = [&](const uint8_t* e) {
      return (it.lo.empty() || compare(it.lo.data(), e) <= 0) &&
             (it.hi.empty() || compare(e, it.hi.data()) < 0);
    };
    if (it.level == 0) {
      if (n == 0 && it.page != root) return damaged(path, "empty leaf in the tree");
      // Leaves are visited left to right, so each must point back to the one visited before it,
      // and the first one to 0.
      if (btree::page_prev(p) != expect_prev) return damaged(path, "leaf chain broken");
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = g.leaf_entry(p, i);
        if (!in_bounds(e)) return damaged(path, "entry outside its parent's range");
        if (!last.empty() && compare(last.data(), e) >= 0) return damaged(path, "order broken");
        last.assign(e, e + g.entry);
      }
      counted += n;
      ++leaves;
      expect_prev = it.page;
      continue;
    }
    // Children pushed right to left so that leaves are visited in order.
    for (uint32_t i = n + 1; i-- > 0;) {
      // A child inherits its parent's bounds and narrows them with the separators beside it. With
      // separators 10 and 20, child 1 must hold entries from 10 up to but not including 20, child
      // 0 only entries below 10.
      Item c{g.child(p, i), it.level - 1, it.lo, it.hi};
      if (i > 0) c.lo.assign(g.separator(p, i - 1), g.separator(p, i - 1) + g.entry);
      if (i < n) c.hi.assign(g.separator(p, i), g.separator(p, i) + g.entry);
      if (i > 0 && !in_bounds(c.lo.data())) return damaged(path, "separator outside range");
      stack.push_back(std::move(c));
    }
  }
  {
    // The last leaf must end the chain.
    Frame* f = nullptr;
    if (expect_prev != 0) {
      KeyStatus s = fetch(expect_prev, 0, &f);
      if (!s.ok()) return s;
      if (btree::page_link(f->data.get()) != 0) return damaged(path, "leaf chain runs on");
    }
  }
  if (counted != entries) {
    return damaged(path, "header counts " + std::to_string(entries) + " entries, tree holds " +
                             std::to_string(counted));
  }
  uint32_t freed = 0;
  for (uint32_t pg = free_head; pg != 0;) {
    // A free page seen before means that the tree uses it or that the list loops, so this test
    // also ends a circular list.
    if (pg >= pages || seen[pg]) return damaged(path, "free list broken");
    seen[pg] = 1;
    Frame* f = nullptr;
    KeyStatus s = cache->get(pg, &f);
    if (!s.ok()) return s;
    if (btree::page_type(f->data.get()) != btree::kFreePage) {
      return damaged(path, "page in use on the free list");
    }
    ++freed;
    pg = btree::page_link(f->data.get());
  }
  if (freed != free_count) return damaged(path, "free page count wrong");
  if (shape) *shape = {root_level + 1, leaves, pages, free_count};
  // A page neither in the tree nor on the free list still has 0 here.
  if (std::count(seen.begin(), seen.end(), 0) != 0) return damaged(path, "page lost");
  return KeyStatus::Ok();
}

namespace {

// Collects entries in any order and leaves the tree alone until finish. It holds a reference to
// the key file's state, so it must not outlive the KeyFile.
class BuilderImpl : public KeyFile::Builder {
 public:
  BuilderImpl(KeyFile::Impl& f)
      : f_(f),
        sorter_(*f.storage, f.path + ".SRT", f.g.entry, f.options.build_budget),
        entry_(f.g.entry) {}

  KeyStatus add(std::span<const uint8_t> value, uint32_t recno) override {
    if (done_) return error(KeyError::kIo, f_.path, "build already finished");
    if (value.size() != f_.layout.value_length) return f_.check_value(value);
    std::memcpy(entry_.data(), value.data(), value.size());
    put_u32_be(entry_.data() + value.size(), recno);
    return sorter_.add(entry_.data());
  }

  KeyStatus finish(const std::function<void(uint32_t)>& on_duplicate) override {
    if (done_) return error(KeyError::kIo, f_.path, "build already finished");
    // Set before the work starts, so a second finish is refused even when the first one failed.
    done_ = true;
    KeyStatus s = f_.usable();
    if (s.code == KeyError::kDamaged) s = KeyStatus::Ok();  // a rebuild is the cure
    if (!s.ok()) return s;
    return f_.build(sorter_, on_duplicate);
  }

 private:
  KeyFile::Impl& f_;
  btree::EntrySorter sorter_;
  std::vector<uint8_t> entry_;
  bool done_ = false;
};

KeyStatus valid_layout(const KeyFileLayout& l, uint32_t page_size, const std::string& path) {
  if (!power_of_two(page_size) || page_size < btree::kMinPageSize ||
      page_size > btree::kMaxPageSize) {
    return error(KeyError::kLayout, path, "page size " + std::to_string(page_size));
  }
  if (l.value_length == 0 || l.components.size() > KeyFileLayout::kMaxComponents) {
    return error(KeyError::kLayout, path, "key layout not storable: " + describe(l));
  }
  // An interior page must have room for at least 3 separators, which means 4 children; a key too
  // long for that needs larger pages.
  Geometry g = Geometry::of(page_size, l.value_length);
  if (g.interior_capacity < 3) {
    return error(KeyError::kLayout, path,
                 "key of " + std::to_string(l.value_length) + " bytes too long for pages of " +
                     std::to_string(page_size));
  }
  return KeyStatus::Ok();
}

}  // namespace

// --- KeyFile ---------------------------------------------------------------------------

KeyFile::~KeyFile() = default;

KeyStatus KeyFile::create(storage::Storage& storage, const std::string& path,
                          const KeyFileLayout& layout, std::unique_ptr<KeyFile>* out,
                          const KeyFileOptions& options) {
  KeyStatus s = valid_layout(layout, options.page_size, path);
  if (!s.ok()) return s;
  auto impl = std::make_unique<Impl>();
  impl->storage = &storage;
  impl->path = path;
  impl->layout = layout;
  impl->options = options;
  impl->g = Geometry::of(options.page_size, layout.value_length);
  storage::Status st = storage.open(path, storage::OpenMode::kCreate, &impl->file);
  if (!st.ok()) return io_error(st, path);
  std::vector<uint8_t> pages(std::size_t{2} * options.page_size);
  impl->encode_header(pages.data());
  btree::init_page(pages.data() + options.page_size, options.page_size, 1, btree::kLeafPage, 0);
  btree::seal_page(pages.data() + options.page_size, options.page_size);
  st = impl->file->write(0, pages);
  if (st.ok()) st = impl->file->sync();
  if (!st.ok()) return io_error(st, path);
  Impl* raw = impl.get();
  impl->cache = std::make_unique<PageCache>(
      impl->file.get(), path, options.page_size, options.cache_bytes,
      [raw](uint32_t page, const uint8_t* data) { return raw->verify(page, data); },
      options.page_slabs);
  std::unique_ptr<KeyFile> kf(new KeyFile());
  kf->impl_ = std::move(impl);
  kf->path_ = path;
  *out = std::move(kf);
  return KeyStatus::Ok();
}

KeyStatus KeyFile::open(storage::Storage& storage, const std::string& path,
                        const KeyFileLayout& expected, std::unique_ptr<KeyFile>* out,
                        const KeyFileOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->storage = &storage;
  impl->path = path;
  impl->options = options;
  storage::Status st = storage.open(path, storage::OpenMode::kExisting, &impl->file);
  if (st.code == kFileOpenedReadOnly) {
    impl->read_only = true;
    st = storage.open(path, storage::OpenMode::kReadOnly, &impl->file);
  }
  if (st.code == kFileNotFound) return error(KeyError::kNotFound, path, "no key file");
  if (!st.ok()) return io_error(st, path);

  std::vector<uint8_t> head(btree::kMinPageSize);
  std::size_t got = 0;
  st = impl->file->read(0, head, &got);
  if (!st.ok()) return io_error(st, path);
  if (got < head.size() || btree::page_type(head.data()) != btree::kHeaderPage ||
      std::memcmp(head.data() + kOffMagic, kMagic, sizeof kMagic) != 0) {
    return damaged(path, "not a key file");
  }
  uint32_t page_size = get_u32(head.data() + kOffPageSize);
  if (!power_of_two(page_size) || page_size < btree::kMinPageSize ||
      page_size > btree::kMaxPageSize) {
    return damaged(path, "page size " + std::to_string(page_size));
  }
  std::vector<uint8_t> p(page_size);
  st = impl->file->read(0, p, &got);
  if (!st.ok()) return io_error(st, path);
  if (got < p.size() || !btree::page_sealed(p.data(), page_size)) {
    return damaged(path, "header checksum mismatch");
  }
  if (get_u16(p.data() + kOffVersion) != kVersion) {
    return error(KeyError::kLayout, path,
                 "format version " + std::to_string(get_u16(p.data() + kOffVersion)));
  }
  KeyFileLayout& l = impl->layout;
  l.record_length = get_u32(p.data() + kOffRecordLength);
  l.key_count = get_u16(p.data() + kOffKeyCount);
  l.key_number = get_u16(p.data() + kOffKeyNumber);
  l.value_length = get_u16(p.data() + kOffValueLength);
  l.flags = p[kOffFlags];
  uint32_t components = p[kOffComponentCount];
  if (components > KeyFileLayout::kMaxComponents) return damaged(path, "component count");
  for (uint32_t i = 0; i < components; ++i) {
    const uint8_t* c = p.data() + kOffComponents + i * kComponentSize;
    l.components.push_back({c[0], get_u32(c + 1), get_u32(c + 5)});
  }
  if (!(l == expected)) {
    return error(KeyError::kLayout, path,
                 "file has " + describe(l) + "; expected " + describe(expected));
  }
  KeyStatus s = valid_layout(l, page_size, path);
  if (!s.ok()) return damaged(path, s.detail);
  impl->g = Geometry::of(page_size, l.value_length);
  impl->root = get_u32(p.data() + kOffRoot);
  impl->root_level = get_u16(p.data() + kOffRootLevel);
  impl->pages = get_u32(p.data() + kOffPageCount);
  impl->free_head = get_u32(p.data() + kOffFreeHead);
  impl->free_count = get_u32(p.data() + kOffFreeCount);
  impl->entries = get_u64(p.data() + kOffEntryCount);
  impl->dirty_on_disk = p[kOffDirty] != 0;
  impl->trusted = !impl->dirty_on_disk;
  if (impl->pages < 2 || impl->root == 0 || impl->root >= impl->pages ||
      impl->root_level > btree::kMaxLevel || impl->free_head >= impl->pages ||
      impl->free_count >= impl->pages) {
    return damaged(path, "header fields out of range");
  }
  uint64_t size = 0;
  st = impl->file->size(&size);
  if (!st.ok()) return io_error(st, path);
  if (size < uint64_t{impl->pages} * page_size && !impl->dirty_on_disk) {
    return damaged(path, "file shorter than its pages");
  }
  Impl* raw = impl.get();
  impl->cache = std::make_unique<PageCache>(
      impl->file.get(), path, page_size, options.cache_bytes,
      [raw](uint32_t page, const uint8_t* data) { return raw->verify(page, data); },
      options.page_slabs);
  std::unique_ptr<KeyFile> kf(new KeyFile());
  kf->opened_dirty_ = impl->dirty_on_disk;
  kf->impl_ = std::move(impl);
  kf->path_ = path;
  *out = std::move(kf);
  return KeyStatus::Ok();
}

KeyStatus KeyFile::insert(std::span<const uint8_t> value, uint32_t recno) {
  return impl_->run_on(value, recno, [&](const uint8_t* k) { return impl_->insert(k); });
}

KeyStatus KeyFile::erase(std::span<const uint8_t> value, uint32_t recno) {
  return impl_->run_on(value, recno, [&](const uint8_t* k) { return impl_->erase(k); });
}

// Finds a record other than `except` that has this value, or gives 0 when there is none. With the
// value keyed for records 4 and 9 and except = 4, the search meets 4 first, steps once and returns
// 9.
KeyStatus KeyFile::find_value(std::span<const uint8_t> value, uint32_t except,
                              uint32_t* recno_out) {
  *recno_out = 0;
  Cursor c;
  KeyStatus s = seek_ge(value, 0, &c);
  // Two rounds suffice: `except` can occur once at most among the entries of one value, so the
  // second entry is already another record.
  for (int i = 0; s.ok() && i < 2 && c.valid(); ++i) {
    if (!std::equal(value.begin(), value.end(), c.value().begin())) break;
    if (c.recno() != except) {
      *recno_out = c.recno();
      break;
    }
    s = next(&c);
  }
  return s;
}

KeyStatus KeyFile::seek_ge(std::span<const uint8_t> value, uint32_t recno, Cursor* cursor) {
  return impl_->run_on(value, recno, [&](const uint8_t* k) {
    return impl_->seek(k, Impl::Seek::kAtOrAfter, cursor);
  });
}

KeyStatus KeyFile::first(Cursor* cursor) {
  return impl_->run([&] { return impl_->edge(false, cursor); });
}

KeyStatus KeyFile::last(Cursor* cursor) {
  return impl_->run([&] { return impl_->edge(true, cursor); });
}

KeyStatus KeyFile::next(Cursor* cursor) { return step(cursor, true); }

KeyStatus KeyFile::prev(Cursor* cursor) { return step(cursor, false); }

KeyStatus KeyFile::step(Cursor* cursor, bool forward) {
  Impl& f = *impl_;
  Impl::LastStep& last = f.last_step;
  // Versions are unique across trees and change with every change: a cursor of this
  // version names the same entry in the same tree as when the step was taken.
  const bool current = cursor->valid_ && cursor->version_ == f.version && !f.closed && !f.broken;
  const bool repeated = current && last.taken && last.forward == forward &&
                        last.version == cursor->version_ && last.leaf == cursor->leaf_ &&
                        last.slot == cursor->slot_ && last.recno == cursor->recno_;
  const uint64_t version = cursor->version_;
  const uint32_t leaf = cursor->leaf_, slot = cursor->slot_, recno = cursor->recno_;
  if (repeated) {
    *cursor = last.to;
  } else {
    last.taken = false;
  }
  // One status object returned, and the steps' entries copied into room they keep.
  KeyStatus s = repeated ? KeyStatus::Ok() : f.run([&] { return f.step(cursor, forward); });
  if (!repeated && s.ok() && current && f.version == version) {
    last.taken = true;
    last.forward = forward;
    last.version = version;
    last.leaf = leaf;
    last.slot = slot;
    last.recno = recno;
    last.to = *cursor;
  }
  return s;
}

KeyStatus KeyFile::start_build(std::unique_ptr<Builder>* out) {
  // A broken tree is let through, since building it anew is the way to make it usable again.
  if (impl_->closed) return error(KeyError::kIo, path_, "the key file is closed");
  *out = std::make_unique<BuilderImpl>(*impl_);
  return KeyStatus::Ok();
}

KeyStatus KeyFile::flush() {
  KeyStatus s = impl_->usable();
  if (!s.ok()) return s;
  return impl_->flush();
}

KeyStatus KeyFile::sync() {
  KeyStatus s = flush();
  // On a read-only file flush has written nothing, so there is nothing to sync.
  if (s.ok() && !impl_->read_only) s = impl_->sync_file();
  return s;
}

KeyStatus KeyFile::close() {
  if (impl_->closed) return KeyStatus::Ok();
  KeyStatus s = KeyStatus::Ok();
  // A broken tree is not flushed: its half-made pages stay out of the file as far as the cache
  // still holds them, and the mark stays set.
  if (!impl_->broken && !impl_->read_only) {
    s = impl_->flush();
    if (s.ok() && impl_->dirty_on_disk) {
      // Two syncs in this order: the pages must be durable before the header without the mark is
      // written. In one step the unmarked header could reach the disk first and vouch for pages
      // that never arrived.
      s = impl_->sync_file();
      if (s.ok() && impl_->trusted) {
        impl_->dirty_on_disk = false;
        s = impl_->write_header();
        if (s.ok()) s = impl_->sync_file();
      }
    }
  }
  // Set even when something above failed, so a second close returns Ok and does not try again; the
  // first result is the one to look at.
  impl_->closed = true;
  impl_->cache->discard();
  impl_->file.reset();
  return s;
}

uint64_t KeyFile::entry_count() const { return impl_->entries; }
const KeyFileLayout& KeyFile::layout() const { return impl_->layout; }
uint64_t KeyFile::most_growth_per_insert() const {
  return uint64_t{impl_->root_level + 2} * impl_->g.page_size;
}

// Walks the tree and the free list and returns at the first fault it finds. It does not set or
// clear the dirty mark.
KeyStatus KeyFile::check(Shape* shape) {
  return impl_->run([&] { return impl_->check(shape); });
}

}  // namespace tmb::records
