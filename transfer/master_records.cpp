#include "transfer/master_records.h"

#include <iterator>

namespace tmb::transfer {

// Every key of the master files enters all records, blank and zero values included.
namespace {
// The flags are plain bools in the order duplicates, case, blanks, so the compiler would accept
// two of them swapped; the names make the order readable.
constexpr bool kUnique = false;
constexpr bool kDuplicates = true;
constexpr bool kIgnoreCase = true;
constexpr bool kCaseSignificant = false;
constexpr bool kKeyBlanks = true;
}  // namespace

const records::FileDecl& tmbpro_decl() {
  static const records::FileDecl decl{
      .name = "TMBPRO",
      .prefix = "PRO",
      .record_length = kTmbproRecordLength,
      .fields = {std::begin(kTmbproFields), std::end(kTmbproFields)},
      .memo = std::nullopt,
      .keys = {{"NAME_KEY", {pro::D_NAME}, kUnique, kIgnoreCase, kKeyBlanks}},
  };
  return decl;
}

const records::FileDecl& cemtdata_decl() {
  static const records::FileDecl decl{
      .name = "CEMTDATA",
      .prefix = "CMT",
      .record_length = kCemtdataRecordLength,
      .fields = {std::begin(kCemtdataFields), std::end(kCemtdataFields)},
      .memo = records::MemoDecl{"REMARKS", 5, 70},
      .keys =
          {
              {"L_NAME_KEY",
               {cmt::LAST_NAME, cmt::FIRST_NAME, cmt::YR_OF_DEATH},
               kDuplicates,
               kIgnoreCase,
               kKeyBlanks},
              {"CEMETERY_KEY", {cmt::CEMETERY_NUM, cmt::ADD_NUM}, kUnique, kIgnoreCase, kKeyBlanks},
              {"SDX_KEY",
               {cmt::SOUNDEX, cmt::LAST_NAME, cmt::FIRST_NAME},
               kDuplicates,
               kCaseSignificant,
               kKeyBlanks},
          },
  };
  return decl;
}

const records::FileDecl& cem_loc_decl() {
  // The memo adds 10 * 70 = 700 bytes to the 38 of the record.
  static const records::FileDecl decl{
      .name = "CEM_LOC",
      .prefix = "CLC",
      .record_length = kCemLocRecordLength,
      .fields = {std::begin(kCemLocFields), std::end(kCemLocFields)},
      .memo = records::MemoDecl{"LOCATION_DAT", 10, 70},
      .keys = {{"ID_KEY", {clc::CEMT_ID_NUM}, kUnique, kIgnoreCase, kKeyBlanks}},
  };
  return decl;
}

const records::FileDecl& remdex_decl() {
  // Without a memo the buffer is just the 46-byte record. REC_NUM_KEY allows duplicates, so one
  // number can lead to several names.
  static const records::FileDecl decl{
      .name = "REMDEX",
      .prefix = "RMX",
      .record_length = kRemdexRecordLength,
      .fields = {std::begin(kRemdexFields), std::end(kRemdexFields)},
      .memo = std::nullopt,
      .keys =
          {
              {"NAME_KEY", {rmx::NAME}, kDuplicates, kIgnoreCase, kKeyBlanks},
              {"REC_NUM_KEY", {rmx::REC_NUM}, kDuplicates, kCaseSignificant, kKeyBlanks},
              {"SDX_KEY", {rmx::SOUNDEX}, kDuplicates, kCaseSignificant, kKeyBlanks},
          },
  };
  return decl;
}

}  // namespace tmb::transfer
