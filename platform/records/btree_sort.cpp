#include "platform/records/btree_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <queue>

#include "platform/records/btree_cache.h"

namespace tmb::records::btree {

namespace {

constexpr std::size_t kChunkBytes = 1u << 20;
constexpr std::size_t kWriteBytes = 1u << 20;

}  // namespace

EntrySorter::EntrySorter(storage::Storage& storage, std::string temp_path, uint32_t entry_length,
                         std::size_t budget)
    : storage_(storage), temp_path_(std::move(temp_path)), entry_(entry_length), budget_(budget) {
  capacity_ = std::max<std::size_t>(budget_ / (entry_ + sizeof(Slot)), 16);
  chunk_entries_ = std::clamp<std::size_t>(kChunkBytes / entry_, 1, capacity_);
}

EntrySorter::~EntrySorter() { drop_temp(); }

void EntrySorter::drop_temp() {
  if (temp_) {
    temp_.reset();
    storage_.remove(temp_path_);
  }
}

KeyStatus EntrySorter::add(const uint8_t* entry) {
  if (held_ == capacity_) {
    KeyStatus s = spill();
    if (!s.ok()) return s;
  }
  std::size_t chunk = held_ / chunk_entries_;
  if (chunk == chunks_.size()) {
    chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(chunk_entries_ * entry_));
  }
  std::memcpy(chunks_[chunk].get() + (held_ % chunk_entries_) * entry_, entry, entry_);
  ++held_;
  return KeyStatus::Ok();
}

namespace {

// Sorted entries lie scattered in memory: each is asked for this many entries early.
constexpr std::ptrdiff_t kAhead = 16;

uint64_t load_be(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// The eight bytes at `at` of an entry, big-endian, zeros past its end: words compare as the
// bytes do. One load, not eight, and the last word too read straight from the entry (bytes
// copied to the stack one by one stall the load that reads them back): the sort spends much
// of its time here.
inline uint64_t word_at(const uint8_t* e, uint32_t length, uint32_t at) {
  if (at + 8 <= length) return load_be(e + at);
  if (at >= length) return 0;
  if (length >= 8) return load_be(e + length - 8) << 8 * (at + 8 - length);
  uint8_t b[8] = {};
  std::memcpy(b, e + at, length - at);
  return load_be(b);
}

// Each slot's word at `at`, the entries asked for ahead of their turn.
void load_words(SortSlot* begin, SortSlot* end, uint32_t length, uint32_t at) {
  for (SortSlot* s = begin; s != end; ++s) {
    if (end - s > kAhead) __builtin_prefetch(s[kAhead].entry + at);
    s->prefix = word_at(s->entry, length, at);
  }
}

// Sorts by the word each slot holds, then each run of equal words by the next word, and so
// on: an entry is read once per word that tells it apart, not once per comparison (keys
// have long runs of equal names, and entries lie far apart in memory).
void sort_by_words(SortSlot* begin, SortSlot* end, uint32_t length, uint32_t at) {
  // Blanks padding a name make whole words alike across a run: nothing to sort there.
  const bool alike =
      std::all_of(begin, end, [&](const SortSlot& s) { return s.prefix == begin->prefix; });
  if (!alike)
    std::sort(begin, end, [](const SortSlot& a, const SortSlot& b) { return a.prefix < b.prefix; });
  if (at + 8 >= length) return;
  // The runs are too short to ask for entries ahead within each: every entry whose next word
  // is needed is asked for before any is read.
  for (SortSlot* s = begin; s != end; ++s) {
    if ((s != begin && s[-1].prefix == s->prefix) || (s + 1 != end && s[1].prefix == s->prefix))
      __builtin_prefetch(s->entry + at + 8);
  }
  for (SortSlot* run = begin; run != end;) {
    SortSlot* stop = run + 1;
    while (stop != end && stop->prefix == run->prefix) ++stop;
    if (stop - run > 1) {
      load_words(run, stop, length, at + 8);
      sort_by_words(run, stop, length, at + 8);
    }
    run = stop;
  }
}

// Below this many slots a comparison sort costs less than a pass over 256 buckets.
constexpr std::ptrdiff_t kRadixLeast = 64;

uint8_t byte_at(const SortSlot& s, int shift) { return static_cast<uint8_t>(s.prefix >> shift); }

// Orders the slots by the byte of their words at `shift`, in place (each slot is moved
// straight to its bucket). Apart from its own frame, which the recursion must not hold.
[[gnu::noinline]] void distribute(SortSlot* begin, SortSlot* end, int shift) {
  std::array<std::size_t, 256> next, stop{};
  unsigned lo = 255, hi = 0;  // the bytes met: names keep to a few dozen of them
  for (const SortSlot* s = begin; s != end; ++s) {
    const uint8_t b = byte_at(*s, shift);
    ++stop[b];
    lo = std::min<unsigned>(lo, b);
    hi = std::max<unsigned>(hi, b);
  }
  std::size_t sum = 0;
  for (unsigned b = lo; b <= hi; ++b) {
    next[b] = sum;
    sum += stop[b];
    stop[b] = sum;
  }
  for (unsigned b = lo; b <= hi; ++b) {
    while (next[b] < stop[b]) {
      SortSlot v = begin[next[b]];
      uint8_t d = byte_at(v, shift);
      while (d != b) {
        std::swap(v, begin[next[d]++]);
        d = byte_at(v, shift);
      }
      begin[next[b]++] = v;
    }
  }
}

// A radix pass on the first byte in which the slots' words differ, then each bucket on;
// once a bucket's words are all equal, on the entries' next word. Most of the sorting of a
// key (a few hundred surnames, thousands of entries each) ends in the radix passes, with no
// comparison that the processor cannot foresee.
void sort_by_bytes(SortSlot* begin, SortSlot* end, uint32_t length, uint32_t at) {
  while (end - begin >= kRadixLeast) {
    uint64_t differ = 0;
    for (const SortSlot* s = begin; s != end; ++s) differ |= s->prefix ^ begin->prefix;
    if (differ == 0) {
      if (at + 8 >= length) return;
      at += 8;
      load_words(begin, end, length, at);
      continue;
    }
    const int shift = 56 - std::countl_zero(differ) / 8 * 8;
    distribute(begin, end, shift);
    for (SortSlot* run = begin; run != end;) {
      SortSlot* stop = run + 1;
      while (stop != end && byte_at(*stop, shift) == byte_at(*run, shift)) ++stop;
      if (stop - run > 1) sort_by_bytes(run, stop, length, at);
      run = stop;
    }
    return;
  }
  if (end - begin > 1) sort_by_words(begin, end, length, at);
}

}  // namespace

SortSlot sort_slot(const uint8_t* entry, uint32_t length) {
  return {word_at(entry, length, 0), entry};
}

void sort_slots(SortSlot* begin, SortSlot* end, uint32_t length) {
  sort_by_bytes(begin, end, length, 0);
}

void EntrySorter::sort_buffer() {
  order_.clear();
  order_.reserve(held_);
  for (std::size_t i = 0; i < held_; ++i) {
    const uint8_t* e = chunks_[i / chunk_entries_].get() + (i % chunk_entries_) * entry_;
    order_.push_back(sort_slot(e, entry_));
  }
  sort_slots(order_.data(), order_.data() + order_.size(), entry_);
}

KeyStatus EntrySorter::spill() {
  if (!temp_) {
    storage::Status st = storage_.open(temp_path_, storage::OpenMode::kCreate, &temp_);
    if (!st.ok()) return io_error(st, temp_path_);
  }
  sort_buffer();
  Run run{temp_size_, held_};
  std::vector<uint8_t> out;
  out.reserve(kWriteBytes + entry_);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    prefetch_entry(i + kAhead);
    out.insert(out.end(), order_[i].entry, order_[i].entry + entry_);
    if (out.size() >= kWriteBytes || i + 1 == order_.size()) {
      storage::Status st = temp_->write(temp_size_, out);
      if (!st.ok()) return io_error(st, temp_path_);
      temp_size_ += out.size();
      out.clear();
    }
  }
  runs_.push_back(run);
  held_ = 0;
  order_.clear();
  return KeyStatus::Ok();
}

