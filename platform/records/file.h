// The indexed record manager as the programs call it: a File bound to its declaration and
// its record buffer, a Key per declared key, and the operations under the names the
// programs use (OPEN, SET, NEXT, ADD, BUILD, ...). Every operation that reports a result
// leaves its code and fixed text for error_code() and error_text() (errors.h).
//
// Order and position. A file reads in the order of the key last given to SET, or by record
// number before any SET. A position lies between entries of that order: NEXT reads the first
// entry after it, PREVIOUS the last before it. SET(key) leaves the order unpositioned (NEXT
// reads the first entry, PREVIOUS the last); SET(key, key) lies at the buffer's key value
// (NEXT reads the first entry not below it, PREVIOUS the last not above it); SET(key, key, n)
// lies at record n among the entries of that value, so both NEXT and PREVIOUS read record n
// while its entry exists. Reading a record (NEXT, PREVIOUS, GET) or writing one (ADD, PUT)
// puts the position at its entry; DELETE leaves it where the deleted entry stood. SKIP moves
// the position over entries without reading them and without changing the current record.
//
// A record whose memo cannot be read is still read (NEXT, PREVIOUS, GET) with its memo blank,
// and the read reports kMemoDamaged; the record and position are as after a successful read.
// The data file is taken for one File alone from OPEN or CREATE to CLOSE (or the end of the
// process): an OPEN while another program has it reports kFileInUse.
//
// Writes. Every operation's writes to the data and memo files reach the operating system
// before it returns; they become durable at sync_written_files(), CLOSE and BUILD. Key pages
// stay in the key file's cache until they leave it or the file closes or is rebuilt: a key is
// derived data, and an OPEN after an unclean end rebuilds every key from the data file, so
// neither a killed process nor a power cut can leave a key disagreeing with the records. On a
// file whose keys all take duplicates, ADDs at the end keep their entries in memory, a MiB
// at most and only while the disk has ample room, and the first operation that reads or
// changes a key (or CLOSE) puts them into the trees: it reports a failure to do so. A
// failed write leaves the files as they were. A file read-only on disk (no write permission
// bit) is not opened: OPEN reports kFileOpenedReadOnly and the file stays closed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/records/declaration.h"
#include "platform/records/errors.h"
#include "platform/records/key_file.h"
#include "platform/storage/storage.h"
#include "platform/text/fixed.h"

namespace tmb::records {

class File;
class DataFile;
class MemoFile;

struct FileOptions {
  storage::Storage* storage = nullptr;  // nullptr: the real file system
  // Page size of new key files, caches, build budget. The keys share a cache of cache_bytes
  // for each of them, in proportion to the lengths of their entries.
  KeyFileOptions key_files;
};

// One declared key of a file.
class Key {
 public:
  File& file() const { return *file_; }
  std::size_t index() const { return index_; }
  const KeyDecl& decl() const;

 private:
  friend class File;
  Key(File* file, std::size_t index) : file_(file), index_(index) {}
  File* file_;
  std::size_t index_;
};

class File {
 public:
  // `buffer` is the program's record buffer, decl.buffer_size() bytes (record, then memo);
  // both must outlive the File.
  File(const FileDecl& decl, std::span<uint8_t> buffer, FileOptions options = {});
  ~File();  // closes
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The file's name is the value of `variable` at each OPEN, CREATE and remove_file instead
  // of the declared name. The variable must outlive the File.
  template <std::size_t N>
  void name_from(const Text<N>& variable) {
    name_variable_ = {variable.data(), N};
  }
  void name_from(std::string_view variable) { name_variable_ = variable; }

  Key& key(std::size_t index) { return *keys_.at(index); }
  Key& key(std::string_view name);  // throws std::out_of_range when not declared
  const FileDecl& decl() const { return decl_; }
  bool is_open() const;
  std::string data_path() const;  // as last opened or created

  // The operations; each returns the code it leaves for error_code().
  int open();
  int create();
  int close();
  void set(Key& key);
  void set_at_value(Key& key);
  void set_at_record(Key& key, int32_t recno);
  int next();
  int previous();
  bool eof() const;
  bool bof() const;
  int get(Key& key);
  int get(int32_t recno);
  int32_t pointer() const { return static_cast<int32_t>(current_); }
  int skip(int32_t n);
  int add();
  int append();
  int put();
  int erase();
  int build();
  int duplicate(Key& key);
  int remove();
  void clear(int mode);

  // Tests and checks: live records, and whether a key agrees entry for entry with them.
  uint32_t record_count() const;
  KeyFile* key_file(std::size_t index);
  // Whether the last BUILD added only the appended records' entries instead of rebuilding.
  bool last_build_added_only() const { return last_build_added_only_; }
  // Records added whose key entries are kept back, not yet in the trees (see keep_back()).
  uint32_t records_kept_back() const;

  // For sync_written_files().
  int sync();
  bool written_since_sync() const { return written_since_sync_; }

 private:
  struct Point;
  class Order;
  struct Opened;

