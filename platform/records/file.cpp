#include "platform/records/file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/records/btree_sort.h"
#include "platform/records/data_file.h"
#include "platform/records/file_names.h"
#include "platform/records/key_codec.h"
#include "platform/records/memo_file.h"
#include "platform/records/outcome.h"
#include "platform/records/sync.h"

namespace tmb::records {
namespace {

constexpr uint32_t kMaxRecno = std::numeric_limits<uint32_t>::max();

std::set<File*>& registry() {
  static std::set<File*> files;
  return files;
}

bool same(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The key entries one write takes out and puts in, applied in key order and remembered, so
// that a failure can take back exactly what was done.
class KeyChanges {
 public:
  struct Edit {
    const std::vector<uint8_t>* take_out;  // the value whose entry is erased, or nullptr
    const std::vector<uint8_t>* put_in;    // the value whose entry is inserted, or nullptr
    bool flush;                            // flushed by an undo
  };

  KeyChanges(std::vector<std::unique_ptr<KeyFile>>& keys, uint32_t recno)
      : keys_(keys), recno_(recno), count_(keys.size()) {
    std::fill_n(edits_.begin(), count_, Edit{nullptr, nullptr, false});
  }

  Edit& operator[](std::size_t k) { return edits_[k]; }

  // Stops at the first failure. An entry to take out that is missing is passed over: the key
  // already agrees with the change.
  Outcome apply() {
    Outcome failure;
    for (std::size_t k = 0; k < count_ && failure.ok(); ++k) {
      const Edit& e = edits_[k];
      if (e.take_out != nullptr) {
        KeyStatus s = keys_[k]->erase(*e.take_out, recno_);
        if (s.ok())
          done_[done_count_++] = {k, false};
        else if (s.code != KeyError::kNotFound)
          failure = from_key(s);
      }
      if (failure.ok() && e.put_in != nullptr) {
        KeyStatus s = keys_[k]->insert(*e.put_in, recno_);
        if (s.ok())
          done_[done_count_++] = {k, true};
        else
          failure = from_key(s);
      }
      if (!failure.ok()) failed_ = k;
    }
    return failure;
  }

  // After a failed apply(), once the data is put back: takes back what apply() did, newest
  // first, and flushes the keys marked. Gives the keys that are no longer whole, to be rebuilt
  // from the data as it stood before: the one that failed half way and any that cannot take
  // its undo.
  std::vector<bool> undo() {
    std::vector<bool> broken(count_, false);
    if (failed_ < count_) broken[failed_] = true;
    for (std::size_t i = done_count_; i-- > 0;) {
      const Done& d = done_[i];
      const Edit& e = edits_[d.key];
      KeyStatus st = d.inserted ? keys_[d.key]->erase(*e.put_in, recno_)
                                : keys_[d.key]->insert(*e.take_out, recno_);
      if (!st.ok()) broken[d.key] = true;
    }
    for (std::size_t k = 0; k < count_; ++k) {
      if (edits_[k].flush && !keys_[k]->flush().ok()) broken[k] = true;
    }
    return broken;
  }

 private:
  struct Done {
    std::size_t key;
    bool inserted;
  };
  std::vector<std::unique_ptr<KeyFile>>& keys_;
  uint32_t recno_;
  // Fixed arrays, as many of their entries set as the file has keys (edits_) or done_count_
  // says (done_): every write makes one of these, and appends by the thousand.
  std::size_t count_;
  std::array<Edit, DataFile::kMaxKeys> edits_;
  std::array<Done, 2 * DataFile::kMaxKeys> done_;
  std::size_t done_count_ = 0;
  std::size_t failed_ = std::numeric_limits<std::size_t>::max();
};

// Calls visit(recno, record) for every live slot from `first` on, read a chunk at a time.
template <class Visit>
Outcome each_live_slot(DataFile& data, uint32_t first, Visit&& visit) {
  constexpr uint32_t kChunk = 512;
  std::vector<uint8_t> buf(std::size_t{kChunk} * data.slot_size());
  for (; first <= data.slot_count(); first += kChunk) {
    uint32_t got = 0;
    TMB_TRY(data.read_slots(first, kChunk, buf.data(), &got));
    if (got == 0) break;
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* slot = buf.data() + std::size_t{i} * data.slot_size();
      if (DataFile::is_live(slot)) TMB_TRY(visit(first + i, DataFile::record_of(slot)));
    }
  }
  return {};
}

// Runs `work` for each key given, on a thread each where the storage allows it; the first
// failure in key order is the result, and an exception thrown by one is thrown again here.
Outcome each_key_at_once(bool threads, const std::vector<std::size_t>& keys,
                         const std::function<Outcome(std::size_t)>& work) {
  std::vector<Outcome> results(keys.size());
  std::vector<std::exception_ptr> thrown(keys.size());
  auto run = [&](std::size_t i) {
    try {
      results[i] = work(keys[i]);
    } catch (...) {
      thrown[i] = std::current_exception();
    }
  };
  if (threads && keys.size() > 1) {
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < keys.size(); ++i) others.emplace_back(run, i);
    run(0);
    for (std::thread& t : others) t.join();
  } else {
    for (std::size_t i = 0; i < keys.size(); ++i) run(i);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (thrown[i]) std::rethrow_exception(thrown[i]);
    TMB_TRY(results[i]);
  }
  return {};
}

// The keys of a file share its page cache, each key's part in proportion to the length of
// its entries: a tree grows with them, and an even split would evict the pages of a long key
// (names) while a short one (numbers) never fills its part.
KeyFileOptions key_options(const FileDecl& decl, std::size_t index, const KeyFileOptions& each) {
  std::size_t total = 0;
  for (const KeyDecl& k : decl.keys) total += key_value_length(decl, k) + sizeof(uint32_t);
  KeyFileOptions o = each;
  o.cache_bytes = each.cache_bytes * decl.keys.size() *
                  (key_value_length(decl, decl.keys[index]) + sizeof(uint32_t)) / total;
  return o;
}

// Entries gathered for a key apart from its tree are the value bytes, then the record number
// high byte first (put_u32_be), so that comparing whole entries orders them by value, then
// record number, as the tree does.

// Inserts such entries, each `width` bytes, in key order: the inserts then walk the tree's
// pages once, each page met while it is cached. For a unique key, `duplicates` takes the
// records whose value is keyed already, in ascending order: every record already keyed has a
// lower number, so as in a rebuild the lowest keeps the value and the others are listed.
Outcome insert_in_key_order(KeyFile& key, const std::vector<uint8_t>& entries, std::size_t width,
                            std::vector<uint32_t>* duplicates) {
  const uint32_t length = static_cast<uint32_t>(width);
  std::vector<btree::SortSlot> order(entries.size() / width);
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = btree::sort_slot(entries.data() + i * width, length);
  btree::sort_slots(order.data(), order.data() + order.size(), length);
  for (const btree::SortSlot& slot : order) {
    const std::span<const uint8_t> value(slot.entry, width - 4);
    const uint32_t recno = get_u32_be(value.data() + value.size());
    if (duplicates != nullptr) {
      uint32_t other = 0;
      TMB_TRY(from_key(key.find_value(value, 0, &other)));
      if (other != 0) {
        duplicates->push_back(recno);
        continue;
      }
    }
    TMB_TRY(from_key(key.insert(value, recno)));
  }
  if (duplicates != nullptr) std::sort(duplicates->begin(), duplicates->end());
  return {};
}

// What ADDs may keep back: a MiB of entries in all (a transfer's run already holds its key
// caches and a rebuild's sort room, near the process's memory budget), and only while the
// disk has room to spare beyond what the writing views keep (storage): putting the entries in
// could need, at the very worst, a split at every level of every tree for each of them, and
// that may take no more than a sixteenth of the rest.
constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
constexpr uint64_t kSpareSpace = uint64_t{64} << 20;
constexpr uint64_t kSpaceShare = 16;
// Fewer records than this at a time are not worth keeping back; free space short of that is
// asked again only after this many records more.
constexpr uint32_t kLeastKept = 64;
constexpr uint32_t kAskSpaceAfter = 1024;
// Below this the threads' start costs more than they save.
constexpr uint32_t kKeptForThreads = 1024;

}  // namespace

