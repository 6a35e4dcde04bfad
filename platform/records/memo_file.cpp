#include "platform/records/memo_file.h"

#include <algorithm>
#include <cstring>

#include "platform/storage/checksum.h"
#include "platform/text/fixed.h"

namespace tmb::records {
namespace {

constexpr uint8_t kMagic[8] = {'T', 'M', 'B', ' ', 'M', 'E', 'M', '1'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kHeaderBytes = MemoFile::kHeaderBlocks * MemoFile::kBlockSize;
constexpr uint32_t kHeadsAt = 24;
constexpr uint32_t kCrcAt = kHeaderBytes - 4;
constexpr uint8_t kLiveMemo = 'M';
constexpr uint8_t kFreeMemo = 'F';
// A memo's first read at most, its head and text: more than most memos, within a page.
constexpr std::size_t kOneRead = 512;

// With 120 classes the heads fill bytes 24 to 503, below the checksum at 508; there is room for
// 121 classes at most.
static_assert(kHeadsAt + 4 * MemoFile::kClasses <= kCrcAt);

uint64_t offset_of(uint32_t block) { return uint64_t{block} * MemoFile::kBlockSize; }

// Covers the first 12 bytes of the head, then the text, chained through the seed. The checksum
// field itself starts at byte 12 and stays out. Free heads pass an empty text.
uint32_t head_crc(const uint8_t* head, std::span<const uint8_t> text) {
  return storage::crc32(text, storage::crc32({head, 12}));
}

bool all_blank(std::span<const uint8_t> bytes) {
  // Each byte against the one after it, which the library compares many bytes a step: the
  // padding of a long memo is most of it.
  return bytes.empty() ||
         (bytes[0] == ' ' && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

}  // namespace

Outcome MemoFile::write_header(bool dirty) {
  uint8_t h[kHeaderBytes] = {};
  std::memcpy(h, kMagic, 8);
  put_u16(h + 8, kVersion);
  put_u16(h + 10, kBlockSize);
  h[12] = dirty ? 1 : 0;
  put_u16(h + 16, kClasses);
  for (uint32_t i = 0; i < kClasses; ++i) put_u32(h + kHeadsAt + 4 * i, heads_[i]);
  put_u32(h + kCrcAt, storage::crc32({h, kCrcAt}));
  unsynced_ = true;
  return from_storage(file_->write(0, {h, kHeaderBytes}));
}

Outcome MemoFile::create(storage::Storage& storage, const std::string& path,
                         std::unique_ptr<MemoFile>* out) {
  std::unique_ptr<MemoFile> f(new MemoFile);
  f->path_ = path;
  TMB_TRY(from_storage(storage.open(path, storage::OpenMode::kCreate, &f->file_)));
  TMB_TRY(f->write_header(false));
  TMB_TRY(f->sync());
  *out = std::move(f);
  return {};
}

Outcome MemoFile::open(storage::Storage& storage, const std::string& path,
                       std::unique_ptr<MemoFile>* out) {
  std::unique_ptr<MemoFile> f(new MemoFile);
  f->path_ = path;
  TMB_TRY(from_storage(storage.open(path, storage::OpenMode::kExisting, &f->file_)));
  uint8_t h[kHeaderBytes];
  std::size_t got = 0;
  TMB_TRY(from_storage(f->file_->read(0, h, &got)));
  if (got < kHeaderBytes) return damaged(path, "shorter than its header");
  if (std::memcmp(h, kMagic, 8) != 0) return damaged(path, "not a memo file");
  if (get_u32(h + kCrcAt) != storage::crc32({h, kCrcAt})) return damaged(path, "header checksum");
  if (get_u16(h + 8) != kVersion || get_u16(h + 10) != kBlockSize || get_u16(h + 16) != kClasses) {
    return damaged(path, "unknown version");
  }
  uint64_t size = 0;
  TMB_TRY(from_storage(f->file_->size(&size)));
  const uint64_t end = (size + kBlockSize - 1) / kBlockSize;
  if (end >= 0xFFFFFFFFull) return damaged(path, "too large");
  f->end_block_ = std::max<uint32_t>(kHeaderBlocks, static_cast<uint32_t>(end));
  f->dirty_on_disk_ = h[12] != 0;
  if (!f->dirty_on_disk_) {
    for (uint32_t i = 0; i < kClasses; ++i) {
      const uint32_t head = get_u32(h + kHeadsAt + 4 * i);
      f->heads_[i] = (head >= kHeaderBlocks && head < f->end_block_) ? head : 0;
    }
  }
  *out = std::move(f);
  return {};
}

// Has to be durable before the first change after a clean state, since the heads on disk go stale
// from then on. dirty_on_disk_ is set only once the sync succeeds, so a failed attempt is repeated
// by the next call.
Outcome MemoFile::mark_dirty() {
  if (dirty_on_disk_) return {};
  TMB_TRY(write_header(true));
  TMB_TRY(sync());
  dirty_on_disk_ = true;
  return {};
}

Outcome MemoFile::write(uint32_t recno, std::span<const uint8_t> text, uint32_t* block) {
  TMB_TRY(mark_dirty());
  const uint32_t blocks = blocks_for(text.size());
  uint32_t at = 0;
  bool from_list = false;
  if (blocks <= kClasses && heads_[blocks - 1] != 0) {
    // A free extent is trusted only when its head says so; otherwise the list is dropped.
    const uint32_t candidate = heads_[blocks - 1];
    uint8_t head[kHeadSize];
    std::size_t got = 0;
    TMB_TRY(from_storage(file_->read(offset_of(candidate), head, &got)));
    const uint32_t next = get_u32(head + 4);
    if (got == kHeadSize && head[0] == kFreeMemo && get_u16(head + 2) == blocks &&
        get_u32(head + 12) == head_crc(head, {}) &&
        (next == 0 || (next >= kHeaderBlocks && next < end_block_))) {
      at = candidate;
      from_list = true;
      heads_[blocks - 1] = next;
    } else {
      heads_[blocks - 1] = 0;
    }
  }
  if (at == 0) at = end_block_;
  // Built where the memo last read or written is kept: once written, it is that memo.
  known_block_ = 0;
  const std::span<uint8_t> out = room_for(kHeadSize + text.size());
  std::memset(out.data(), 0, kHeadSize);
  out[0] = kLiveMemo;
  put_u16(out.data() + 2, static_cast<uint16_t>(blocks));
  put_u32(out.data() + 4, recno);
  put_u16(out.data() + 8, static_cast<uint16_t>(text.size()));
  std::copy(text.begin(), text.end(), out.begin() + kHeadSize);
  put_u32(out.data() + 12, head_crc(out.data(), text));
  Outcome o;
  unsynced_ = true;
  uint8_t* view = at == end_block_ ? file_->map_for_writing(offset_of(at), out.size()) : nullptr;
  if (view != nullptr) {
    std::memcpy(view, out.data(), out.size());
  } else {
    o = from_storage(file_->write(offset_of(at), out));
  }
  if (!o.ok()) {
    if (from_list) heads_[blocks - 1] = at;
    return o;
  }
  if (at == end_block_) end_block_ += blocks;
  *block = at;
  known_block_ = at;
  return {};
}

Outcome MemoFile::load(uint32_t block, uint32_t recno, std::size_t capacity) {
  auto damage = [&](const char* what) {
    return Outcome{kFileDamaged, path_ + ": memo of record " + std::to_string(recno) + what};
  };
  if (block < kHeaderBlocks || block >= end_block_) return damage(" out of the file");
  known_block_ = 0;
  // The head and as much text as the caller takes in one read: the text's length is known only
  // from the head, and a read after it would wait for the memory a second time. Never beyond
  // the blocks in use, nor more than a short memo's room.
  const uint64_t at = offset_of(block);
  const std::size_t whole = kHeadSize + capacity;
  const std::size_t first =
      static_cast<std::size_t>(std::min<uint64_t>({whole, kOneRead, offset_of(end_block_) - at}));
  const std::span<uint8_t> in = room_for(whole);
  std::size_t got = 0;
  TMB_TRY(from_storage(file_->read(at, in.first(first), &got)));
  if (got < kHeadSize) return damage(" cut short");
  const uint8_t* head = in.data();
  const uint16_t length = get_u16(head + 8);
  if (head[0] != kLiveMemo || get_u32(head + 4) != recno || length > capacity ||
      get_u16(head + 2) != blocks_for(length)) {
    return damage(" head");
  }
  const std::size_t end = kHeadSize + length;
  if (got == first && end > first) {
    std::size_t more = 0;
    TMB_TRY(from_storage(file_->read(at + first, in.subspan(first, end - first), &more)));
    got += more;
  }
  if (got < end) return damage(" cut short");
  if (get_u32(head + 12) != head_crc(head, in.subspan(kHeadSize, length)))
    return damage(" checksum");
  known_block_ = block;
  return {};
}

std::span<uint8_t> MemoFile::room_for(std::size_t size) {
  // Never shrunk: reads and writes take turns in it.
  if (last_.size() < size) last_.resize(size);
  return {last_.data(), size};
}

std::span<const uint8_t> MemoFile::known_text() const {
  return {last_.data() + kHeadSize, get_u16(last_.data() + 8)};
}

Outcome MemoFile::read(uint32_t block, uint32_t recno, std::span<uint8_t> out) {
  TMB_TRY(load(block, recno, out.size()));
  const std::span<const uint8_t> text = known_text();
  std::copy(text.begin(), text.end(), out.begin());
  std::fill(out.begin() + text.size(), out.end(), static_cast<uint8_t>(' '));
  return {};
}

std::span<const uint8_t> MemoFile::text_of(std::span<const uint8_t> padded) {
  // Most records have no memo at all: all blanks are told many bytes a step.
  if (all_blank(padded)) return {};
  return trim_right(padded);
}

bool MemoFile::holds(uint32_t block, uint32_t recno, std::span<const uint8_t> padded) {
  if (known_block_ == 0 || block != known_block_ || get_u32(last_.data() + 4) != recno) {
    if (all_blank(padded)) return false;
    // A memo that cannot be read whole is never held: the caller writes it anew.
    if (!load(block, recno, padded.size()).ok()) return false;
  }
  // A stored memo is never empty, unless damaged so; a blank one is no memo at all.
  const std::span<const uint8_t> text = known_text();
  return !text.empty() && text.size() <= padded.size() &&
         std::equal(text.begin(), text.end(), padded.begin()) &&
         all_blank(padded.subspan(text.size()));
}

void MemoFile::forget_within(uint32_t block, uint32_t blocks) {
  if (known_block_ != 0 && block < known_block_ + get_u16(last_.data() + 2) &&
      known_block_ < block + blocks) {
    known_block_ = 0;
  }
}

void MemoFile::release(uint32_t block) {
  // Block 0 lies in the header, so it can stand for "no memo".
  if (block != 0) released_.push_back(block);
}

Outcome MemoFile::sync() {
  if (!unsynced_) return {};
  TMB_TRY(from_storage(file_->sync()));
  unsynced_ = false;
  return {};
}

void MemoFile::reclaim() {
  if ((released_.empty() && marked_.empty()) || !mark_dirty().ok()) return;
  auto write_free = [&](uint32_t block, uint16_t blocks, uint32_t next) {
    uint8_t free_head[kHeadSize] = {};
    free_head[0] = kFreeMemo;
    put_u16(free_head + 2, blocks);
    put_u32(free_head + 4, next);
    put_u32(free_head + 12, head_crc(free_head, {}));
    unsynced_ = true;
    forget_within(block, 1);
    return file_->write(offset_of(block), free_head).ok();
  };
  // Marked free before the sync that preceded this call, so durably free: now they may be
  // handed out. A failed write only loses the space.
  for (const auto& [block, blocks] : marked_) {
    if (write_free(block, blocks, heads_[blocks - 1])) heads_[blocks - 1] = block;
  }
  marked_.clear();
  for (uint32_t block : released_) {
    uint8_t head[kHeadSize];
    std::size_t got = 0;
    if (block < kHeaderBlocks || block >= end_block_) continue;
    if (!file_->read(offset_of(block), head, &got).ok() || got < kHeadSize || head[0] != kLiveMemo)
      continue;
    const uint16_t blocks = get_u16(head + 2);
    if (blocks == 0 || blocks > kClasses) continue;
    if (write_free(block, blocks, 0)) marked_.emplace_back(block, blocks);
  }
  released_.clear();
}

Outcome MemoFile::close_clean() {
  if (!dirty_on_disk_ && released_.empty()) return {};
  reclaim();
  uint64_t size = 0;
  TMB_TRY(from_storage(file_->size(&size)));
  if (size > offset_of(end_block_)) {
    unsynced_ = true;
    TMB_TRY(from_storage(file_->truncate(offset_of(end_block_))));
  }
  TMB_TRY(sync());
  reclaim();
  TMB_TRY(write_header(false));
  TMB_TRY(sync());
  dirty_on_disk_ = false;
  return {};
}

}  // namespace tmb::records
