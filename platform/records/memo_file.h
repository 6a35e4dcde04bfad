// The memo file: a header, then memos in blocks of 32 bytes. A memo is one extent of whole
// blocks: a 16-byte head (state, block count, record number, length, checksum) and the text
// without its trailing blanks. An extent freed by a delete or a rewrite is marked free only
// after the next sync (when no synced record names it any more) and handed out again only
// after the sync after that (when its free mark is durable), so that a power cut can neither
// hit a memo a synced record names nor bring back an old memo under a new record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/records/outcome.h"
#include "platform/storage/storage.h"

namespace tmb::records {

class MemoFile {
 public:
  static constexpr uint32_t kBlockSize = 32;
  static constexpr uint32_t kHeadSize = 16;
  static constexpr uint32_t kHeaderBlocks = 16;
  static constexpr uint32_t kClasses = 120;  // free lists for extents of 1..kClasses blocks

  static Outcome create(storage::Storage& storage, const std::string& path,
                        std::unique_ptr<MemoFile>* out);
  // Free space recorded by a file that was not closed cleanly is forgotten, never trusted.
  static Outcome open(storage::Storage& storage, const std::string& path,
                      std::unique_ptr<MemoFile>* out);

  const std::string& path() const { return path_; }

  // The text stored of a memo held padded with blanks: without its trailing blanks.
  static std::span<const uint8_t> text_of(std::span<const uint8_t> padded);
  // Writes `text` (already without trailing blanks, not empty) as the memo of `recno` into
  // space no synced record names; *block is where it starts.
  Outcome write(uint32_t recno, std::span<const uint8_t> text, uint32_t* block);
  // The memo at `block` into `out` (padded with blanks). kFileDamaged when it is not the
  // intact memo of `recno` or longer than `out`. On failure `out` is as it was.
  Outcome read(uint32_t block, uint32_t recno, std::span<uint8_t> out);
  // Whether the memo at `block` is the intact memo of `recno` and, padded with blanks to the
  // size of `padded`, equals it. The memo last read whole or written here is known without a
  // read: a record rewritten again and again with its memo as it was costs no read of it.
  bool holds(uint32_t block, uint32_t recno, std::span<const uint8_t> padded);
  // The extent becomes free after the next sync.
  void release(uint32_t block);

  Outcome mark_dirty();
  // Nothing to do when nothing was written since the last sync: most graves have no memo.
  Outcome sync();
  // For a sync together with other files: the file while it holds writes not yet synced
  // (nullptr when none), and the note that such a sync succeeded.
  storage::RandomFile* unsynced() { return unsynced_ ? file_.get() : nullptr; }
  void note_synced() { unsynced_ = false; }
  // Call after every file that could name a released extent has been synced.
  void reclaim();
  // Reclaims, then writes the clean header and syncs.
  Outcome close_clean();

 private:
  MemoFile() = default;
  Outcome write_header(bool dirty);
  uint32_t blocks_for(std::size_t length) const {
    return static_cast<uint32_t>((kHeadSize + length + kBlockSize - 1) / kBlockSize);
  }
  // Reads and checks the memo at `block` into last_, as for read().
  Outcome load(uint32_t block, uint32_t recno, std::size_t capacity);
  std::span<uint8_t> room_for(std::size_t size);
  std::span<const uint8_t> known_text() const;
  // Called before any byte of [block, block + blocks) is written over.
  void forget_within(uint32_t block, uint32_t blocks);

  std::unique_ptr<storage::RandomFile> file_;
  std::string path_;
  uint32_t end_block_ = kHeaderBlocks;  // first block never used
  uint32_t heads_[kClasses] = {};
  std::vector<uint32_t> released_;                     // still named by a synced record
  std::vector<std::pair<uint32_t, uint16_t>> marked_;  // (block, blocks) marked free, unsynced
  bool dirty_on_disk_ = false;
  // Set by every write and truncation. Set at open too: a process that ended before its sync
  // may have left writes that this session's first sync must make durable.
  bool unsynced_ = true;
  // The memo last read whole or written, as stored: its head, then its text. Only this file
  // writes the memo file while it is open, so the memo stays so at known_block_ until one of
  // its blocks is written over.
  std::vector<uint8_t> last_;
  uint32_t known_block_ = 0;  // 0: last_ holds no memo stored
};

}  // namespace tmb::records
