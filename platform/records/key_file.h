// One key of a data file, kept as a B+tree of fixed-length entries (value bytes, record
// number) in its own file. The key file never interprets the value bytes: the caller encodes
// them so that memcmp orders them, and entries are ordered by (value, record number).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace tmb::records {

enum class KeyError : uint8_t {
  kOk = 0,
  kNotFound,  // no such entry, or (open) no such file
  kExists,    // insert of an entry (value, record number) that is already there
  kLayout,    // the file records another layout than the one expected, or the call breaks it
  kDamaged,   // the file's bytes are inconsistent
  kIo,        // the storage failed; `io` says how
};

struct KeyStatus {
  KeyError code = KeyError::kOk;
  storage::Status io;  // when code == kIo
  std::string path;    // the file the failure concerns
  std::string detail;  // for logs and tests
  bool ok() const { return code == KeyError::kOk; }
  static KeyStatus Ok() { return {}; }
};

// One component of the key as the data file lays it out; recorded so that a key file built
// for another record layout is refused.
struct KeyComponent {
  uint8_t type = 0;  // FieldType
  uint32_t offset = 0;
  uint32_t length = 0;
  bool operator==(const KeyComponent&) const = default;
};

struct KeyFileLayout {
  static constexpr uint8_t kDuplicates = 1;  // several records may have the same value
  static constexpr uint8_t kIgnoreCase = 2;
  static constexpr uint8_t kKeyBlanks = 4;
  static constexpr std::size_t kMaxComponents = 16;

  uint32_t record_length = 0;  // of the data file's records
  uint16_t key_count = 0;      // keys of the data file
  uint16_t key_number = 0;     // 1-based place of this key in the declaration
  uint16_t value_length = 0;   // bytes of an encoded value: the sum of component lengths
  uint8_t flags = 0;
  std::vector<KeyComponent> components;  // major first, at most kMaxComponents

  bool duplicates() const { return (flags & kDuplicates) != 0; }
  bool operator==(const KeyFileLayout&) const = default;
};

struct KeyFileOptions {
  uint32_t page_size = 4096;             // at create; a power of two, 256..65536
  std::size_t cache_bytes = 32u << 20;   // pages kept in memory
  std::size_t build_budget = 16u << 20;  // memory of one Builder for sorting
  // Cached pages come from slabs; false: each page an allocation of its own. Unset: slabs,
  // but under the address checker pages one by one, so that it sees each page's bounds.
  std::optional<bool> page_slabs;
};

class KeyFile;

// Names one entry (value, record number), or none when !valid(). It stays meaningful across
// changes of the tree: next/prev from an entry that was erased meanwhile go to the entries
// after / before where it stood.
class Cursor {
 public:
  bool valid() const { return valid_; }
  std::span<const uint8_t> value() const { return value_; }
  uint32_t recno() const { return recno_; }

 private:
  friend class KeyFile;
  bool valid_ = false;
  std::vector<uint8_t> value_;
  uint32_t recno_ = 0;
  // Where the entry was, while the tree's version is unchanged.
  uint64_t version_ = 0;
  uint32_t leaf_ = 0;
  uint32_t slot_ = 0;
};

class KeyFile {
 public:
  class Builder {
   public:
    virtual ~Builder() = default;
    // `value` must be value_length bytes.
    virtual KeyStatus add(std::span<const uint8_t> value, uint32_t recno) = 0;
    // Replaces the key file's contents by the entries added. For a key without duplicates,
    // an entry whose value equals one with a lower record number is not keyed; its record
    // number goes to on_duplicate, in ascending order. The file is synced at the end.
    virtual KeyStatus finish(const std::function<void(uint32_t)>& on_duplicate) = 0;
  };

  ~KeyFile();
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;

  // An empty tree; a file already at `path` is replaced.
  static KeyStatus create(storage::Storage& storage, const std::string& path,
                          const KeyFileLayout& layout, std::unique_ptr<KeyFile>* out,
                          const KeyFileOptions& options = {});
  // kNotFound when the file is missing, kLayout when it records another layout.
  static KeyStatus open(storage::Storage& storage, const std::string& path,
                        const KeyFileLayout& expected, std::unique_ptr<KeyFile>* out,
                        const KeyFileOptions& options = {});

  // True when the file was written since it was last closed cleanly: its tree cannot be
  // trusted and should be rebuilt. The mark is made durable (one sync) at the first write
  // after open and cleared only by close() (see there).
  bool opened_dirty() const { return opened_dirty_; }

  // After a change or build that failed half way, every call but a new build and close()
  // gives kDamaged: the tree in memory is no longer whole.
  KeyStatus insert(std::span<const uint8_t> value, uint32_t recno);  // kExists if present
  KeyStatus erase(std::span<const uint8_t> value, uint32_t recno);   // kNotFound if absent
  // Some entry with exactly `value` whose record number is not `except` (0: none excepted);
  // *recno_out is 0 when there is none.
  KeyStatus find_value(std::span<const uint8_t> value, uint32_t except, uint32_t* recno_out);

  // The first entry >= (value, recno); !valid() when there is none.
  KeyStatus seek_ge(std::span<const uint8_t> value, uint32_t recno, Cursor* cursor);
  KeyStatus first(Cursor* cursor);
  KeyStatus last(Cursor* cursor);
  // The entry after / before the cursor's; !valid() past the end. A cursor that is not
  // valid stays so.
  KeyStatus next(Cursor* cursor);
  KeyStatus prev(Cursor* cursor);

  // The old contents stay as they are until the builder finishes. One builder at a time; it
  // must not outlive the key file.
  KeyStatus start_build(std::unique_ptr<Builder>* out);

  KeyStatus flush();  // dirty pages to the operating system, no fsync
  KeyStatus sync();   // flush, then fsync
  // Sync, then clear the mark, unless the file was opened marked and has not been rebuilt
  // since. The object is unusable afterwards. Dropping it without close() writes nothing,
  // which is what a killed process leaves.
  KeyStatus close();

  uint64_t entry_count() const;
  const KeyFileLayout& layout() const;
  // The most bytes one insert can add to the file as the tree stands: a split at each level
  // and a new root.
  uint64_t most_growth_per_insert() const;
  const std::string& path() const { return path_; }
  struct Shape {
    uint32_t levels = 0;  // 1: the root is a leaf
    uint32_t leaves = 0;
    uint32_t pages = 0;  // in the file, the header included
    uint32_t free_pages = 0;
  };
  // Walks the whole tree checking every page, order, links and counts (tests, repair tools);
  // reports its shape when asked.
  KeyStatus check(Shape* shape = nullptr);

  struct Impl;

 private:
  KeyFile() = default;
  KeyStatus step(Cursor* cursor, bool forward);

  std::unique_ptr<Impl> impl_;
  std::string path_;
  bool opened_dirty_ = false;
};

}  // namespace tmb::records
