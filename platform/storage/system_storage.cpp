#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/storage/huge_mapping.h"
#include "platform/storage/resolve.h"
#include "platform/storage/storage.h"

namespace tmb::storage {
namespace {

uint64_t page_bytes() {
  static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return page;
}
uint64_t page_below(uint64_t at) { return at / page_bytes() * page_bytes(); }
uint64_t page_above(uint64_t at) { return page_below(at + page_bytes() - 1); }
uint64_t unit_below(uint64_t at) { return at / kHugePage * kHugePage; }
uint64_t unit_above(uint64_t at) { return unit_below(at + kHugePage - 1); }

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Bytes written ahead of the stores of this process's writing views, by file system: they are
// used on the disk but given back at close, so free space counts them as free.
// Every store through a view changes its file's count, so a file keeps its file system's
// counter at hand and changes it without a lock (the map's elements never move).
struct Reserved {
  std::mutex mutex;
  std::map<dev_t, std::atomic<uint64_t>> bytes;
  std::atomic<uint64_t>& of(dev_t dev) {
    std::lock_guard<std::mutex> hold(mutex);
    return bytes[dev];
  }
};
Reserved& reserved() {
  static Reserved r;
  return r;
}

std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status failure(int err, const std::string& path, const char* what) {
  Status s;
  s.path = path;
  s.detail = std::string(what) + ": " + std::strerror(err);
  switch (err) {
    case ENOENT:
      s.code = is_directory(parent_of(path)) ? kFileNotFound : kPathNotFound;
      break;
    case ENOTDIR:
      s.code = kPathNotFound;
      break;
    case EACCES:
    case EPERM:
      s.code = kAccessDenied;
      break;
    case EROFS:
      s.code = kFileOpenedReadOnly;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      s.code = kDiskFull;
      break;
    default:
      s.code = kIoError;
      break;
  }
  return s;
}

// Whether the file system under `dev` journals file data (ext4's data=journal), read from
// the process's mount table; when the table says nothing, it is taken to.
bool journals_data(dev_t dev) {
  std::ifstream in("/proc/self/mountinfo");
  const std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, device;
    fields >> id >> parent >> device;
    if (device != wanted) continue;
    const auto dash = line.find(" - ");
    if (dash == std::string::npos) return true;
    std::istringstream rest(line.substr(dash + 3));
    std::string type, source, options;
    rest >> type >> source >> options;
    return ("," + options + ",").find(",data=journal,") != std::string::npos;
  }
  return true;
}

// Whether a sync of `other` ends with a flush of the cache of the disk under `fd`, on a file
// system that overwrites in place: both on one ext2/3/4 file system that does not journal data.
bool flushes_with(int fd, int other) {
  constexpr long kExtMagic = 0xEF53;
  struct stat a, b;
  if (::fstat(fd, &a) != 0 || ::fstat(other, &b) != 0 || a.st_dev != b.st_dev) return false;
  static std::mutex mutex;
  static std::map<dev_t, bool> known;
  std::lock_guard lock(mutex);
  if (auto it = known.find(a.st_dev); it != known.end()) return it->second;
  struct statfs fs;
  const bool in_place =
      ::fstatfs(fd, &fs) == 0 && fs.f_type == kExtMagic && !journals_data(a.st_dev);
  known[a.st_dev] = in_place;
  return in_place;
}

class PosixFile final : public RandomFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    note_reserved(0);
    unmap();
    unmap_reading();
    ::close(fd_);
  }

  uint8_t* map_for_writing(uint64_t offset, std::size_t length) override {
    const uint64_t end = offset + length;
    note_write(end);
    if (view_ == nullptr || offset < view_offset_ || end > view_offset_ + kView) {
      // On a unit's boundary in the file and in memory alike: where the file's cache holds a
      // whole unit, one fault then makes all of it writable, with one notice to the file
      // system instead of one per page.
      const uint64_t start = unit_below(offset);
      if (end > start + kView) return nullptr;
      unmap();
      struct stat st;
      if (::fstat(fd_, &st) != 0) return nullptr;
      void* p = map_on_huge_boundary(kView, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                                     static_cast<off_t>(start));
      if (p == MAP_FAILED) return nullptr;
      view_ = static_cast<uint8_t*>(p);
      view_offset_ = start;
      handed_until_ = std::min(handed_until_, page_below(offset));
      // What the file holds is backed already; beyond its end zeros are written ahead.
      backed_until_ = std::clamp<uint64_t>(static_cast<uint64_t>(st.st_size), start, start + kView);
      // Pages before the first store are left as they are: made writable, each would be
      // written back at the next sync.
      filled_until_ = page_below(offset);
    }
    if (!back_for_writing(end)) return nullptr;
    stored_until_ = std::max(stored_until_, end);
    note_reserved(backed_until_ > stored_until_ ? backed_until_ - stored_until_ : 0);
    return view_ + (offset - view_offset_);
  }

  void will_read(uint64_t offset, std::size_t length) override {
    const uint64_t end = offset + length;
    if (reading_ == nullptr || length == 0 || length > kSmallRead || end > known_size_ ||
        end > reading_length_ || !warm(offset, end)) {
      return;  // read by pread, if at all: nothing to fetch
    }
    for (uint64_t at = offset; at < end; at += 64) __builtin_prefetch(reading_ + at);
    __builtin_prefetch(reading_ + end - 1);
  }

  Status read(uint64_t offset, std::span<uint8_t> out, std::size_t* got) override {
    // Most reads are small ones of warm stretches the view holds already: nothing else to
    // count or map for them (the view is only there past kReadsBeforeView small reads, and a
    // warm stretch stays warm), so they skip straight to the copy.
    const uint64_t end = offset + out.size();
    if (end <= known_size_ && end <= reading_length_ && out.size() - 1 < kSmallRead &&
        warm(offset, end)) {
      std::memcpy(out.data(), reading_ + offset, out.size());
      *got = out.size();
      return Status::Ok();
    }
    return read_past_view(offset, out, got);
  }

  Status write(uint64_t offset, std::span<const uint8_t> data) override {
    note_write(offset + data.size());
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return failure(errno, path_, "pwrite");
      }
      done += static_cast<std::size_t>(n);
    }
    known_size_ = std::max(known_size_, offset + data.size());
    stored_until_ = std::max(stored_until_, offset + data.size());
    if (reserved_ != 0)
      note_reserved(backed_until_ > stored_until_ ? backed_until_ - stored_until_ : 0);
    return Status::Ok();
  }

  Status size(uint64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return failure(errno, path_, "fstat");
    *out = static_cast<uint64_t>(st.st_size);
    known_size_ = *out;
    return Status::Ok();
  }

  Status truncate(uint64_t length) override {
    note_reserved(0);
    stored_until_ = std::min(stored_until_, length);
    if (handed_until_ != kNotHanded) handed_until_ = std::min(handed_until_, page_below(length));
    unmap();
    solid_until_ = 0;
    overwrites_only_ = false;
    // Pages beyond the new end must never be touched through the reading view.
    known_size_ = std::min(known_size_, length);
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) return failure(errno, path_, "ftruncate");
    }
    return Status::Ok();
  }

  Status lock() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return {kFileInUse, "locked by another handle", path_};
      if (errno != EINTR) return Status::Ok();  // no locks on this file system
    }
    return Status::Ok();
  }

  Status sync() override {
    synced_since_fill_ = true;
    // The file's data and what it takes to read it back (its length, its blocks); its times
    // are not worth a commit of the file system's journal of their own.
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return failure(errno, path_, "fdatasync");
    }
    // Bytes up to the first hole have their blocks allocated, and that is now durable; with
    // only overwrites since the last sync, that stretch is as it was.
    if (!overwrites_only_) {
      const off_t hole = ::lseek(fd_, 0, SEEK_HOLE);
      solid_until_ = hole < 0 ? 0 : static_cast<uint64_t>(hole);
      overwrites_only_ = true;
    }
    return Status::Ok();
  }

  // Whether every write since the last sync fell on bytes whose blocks are durably allocated,
  // so that making them durable needs no change of the file system's own records.
  bool overwrites_only() const { return overwrites_only_; }

  // Writes the file's changed pages to the disk and waits for them, without the commit and
  // the flush of the disk's cache that sync() ends with: they are durable once another sync
  // on the same file system has flushed that cache after them.
  Status write_back() {
    synced_since_fill_ = true;
    constexpr unsigned kFlags =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    while (::sync_file_range(fd_, 0, 0, kFlags) != 0) {
      if (errno != EINTR) return failure(errno, path_, "sync_file_range");
    }
    return Status::Ok();
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  static constexpr std::size_t kView = std::size_t{8} << 20;
  // Makes the view up to `end` safe and quick to store into, a stretch ahead at a time. Zeros
  // written beyond the file's end reserve its blocks, so that a full disk is told here rather
  // than by a fault in a store (and the kernel need not read pages it will have to zero); the
  // pages are then made writable in one call instead of faulting one by one. A stretch, not
  // the whole view: each page is written back at the next sync even if no record reaches it.
  // Stretches grow from kLeastAhead to kWritingAhead while no sync comes between them.
  static constexpr uint64_t kLeastAhead = uint64_t{64} << 10;
  static constexpr uint64_t kWritingAhead = uint64_t{1} << 20;
  static constexpr uint64_t kSpareForViews = uint64_t{64} << 20;
  static constexpr uint64_t kHugeUnitsFrom = uint64_t{16} << 20;

  void note_reserved(uint64_t bytes) {
    if (bytes == reserved_) return;
    if (reserved_on_ == nullptr || reserved_device_ != device_) {
      reserved_on_ = &reserved().of(device_);
      reserved_device_ = device_;
    }
    reserved_on_->fetch_add(bytes - reserved_, std::memory_order_relaxed);
    reserved_ = bytes;
  }

  // A long run of stores with no sync between would otherwise leave every page of it to the
  // sync that ends it, which then waits for all of them: the pages stored so far go to the
  // disk meanwhile, a stretch at a time, while the stores go on. Only a sync makes them
  // durable, as before. Only whole units behind the stores: a unit written back while stores
  // still go into it would be written again, and its stores would each wait for the disk.
  static constexpr uint64_t kHandOver = uint64_t{1} << 20;
  void hand_over_stored() {
    const uint64_t end = unit_below(stored_until_);
    if (handed_until_ == kNotHanded || end < handed_until_ + kHandOver) return;
    (void)::sync_file_range(fd_, static_cast<off_t>(handed_until_),
                            static_cast<off_t>(end - handed_until_), SYNC_FILE_RANGE_WRITE);
    handed_until_ = end;
  }

  void note_write(uint64_t end) {
    if (end > solid_until_) overwrites_only_ = false;
  }

  bool back_for_writing(uint64_t end) {
    if (end <= filled_until_) return true;
    const uint64_t ahead = std::max(end, filled_until_ + stretch_ahead_);
    const uint64_t to = std::min(view_offset_ + kView, page_above(ahead));
    // Zeros written a whole huge unit at a time, on its boundary, put the file's pages into
    // huge units of the system's cache, which any reader after maps with one fault each. A
    // huge unit costs more to set up than it saves where a file has few of them, so the first
    // kHugeUnitsFrom of a file go in pieces of kWritingAhead (units of the cache too, if
    // smaller ones). And a store into a unit has the whole unit written back at the next
    // sync, so where syncs come between the stores, the zeros go a page at a time.
    static const std::vector<uint8_t> zeros(kHugePage, 0);
    const bool huge = !synced_since_fill_ && backed_until_ >= kHugeUnitsFrom;
    const uint64_t piece = synced_since_fill_ ? page_bytes() : huge ? kHugePage : kWritingAhead;
    const uint64_t back_to = huge ? unit_above(to) : to;
    if (backed_until_ < to) {
      hand_over_stored();
      // Zeros go only beyond what the file holds now, whoever wrote it since.
      struct stat st;
      if (::fstat(fd_, &st) != 0) return false;
      device_ = st.st_dev;
      backed_until_ = std::max(backed_until_, static_cast<uint64_t>(st.st_size));
      // Space ahead is reserved only where the disk can spare it many times over; on a disk
      // short of space every store is a plain write, which takes only the bytes it needs.
      struct statvfs fs;
      if (backed_until_ < to &&
          (::fstatvfs(fd_, &fs) != 0 ||
           uint64_t{fs.f_bavail} * fs.f_frsize < kSpareForViews + (back_to - backed_until_))) {
        return false;
      }
      stretch_ahead_ =
          synced_since_fill_ ? kLeastAhead : std::min(stretch_ahead_ * 2, kWritingAhead);
      synced_since_fill_ = false;
    }
    while (backed_until_ < to) {
      const std::size_t n = static_cast<std::size_t>(
          std::min(back_to - backed_until_, huge ? piece - backed_until_ % piece : piece));
      note_write(backed_until_ + n);
      const ssize_t put = ::pwrite(fd_, zeros.data(), n, static_cast<off_t>(backed_until_));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;  // the caller's write() reports why
      backed_until_ += static_cast<uint64_t>(put);
      known_size_ = std::max(known_size_, backed_until_);
    }
    // Where the system cannot do it, the pages fault in one by one.
    ::madvise(view_ + (filled_until_ - view_offset_), to - filled_until_, MADV_POPULATE_WRITE);
    filled_until_ = to;
    return true;
  }

  // Reads of a page or less (a record slot, a memo, a key page) cost a system call each, far
  // more than the copy, so they are served from a read-only view of the whole file. Larger
  // reads (scans, sorted runs) still use pread, so that a scan over a large file does not
  // count every page of it in the process's memory.
  static constexpr std::size_t kSmallRead = 4096;
  // A file opened only to read its header, or a record or two, is not worth a view.
  static constexpr uint64_t kReadsBeforeView = 32;
  static constexpr uint64_t kReadingSlack = uint64_t{64} << 20;
  // The first touch of a page of the view is a fault that costs a few preads (it maps the
  // cached pages around it too), and filling a whole stretch ahead costs a dozen or more: the
  // first query of a fresh process, scattered over a large file, paid for dozens of stretches.
  // So a stretch is read by pread until it has been read often enough to be worth its faults;
  // a page not in the system's cache then costs one page from the disk either way. A stretch
  // is a huge unit: where the cache holds the file in such units (as it does for files
  // written in long runs here), its first fault maps the whole stretch.
  static constexpr uint64_t kStretch = kHugePage;
  static constexpr uint8_t kReadsBeforeFaults = 2;

  // Whether [offset, end) lies in stretches read often enough to come through the view.
  bool warm(uint64_t offset, uint64_t end) const {
    return heat_[offset / kStretch] >= kReadsBeforeFaults &&
           heat_[(end - 1) / kStretch] >= kReadsBeforeFaults;
  }

  // Counts a read of the stretch; true once it has been read often enough.
  bool heat_up(uint64_t stretch) {
    if (heat_[stretch] >= kReadsBeforeFaults) return true;
    return ++heat_[stretch] >= kReadsBeforeFaults;
  }

  // Every other read: the first ones of a file, cold stretches, large reads, empty ones, and
  // those past what the view holds or the file is known to hold.
  [[gnu::noinline]] Status read_past_view(uint64_t offset, std::span<uint8_t> out,
                                          std::size_t* got) {
    if (out.size() <= kSmallRead && ++small_reads_ > kReadsBeforeView &&
        from_reading_view(offset, out)) {
      *got = out.size();
      return Status::Ok();
    }
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return failure(errno, path_, "pread");
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *got = done;
    return Status::Ok();
  }

  bool from_reading_view(uint64_t offset, std::span<uint8_t> out) {
    if (out.empty()) return true;
    const uint64_t end = offset + out.size();
    if (end > known_size_) {
      // Perhaps grown by a view's stores or by another handle: ask once.
      struct stat st;
      if (::fstat(fd_, &st) != 0) return false;
      known_size_ = static_cast<uint64_t>(st.st_size);
      if (end > known_size_) return false;  // a short read: pread tells how short
    }
    if (end > reading_length_) {
      unmap_reading();
      // Room to grow, so that appends do not remap at every read; pages beyond the end are
      // never touched (known_size_ guards them).
      const uint64_t length = known_size_ + kReadingSlack;
      // On a huge-page boundary: where the system's cache holds the file in huge units, a
      // fresh process's first scattered reads then fault far less.
      void* p = map_on_huge_boundary(length, PROT_READ, MAP_SHARED, fd_);
      if (p == MAP_FAILED) return false;
      // A fault then reads only its own page from the disk, never the pages ahead.
      ::madvise(p, length, MADV_RANDOM);
      reading_ = static_cast<const uint8_t*>(p);
      reading_length_ = length;
      // What was read of the file before stays counted.
      heat_.resize((length + kStretch - 1) / kStretch, 0);
    }
    // A read across an edge counts in both stretches and needs both warm.
    const uint64_t first = offset / kStretch, last = (end - 1) / kStretch;
    const bool first_warm = heat_up(first);
    if (!(last == first ? first_warm : heat_up(last) && first_warm)) return false;
    std::memcpy(out.data(), reading_ + offset, out.size());
    return true;
  }

  void unmap() {
    if (view_ != nullptr) ::munmap(view_, kView);
    view_ = nullptr;
    backed_until_ = filled_until_ = 0;
  }

  void unmap_reading() {
    if (reading_ != nullptr) ::munmap(const_cast<uint8_t*>(reading_), reading_length_);
    reading_ = nullptr;
    reading_length_ = 0;
  }

  int fd_;
  std::string path_;
  uint8_t* view_ = nullptr;
  uint64_t view_offset_ = 0;
  uint64_t backed_until_ = 0;  // the writing view's bytes before this are in the file
  uint64_t filled_until_ = 0;  // and its pages before this are writable
  uint64_t stored_until_ = 0;  // the end of what was stored or written through this handle
  static constexpr uint64_t kNotHanded = UINT64_MAX;
  uint64_t handed_until_ = kNotHanded;  // stores before it are on their way to the disk
  uint64_t reserved_ = 0;               // zeros beyond it, counted in reserved()
  dev_t device_ = 0;
  std::atomic<uint64_t>* reserved_on_ = nullptr;  // reserved()'s count for reserved_device_
  dev_t reserved_device_ = 0;
  bool synced_since_fill_ = true;
  uint64_t stretch_ahead_ = kLeastAhead;
  const uint8_t* reading_ = nullptr;
  uint64_t reading_length_ = 0;
  std::vector<uint8_t> heat_;     // small reads of each stretch, up to kReadsBeforeFaults
  uint64_t known_size_ = 0;       // the file is at least this long
  uint64_t solid_until_ = 0;      // blocks allocated up to here at the last sync
  bool overwrites_only_ = false;  // since the last sync
  uint64_t small_reads_ = 0;
};

