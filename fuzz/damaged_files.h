// One fuzz input is a set of a data file's files, damaged at will: the data, memo and key
// files of one of a few declarations, put on an in-memory storage and read through every
// key both ways, by record number and by value, optionally written to and rebuilt. Whatever
// the bytes, the record manager must answer with a result code: never a crash, a read out of
// bounds, undefined behaviour or an endless walk. The same entry serves the fuzzer (clang,
// sanitizers) and the replay of the saved inputs in the ordinary tests.
//
// Input layout:
//   byte 0       bit 0: re-seal every checksum first, so that damage gets past them
//                bits 1-2: which declaration
//                bit 3: after reading, add, rewrite and delete records, rebuild, read again
//   then         one u32 length (little-endian) per file but the last, each cut to the bytes
//                left; the last file takes the rest. Files in order: data, memo (when
//                declared), key 1, key 2, ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/records/btree_page.h"
#include "platform/records/file.h"
#include "platform/storage/checksum.h"
#include "platform/storage/memory_storage.h"
#include "platform/text/fixed.h"

namespace tmb::fuzz {

namespace btree = records::btree;
using records::FieldType;
using records::FileDecl;

// Shapes that cover every key flag: a master grave (three keys over text and numbers, one
// unique, memo), a person with a byte field and an unkeyed-blank key, and a name index
// without memo.
inline const std::vector<FileDecl>& declarations() {
  static const std::vector<FileDecl> decls = {
      {"GRAVES",
       "GRV",
       82,
       {{"CEMETERY_NUM", FieldType::kNumber, 0, 4},
        {"ADD_NUM", FieldType::kNumber, 4, 4},
        {"LAST_NAME", FieldType::kText, 8, 19},
        {"FIRST_NAME", FieldType::kText, 27, 20},
        {"SOUNDEX", FieldType::kText, 47, 5},
        {"YEAR", FieldType::kText, 52, 4},
        {"REST", FieldType::kText, 56, 22},
        {"PAGE", FieldType::kNumber, 78, 4}},
       records::MemoDecl{"REMARKS", 5, 70},
       {{"NAME_KEY", {2, 3, 5}, true, true, true},
        {"CEMETERY_KEY", {0, 1}, false, true, true},
        {"SDX_KEY", {4, 2, 3}, true, false, true}}},
      {"PEOPLE",
       "PPL",
       14,
       {{"NAME", FieldType::kText, 0, 6},
        {"NUMBER", FieldType::kNumber, 6, 4},
        {"TAG", FieldType::kText, 10, 3},
        {"FLAG", FieldType::kByte, 13, 1}},
       records::MemoDecl{"NOTE", 2, 20},
       {{"NAME_KEY", {0}, true, true, true},
        {"NUMBER_KEY", {1}, false, false, true},
        {"TAG_KEY", {2, 3}, false, true, false}}},
      {"NAMES",
       "NMS",
       46,
       {{"NAME", FieldType::kText, 0, 37},
        {"SOUNDEX", FieldType::kText, 37, 5},
        {"REC_NUM", FieldType::kNumber, 42, 4}},
       std::nullopt,
       {{"NAME_KEY", {0}, true, true, true},
        {"REC_NUM_KEY", {1}, true, false, true},
        {"SDX_KEY", {2}, true, false, true}}},
  };
  return decls;
}

inline const FileDecl& declaration_of(uint8_t control) {
  const auto& d = declarations();
  return d[((control >> 1) & 3) % d.size()];
}

// The files of a declaration named "F", in the order the input holds them.
inline std::vector<std::string> file_names(const FileDecl& decl) {
  std::vector<std::string> names{"F.DAT"};
  if (decl.memo) names.push_back("F.MEM");
  for (std::size_t i = 0; i < decl.keys.size(); ++i) {
    const std::size_t n = i + 1;
    names.push_back(std::string("F.K") + char('0' + n / 10 % 10) + char('0' + n % 10));
  }
  return names;
}

// The inverse of split(): what a seed generator writes.
inline std::vector<uint8_t> pack(uint8_t control, const std::vector<std::vector<uint8_t>>& files) {
  std::vector<uint8_t> out{control};
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    uint8_t n[4];
    put_u32(n, static_cast<uint32_t>(files[i].size()));
    out.insert(out.end(), n, n + 4);
  }
  for (const auto& f : files) out.insert(out.end(), f.begin(), f.end());
  return out;
}

