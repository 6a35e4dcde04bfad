// The record manager's error codes, their fixed texts and the result of the last operation,
// under the names the programs use: the platform's one table (platform/status).
#pragma once

#include "platform/status/status.h"

namespace tmb::records {

using enum ::tmb::ErrorCode;
using ::tmb::error_code;
using ::tmb::error_detail;
using ::tmb::error_text;
using ::tmb::error_text_of;
using ::tmb::ErrorCode;
using ::tmb::set_error;

// What an internal step of the record manager gives back.
using Outcome = ::tmb::Status;

}  // namespace tmb::records
