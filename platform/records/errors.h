// The record manager's error codes and their fixed texts, and the result of the last
// operation, kept in one place for error_code() and error_text().
#pragma once

#include <string>
#include <string_view>

#include "platform/storage/storage.h"

namespace tmb::records {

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

// The fixed text of a code: blank for 0, "UNKNOWN ERROR" for a code not in the table.
std::string_view error_text_of(int code);

// The code a storage failure reports.
int error_from_storage(storage::Errc code);

// The last operation's code (0: success) and its fixed text, blank for 0.
int error_code();
std::string error_text();

// Set by every operation; `detail` (the file and what the system said) is for logs and tests.
void set_error(int code, std::string detail = {});
const std::string& error_detail();

}  // namespace tmb::records