struct File::Opened {
  FileNames names;
  std::unique_ptr<DataFile> data;
  std::unique_ptr<MemoFile> memo;
  std::vector<std::unique_ptr<KeyFile>> keys;
  std::vector<uint8_t> slot;  // the slot being written
  // The new and old key values of the record being written, their room kept from one write
  // to the next: a bulk ADD would otherwise spend a tenth of its time allocating it.
  std::vector<std::vector<uint8_t>> fresh, old;
  // A rewrite's old slot, kept for the same reason: a transfer rewrites its cemetery record
  // after every grave.
  std::vector<uint8_t> old_slot;
  std::vector<uint8_t> position_value;  // see position_at()
  // Entries of ADDs kept back from the trees, per key, as insert_in_key_order() takes them;
  // the records they come from, and how many may be kept before they go in.
  std::vector<std::vector<uint8_t>> kept;
  uint32_t kept_records = 0;
  uint32_t kept_room = 0;
  uint32_t ask_space_at = 0;  // while free space is short: the slot count to ask again at

  // Their room goes back too: a file that is not being added to holds none.
  void drop_kept() {
    for (std::vector<uint8_t>& e : kept) std::vector<uint8_t>().swap(e);
    kept_records = 0;
  }
};

struct File::Point {
  enum Kind { kUnpositioned, kBeforeFirst, kAfterLast, kAt };
  Kind kind = kUnpositioned;
  std::vector<uint8_t> value;  // while hinted, the cursor's value stands for it
  uint32_t lo = 0;             // NEXT reads the first entry >= (value, lo)
  uint32_t hi = 0;             // PREVIOUS reads the last entry <= (value, hi)
  // When set, the cursor names the entry (value, lo - 1) the position lies just after.
  bool hinted = false;
  Cursor cursor;
  Cursor spare;  // a cursor's room, reused step after step
  // A read looks one entry on to tell whether it was the last; the next read the same way
  // goes there. Kept while hinted and nothing has changed a key since.
  bool looked_ahead = false;
  bool ahead_forward = false;
  Cursor ahead;  // !valid(): there is none

  void at(std::span<const uint8_t> v, uint32_t recno) {
    kind = kAt;
    if (v.empty())
      value.clear();  // record number order: every write comes here, and clear() is no call
    else
      value.assign(v.begin(), v.end());
    lo = recno + 1;
    hi = recno - 1;
    hinted = false;
    looked_ahead = false;
  }

  // At the cursor's entry, its value not copied.
  void at_cursor() {
    kind = kAt;
    lo = cursor.recno() + 1;
    hi = cursor.recno() - 1;
    hinted = true;
    looked_ahead = false;
  }

  // The keys changed: the cursor may no longer name an entry, the position stays.
  void keys_changed() {
    if (hinted) value.assign(cursor.value().begin(), cursor.value().end());
    hinted = false;
    looked_ahead = false;
  }
};

const KeyDecl& Key::decl() const { return file_->decl().keys[index_]; }

File::File(const FileDecl& decl, std::span<uint8_t> buffer, FileOptions options)
    : decl_(decl),
      buffer_(buffer),
      options_(options),
      storage_(options.storage != nullptr ? *options.storage : storage::system_storage()),
      name_variable_(decl.name),
      position_(std::make_unique<Point>()),
      keys_all_duplicates_(!decl.keys.empty() &&
                           std::all_of(decl.keys.begin(), decl.keys.end(),
                                       [](const KeyDecl& k) { return k.duplicates; })) {
  if (buffer.size() < decl.buffer_size())
    throw std::invalid_argument("record buffer too small for " + std::string(decl.name));
  if (decl.keys.size() > DataFile::kMaxKeys)
    throw std::invalid_argument("too many keys in " + std::string(decl.name));
  if (decl.memo && decl.memo->size() > 0xFFFF)
    throw std::invalid_argument("memo too large in " + std::string(decl.name));
  for (std::size_t i = 0; i < decl.keys.size(); ++i) keys_.emplace_back(new Key(this, i));
}

File::~File() {
  if (files_) (void)close_files();
  registry().erase(this);
}

Key& File::key(std::string_view name) {
  for (auto& k : keys_) {
    if (k->decl().name == name) return *k;
  }
  throw std::out_of_range("no key " + std::string(name) + " in " + std::string(decl_.name));
}

bool File::is_open() const { return files_ != nullptr; }
std::string File::data_path() const { return path_; }
std::string File::name() const { return std::string(name_variable_); }

KeyFile* File::key_file(std::size_t index) {
  if (!files_ || index >= files_->keys.size()) return nullptr;
  // The caller may change the key.
  keys_changing();
  if (Outcome o = put_kept_back(); !o.ok()) finish(o.code, o.detail);
  return files_->keys[index].get();
}

uint32_t File::records_kept_back() const { return files_ ? files_->kept_records : 0; }

uint32_t File::record_count() const { return files_ ? files_->data->live_count() : 0; }

