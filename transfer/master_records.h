// The files of the master side: the directory of master sets TMBPRO and the three files of
// one set, CEMTDATA (graves), CEM_LOC (cemeteries) and REMDEX (the name index). Only the
// transfer program declares them. The record structs are the record buffers' bytes: the
// stored record, then the memo.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/records/declaration.h"
#include "platform/text/fixed.h"

namespace tmb::transfer {

using records::FieldDecl;
using records::FieldType;

// Field numbers as declared, from 0, for key components and field look-ups.
namespace pro {
enum Field : std::size_t { D_NAME, L_NAME, R_NAME, DESC };
}  // namespace pro

namespace cmt {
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
  PRINT_PAGE,
};
}  // namespace cmt

namespace clc {
enum Field : std::size_t { CEMT_NAME, CEMT_ID_NUM, LAST_ADD };
}  // namespace clc

namespace rmx {
enum Field : std::size_t { NAME, SOUNDEX, REC_NUM };
}  // namespace rmx

inline constexpr FieldDecl kTmbproFields[] = {
    {"D_NAME", FieldType::kText, 0, 12},
    {"L_NAME", FieldType::kText, 12, 12},
    {"R_NAME", FieldType::kText, 24, 12},
    {"DESC", FieldType::kText, 36, 25},
};
inline constexpr std::size_t kTmbproRecordLength = 61;

inline constexpr FieldDecl kCemtdataFields[] = {
    {"CEMETERY_NUM", FieldType::kNumber, 0, 4}, {"ADD_NUM", FieldType::kNumber, 4, 4},
    {"LAST_NAME", FieldType::kText, 8, 19},     {"FIRST_NAME", FieldType::kText, 27, 20},
    {"SOUNDEX", FieldType::kText, 47, 5},       {"DAY_OF_BIRTH", FieldType::kText, 52, 2},
    {"MON_OF_BIRTH", FieldType::kText, 54, 3},  {"YR_OF_BIRTH", FieldType::kText, 57, 4},
    {"DAY_OF_DEATH", FieldType::kText, 61, 2},  {"MON_OF_DEATH", FieldType::kText, 63, 3},
    {"YR_OF_DEATH", FieldType::kText, 66, 4},   {"WAR_VETERAN", FieldType::kText, 70, 8},
    {"PRINT_PAGE", FieldType::kNumber, 78, 4},
};
inline constexpr std::size_t kCemtdataRecordLength = 82;

inline constexpr FieldDecl kCemLocFields[] = {
    {"CEMT_NAME", FieldType::kText, 0, 30},
    {"CEMT_ID_NUM", FieldType::kNumber, 30, 4},
    {"LAST_ADD", FieldType::kNumber, 34, 4},
};
inline constexpr std::size_t kCemLocRecordLength = 38;

inline constexpr FieldDecl kRemdexFields[] = {
    {"NAME", FieldType::kText, 0, 37},
    {"SOUNDEX", FieldType::kText, 37, 5},
    {"REC_NUM", FieldType::kNumber, 42, 4},
};
inline constexpr std::size_t kRemdexRecordLength = 46;

// PRO: one master file set.
struct TmbproRecord {
  Text<12> D_NAME;
  Text<12> L_NAME;
  Text<12> R_NAME;
  Text<25> DESC;

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};

// CMT: one master grave.
struct CemtdataRecord {
  Num32 CEMETERY_NUM;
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
  Num32 PRINT_PAGE;
  Text<350> REMARKS;  // memo: 5 lines of 70

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};

// CLC: one master cemetery.
struct CemLocRecord {
  Text<30> CEMT_NAME;
  Num32 CEMT_ID_NUM;
  Num32 LAST_ADD;
  Text<700> LOCATION_DAT;  // memo: 10 lines of 70

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};

// RMX: one marked name of a master grave's remarks.
struct RemdexRecord {
  Text<37> NAME;
  Text<5> SOUNDEX;
  Num32 REC_NUM;

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};

// The declarations the record manager opens the four files with; the declared names are
// those the start-up announces. TMBPRO's file is kTmbproFileName; the other three take their
// names from the program's name variables.
inline constexpr std::string_view kTmbproFileName = "TMBPRO.DAT";
const records::FileDecl& tmbpro_decl();
const records::FileDecl& cemtdata_decl();
const records::FileDecl& cem_loc_decl();
const records::FileDecl& remdex_decl();

TMB_RECORD_FIELD(TmbproRecord, kTmbproFields, D_NAME, pro::D_NAME);
TMB_RECORD_FIELD(TmbproRecord, kTmbproFields, L_NAME, pro::L_NAME);
TMB_RECORD_FIELD(TmbproRecord, kTmbproFields, R_NAME, pro::R_NAME);
TMB_RECORD_FIELD(TmbproRecord, kTmbproFields, DESC, pro::DESC);
static_assert(sizeof(TmbproRecord) == kTmbproRecordLength);

TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, CEMETERY_NUM, cmt::CEMETERY_NUM);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, ADD_NUM, cmt::ADD_NUM);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, LAST_NAME, cmt::LAST_NAME);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, FIRST_NAME, cmt::FIRST_NAME);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, SOUNDEX, cmt::SOUNDEX);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, DAY_OF_BIRTH, cmt::DAY_OF_BIRTH);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, MON_OF_BIRTH, cmt::MON_OF_BIRTH);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, YR_OF_BIRTH, cmt::YR_OF_BIRTH);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, DAY_OF_DEATH, cmt::DAY_OF_DEATH);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, MON_OF_DEATH, cmt::MON_OF_DEATH);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, YR_OF_DEATH, cmt::YR_OF_DEATH);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, WAR_VETERAN, cmt::WAR_VETERAN);
TMB_RECORD_FIELD(CemtdataRecord, kCemtdataFields, PRINT_PAGE, cmt::PRINT_PAGE);
static_assert(offsetof(CemtdataRecord, REMARKS) == kCemtdataRecordLength);
static_assert(sizeof(CemtdataRecord) == kCemtdataRecordLength + 5 * 70);

TMB_RECORD_FIELD(CemLocRecord, kCemLocFields, CEMT_NAME, clc::CEMT_NAME);
TMB_RECORD_FIELD(CemLocRecord, kCemLocFields, CEMT_ID_NUM, clc::CEMT_ID_NUM);
TMB_RECORD_FIELD(CemLocRecord, kCemLocFields, LAST_ADD, clc::LAST_ADD);
static_assert(offsetof(CemLocRecord, LOCATION_DAT) == kCemLocRecordLength);
static_assert(sizeof(CemLocRecord) == kCemLocRecordLength + 10 * 70);

TMB_RECORD_FIELD(RemdexRecord, kRemdexFields, NAME, rmx::NAME);
TMB_RECORD_FIELD(RemdexRecord, kRemdexFields, SOUNDEX, rmx::SOUNDEX);
TMB_RECORD_FIELD(RemdexRecord, kRemdexFields, REC_NUM, rmx::REC_NUM);
static_assert(sizeof(RemdexRecord) == kRemdexRecordLength);

}  // namespace tmb::transfer