inline std::vector<std::vector<uint8_t>> split(std::span<const uint8_t> in, std::size_t count) {
  std::vector<std::vector<uint8_t>> files(count);
  std::size_t at = 1;
  std::vector<std::size_t> lengths(count, 0);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (at + 4 <= in.size()) lengths[i] = get_u32(in.data() + at);
    at = std::min(at + 4, in.size());
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t left = in.size() - at;
    const std::size_t n = i + 1 < count ? std::min(lengths[i], left) : left;
    files[i].assign(in.begin() + static_cast<std::ptrdiff_t>(at),
                    in.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return files;
}

// Recomputes the checksums the files carry, so that damage to the bytes they cover is
// judged by the structure checks behind them.
inline void reseal(const FileDecl& decl, std::vector<std::vector<uint8_t>>& files) {
  std::size_t f = 0;
  if (auto& d = files[f++]; d.size() >= 256) {
    put_u32(d.data() + 252, storage::crc32({d.data(), 252}));
  }
  if (decl.memo) {
    auto& m = files[f++];
    if (m.size() >= 512) put_u32(m.data() + 508, storage::crc32({m.data(), 508}));
    constexpr std::size_t kBlock = 32;
    for (std::size_t at = 16 * kBlock; at + 16 <= m.size();) {
      uint8_t* h = m.data() + at;
      const std::size_t blocks = std::max<std::size_t>(1, get_u16(h + 2));
      if (h[0] == 'M') {
        const std::size_t len = get_u16(h + 8);
        if (at + 16 + len <= m.size()) {
          put_u32(h + 12, storage::crc32({h + 16, len}, storage::crc32({h, 12})));
        }
      }
      at += h[0] == 'M' || h[0] == 'F' ? blocks * kBlock : kBlock;
    }
  }
  for (; f < files.size(); ++f) {
    auto& k = files[f];
    if (k.size() < btree::kMinPageSize) continue;
    const uint32_t page = get_u32(k.data() + 32);
    if (page < btree::kMinPageSize || page > btree::kMaxPageSize || (page & (page - 1)) != 0)
      continue;
    for (std::size_t at = 0; at + page <= k.size(); at += page)
      btree::seal_page(k.data() + at, page);
  }
}

[[noreturn]] inline void fault(const char* what, const FileDecl& decl, std::size_t key) {
  std::fprintf(stderr, "fault: %s (file %.*s, key %zu)\n", what, static_cast<int>(decl.name.size()),
               decl.name.data(), key);
  std::abort();
}

// Steps through the order until its end. A damaged record is reported and stepped over;
// damage to the order itself is reported again at every step, which ends the walk. A walk
// longer than any file the input can describe is a loop. Returns the records met.
inline std::size_t walk(records::File& file, bool forward, std::size_t bound, std::size_t key,
                        std::vector<int32_t>* seen = nullptr) {
  using namespace records;
  std::size_t steps = 0;
  std::string last_damage;
  for (;;) {
    int rc = forward ? NEXT(file) : PREVIOUS(file);
    // A record whose memo is damaged is met all the same.
    if (rc == kMemoDamaged) rc = kOk;
    if (rc != kOk && rc != kFileDamaged) break;
    if (rc == kFileDamaged) {
      if (error_detail() == last_damage) break;
      last_damage = error_detail();
    } else {
      last_damage.clear();
    }
    if (++steps > bound)
      fault(forward ? "NEXT never ends" : "PREVIOUS never ends", file.decl(), key);
    if (rc == kOk && seen != nullptr) seen->push_back(POINTER(file));
  }
  return steps;
}

// Reads the whole file every way it can be read. Returns the records met in record order.
inline std::size_t read_everything(records::File& file, std::span<uint8_t> buffer,
                                   std::size_t bound) {
  using namespace records;
  const FileDecl& decl = file.decl();
  const std::size_t live = walk(file, true, bound, 0);
  std::vector<uint8_t> copy(buffer.size());
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    Key& key = file.key(k);
    SET(key);
    std::vector<int32_t> seen;
    walk(file, true, bound, k, &seen);
    SET(key);
    walk(file, false, bound, k);
    // By value and by record number, from a few of the records the walk met.
    for (std::size_t i = 0; i < seen.size(); i += 1 + seen.size() / 8) {
      if (GET(file, seen[i]) != kOk) continue;
      std::memcpy(copy.data(), buffer.data(), buffer.size());
      (void)GET(file, key);
      (void)DUPLICATE(key);
      SET(key, key);
      (void)PREVIOUS(file);
      (void)NEXT(file);
      SET(key, key, seen[i]);
      (void)NEXT(file);
      (void)SKIP(file, -2);
      (void)SKIP(file, 3);
      (void)PREVIOUS(file);
      std::memcpy(buffer.data(), copy.data(), buffer.size());
    }
  }
  const int32_t last = static_cast<int32_t>(std::min<std::size_t>(live + 4, 64));
  for (int32_t n = -1; n <= last; ++n) (void)GET(file, n);
  (void)GET(file, static_cast<int32_t>(live + 1));
  (void)GET(file, std::numeric_limits<int32_t>::max());
  return live;
}