int File::finish(int code, const std::string& detail) {
  set_error(code, detail);
  return code;
}

// ---- opening and closing ----

int File::abandon(int code, const std::string& detail) {
  files_.reset();
  registry().erase(this);
  return finish(code, detail);
}

int File::open_files(bool build_keys) {
  if (files_) (void)close_files();
  auto f = std::make_unique<Opened>();
  if (int c = make_file_names(name(), decl_.keys.size(), &f->names); c != kOk)
    return finish(c, name());
  path_ = f->names.data;
  start_session();
  for (const auto& p : f->names.keys) {
    if (storage_.is_read_only(p)) return finish(kFileOpenedReadOnly, p);
  }
  if (decl_.memo && storage_.is_read_only(f->names.memo))
    return finish(kFileOpenedReadOnly, f->names.memo);
  if (Outcome o = DataFile::open(storage_, f->names.data, DataLayout::of(decl_), &f->data);
      !o.ok()) {
    return finish(o.code, o.detail);
  }
  if (decl_.memo) {
    if (Outcome o = MemoFile::open(storage_, f->names.memo, &f->memo); !o.ok()) {
      return finish(o.code == kFileNotFound ? kMemoFileNotFound : o.code, o.detail);
    }
  }
  const bool dirty = f->data->opened_dirty();
  std::vector<bool> stale(decl_.keys.size(), dirty || build_keys);
  for (std::size_t i = 0; i < decl_.keys.size(); ++i) {
    const KeyFileLayout layout = key_layout(decl_, i);
    std::unique_ptr<KeyFile> k;
    KeyStatus s;
    if (!build_keys) {
      s = KeyFile::open(storage_, f->names.keys[i], layout, &k,
                        key_options(decl_, i, options_.key_files));
      if (s.code == KeyError::kNotFound) return finish(kKeyFileMustBeRebuilt, f->names.keys[i]);
      // A key is derived data: one that fails its checks takes the path of a missing one, and
      // a dirty data file's keys are rebuilt anyway, whatever state they are in.
      if (s.code == KeyError::kDamaged && !dirty)
        return finish(kKeyFileMustBeRebuilt, s.path + ": " + s.detail);
      if (s.code == KeyError::kDamaged) s.code = KeyError::kNotFound;
      if (s.ok() && k->opened_dirty()) stale[i] = true;
    }
    if (build_keys || s.code == KeyError::kNotFound) {
      s = KeyFile::create(storage_, f->names.keys[i], layout, &k,
                          key_options(decl_, i, options_.key_files));
    }
    if (!s.ok()) {
      Outcome o = from_key(s);
      return finish(o.code, o.detail);
    }
    f->keys.push_back(std::move(k));
  }
  files_ = std::move(f);
  registry().insert(this);
  keys_rebuilt(!storage_.exists(files_->names.duplicates) && keys_hold_every_record());
  if (dirty) {
    if (Outcome o = recover(); !o.ok()) return abandon(o.code, o.detail);
  }
  if (std::find(stale.begin(), stale.end(), true) != stale.end()) {
    int duplicates = kOk;
    if (Outcome o = rebuild_keys(&duplicates); !o.ok()) return abandon(o.code, o.detail);
    if (build_keys) return finish(duplicates);
  }
  return finish(kOk);
}

Outcome File::recover() {
  MemoFile* memo = files_->memo.get();
  std::vector<uint8_t> text(decl_.memo ? decl_.memo->size() : 0);
  return files_->data->recover([&](uint32_t recno, uint8_t* slot, bool* changed) -> Outcome {
    const uint32_t block = DataFile::link_of(slot);
    if (block == 0) return {};
    if (memo == nullptr) {
      DataFile::set_link(slot, 0);
      *changed = true;
      return {};
    }
    Outcome o = memo->read(block, recno, text);
    if (o.code == kFileDamaged) {
      // The record was being written when the process ended; its memo never arrived.
      DataFile::set_link(slot, 0);
      *changed = true;
      return {};
    }
    return o;
  });
}

Outcome File::rebuild_keys(int* duplicates_code, const std::vector<bool>* only) {
  *duplicates_code = kOk;
  keys_changing();
  Opened& f = *files_;
  std::vector<std::unique_ptr<KeyFile::Builder>> builders(f.keys.size());
  for (std::size_t i = 0; i < f.keys.size(); ++i) {
    if (only == nullptr || (*only)[i]) TMB_TRY(from_key(f.keys[i]->start_build(&builders[i])));
  }
  std::vector<uint8_t> value;
  std::vector<uint16_t> lengths;
  for (const KeyDecl& k : decl_.keys) lengths.push_back(key_value_length(decl_, k));
  auto add_record = [&](uint32_t recno, const uint8_t* record) -> Outcome {
    for (std::size_t k = 0; k < builders.size(); ++k) {
      if (!builders[k]) continue;
      value.resize(lengths[k]);
      if (!encode_key(decl_, decl_.keys[k], record, value.data())) continue;
      TMB_TRY(from_key(builders[k]->add(value, recno)));
    }
    return {};
  };
  TMB_TRY(each_live_slot(*f.data, 1, add_record));
  // Each key sorts and writes its own file: on a storage that allows it they do so at once,
  // one thread a key, which is where a rebuild spends most of its time.
  std::vector<std::string> listings(builders.size());
  std::vector<std::size_t> building;
  for (std::size_t k = 0; k < builders.size(); ++k) {
    if (builders[k]) building.push_back(k);
  }
  TMB_TRY(each_key_at_once(storage_.allows_threads(), building, [&](std::size_t k) {
    const std::string key_name(decl_.keys[k].name);
    return from_key(builders[k]->finish(
        [&](uint32_t recno) { listings[k] += key_name + " " + std::to_string(recno) + "\n"; }));
  }));
  std::string listing;
  for (const std::string& l : listings) listing += l;
  position_->keys_changed();
  // A repair of some keys leaves the list of the last rebuild as it is.
  if (only != nullptr) return {};
  TMB_TRY(write_duplicates_list(listing, duplicates_code));
  keys_rebuilt(listing.empty());
  return {};
}

Outcome File::write_duplicates_list(const std::string& listing, int* duplicates_code) {
  const std::string& bld = files_->names.duplicates;
  if (listing.empty()) {
    if (storage_.exists(bld)) TMB_TRY(from_storage(storage_.remove(bld)));
    return {};
  }
  std::unique_ptr<storage::RandomFile> out;
  TMB_TRY(from_storage(storage_.open(bld, storage::OpenMode::kCreate, &out)));
  TMB_TRY(from_storage(
      out->write(0, {reinterpret_cast<const uint8_t*>(listing.data()), listing.size()})));
  TMB_TRY(from_storage(out->sync()));
  *duplicates_code = kDuplicateKey;
  return {};
}

