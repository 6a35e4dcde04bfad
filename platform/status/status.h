// The platform's one error value and its one table of codes and fixed texts, below every
// layer that reports errors (storage, records, lists, the drive layer), and the result of the
// last operation the programs called, kept in one place for error_code() and error_text().
#pragma once

#include <string>
#include <string_view>

namespace tmb {

// The codes the programs compare and show; the numbers are the system's and never change.
enum ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kInvalidDrive = 15,
  kFileInUse = 32,
  kEntryNotFound = 30,
  kNoMoreRecords = 33,
  kRecordNotFound = 35,
  kDuplicateKey = 40,
  kKeyFileMustBeRebuilt = 46,
  kFileOpenedReadOnly = 75,
  kFileNotOpen = 76,
  kNoCurrentRecord = 77,
  kDiskFull = 80,
  kIoError = 81,
  kLayoutDiffers = 82,
  kFileDamaged = 83,
  kMemoFileNotFound = 84,
  kInvalidFileName = 85,
  kMemoDamaged = 86,  // the record was read, its memo blank
};

// What a step gives back: a code of the table (kOk for success) and, for logs and tests, what
// failed. Storage keeps the file apart in `path`; the record manager names it at the head of
// `detail`. Neither is ever shown as an error text.
struct Status {
  int code = kOk;
  std::string detail;
  std::string path{};  // may be left out: the record manager names the file in detail
  bool ok() const { return code == kOk; }
  static Status Ok() { return {}; }
};

// The fixed text of a code: blank for 0, "UNKNOWN ERROR" for a code not in the table.
std::string_view error_text_of(int code);

// The last operation's code (0: success) and its fixed text, blank for 0.
int error_code();
std::string error_text();

// Set by every operation the programs call; `detail` (the file and what the system said) is
// for logs and tests.
void set_error(int code, std::string detail = {});
const std::string& error_detail();

}  // namespace tmb
