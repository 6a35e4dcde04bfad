#include "platform/records/data_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/records/key_codec.h"
#include "platform/storage/checksum.h"
#include "platform/text/fixed.h"

namespace tmb::records {
namespace {

constexpr uint8_t kMagic[8] = {'T', 'M', 'B', ' ', 'D', 'A', 'T', '1'};
constexpr uint16_t kVersion = 1;
// Each key takes 8 bytes from here, so the 16 keys allowed by kMaxKeys end at byte 160, well short
// of the checksum at 252.
constexpr uint32_t kKeysAt = 32;
constexpr uint32_t kCrcAt = 252;

// Record numbers start at 1: with 105-byte slots, record 1 lies at 256 and record 3 at 466. A 0
// must not get here, since recno - 1 would wrap. The product is taken in 64 bits, as a large file
// passes 4 GB.
uint64_t slot_offset(uint32_t recno, uint32_t slot_size) {
  return DataFile::kHeaderSize + uint64_t{recno - 1} * slot_size;
}

}  // namespace

DataLayout DataLayout::of(const FileDecl& decl) {
  DataLayout l;
  l.record_length = decl.record_length;
  for (std::size_t i = 0; i < decl.keys.size(); ++i) {
    const KeyFileLayout k = key_layout(decl, i);
    l.keys.push_back({k.value_length, k.flags, static_cast<uint8_t>(k.components.size()),
                      key_components_digest(decl, decl.keys[i])});
  }
  return l;
}

// The array starts zeroed because the checksum covers bytes 0 to 251, unused gaps included. A
// dirty header carries the counts too: recover() tries its chain head before looking for another.
Outcome DataFile::write_header(bool dirty) {
  uint8_t h[kHeaderSize] = {};
  std::memcpy(h, kMagic, 8);
  put_u16(h + 8, kVersion);
  put_u16(h + 10, kHeaderSize);
  put_u32(h + 12, layout_.record_length);
  put_u16(h + 16, static_cast<uint16_t>(layout_.keys.size()));
  h[18] = dirty ? 1 : 0;
  put_u32(h + 20, slot_count_);
  put_u32(h + 24, live_count_);
  put_u32(h + 28, free_head_);
  for (std::size_t i = 0; i < layout_.keys.size(); ++i) {
    uint8_t* k = h + kKeysAt + 8 * i;
    put_u16(k, layout_.keys[i].value_length);
    k[2] = layout_.keys[i].flags;
    k[3] = layout_.keys[i].components;
    put_u32(k + 4, layout_.keys[i].digest);
  }
  put_u32(h + kCrcAt, storage::crc32({h, kCrcAt}));
  return from_storage(file_->write(0, {h, kHeaderSize}));
}

Outcome DataFile::create(storage::Storage& storage, const std::string& path,
                         const DataLayout& layout, std::unique_ptr<DataFile>* out) {
  if (layout.keys.size() > kMaxKeys) return {kLayoutDiffers, path + ": too many keys"};
  std::unique_ptr<DataFile> f(new DataFile);
  f->path_ = path;
  f->layout_ = layout;
  f->slot_size_ = kOwnBytes + layout.record_length;
  if (storage.exists(path)) {
    // Creating empties the file: never one that another program has open.
    std::unique_ptr<storage::RandomFile> probe;
    if (storage.open(path, storage::OpenMode::kReadOnly, &probe).ok())
      TMB_TRY(from_storage(probe->lock()));
  }
  TMB_TRY(from_storage(storage.open(path, storage::OpenMode::kCreate, &f->file_)));
  TMB_TRY(from_storage(f->file_->lock()));
  TMB_TRY(f->write_header(false));
  TMB_TRY(f->sync());
  *out = std::move(f);
  return {};
}

Outcome DataFile::open(storage::Storage& storage, const std::string& path,
                       const DataLayout& expected, std::unique_ptr<DataFile>* out) {
  std::unique_ptr<DataFile> f(new DataFile);
  f->path_ = path;
  f->layout_ = expected;
  f->slot_size_ = kOwnBytes + expected.record_length;
  TMB_TRY(from_storage(storage.open(path, storage::OpenMode::kExisting, &f->file_)));
  // The data file's lock stands for its key and memo files too: they are opened only after it.
  TMB_TRY(from_storage(f->file_->lock()));
  uint64_t size = 0;
  TMB_TRY(from_storage(f->file_->size(&size)));
  uint8_t h[kHeaderSize];
  std::size_t got = 0;
  TMB_TRY(from_storage(f->file_->read(0, h, &got)));
  if (got < kHeaderSize) return damaged(path, "shorter than its header");
  if (std::memcmp(h, kMagic, 8) != 0) return damaged(path, "not a data file");
  if (get_u32(h + kCrcAt) != storage::crc32({h, kCrcAt})) return damaged(path, "header checksum");
  if (get_u16(h + 8) != kVersion || get_u16(h + 10) != kHeaderSize)
    return damaged(path, "unknown version");
  const uint16_t key_count = get_u16(h + 16);
  if (key_count > kMaxKeys) return damaged(path, "key count");
  DataLayout stored;
  stored.record_length = get_u32(h + 12);
  for (uint16_t i = 0; i < key_count; ++i) {
    const uint8_t* k = h + kKeysAt + 8 * i;
    stored.keys.push_back({get_u16(k), k[2], k[3], get_u32(k + 4)});
  }
  if (!(stored == expected)) return {kLayoutDiffers, path + ": stored layout differs"};
  if (h[18] > 1) return damaged(path, "dirty mark");
  f->opened_dirty_ = h[18] == 1;
  f->dirty_on_disk_ = f->opened_dirty_;
  const uint64_t body = size - kHeaderSize;
  const uint64_t slots = body / f->slot_size_;
  if (slots >= 0xFFFFFFFFull) return damaged(path, "too many records");
  f->slot_count_ = static_cast<uint32_t>(slots);
  f->live_count_ = get_u32(h + 24);
  f->free_head_ = get_u32(h + 28);
  if (!f->opened_dirty_ && (body % f->slot_size_ != 0 || get_u32(h + 20) != f->slot_count_)) {
    // Cut or grown since its clean close (a copy cut short, a disk that filled): the whole
    // records are kept as after an unclean end, and the partial one goes at the next close.
    TMB_TRY(f->mark_dirty());
    f->opened_dirty_ = true;
  }
  if (!f->opened_dirty_) {
    if (f->live_count_ > f->slot_count_ || f->free_head_ > f->slot_count_) {
      return damaged(path, "counts out of range");
    }
  }
  *out = std::move(f);
  return {};
}

Outcome DataFile::read_slot(uint32_t recno, uint8_t* slot) {
  if (recno == 0 || recno > slot_count_) return {kRecordNotFound, path_};
  std::size_t got = 0;
  TMB_TRY(from_storage(file_->read(slot_offset(recno, slot_size_), {slot, slot_size_}, &got)));
  if (got < slot_size_) return damaged(path_, "record " + std::to_string(recno) + " cut short");
  if (slot[0] != kLive && slot[0] != kFree)
    return damaged(path_, "record " + std::to_string(recno) + " state");
  return {};
}

Outcome DataFile::read_slots(uint32_t first, uint32_t count, uint8_t* out, uint32_t* got) {
  *got = 0;
  if (first == 0 || first > slot_count_) return {};
  count = std::min(count, slot_count_ - first + 1);
  std::size_t bytes = 0;
  TMB_TRY(from_storage(
      file_->read(slot_offset(first, slot_size_), {out, std::size_t{count} * slot_size_}, &bytes)));
  *got = static_cast<uint32_t>(bytes / slot_size_);
  return {};
}

void DataFile::make_live(uint8_t* slot, uint32_t block, const uint8_t* record) const {
  slot[0] = kLive;
  set_link(slot, block);
  std::memcpy(slot + kOwnBytes, record, slot_size_ - kOwnBytes);
}

void DataFile::make_free(uint8_t* slot, uint32_t next_free) const {
  std::memset(slot, 0, slot_size_);
  slot[0] = kFree;
  set_link(slot, next_free);
}

void DataFile::will_read_slot(uint32_t recno) {
  if (recno >= 1 && recno <= slot_count_)
    file_->will_read(slot_offset(recno, slot_size_), slot_size_);
}

namespace {

// Stores into `view` the bytes of `slot` that differ from it, when they lie within eight
// bytes, as one eight-byte store, which a killed process leaves whole or undone; false, with
// nothing stored, when they are further apart.
bool store_small_change(uint8_t* view, const uint8_t* slot, std::size_t size) {
  // A word at a time up to the words that differ: the change is mostly one number.
  auto load = [](const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  std::size_t first = 0;
  while (first + 8 <= size && load(view + first) == load(slot + first)) first += 8;
  while (first < size && view[first] == slot[first]) ++first;
  if (first == size) return true;
  std::size_t last = size - 1;
  while (last >= first + 8 && load(view + last - 7) == load(slot + last - 7)) last -= 8;
  while (view[last] == slot[last]) --last;
  if (last - first >= 8 || size < 8) return false;
  const std::size_t start = std::min(first, size - 8);
  uint64_t word;
  std::memcpy(&word, slot + start, 8);
  std::memcpy(view + start, &word, 8);
  return true;
}

}  // namespace

Outcome DataFile::write_slot(uint32_t recno, const uint8_t* slot) {
  const uint64_t at = slot_offset(recno, slot_size_);
  const bool again = recno == last_written_;
  last_written_ = recno;
  if (recno > slot_count_) {
    // Appends go through a view of the file's end: no call per record.
    if (uint8_t* view = file_->map_for_writing(at, slot_size_)) {
      std::memcpy(view, slot, slot_size_);
      return {};
    }
  } else if (again) {
    // So does a record rewritten again and again, as a counter is (a transfer's last number
    // of a cemetery), whose view then stays where it is, but only a change a killed process
    // cannot tear: a record half rewritten could give a number back that was taken. Anything
    // else is one write call, which a kill does not tear either.
    uint8_t* view = file_->map_for_writing(at, slot_size_);
    if (view != nullptr && store_small_change(view, slot, slot_size_)) return {};
  }
  return from_storage(file_->write(at, {slot, slot_size_}));
}

Outcome DataFile::truncate_to(uint32_t slots) {
  TMB_TRY(from_storage(file_->truncate(slot_offset(slots + 1, slot_size_))));
  slot_count_ = std::min(slot_count_, slots);
  return {};
}

Outcome DataFile::mark_dirty() {
  if (dirty_on_disk_) return {};
  TMB_TRY(write_header(true));
  TMB_TRY(sync());
  // Set only after the sync has succeeded, so a failed attempt is repeated by the next write.
  dirty_on_disk_ = true;
  return {};
}

// A number above slot_count_ is an append; any other must be the chain's head, whose link becomes
// the new head.
void DataFile::note_taken(uint32_t recno, uint32_t next_free) {
  if (recno > slot_count_) {
    slot_count_ = recno;
  } else {
    free_head_ = next_free;
  }
  if (live_count_ < slot_count_) ++live_count_;
}

// The freed slot must already hold the old head as its link, or the rest of the chain is lost
// here.
void DataFile::note_freed(uint32_t recno) {
  free_head_ = recno;
  // A damaged header's count may be too low; it must not wrap.
  if (live_count_ > 0) --live_count_;
}

Outcome DataFile::sync() { return from_storage(file_->sync()); }

Outcome DataFile::write_clean_header() {
  // Space reserved beyond the last record goes, so that the size gives the record count.
  uint64_t size = 0;
  TMB_TRY(from_storage(file_->size(&size)));
  if (size != slot_offset(slot_count_ + 1, slot_size_)) {
    // The cut is durable before the clean header goes out. The other way round, a crash between
    // them could leave a clean file whose size disagrees with its count, which open() refuses.
    TMB_TRY(from_storage(file_->truncate(slot_offset(slot_count_ + 1, slot_size_))));
    TMB_TRY(sync());
  }
  TMB_TRY(write_header(false));
  TMB_TRY(sync());
  dirty_on_disk_ = false;
  return {};
}

Outcome DataFile::recover(const std::function<Outcome(uint32_t, uint8_t*, bool*)>& check_live) {
  constexpr uint32_t kChunk = 1024;
  std::vector<uint8_t> buf(std::size_t{kChunk} * slot_size_);
  std::vector<std::pair<uint32_t, uint32_t>> free_slots;  // (recno, link), ascending
  std::vector<uint32_t> holes;
  uint32_t live = 0;
  uint32_t last_used = 0;
  for (uint32_t first = 1; first <= slot_count_; first += kChunk) {
    uint32_t got = 0;
    TMB_TRY(read_slots(first, kChunk, buf.data(), &got));
    if (got == 0) break;
    for (uint32_t i = 0; i < got; ++i) {
      uint8_t* slot = buf.data() + std::size_t{i} * slot_size_;
      const uint32_t recno = first + i;
      bool changed = false;
      if (slot[0] == 0) {
        // Never written: space reserved at the end, or a later slot reached the disk first.
        holes.push_back(recno);
        continue;
      }
      last_used = recno;
      if (is_live(slot)) {
        TMB_TRY(check_live(recno, slot, &changed));
        ++live;
      } else if (is_free(slot)) {
        free_slots.emplace_back(recno, link_of(slot));
      }
      // A slot of another state is damaged: it stays as it is, neither a record nor free,
      // and reading it reports the damage.
      if (changed) TMB_TRY(write_slot(recno, slot));
    }
  }
  // Holes within the records become free slots; those after the last record are no records.
  slot_count_ = last_used;
  {
    std::vector<uint8_t> slot(slot_size_, 0);
    slot[0] = kFree;
    for (uint32_t recno : holes) {
      if (recno > last_used) break;
      TMB_TRY(write_slot(recno, slot.data()));
      free_slots.emplace_back(recno, 0);
    }
    std::sort(free_slots.begin(), free_slots.end());
  }
  // Keep the chain as it stands when it is whole; otherwise the most recent deletions can no
  // longer be told apart and the chain runs from the highest slot down.
  auto link_of = [&](uint32_t recno) -> int64_t {
    auto it = std::lower_bound(free_slots.begin(), free_slots.end(), std::make_pair(recno, 0u));
    if (it == free_slots.end() || it->first != recno) return -1;
    return it->second;
  };
  auto whole_from = [&](uint32_t head) {
    std::size_t n = 0;
    uint32_t at = head;
    while (at != 0) {
      const int64_t next = link_of(at);
      if (next < 0 || ++n > free_slots.size()) return false;
      at = static_cast<uint32_t>(next);
    }
    return n == free_slots.size();
  };
  uint32_t head = free_head_;
  if (!whole_from(head)) {
    std::vector<uint8_t> referenced(free_slots.size(), 0);
    for (const auto& [recno, link] : free_slots) {
      auto it = std::lower_bound(free_slots.begin(), free_slots.end(), std::make_pair(link, 0u));
      if (link != 0 && it != free_slots.end() && it->first == link)
        referenced[it - free_slots.begin()] = 1;
    }
    head = 0;
    for (std::size_t i = 0; i < free_slots.size(); ++i) {
      if (!referenced[i] && head == 0)
        head = free_slots[i].first;
      else if (!referenced[i])
        head = UINT32_MAX;
    }
    if (head == UINT32_MAX || !whole_from(head)) {
      std::vector<uint8_t> slot(slot_size_);
      head = 0;
      for (const auto& [recno, link] : free_slots) {
        if (link != head) {
          TMB_TRY(read_slot(recno, slot.data()));
          set_link(slot.data(), head);
          TMB_TRY(write_slot(recno, slot.data()));
        }
        head = recno;
      }
    }
  }
  free_head_ = head;
  live_count_ = live;
  return {};
}

}  // namespace tmb::records