bool File::keys_hold_every_record() const {
  if (decl_.keys.empty()) return true;
  // Records appended and not yet built, before the file was last closed, have no entries: a
  // key that gives every record one tells by its count. Without such a key it is not known.
  for (std::size_t k = 0; k < decl_.keys.size(); ++k) {
    if (decl_.keys[k].key_blanks)
      return files_->keys[k]->entry_count() == files_->data->live_count();
  }
  return false;
}

void File::keys_rebuilt(bool whole) {
  keys_whole_ = whole;
  keys_cover_ = files_->data->slot_count();
}

bool File::appended_keys_suffice() const {
  const DataFile& data = *files_->data;
  if (!keys_whole_ || write_failed_ || data.slot_count() <= keys_cover_) return false;
  // Beyond a small share of the file, sorting everything anew is cheaper than inserting.
  const uint64_t appended = data.slot_count() - keys_cover_;
  return appended * 16 <= data.live_count();
}

Outcome File::add_appended_keys(int* duplicates_code) {
  *duplicates_code = kOk;
  keys_changing();
  Opened& f = *files_;
  DataFile& data = *f.data;
  const std::size_t nkeys = decl_.keys.size();
  // Per key, entries as insert_in_key_order() takes them.
  std::vector<std::vector<uint8_t>> entries(nkeys);
  std::vector<std::size_t> widths(nkeys);
  for (std::size_t k = 0; k < nkeys; ++k) widths[k] = key_value_length(decl_, decl_.keys[k]) + 4u;
  auto take_record = [&](uint32_t recno, const uint8_t* record) -> Outcome {
    for (std::size_t k = 0; k < nkeys; ++k) {
      std::vector<uint8_t>& e = entries[k];
      const std::size_t at = e.size();
      e.resize(at + widths[k]);
      if (!encode_key(decl_, decl_.keys[k], record, e.data() + at)) {
        e.resize(at);
        continue;
      }
      put_u32_be(e.data() + at + widths[k] - 4, recno);
    }
    return {};
  };
  TMB_TRY(each_live_slot(data, keys_cover_ + 1, take_record));
  std::vector<std::string> listings(nkeys);
  std::vector<std::size_t> all(nkeys);
  for (std::size_t k = 0; k < nkeys; ++k) all[k] = k;
  auto add_entries = [&](std::size_t k) -> Outcome {
    std::vector<uint32_t> duplicates;
    // The pages changed stay in the cache like those of an ADD: the key is derived, and an
    // open after an unclean end rebuilds it from the records.
    TMB_TRY(insert_in_key_order(*f.keys[k], entries[k], widths[k],
                                decl_.keys[k].duplicates ? nullptr : &duplicates));
    const std::string key_name(decl_.keys[k].name);
    for (uint32_t recno : duplicates) listings[k] += key_name + " " + std::to_string(recno) + "\n";
    return {};
  };
  TMB_TRY(each_key_at_once(storage_.allows_threads(), all, add_entries));
  std::string listing;
  for (const std::string& l : listings) listing += l;
  position_->keys_changed();
  TMB_TRY(write_duplicates_list(listing, duplicates_code));
  keys_rebuilt(listing.empty());
  return {};
}

// An order_ of -1 means record-number order, which holds until set() picks a key. write_failed_
// belongs to the files of the last session; a dirty mark they kept is found again by
// opened_dirty().
void File::start_session() {
  current_ = 0;
  order_ = -1;
  *position_ = Point{};
  eof_ = bof_ = false;
  write_failed_ = false;
  written_since_sync_ = false;
}

int File::open() { return open_files(false); }

int File::create() {
  if (files_) (void)close_files();
  auto f = std::make_unique<Opened>();
  if (int c = make_file_names(name(), decl_.keys.size(), &f->names); c != kOk)
    return finish(c, name());
  path_ = f->names.data;
  start_session();
  if (Outcome o = DataFile::create(storage_, f->names.data, DataLayout::of(decl_), &f->data);
      !o.ok()) {
    return finish(o.code, o.detail);
  }
  if (decl_.memo) {
    if (Outcome o = MemoFile::create(storage_, f->names.memo, &f->memo); !o.ok())
      return finish(o.code, o.detail);
  }
  for (std::size_t i = 0; i < decl_.keys.size(); ++i) {
    std::unique_ptr<KeyFile> k;
    KeyStatus s = KeyFile::create(storage_, f->names.keys[i], key_layout(decl_, i), &k,
                                  key_options(decl_, i, options_.key_files));
    if (!s.ok()) {
      Outcome o = from_key(s);
      return finish(o.code, o.detail);
    }
    f->keys.push_back(std::move(k));
  }
  if (storage_.exists(f->names.duplicates)) (void)storage_.remove(f->names.duplicates);
  files_ = std::move(f);
  registry().insert(this);
  keys_rebuilt(true);
  return finish(kOk);
}

Outcome File::close_files() {
  Opened& f = *files_;
  Outcome first;
  auto note = [&](Outcome o) {
    if (first.ok() && !o.ok()) first = std::move(o);
  };
  note(put_kept_back());
  for (auto& k : f.keys) note(from_key(k->close()));
  if (f.data->marked_dirty()) note(f.data->sync());
  if (f.memo) {
    note(f.memo->sync());
    if (first.ok()) note(f.memo->close_clean());
  }
  if (f.data->marked_dirty() && first.ok() && !write_failed_) note(f.data->write_clean_header());
  files_.reset();
  registry().erase(this);
  current_ = 0;
  written_since_sync_ = false;
  return first;
}

int File::close() {
  if (!files_) return finish(kOk);
  Outcome o = close_files();
  return finish(o.code, o.detail);
}

int File::sync() {
  if (!files_ || !written_since_sync_) return kOk;
  // The data and the memo go to the disk together, and the memo only when written to.
  MemoFile* memo = files_->memo.get();
  storage::RandomFile* const handles[] = {&files_->data->handle(),
                                          memo != nullptr ? memo->unsynced() : nullptr};
  const std::size_t count = handles[1] != nullptr ? 2 : 1;
  storage::Status results[2];
  storage_.sync_together({handles, count}, {results, count});
  for (std::size_t i = 0; i < count; ++i) {
    if (!results[i].ok()) return from_storage(results[i]).code;
  }
  if (memo != nullptr) {
    if (count == 2) memo->note_synced();
    memo->reclaim();
  }
  written_since_sync_ = false;
  return kOk;
}