inline void write_some(records::File& file, std::span<uint8_t> buffer,
                       std::span<const uint8_t> seed) {
  using namespace records;
  auto fill = [&](std::size_t salt) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = seed.empty() ? static_cast<uint8_t>('A' + (i + salt) % 26)
                               : seed[(i + salt) % seed.size()];
    }
  };
  fill(0);
  (void)ADD(file);
  fill(7);
  (void)APPEND(file);
  if (GET(file, 1) == kOk) {
    fill(13);
    (void)PUT(file);
  }
  if (GET(file, 2) == kOk) (void)DELETE(file);
  fill(29);
  (void)ADD(file);
  (void)file.sync();
}

inline int read_damaged_files(const uint8_t* data, std::size_t size) {
  using namespace records;
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const FileDecl& decl = declaration_of(control);
  const std::vector<std::string> names = file_names(decl);
  std::vector<std::vector<uint8_t>> files = split({data, size}, names.size());
  if (control & 1) reseal(decl, files);

  storage::MemoryStorage disk;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::unique_ptr<storage::RandomFile> f;
    if (!disk.open(names[i], storage::OpenMode::kCreate, &f).ok()) return 0;
    if (!files[i].empty() && !f->write(0, files[i]).ok()) return 0;
  }
  // Every record, entry and memo costs at least a few bytes of input.
  const std::size_t bound = size + 16;

  std::vector<uint8_t> buffer(decl.buffer_size());
  FileOptions options;
  options.storage = &disk;
  options.key_files.page_size = 256;
  options.key_files.cache_bytes = 16 * 1024;
  options.key_files.build_budget = 64 * 1024;
  File file(decl, buffer, options);
  file.name_from(std::string_view("F"));

  int rc = OPEN(file);
  if (rc == kKeyFileMustBeRebuilt) rc = BUILD(file);
  if (rc != kOk && rc != kDuplicateKey) return 0;
  read_everything(file, buffer, bound);
  if (control & 8) {
    write_some(file, buffer, files[0]);
    rc = BUILD(file);
    if (rc == kOk || rc == kDuplicateKey) {
      (void)CLOSE(file);
      // Damage the first open let pass may still be found now; it must be reported cleanly.
      if (OPEN(file) != kOk) return 0;
      const std::size_t live = read_everything(file, buffer, bound + 8);
      // A rebuilt key holds every live record once, or the lowest of each value when unique.
      for (std::size_t k = 0; k < decl.keys.size(); ++k) {
        KeyFile* kf = file.key_file(k);
        if (kf == nullptr) fault("rebuilt key not open", decl, k);
        if (!kf->check().ok()) fault("rebuilt key fails its check", decl, k);
        const auto& kd = decl.keys[k];
        if (kd.duplicates && kd.key_blanks && kf->entry_count() != live) {
          fault("rebuilt key does not hold every record", decl, k);
        }
      }
    }
    (void)CLOSE(file);
    rc = OPEN(file);
    if (rc == kOk) read_everything(file, buffer, bound + 8);
  }
  (void)CLOSE(file);
  return 0;
}

}  // namespace tmb::fuzz
