// The grave file FIELDATA and the cemetery file LOC_DAT, declared alike in both programs so
// that what one writes the other opens. The record structs are the record buffers' bytes: the
// stored record, then the memo.
#pragma once

#include <cstddef>
#include <span>

#include "platform/records/declaration.h"
#include "platform/text/fixed.h"

namespace tmb::shared {

using records::FieldDecl;
using records::FieldType;

// Field numbers as declared, from 0, for key components and field look-ups.
namespace fld {
enum Field : std::size_t {
  CEMETERY_NUM,
  ADD_NUM,
  LAST_NAME,
  FIRST_NAME,
  SOUNDEX,
  DAY_OF_BIRTH,
  MON_OF_BIRTH,
  YR_OF_BIRTH,
  DAY_OF_DEATH,
  MON_OF_DEATH,
  YR_OF_DEATH,
  WAR_VETERAN,
  TRANSFERED,
};
}  // namespace fld

namespace ldt {
enum Field : std::size_t { CEMT_NAME, CEMT_ID_NUM, LAST_ADD };
}  // namespace ldt

inline constexpr FieldDecl kFieldataFields[] = {
    {"CEMETERY_NUM", FieldType::kText, 0, 4},  {"ADD_NUM", FieldType::kNumber, 4, 4},
    {"LAST_NAME", FieldType::kText, 8, 19},    {"FIRST_NAME", FieldType::kText, 27, 20},
    {"SOUNDEX", FieldType::kText, 47, 5},      {"DAY_OF_BIRTH", FieldType::kText, 52, 2},
    {"MON_OF_BIRTH", FieldType::kText, 54, 3}, {"YR_OF_BIRTH", FieldType::kText, 57, 4},
    {"DAY_OF_DEATH", FieldType::kText, 61, 2}, {"MON_OF_DEATH", FieldType::kText, 63, 3},
    {"YR_OF_DEATH", FieldType::kText, 66, 4},  {"WAR_VETERAN", FieldType::kText, 70, 8},
    {"TRANSFERED", FieldType::kByte, 78, 1},
};
inline constexpr std::size_t kFieldataRecordLength = 79;

inline constexpr FieldDecl kLocDatFields[] = {
    {"CEMT_NAME", FieldType::kText, 0, 30},
    {"CEMT_ID_NUM", FieldType::kText, 30, 4},
    {"LAST_ADD", FieldType::kNumber, 34, 4},
};
inline constexpr std::size_t kLocDatRecordLength = 38;

// FLD: one grave.
struct FieldataRecord {
  Text<4> CEMETERY_NUM;
  Num32 ADD_NUM;
  Text<19> LAST_NAME;
  Text<20> FIRST_NAME;
  Text<5> SOUNDEX;
  Text<2> DAY_OF_BIRTH;
  Text<3> MON_OF_BIRTH;
  Text<4> YR_OF_BIRTH;
  Text<2> DAY_OF_DEATH;
  Text<3> MON_OF_DEATH;
  Text<4> YR_OF_DEATH;
  Text<8> WAR_VETERAN;
  Byte TRANSFERED = 0;
  Text<350> REMARKS;  // memo: 5 lines of 70

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};

// LDT: one cemetery.
struct LocDatRecord {
  Text<30> CEMT_NAME;
  Text<4> CEMT_ID_NUM;
  Num32 LAST_ADD;
  Text<700> LOCATION_DAT;  // memo: 10 lines of 70

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};

// The declarations the record manager opens FIELDATA and LOC_DAT with.
const records::FileDecl& fieldata_decl();
const records::FileDecl& loc_dat_decl();

TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, CEMETERY_NUM, fld::CEMETERY_NUM);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, ADD_NUM, fld::ADD_NUM);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, LAST_NAME, fld::LAST_NAME);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, FIRST_NAME, fld::FIRST_NAME);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, SOUNDEX, fld::SOUNDEX);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, DAY_OF_BIRTH, fld::DAY_OF_BIRTH);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, MON_OF_BIRTH, fld::MON_OF_BIRTH);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, YR_OF_BIRTH, fld::YR_OF_BIRTH);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, DAY_OF_DEATH, fld::DAY_OF_DEATH);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, MON_OF_DEATH, fld::MON_OF_DEATH);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, YR_OF_DEATH, fld::YR_OF_DEATH);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, WAR_VETERAN, fld::WAR_VETERAN);
TMB_RECORD_FIELD(FieldataRecord, kFieldataFields, TRANSFERED, fld::TRANSFERED);
static_assert(offsetof(FieldataRecord, REMARKS) == kFieldataRecordLength);
static_assert(sizeof(FieldataRecord) == kFieldataRecordLength + 5 * 70);

TMB_RECORD_FIELD(LocDatRecord, kLocDatFields, CEMT_NAME, ldt::CEMT_NAME);
TMB_RECORD_FIELD(LocDatRecord, kLocDatFields, CEMT_ID_NUM, ldt::CEMT_ID_NUM);
TMB_RECORD_FIELD(LocDatRecord, kLocDatFields, LAST_ADD, ldt::LAST_ADD);
static_assert(offsetof(LocDatRecord, LOCATION_DAT) == kLocDatRecordLength);
static_assert(sizeof(LocDatRecord) == kLocDatRecordLength + 10 * 70);

}  // namespace tmb::shared