int File::remove() {
  if (files_) (void)close_files();
  FileNames names;
  if (int c = make_file_names(name(), decl_.keys.size(), &names); c != kOk)
    return finish(c, name());
  if (Outcome o = from_storage(storage_.remove(names.data)); !o.ok())
    return finish(o.code, o.detail);
  std::vector<std::string> others = names.keys;
  // A rebuild cut short leaves its sorted runs beside the key file.
  for (const auto& k : names.keys) others.push_back(k + ".SRT");
  others.push_back(names.memo);
  others.push_back(names.duplicates);
  for (const auto& p : others) {
    if (!storage_.exists(p)) continue;
    if (Outcome o = from_storage(storage_.remove(p)); !o.ok()) return finish(o.code, o.detail);
  }
  return finish(kOk);
}

int File::build() {
  if (!files_) return open_files(true);
  int duplicates = kOk;
  last_build_added_only_ = appended_keys_suffice();
  Outcome o;
  if (last_build_added_only_) {
    o = put_kept_back();
    if (o.ok()) o = add_appended_keys(&duplicates);
  } else {
    // A rebuild takes every entry from the records, those kept back with the others.
    files_->drop_kept();
    o = rebuild_keys(&duplicates);
  }
  if (o.ok() && written_since_sync_) o.code = sync();
  if (!o.ok()) {
    write_failed_ = true;
    return finish(o.code, o.detail);
  }
  return finish(duplicates);
}

// ---- reading ----

Outcome File::read_record(uint32_t recno, bool into_buffer, std::vector<uint8_t>* slot) {
  DataFile& data = *files_->data;
  slot->resize(data.slot_size());
  if (recno == 0) return {kRecordNotFound, path_};
  TMB_TRY(data.read_slot(recno, slot->data()));
  if (!DataFile::is_live(slot->data())) return {kRecordNotFound, path_};
  if (!into_buffer) return {};
  const uint8_t* record = DataFile::record_of(slot->data());
  if (decl_.memo) {
    const std::span<uint8_t> memo = buffer_.subspan(decl_.record_length, decl_.memo->size());
    const uint32_t block = DataFile::link_of(slot->data());
    // Straight into the buffer: a memo read that fails leaves it as it was.
    if (block == 0) {
      std::fill(memo.begin(), memo.end(), static_cast<uint8_t>(' '));
    } else if (Outcome o = files_->memo->read(block, recno, memo); !o.ok()) {
      if (o.code != kFileDamaged) return o;
      // A memo that cannot be read never hides its record: the record comes with a blank memo.
      std::fill(memo.begin(), memo.end(), static_cast<uint8_t>(' '));
      std::copy_n(record, decl_.record_length, buffer_.begin());
      return {kMemoDamaged, o.detail};
    }
  }
  std::copy_n(record, decl_.record_length, buffer_.begin());
  return {};
}

void File::position_at(uint32_t recno, const uint8_t* record) {
  if (order_ < 0) {
    position_->at({}, recno);
    return;
  }
  const KeyDecl& k = decl_.keys[order_];
  // Encoded into room kept from one call to the next, which takes the place of the
  // position's value when the record is keyed.
  std::vector<uint8_t>& value = files_->position_value;
  value.resize(key_value_length(decl_, k));
  if (!encode_key(decl_, k, record, value.data())) return;
  Point& p = *position_;
  p.at({}, recno);
  std::swap(p.value, value);
}

void File::keys_changing() { position_->looked_ahead = false; }

bool File::order_empty() const {
  if (!files_) return true;
  if (order_ < 0) return files_->data->live_count() == 0;
  return files_->keys[order_]->entry_count() == 0 &&
         (files_->kept.empty() || files_->kept[order_].empty());
}

// Finds the entry after (forward) or before the position and, when there is one, puts the
// position at it; *recno is 0 when there is none.
Outcome File::step(bool forward, uint32_t* recno) {
  *recno = 0;
  Point& p = *position_;
  if (order_ >= 0) {
    KeyFile& kf = *files_->keys[order_];
    Cursor& c = p.spare;
    switch (p.kind) {
      case Point::kUnpositioned:
        TMB_TRY(from_key(forward ? kf.first(&c) : kf.last(&c)));
        break;
      case Point::kBeforeFirst:
        if (forward) TMB_TRY(from_key(kf.first(&c)));
        break;
      case Point::kAfterLast:
        if (!forward) TMB_TRY(from_key(kf.last(&c)));
        break;
      case Point::kAt:
        if (p.hinted && p.looked_ahead && p.ahead_forward == forward) {
          std::swap(c, p.ahead);
        } else if (p.hinted) {
          c = p.cursor;
          TMB_TRY(from_key(forward ? kf.next(&c) : kf.prev(&c)));
        } else if (forward) {
          TMB_TRY(from_key(kf.seek_ge(p.value, p.lo, &c)));
        } else {
          TMB_TRY(from_key(kf.seek_ge(p.value, p.hi == kMaxRecno ? kMaxRecno : p.hi + 1, &c)));
          TMB_TRY(from_key(c.valid() ? kf.prev(&c) : kf.last(&c)));
        }
        break;
    }
    p.looked_ahead = false;
    if (!c.valid()) {
      p.kind = forward ? Point::kAfterLast : Point::kBeforeFirst;
      p.hinted = false;
      return {};
    }
    std::swap(p.cursor, c);
    p.at_cursor();
    *recno = p.cursor.recno();
    return {};
  }
  DataFile& data = *files_->data;
  const uint32_t count = data.slot_count();
  int64_t at;
  switch (p.kind) {
    case Point::kUnpositioned:
      at = forward ? 1 : count;
      break;
    case Point::kBeforeFirst:
      at = forward ? 1 : 0;
      break;
    case Point::kAfterLast:
      at = forward ? int64_t{count} + 1 : count;
      break;
    default:
      at = forward ? std::max<int64_t>(p.lo, 1) : std::min<int64_t>(p.hi, count);
      break;
  }
  // Most slots are live: look at one first, then at growing runs past deleted ones.
  constexpr uint32_t kMaxChunk = 64;
  uint32_t chunk = 1;
  std::vector<uint8_t>& buf = scan_;
  while (at >= 1 && at <= count) {
    buf.resize(std::size_t{chunk} * data.slot_size());
    const uint32_t first = forward ? static_cast<uint32_t>(at)
                                   : static_cast<uint32_t>(std::max<int64_t>(1, at - chunk + 1));
    const uint32_t n = forward ? chunk : static_cast<uint32_t>(at - first + 1);
    chunk = std::min(chunk * 4, kMaxChunk);
    uint32_t got = 0;
    TMB_TRY(data.read_slots(first, n, buf.data(), &got));
    if (got == 0) break;
    for (uint32_t i = 0; i < got; ++i) {
      const uint32_t j = forward ? i : got - 1 - i;
      if (DataFile::is_live(buf.data() + std::size_t{j} * data.slot_size())) {
        *recno = first + j;
        p.at({}, *recno);
        return {};
      }
    }
    at = forward ? int64_t{first} + got : int64_t{first} - 1;
  }
  p.kind = forward ? Point::kAfterLast : Point::kBeforeFirst;
  return {};
}

