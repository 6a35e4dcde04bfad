// The record manager's internal steps give back the platform's Status (errors.h, Outcome): a
// code of the table and, at the head of its detail, the file that failed.
#pragma once

#include <string>

#include "platform/records/errors.h"
#include "platform/records/key_file.h"
#include "platform/storage/storage.h"

namespace tmb::records {

inline Outcome from_storage(const storage::Status& s) {
  if (s.ok()) return {};
  return {s.code, s.path + ": " + s.detail};
}

inline Outcome damaged(const std::string& path, const std::string& what) {
  return {kFileDamaged, path + ": " + what};
}

inline Outcome from_key(const KeyStatus& s) {
  switch (s.code) {
    case KeyError::kOk:
      return {};
    case KeyError::kNotFound:
      return {kFileDamaged, s.path + ": key entry missing: " + s.detail};
    case KeyError::kExists:
      return {kFileDamaged, s.path + ": key entry present twice: " + s.detail};
    case KeyError::kLayout:
      return {kLayoutDiffers, s.path + ": " + s.detail};
    case KeyError::kDamaged:
      return {kFileDamaged, s.path + ": " + s.detail};
    case KeyError::kIo: {
      Outcome o = from_storage(s.io);
      if (o.ok()) o.code = kIoError;
      o.detail = s.path + ": " + s.detail + " " + o.detail;
      return o;
    }
  }
  return {kIoError, s.path};
}

#define TMB_TRY(expr)                    \
  do {                                   \
    ::tmb::records::Outcome o_ = (expr); \
    if (!o_.ok()) return o_;             \
  } while (0)

}  // namespace tmb::records
