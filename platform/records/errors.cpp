#include "platform/records/errors.h"

#include <array>
#include <utility>

namespace tmb::records {
namespace {

struct Entry {
  int code;
  std::string_view text;
};

constexpr std::array kTable = {
    Entry{kFileNotFound, "FILE NOT FOUND"},
    Entry{kPathNotFound, "PATH NOT FOUND"},
    Entry{kAccessDenied, "ACCESS DENIED"},
    Entry{kInvalidDrive, "INVALID DRIVE"},
    Entry{kFileInUse, "FILE IN USE BY ANOTHER PROGRAM"},
    Entry{kEntryNotFound, "ENTRY NOT FOUND"},
    Entry{kNoMoreRecords, "RECORD NOT AVAILABLE"},
    Entry{kRecordNotFound, "RECORD NOT FOUND"},
    Entry{kDuplicateKey, "CREATES DUPLICATE KEY"},
    Entry{kKeyFileMustBeRebuilt, "KEY FILE MUST BE REBUILT"},
    Entry{kFileOpenedReadOnly, "FILE OPENED READ-ONLY"},
    Entry{kFileNotOpen, "FILE NOT OPEN"},
    Entry{kNoCurrentRecord, "NO CURRENT RECORD"},
    Entry{kDiskFull, "DISK FULL"},
    Entry{kIoError, "DISK READ/WRITE ERROR"},
    Entry{kLayoutDiffers, "FILE LAYOUT DIFFERS FROM DECLARATION"},
    Entry{kFileDamaged, "FILE DAMAGED"},
    Entry{kMemoFileNotFound, "MEMO FILE NOT FOUND"},
    Entry{kInvalidFileName, "INVALID FILE NAME"},
    Entry{kMemoDamaged, "MEMO DAMAGED"},
};

struct Last {
  int code = 0;
  std::string detail;
};

// One record serves the whole process, with no lock; the local static is built at first use.
Last& last() {
  static Last l;
  return l;
}

}  // namespace

std::string_view error_text_of(int code) {
  if (code == kOk) return {};
  for (const auto& e : kTable) {
    if (e.code == code) return e.text;
  }
  return "UNKNOWN ERROR";
}

int error_from_storage(storage::Errc code) {
  switch (code) {
    case storage::Errc::kOk: return kOk;
    case storage::Errc::kNotFound: return kFileNotFound;
    case storage::Errc::kPathNotFound: return kPathNotFound;
    case storage::Errc::kAccessDenied: return kAccessDenied;
    case storage::Errc::kReadOnly: return kFileOpenedReadOnly;
    case storage::Errc::kNoSpace: return kDiskFull;
    case storage::Errc::kInUse: return kFileInUse;
    case storage::Errc::kIo: return kIoError;
  }
  return kIoError;
}

int error_code() { return last().code; }
std::string error_text() { return std::string(error_text_of(last().code)); }

// A call without detail also clears the detail of the previous failure.
void set_error(int code, std::string detail) {
  last().code = code;
  last().detail = std::move(detail);
}

const std::string& error_detail() { return last().detail; }

}  // namespace tmb::records