int File::read_on(bool forward) {
  if (!files_) return finish(kFileNotOpen, name());
  if (order_ >= 0 && files_->kept_records > 0) {
    if (Outcome o = put_kept_back(); !o.ok()) return finish(o.code, o.detail);
  }
  uint32_t recno = 0;
  if (Outcome o = step(forward, &recno); !o.ok()) return finish(o.code, o.detail);
  bool& at_end = forward ? eof_ : bof_;
  if (recno == 0) {
    at_end = true;
    return finish(kNoMoreRecords);
  }
  const Outcome read = read_record(recno, true, &slot_);
  if (!read.ok() && read.code != kMemoDamaged) {
    return finish(read.code == kRecordNotFound ? kFileDamaged : read.code,
                  read.detail + " (key names a deleted record)");
  }
  current_ = recno;
  // The end is known once the last entry has been read: look one entry on.
  bool more = false;
  if (order_ >= 0 && position_->hinted) {
    KeyFile& kf = *files_->keys[order_];
    Point& p = *position_;
    Cursor& c = p.ahead;
    c = p.cursor;
    if (const KeyStatus s = forward ? kf.next(&c) : kf.prev(&c); !s.ok()) {
      const Outcome o = from_key(s);
      return finish(o.code, o.detail);
    }
    p.looked_ahead = true;
    p.ahead_forward = forward;
    more = c.valid();
    // Readers mostly go on: the next record is on its way while they look at this one.
    if (more) files_->data->will_read_slot(c.recno());
  } else {
    const Point saved = *position_;
    uint32_t beyond = 0;
    Outcome o = step(forward, &beyond);
    *position_ = saved;
    if (!o.ok()) return finish(o.code, o.detail);
    more = beyond != 0;
  }
  at_end = !more;
  return finish(read.code, read.detail);
}

int File::next() { return read_on(true); }
int File::previous() { return read_on(false); }

bool File::eof() const { return eof_ || order_empty(); }
bool File::bof() const { return bof_ || order_empty(); }

// Leaves the file unpositioned in this key: next() then begins with the first entry and previous()
// with the last. The current record is kept.
void File::set(Key& key) {
  order_ = static_cast<int>(key.index());
  *position_ = Point{};
  eof_ = bof_ = false;
  set_error(kOk);
}

void File::set_at_value(Key& key) {
  set(key);
  const KeyDecl& k = key.decl();
  Point& p = *position_;
  p.kind = Point::kAt;
  p.value.resize(key_value_length(decl_, k));
  (void)encode_key(decl_, k, buffer_.data(), p.value.data());
  // The widest range: next() begins with the first entry of the value or above, previous() with
  // the last of the value or below, whatever their record numbers.
  p.lo = 0;
  p.hi = kMaxRecno;
}

void File::set_at_record(Key& key, int32_t recno) {
  set_at_value(key);
  const uint32_t n = recno < 0 ? 0 : static_cast<uint32_t>(recno);
  // Both limits are the record itself, unlike after a read, so the first step either way can land
  // on that very entry. A negative number counts as 0.
  position_->lo = n;
  position_->hi = n;
}

int File::skip(int32_t n) {
  if (!files_) return finish(kFileNotOpen, name());
  if (order_ >= 0) {
    if (Outcome o = put_kept_back(); !o.ok()) return finish(o.code, o.detail);
  }
  eof_ = bof_ = false;
  const bool forward = n > 0;
  for (int64_t i = 0; i < (n < 0 ? -int64_t{n} : int64_t{n}); ++i) {
    uint32_t recno = 0;
    if (Outcome o = step(forward, &recno); !o.ok()) return finish(o.code, o.detail);
    if (recno == 0) break;
  }
  return finish(kOk);
}

int File::get(Key& key) {
  if (!files_) return finish(kFileNotOpen, name());
  if (Outcome o = put_kept_back(); !o.ok()) {
    current_ = 0;
    return finish(o.code, o.detail);
  }
  const KeyDecl& k = key.decl();
  std::vector<uint8_t> value(key_value_length(decl_, k));
  uint32_t found = 0;
  if (encode_key(decl_, k, buffer_.data(), value.data())) {
    Cursor c;
    if (Outcome o = from_key(files_->keys[key.index()]->seek_ge(value, 0, &c)); !o.ok()) {
      current_ = 0;
      return finish(o.code, o.detail);
    }
    if (c.valid() && same(c.value(), value)) found = c.recno();
  }
  if (found == 0) {
    current_ = 0;
    return finish(kRecordNotFound);
  }
  return get(static_cast<int32_t>(found));
}

int File::get(int32_t recno) {
  if (!files_) return finish(kFileNotOpen, name());
  std::vector<uint8_t> slot;
  Outcome o = recno <= 0 ? Outcome{kRecordNotFound, {}}
                         : read_record(static_cast<uint32_t>(recno), true, &slot);
  if (!o.ok() && o.code != kMemoDamaged) {
    current_ = 0;
    return finish(o.code, o.detail);
  }
  current_ = static_cast<uint32_t>(recno);
  position_at(current_, DataFile::record_of(slot.data()));
  eof_ = bof_ = false;
  return finish(o.code, o.detail);
}

int File::duplicate(Key& key) {
  if (!files_) return finish(kFileNotOpen, name()), 0;
  if (Outcome o = put_kept_back(); !o.ok()) return finish(o.code, o.detail), 0;
  const KeyDecl& k = key.decl();
  std::vector<uint8_t> value(key_value_length(decl_, k));
  if (!encode_key(decl_, k, buffer_.data(), value.data())) return finish(kOk), 0;
  uint32_t other = 0;
  if (Outcome o = from_key(files_->keys[key.index()]->find_value(value, current_, &other));
      !o.ok()) {
    return finish(o.code, o.detail), 0;
  }
  finish(kOk);
  return other != 0 ? 1 : 0;
}

// ---- writing ----