class PosixStorage final : public Storage {
 public:
  bool allows_threads() const override { return true; }

  // Syncs one after another would each end with a flush of the disk's cache, which on some
  // disks costs as much as everything else together. A file that holds only overwrites of
  // durably allocated bytes needs no commit of the file system's records: its pages are
  // written to the disk first, and the flush that ends the sync of another file on the same
  // file system makes them durable too. That holds where the file system overwrites in
  // place and a sync always ends with a flush of the whole disk's cache, as ext4 does unless
  // it journals the data; elsewhere each file gets a sync of its own.
  void sync_together(std::span<RandomFile* const> files, std::span<Status> results) override {
    std::vector<PosixFile*> posix;
    for (RandomFile* f : files) posix.push_back(static_cast<PosixFile*>(f));
    bool one_disk = files.size() > 1;
    for (std::size_t i = 0; i < files.size() && one_disk; ++i)
      one_disk = flushes_with(posix[i]->fd(), posix[0]->fd());
    std::vector<bool> written_back(files.size(), false);
    std::size_t full = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      written_back[i] = one_disk && posix[i]->overwrites_only();
      full += written_back[i] ? 0 : 1;
    }
    if (full == 0 && !files.empty()) written_back[0] = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (written_back[i]) results[i] = posix[i]->write_back();
    }
    Status flushed = {kIoError, "no sync after the pages were written", ""};
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (written_back[i]) continue;
      results[i] = posix[i]->sync();
      if (results[i].ok()) flushed = results[i];
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (written_back[i] && results[i].ok() && !flushed.ok())
        results[i] = {flushed.code, flushed.detail, posix[i]->path()};
    }
  }

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<RandomFile>* out) override {
    const std::string real = resolve_ignoring_case(path);
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kExisting:
        if (is_read_only(real)) return {kFileOpenedReadOnly, "no write permission bit", path};
        flags |= O_RDWR;
        break;
      case OpenMode::kReadOnly:
        flags |= O_RDONLY;
        break;
      case OpenMode::kCreate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int fd;
    do {
      fd = ::open(real.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failure(errno, real, "open");
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return {kAccessDenied, "is a directory", real};
    }
    *out = std::make_unique<PosixFile>(fd, real);
    return Status::Ok();
  }

  Status remove(const std::string& path) override {
    const std::string real = resolve_ignoring_case(path);
    if (::unlink(real.c_str()) != 0) return failure(errno, real, "unlink");
    return Status::Ok();
  }

  Status rename(const std::string& from, const std::string& to) override {
    const std::string a = resolve_ignoring_case(from);
    const std::string b = resolve_ignoring_case(to);
    if (::rename(a.c_str(), b.c_str()) != 0) return failure(errno, a, "rename");
    return Status::Ok();
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(resolve_ignoring_case(path).c_str(), &st) == 0;
  }

  bool is_read_only(const std::string& path) override {
    struct stat st;
    if (::stat(resolve_ignoring_case(path).c_str(), &st) != 0) return false;
    return (st.st_mode & kAnyWrite) == 0;
  }

  uint64_t free_space(const std::string& path) override {
    struct statvfs fs;
    if (::statvfs(resolve_ignoring_case(path).c_str(), &fs) != 0) return 0;
    return uint64_t{fs.f_bavail} * fs.f_frsize;
  }
};

}  // namespace

uint64_t reserved_ahead(const std::string& directory) {
  struct stat st;
  if (::stat(resolve_ignoring_case(directory).c_str(), &st) != 0) return 0;
  return reserved().of(st.st_dev).load(std::memory_order_relaxed);
}

Storage& system_storage() {
  static PosixStorage storage;
  return storage;
}

}  // namespace tmb::storage
