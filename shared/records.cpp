/*
 * Builds the two file declarations from the shared field tables, adding each file's memo shape and
 * keys. Each declaration is a local static, built on the first call and returned by reference, so
 * later callers get the same object.
 */
#include "shared/records.h"

#include <iterator>

namespace tmb::shared {

const records::FileDecl& fieldata_decl() {
  // The memo's 5 lines of 70 must stay equal to the 350 bytes of REMARKS.
  static const records::FileDecl decl{
      .name = "FIELDATA",
      .prefix = "FLD",
      .record_length = kFieldataRecordLength,
      .fields = {std::begin(kFieldataFields), std::end(kFieldataFields)},
      .memo = records::MemoDecl{"REMARKS", 5, 70},
      .keys =
          {
              {"NAME_KEY", {fld::LAST_NAME, fld::FIRST_NAME}, true, true, true},
              {"CEMT_KEY", {fld::CEMETERY_NUM, fld::ADD_NUM}, false, true, true},
          },
  };
  return decl;
}

const records::FileDecl& loc_dat_decl() {
  static const records::FileDecl decl{
      .name = "LOC_DAT",
      .prefix = "LDT",
      .record_length = kLocDatRecordLength,
      .fields = {std::begin(kLocDatFields), std::end(kLocDatFields)},
      .memo = records::MemoDecl{"LOCATION_DAT", 10, 70},
      .keys = {{"ID_KEY", {ldt::CEMT_ID_NUM}, false, true, false}},
  };
  return decl;
}

}  // namespace tmb::shared