Outcome File::begin_write() {
  written_since_sync_ = true;
  // The mark has to be durable before the first change: it is what makes an open after a crash
  // recover.
  return files_->data->mark_dirty();
}

Outcome File::write_record(bool keyed, bool rewrite) {
  keys_changing();
  Opened& f = *files_;
  DataFile& data = *f.data;
  const uint8_t* record = buffer_.data();
  bool keep = false;
  if (keyed && !rewrite) TMB_TRY(keeping_back(&keep));
  if ((keyed || rewrite) && !keep) TMB_TRY(put_kept_back());
  // An append touches no key.
  const std::size_t nkeys = keyed || rewrite ? decl_.keys.size() : 0;
  std::vector<std::vector<uint8_t>>& fresh = f.fresh;
  std::vector<std::vector<uint8_t>>& old = f.old;
  fresh.resize(nkeys);
  old.resize(nkeys);
  std::array<bool, DataFile::kMaxKeys> fresh_keyed{}, old_keyed{};
  for (std::size_t k = 0; k < nkeys; ++k) {
    fresh[k].resize(key_value_length(decl_, decl_.keys[k]));
    fresh_keyed[k] = encode_key(decl_, decl_.keys[k], record, fresh[k].data());
  }
  std::vector<uint8_t>& old_slot = f.old_slot;
  if (rewrite) {
    if (current_ == 0) return {kNoCurrentRecord, path_};
    TMB_TRY(read_record(current_, false, &old_slot));
    for (std::size_t k = 0; k < nkeys; ++k) {
      old[k].resize(fresh[k].size());
      old_keyed[k] =
          encode_key(decl_, decl_.keys[k], DataFile::record_of(old_slot.data()), old[k].data());
    }
  }
  std::array<bool, DataFile::kMaxKeys> changed{};
  if (keyed) {
    for (std::size_t k = 0; k < nkeys; ++k) {
      changed[k] =
          !rewrite || old_keyed[k] != fresh_keyed[k] || (fresh_keyed[k] && old[k] != fresh[k]);
      if (!changed[k] || !fresh_keyed[k] || decl_.keys[k].duplicates) continue;
      uint32_t other = 0;
      TMB_TRY(from_key(f.keys[k]->find_value(fresh[k], rewrite ? current_ : 0, &other)));
      if (other != 0) return {kDuplicateKey, f.names.keys[k]};
    }
  }
  TMB_TRY(begin_write());

  uint32_t recno = current_;
  uint32_t next_free = 0;
  std::vector<uint8_t> previous;
  if (!rewrite && data.free_head() != 0) {
    recno = data.free_head();
    previous.resize(data.slot_size());
    Outcome o = data.read_slot(recno, previous.data());
    if (o.code == kIoError || o.code == kDiskFull) return o;
    next_free = DataFile::link_of(previous.data());
    // A damaged chain is given up: its slots stay unused, the file goes on.
    if (!o.ok() || !DataFile::is_free(previous.data())) data.drop_free_chain();
    if (next_free > data.slot_count()) next_free = 0;
  }
  const bool at_end = !rewrite && data.free_head() == 0;
  // A keyed write among appended records, or an append into a freed slot, leaves the keys
  // for a whole rebuild.
  if (nkeys > 0 ? data.slot_count() > keys_cover_ : !at_end) keys_whole_ = false;
  if (at_end) {
    recno = data.slot_count() + 1;
    if (recno == kMaxRecno) return {kDiskFull, path_ + ": record numbers exhausted"};
  }

  // The memo goes first, into space no synced record names, so that a failure later leaves
  // nothing but unused space.
  // A file without memo has no memo to free, whatever a damaged slot names.
  const uint32_t old_block = rewrite && f.memo ? DataFile::link_of(old_slot.data()) : 0;
  uint32_t block = 0;
  bool wrote_memo = false;
  if (decl_.memo) {
    const std::span<const uint8_t> memo(buffer_.data() + decl_.record_length, decl_.memo->size());
    if (old_block != 0 && f.memo->holds(old_block, recno, memo)) {
      block = old_block;
    } else if (const std::span<const uint8_t> text = MemoFile::text_of(memo); !text.empty()) {
      TMB_TRY(f.memo->write(recno, text, &block));
      wrote_memo = true;
    }
  }
  std::vector<uint8_t>& slot = f.slot;
  slot.resize(data.slot_size());
  data.make_live(slot.data(), block, record);
  if (Outcome o = data.write_slot(recno, slot.data()); !o.ok()) {
    if (wrote_memo) f.memo->release(block);
    return o;
  }

  KeyChanges changes(f.keys, recno);
  for (std::size_t k = 0; k < nkeys && !keep; ++k) {
    if (!changed[k]) continue;
    changes[k] = {rewrite && old_keyed[k] ? &old[k] : nullptr, fresh_keyed[k] ? &fresh[k] : nullptr,
                  true};
  }
  if (keep) {
    keep_back(recno, {fresh_keyed.data(), nkeys});
  } else if (Outcome failure = changes.apply(); !failure.ok()) {
    const std::vector<uint8_t>& restore = rewrite ? old_slot : previous;
    bool undone =
        at_end ? data.truncate_to(recno - 1).ok() : data.write_slot(recno, restore.data()).ok();
    undone = repair_keys(changes.undo(), undone);
    // When the undo failed the slot on disk may still name the new memo: leave it be.
    if (undone && wrote_memo) f.memo->release(block);
    return failure;
  }
  if (rewrite) {
    if (old_block != block) f.memo->release(old_block);
  } else {
    data.note_taken(recno, next_free);
  }
  if (nkeys > 0 && keys_whole_) keys_cover_ = data.slot_count();
  current_ = recno;
  position_at(recno, record);
  position_->keys_changed();
  eof_ = bof_ = false;
  return {};
}