KeyStatus EntrySorter::finish(const std::function<KeyStatus(const uint8_t*)>& emit) {
  if (runs_.empty()) {
    sort_buffer();
    for (std::size_t i = 0; i < order_.size(); ++i) {
      prefetch_entry(i + kAhead);
      KeyStatus st = emit(order_[i].entry);
      if (!st.ok()) return st;
    }
    return KeyStatus::Ok();
  }
  if (held_ > 0) {
    KeyStatus s = spill();
    if (!s.ok()) return s;
  }
  chunks_.clear();
  chunks_.shrink_to_fit();
  order_.shrink_to_fit();
  KeyStatus s = merge(emit);
  drop_temp();
  return s;
}

KeyStatus EntrySorter::merge(const std::function<KeyStatus(const uint8_t*)>& emit) {
  struct Reader {
    uint64_t next;  // file offset of the next block
    uint64_t left;  // entries not yet read into the block
    std::vector<uint8_t> block;
    std::size_t pos = 0, have = 0;  // entries
  };
  const std::size_t block_entries = std::max<std::size_t>(budget_ / runs_.size() / entry_, 64);
  std::vector<Reader> readers(runs_.size());
  auto refill = [&](Reader& r) -> KeyStatus {
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(r.left, block_entries));
    r.block.resize(n * entry_);
    std::size_t got = 0;
    storage::Status st = temp_->read(r.next, r.block, &got);
    if (!st.ok()) return io_error(st, temp_path_);
    if (got != r.block.size()) return damaged(temp_path_, "sort run cut short");
    r.next += got;
    r.left -= n;
    r.pos = 0;
    r.have = n;
    return KeyStatus::Ok();
  };
  const uint32_t len = entry_;
  auto current = [&](std::size_t i) { return readers[i].block.data() + readers[i].pos * len; };
  auto later = [&](std::size_t a, std::size_t b) {
    return std::memcmp(current(a), current(b), len) > 0;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    readers[i].next = runs_[i].offset;
    readers[i].left = runs_[i].count;
    KeyStatus s = refill(readers[i]);
    if (!s.ok()) return s;
    if (readers[i].have > 0) heap.push(i);
  }
  while (!heap.empty()) {
    std::size_t i = heap.top();
    heap.pop();
    KeyStatus s = emit(current(i));
    if (!s.ok()) return s;
    Reader& r = readers[i];
    if (++r.pos == r.have) {
      if (r.left == 0) continue;
      s = refill(r);
      if (!s.ok()) return s;
    }
    heap.push(i);
  }
  return KeyStatus::Ok();
}

}  // namespace tmb::records::btree
