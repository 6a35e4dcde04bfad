// The data file: a header, then one slot per record number. A slot is the manager's own
// 5 bytes (state, link) followed by the record as stored. A live slot's link names its memo;
// a free slot's link names the free slot deleted before it, so the free slots form a chain
// from the most recently deleted.
//
// The header's counts and chain head are written only by a clean close; while the file is
// open for writing it carries a durable dirty mark, and opening a dirty file rebuilds them
// by a scan (recover()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/records/declaration.h"
#include "platform/records/outcome.h"
#include "platform/storage/storage.h"
#include "platform/text/fixed.h"

namespace tmb::records {

struct DataLayout {
  struct Key {
    uint16_t value_length = 0;
    uint8_t flags = 0;  // as the key file's flags
    uint8_t components = 0;
    uint32_t digest = 0;  // key_components_digest
    bool operator==(const Key&) const = default;
  };
  uint32_t record_length = 0;
  std::vector<Key> keys;
  bool operator==(const DataLayout&) const = default;

  static DataLayout of(const FileDecl& decl);
};

class DataFile {
 public:
  static constexpr uint32_t kHeaderSize = 256;
  static constexpr uint32_t kOwnBytes = 5;
  static constexpr uint8_t kLive = 'R';
  static constexpr uint8_t kFree = 'F';
  static constexpr std::size_t kMaxKeys = 16;

  static Outcome create(storage::Storage& storage, const std::string& path,
                        const DataLayout& layout, std::unique_ptr<DataFile>* out);
  // kLayoutDiffers when the header records another layout, kFileDamaged for bad bytes.
  static Outcome open(storage::Storage& storage, const std::string& path,
                      const DataLayout& expected, std::unique_ptr<DataFile>* out);

  // The slot layout is read and written through these alone: the state byte, the link (a
  // live slot's memo block, 0 for none; a free slot's next free slot), then the record.
  static bool is_live(const uint8_t* slot) { return slot[0] == kLive; }
  static bool is_free(const uint8_t* slot) { return slot[0] == kFree; }
  static uint32_t link_of(const uint8_t* slot) { return get_u32(slot + 1); }
  static void set_link(uint8_t* slot, uint32_t link) { put_u32(slot + 1, link); }
  static const uint8_t* record_of(const uint8_t* slot) { return slot + kOwnBytes; }
  // Fills `slot` (slot_size() bytes) as a live slot holding `record` with its memo at
  // `block`, or as a free slot naming `next_free`.
  void make_live(uint8_t* slot, uint32_t block, const uint8_t* record) const;
  void make_free(uint8_t* slot, uint32_t next_free) const;

  bool opened_dirty() const { return opened_dirty_; }
  const std::string& path() const { return path_; }
  uint32_t slot_size() const { return slot_size_; }
  uint32_t slot_count() const { return slot_count_; }
  uint32_t live_count() const { return live_count_; }
  uint32_t free_head() const { return free_head_; }

  // One slot (slot_size() bytes). kRecordNotFound beyond the last slot; kFileDamaged for a
  // state byte that is neither live nor free.
  Outcome read_slot(uint32_t recno, uint8_t* slot);
  // Raw slots from `first` on, as many as fit and exist; *got counts them.
  Outcome read_slots(uint32_t first, uint32_t count, uint8_t* out, uint32_t* got);
  // A hint that the slot will soon be read.
  void will_read_slot(uint32_t recno);
  Outcome write_slot(uint32_t recno, const uint8_t* slot);
  // Drops the slots after `slots`: the undo of a slot added at the end.
  Outcome truncate_to(uint32_t slots);

  // Makes the dirty mark durable before the first change of an open file.
  Outcome mark_dirty();
  bool marked_dirty() const { return dirty_on_disk_; }

  // Bookkeeping once a slot write has succeeded.
  void note_taken(uint32_t recno, uint32_t next_free);
  void note_freed(uint32_t recno);
  void drop_free_chain() { free_head_ = 0; }

  Outcome sync();
  // For a sync together with other files.
  storage::RandomFile& handle() { return *file_; }
  // Writes the header with its counts, clean, and syncs: everything else must be synced first.
  Outcome write_clean_header();

  // Rebuilds counts and free chain by a scan. `check_live` sees every live slot and may
  // change it (*changed true: the slot is written back).
  Outcome recover(
      const std::function<Outcome(uint32_t recno, uint8_t* slot, bool* changed)>& check_live);

 private:
  DataFile() = default;
  Outcome write_header(bool dirty);

  std::unique_ptr<storage::RandomFile> file_;
  std::string path_;
  DataLayout layout_;
  uint32_t slot_size_ = 0;
  uint32_t slot_count_ = 0;
  uint32_t last_written_ = 0;  // the slot of the last write_slot()
  uint32_t live_count_ = 0;
  uint32_t free_head_ = 0;
  bool opened_dirty_ = false;
  bool dirty_on_disk_ = false;
};

}  // namespace tmb::records