Outcome File::keeping_back(bool* keep) {
  *keep = false;
  Opened& f = *files_;
  DataFile& data = *f.data;
  // A unique key checks each value as it comes, so its file's entries go in at once.
  if (!keys_all_duplicates_ || !keys_whole_ || write_failed_ || data.free_head() != 0 ||
      data.slot_count() != keys_cover_) {
    return {};
  }
  if (f.kept_records > 0 && f.kept_records >= f.kept_room) TMB_TRY(put_kept_back());
  if (f.kept_records == 0) {
    if (data.slot_count() < f.ask_space_at) return {};
    const std::size_t nkeys = f.keys.size();
    std::size_t bytes = 0;
    uint64_t growth = 0;
    for (std::size_t k = 0; k < nkeys; ++k) {
      bytes += key_value_length(decl_, decl_.keys[k]) + 4u;
      growth += f.keys[k]->most_growth_per_insert();
    }
    const uint64_t free = storage_.free_space(f.names.data);
    const uint64_t by_space = free > kSpareSpace ? (free - kSpareSpace) / kSpaceShare / growth : 0;
    f.kept_room = static_cast<uint32_t>(std::min<uint64_t>(kKeptBytes / bytes, by_space));
    if (f.kept_room < kLeastKept) {
      f.ask_space_at = data.slot_count() + kAskSpaceAfter;
      return {};
    }
    // Room for the whole batch at once: growing it step by step leaves a trail of freed
    // blocks that the heap keeps.
    f.kept.resize(nkeys);
    for (std::size_t k = 0; k < nkeys; ++k) {
      f.kept[k].reserve(std::size_t{f.kept_room} * (key_value_length(decl_, decl_.keys[k]) + 4u));
    }
  }
  *keep = true;
  return {};
}

void File::keep_back(uint32_t recno, std::span<const bool> keyed) {
  Opened& f = *files_;
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    if (!keyed[k]) continue;
    std::vector<uint8_t>& e = f.kept[k];
    const std::vector<uint8_t>& value = f.fresh[k];
    uint8_t number[4];
    put_u32_be(number, recno);
    e.insert(e.end(), value.begin(), value.end());
    e.insert(e.end(), number, number + 4);
  }
  ++f.kept_records;
}

Outcome File::put_kept_back() {
  Opened& f = *files_;
  if (f.kept_records == 0) return {};
  keys_changing();
  const std::size_t nkeys = f.keys.size();
  std::vector<std::size_t> keys;
  for (std::size_t k = 0; k < nkeys; ++k) {
    if (!f.kept[k].empty()) keys.push_back(k);
  }
  std::array<bool, DataFile::kMaxKeys> failed{};
  Outcome o;
  try {
    o = each_key_at_once(
        storage_.allows_threads() && f.kept_records >= kKeptForThreads, keys, [&](std::size_t k) {
          Outcome r = insert_in_key_order(*f.keys[k], f.kept[k],
                                          key_value_length(decl_, decl_.keys[k]) + 4u, nullptr);
          failed[k] = !r.ok();
          return r;
        });
  } catch (...) {
    f.drop_kept();
    write_failed_ = true;
    throw;
  }
  f.drop_kept();
  position_->keys_changed();
  if (!o.ok()) (void)repair_keys(std::vector<bool>(failed.begin(), failed.begin() + nkeys), true);
  return o;
}

// Rebuilds the broken keys from the data, which helps only if the slot itself was put back. The
// result also tells write_record() whether the new memo may be released.
bool File::repair_keys(const std::vector<bool>& broken, bool data_restored) {
  bool whole = data_restored;
  if (whole && std::find(broken.begin(), broken.end(), true) != broken.end()) {
    int duplicates = kOk;
    whole = rebuild_keys(&duplicates, &broken).ok();
  }
  // What could not be put back is put right by the next OPEN.
  if (!whole) write_failed_ = true;
  return whole;
}

int File::write_op(bool keyed, bool rewrite) {
  if (!files_) return finish(kFileNotOpen, name());
  Outcome o = write_record(keyed, rewrite);
  return finish(o.code, o.detail);
}

int File::add() { return write_op(true, false); }
// Adds no key entries: the record is missing from key order until the keys are rebuilt, as by
// build().
int File::append() { return write_op(false, false); }
int File::put() { return write_op(true, true); }

int File::erase() {
  if (!files_) return finish(kFileNotOpen, name());
  if (current_ == 0) return finish(kNoCurrentRecord, path_);
  if (Outcome o = put_kept_back(); !o.ok()) return finish(o.code, o.detail);
  keys_changing();
  Opened& f = *files_;
  DataFile& data = *f.data;
  std::vector<uint8_t> old_slot;
  if (Outcome o = read_record(current_, false, &old_slot); !o.ok()) return finish(o.code, o.detail);
  if (Outcome o = begin_write(); !o.ok()) return finish(o.code, o.detail);
  if (data.slot_count() > keys_cover_) keys_whole_ = false;
  const uint32_t recno = current_;
  std::vector<uint8_t> slot(data.slot_size());
  data.make_free(slot.data(), data.free_head());
  if (Outcome o = data.write_slot(recno, slot.data()); !o.ok()) return finish(o.code, o.detail);
  const std::size_t nkeys = decl_.keys.size();
  std::vector<std::vector<uint8_t>> old(nkeys);
  KeyChanges changes(f.keys, recno);
  for (std::size_t k = 0; k < nkeys; ++k) {
    old[k].resize(key_value_length(decl_, decl_.keys[k]));
    changes[k].flush = true;
    if (encode_key(decl_, decl_.keys[k], DataFile::record_of(old_slot.data()), old[k].data()))
      changes[k].take_out = &old[k];
  }
  if (Outcome failure = changes.apply(); !failure.ok()) {
    const bool restored = data.write_slot(recno, old_slot.data()).ok();
    (void)repair_keys(changes.undo(), restored);
    return finish(failure.code, failure.detail);
  }
  if (f.memo) f.memo->release(DataFile::link_of(old_slot.data()));
  data.note_freed(recno);
  current_ = 0;
  position_->keys_changed();
  return finish(kOk);
}

void File::clear(int mode) {
  const char fill = mode == 0 ? ' ' : mode > 0 ? '\xFF' : '\0';
  std::fill(buffer_.begin(), buffer_.begin() + decl_.buffer_size(), static_cast<uint8_t>(fill));
  for (const FieldDecl& field : decl_.fields) {
    uint8_t* p = buffer_.data() + field.offset;
    switch (field.type) {
      case FieldType::kText:
        break;
      case FieldType::kNumber:
        put_i32(p, mode == 0  ? 0
                   : mode > 0 ? std::numeric_limits<int32_t>::max()
                              : std::numeric_limits<int32_t>::min());
        break;
      case FieldType::kByte:
        p[0] = mode > 0 ? 0xFF : 0;
        break;
    }
  }
}

void clear_variable(Num32& n, int mode) {
  n = mode == 0  ? 0
      : mode > 0 ? std::numeric_limits<int32_t>::max()
                 : std::numeric_limits<int32_t>::min();
}

void clear_variable(Byte& b, int mode) { b = mode > 0 ? 0xFF : 0; }

// Failures are dropped here, but a file that failed keeps its written flag and is tried again next
// time.
void sync_written_files() {
  for (File* f : registry()) (void)f->sync();
}

}  // namespace tmb::records
