// The only door to the operating system's files. Production uses the real file system;
// tests use an in-memory store and a fault-injecting wrapper (fail the Nth call once or for
// good; drop what was not synced, as a power cut does).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/status/status.h"

namespace tmb::storage {

// A failure's code is one of the platform's table (platform/status): kFileNotFound,
// kPathNotFound (a directory on the way does not exist), kAccessDenied, kFileOpenedReadOnly
// (the file has no write permission bit), kDiskFull, kFileInUse (taken by another handle or
// process, lock()) or kIoError (any other failure of the system call). `path` names the file
// the failure concerns; `detail` is what the system said, for logs and tests.
using Status = ::tmb::Status;

class RandomFile {
 public:
  virtual ~RandomFile() = default;
  // Reads up to out.size() bytes at offset; *got is how many were there (short at the end).
  virtual Status read(uint64_t offset, std::span<uint8_t> out, std::size_t* got) = 0;
  // Writes all of data at offset, extending the file as needed.
  virtual Status write(uint64_t offset, std::span<const uint8_t> data) = 0;
  virtual Status size(uint64_t* out) = 0;
  virtual Status truncate(uint64_t length) = 0;
  // Makes everything written so far durable.
  virtual Status sync() = 0;
  // Takes the file for this handle alone until the handle is destroyed or the process ends,
  // so a killed process leaves no lock behind: kFileInUse while another handle, of this
  // process or another, holds it. Files whose system offers no lock are not locked.
  virtual Status lock() { return Status::Ok(); }
  // A hint that [offset, offset + length) will soon be read: where reads come from memory,
  // the processor is asked for it now, so that the read finds it in its caches.
  virtual void will_read(uint64_t offset, std::size_t length) {
    (void)offset;
    (void)length;
  }
  // A writable view of [offset, offset + length), for long runs of small writes at the end
  // of a file: a store into it reaches the operating system at once, as write() does (a
  // killed process keeps it, sync() makes it durable). Space under the bytes returned is
  // reserved (zeros written ahead), so the file may grow beyond what was written; a store can
  // never fail for lack of space. The bytes stay valid until the next call of
  // map_for_writing() or truncate(). nullptr where the storage cannot give one, or the space
  // cannot be reserved: callers then write().
  virtual uint8_t* map_for_writing(uint64_t offset, std::size_t length) {
    (void)offset;
    (void)length;
    return nullptr;
  }
};

enum class OpenMode : uint8_t {
  kExisting,  // read and write; kFileNotFound when missing, kFileOpenedReadOnly when not writable
  kReadOnly,  // read only
  kCreate,    // create empty (truncating one that exists), read and write
};

class Storage {
 public:
  virtual ~Storage() = default;
  virtual Status open(const std::string& path, OpenMode mode, std::unique_ptr<RandomFile>* out) = 0;
  virtual Status remove(const std::string& path) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual bool exists(const std::string& path) = 0;
  // True when the file exists and has no write permission bit (tested on the mode bits, so
  // that it holds for root too).
  virtual bool is_read_only(const std::string& path) = 0;
  // Whether different files may be opened and used from different threads at once.
  virtual bool allows_threads() const { return false; }
  // Bytes the file system holding the file `path` can still give to its files; 0 where that
  // is not known. Only a choice of how to work may depend on it, never a result.
  virtual uint64_t free_space(const std::string& path) {
    (void)path;
    return 0;
  }
  // Syncs each of `files` (opened through this storage, each at most once), results[i] the
  // outcome of files[i], as their sync() one after another would; but where the system can
  // commit them together it is asked to, so that they take about the time of one sync
  // however slow the disk's. It returns when every one of them is done.
  virtual void sync_together(std::span<RandomFile* const> files, std::span<Status> results) {
    for (std::size_t i = 0; i < files.size(); ++i) results[i] = files[i]->sync();
  }
};

// The real file system. Relative paths are taken in the process's current directory; every
// path component is matched against the directory's entries ignoring case (an exact match
// first), and files created get the name as given.
Storage& system_storage();

// Bytes that the real file system's writing views of this process hold reserved ahead of
// their stores on the file system of `directory`: used on the disk until the files close.
uint64_t reserved_ahead(const std::string& directory);

}  // namespace tmb::storage