  int finish(int code, const std::string& detail = {});
  std::string name() const;
  int open_files(bool build_keys);
  int abandon(int code, const std::string& detail);
  Outcome begin_write();
  Outcome read_record(uint32_t recno, bool into_buffer, std::vector<uint8_t>* slot);
  Outcome recover();
  // All keys, listing unique duplicates in the .BLD file; or only those marked, leaving it.
  Outcome rebuild_keys(int* duplicates_code, const std::vector<bool>* only = nullptr);
  // BUILD after appends at the end to keys that were whole before them: only the appended
  // records' entries are added, and the keys and duplicates list come out as a rebuild's.
  bool appended_keys_suffice() const;
  Outcome add_appended_keys(int* duplicates_code);
  Outcome write_duplicates_list(const std::string& listing, int* duplicates_code);
  void keys_rebuilt(bool whole);
  bool keys_hold_every_record() const;
  // After a failed change: rebuilds the keys marked broken once the data is restored.
  bool repair_keys(const std::vector<bool>& broken, bool data_restored);
  // An ADD at the end of a file whose keys all take duplicates stores its record at once and
  // keeps its entries back, to go into the trees with those of the ADDs after it, in key
  // order, before anything reads or changes a key. The data file is marked dirty before any
  // record is stored, so a process that ends with entries kept back has its keys rebuilt.
  // Whether this ADD keeps its entries back; a batch that is full goes in first.
  Outcome keeping_back(bool* keep);
  void keep_back(uint32_t recno, std::span<const bool> keyed);
  // On failure the keys are repaired from the records, or left for the next OPEN to rebuild.
  Outcome put_kept_back();
  Outcome write_record(bool keyed, bool rewrite);
  int write_op(bool keyed, bool rewrite);
  Outcome close_files();
  void position_at(uint32_t recno, const uint8_t* record);
  // Before anything that may change a key, however it ends: what a read looked ahead at is
  // to be looked for again.
  void keys_changing();
  Outcome step(bool forward, uint32_t* recno);
  int read_on(bool forward);
  void start_session();
  bool order_empty() const;

  const FileDecl& decl_;
  std::span<uint8_t> buffer_;
  FileOptions options_;
  storage::Storage& storage_;
  std::string_view name_variable_;
  std::vector<std::unique_ptr<Key>> keys_;
  std::unique_ptr<Opened> files_;
  int order_ = -1;  // key index, -1: record numbers
  std::unique_ptr<Point> position_;
  uint32_t current_ = 0;
  bool eof_ = false;
  bool bof_ = false;
  bool written_since_sync_ = false;
  bool write_failed_ = false;  // this session's files may disagree: the next OPEN repairs
  // Every live record up to slot keys_cover_ has all its entries and no duplicates were
  // listed; slots past it were appended at the end since, without entries.
  bool keys_whole_ = false;
  uint32_t keys_cover_ = 0;
  bool last_build_added_only_ = false;
  const bool keys_all_duplicates_;  // no key of the file is unique
  std::string path_;
  std::vector<uint8_t> slot_;  // the slot last read
  std::vector<uint8_t> scan_;  // slots looked at for the next record by number
};

// The operations under the names the programs call. The C library takes the plain name EOF
// for a macro, so end of file is EOF_.
inline int OPEN(File& f) { return f.open(); }
inline int CREATE(File& f) { return f.create(); }
inline int CLOSE(File& f) { return f.close(); }
inline void SET(Key& k) { k.file().set(k); }
inline void SET(Key& k, Key& value) {
  (void)value;
  k.file().set_at_value(k);
}
inline void SET(Key& k, Key& value, int32_t recno) {
  (void)value;
  k.file().set_at_record(k, recno);
}
inline int NEXT(File& f) { return f.next(); }
inline int PREVIOUS(File& f) { return f.previous(); }
inline bool EOF_(const File& f) { return f.eof(); }
inline bool BOF(const File& f) { return f.bof(); }
inline int GET(File& f, Key& k) { return f.get(k); }
inline int GET(File& f, int32_t recno) { return f.get(recno); }
inline int32_t POINTER(const File& f) { return f.pointer(); }
inline int SKIP(File& f, int32_t n) { return f.skip(n); }
inline int ADD(File& f) { return f.add(); }
inline int APPEND(File& f) { return f.append(); }
inline int PUT(File& f) { return f.put(); }
inline int DELETE(File& f) { return f.erase(); }
inline int BUILD(File& f) { return f.build(); }
inline int DUPLICATE(Key& k) { return k.file().duplicate(k); }
// Read-ahead hints; results never depend on them.
inline void CACHE(Key&, double) {}
inline void BUFFER(File&) {}
// Removes the data, key, memo and duplicates files; an open file is closed first.
inline int remove_file(File& f) { return f.remove(); }

// mode 0: blanks and zeros; 1: highest values; -1: lowest values.
inline void clear_variable(File& f, int mode = 0) { f.clear(mode); }
template <std::size_t N>
void clear_variable(Text<N>& t, int mode = 0) {
  t.c.fill(mode == 0 ? ' ' : mode > 0 ? '\xFF' : '\0');
}
void clear_variable(Num32& n, int mode = 0);
void clear_variable(Byte& b, int mode = 0);

}  // namespace tmb::records
