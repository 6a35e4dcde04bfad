// The field names that both grave screens and their checks number fields by, and those of the
// two cemetery screens: each screen declares, at each name's number, the field bound to that
// name's variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/cemeteries.h"
#include "field/graves.h"

namespace tmb::field {
namespace {

using forms::FieldKind;

struct Named {
  int number;
  const char* name;
  FieldKind kind;
  const void* var;  // nullptr: none
};

// Every input field of `s` as the names expect it; the screen holds no other.
void expect_fields(const forms::Screen& s, const std::vector<Named>& names, const char* screen) {
  ASSERT_EQ(s.fields().size(), names.size()) << screen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Named& n = names[i];
    ASSERT_EQ(n.number, static_cast<int>(i) + 1)
        << screen << ": the names skip or repeat at " << n.name;
    const forms::InputField& f = s.fields()[i];
    EXPECT_EQ(static_cast<int>(f.kind), static_cast<int>(n.kind)) << screen << ", field " << n.name;
    EXPECT_EQ(f.var.address(), n.var) << screen << ", field " << n.name;
  }
}

TEST(FieldNamesTest, BothGraveScreensDeclareTheirFieldsInTheOrderOfTheNames) {
  shared::FieldataRecord FLD;
  Text<30> MESSAGE;
  EntrGravesVars entr;
  UpdGravesVars upd;
  std::vector<Named> names = {
      {grave::kExit, "kExit", FieldKind::kPlaceholder, nullptr},
      {grave::kCemetery, "kCemetery", FieldKind::kEntry, FLD.CEMETERY_NUM.data()},
      {grave::kFirstName, "kFirstName", FieldKind::kEntry, FLD.FIRST_NAME.data()},
      {grave::kLastName, "kLastName", FieldKind::kEntry, FLD.LAST_NAME.data()},
      {grave::kBirthDay, "kBirthDay", FieldKind::kEntry, FLD.DAY_OF_BIRTH.data()},
      {grave::kBirthMonth, "kBirthMonth", FieldKind::kEntry, FLD.MON_OF_BIRTH.data()},
      {grave::kBirthYear, "kBirthYear", FieldKind::kEntry, FLD.YR_OF_BIRTH.data()},
      {grave::kDeathDay, "kDeathDay", FieldKind::kEntry, FLD.DAY_OF_DEATH.data()},
      {grave::kDeathMonth, "kDeathMonth", FieldKind::kEntry, FLD.MON_OF_DEATH.data()},
      {grave::kDeathYear, "kDeathYear", FieldKind::kEntry, FLD.YR_OF_DEATH.data()},
      {grave::kWarVeteran, "kWarVeteran", FieldKind::kEntry, FLD.WAR_VETERAN.data()},
      {grave::kRemarks, "kRemarks", FieldKind::kMemo, FLD.REMARKS.data()},
      {grave::kEnd, "kEnd", FieldKind::kPlaceholder, nullptr},
  };
  expect_fields(entr_graves_screen(FLD, MESSAGE, entr), names, "entry form");
  names.push_back({grave::kConfirm, "kConfirm", FieldKind::kPause, nullptr});
  expect_fields(upd_graves_screen(FLD, MESSAGE, upd), names, "update form");
}

TEST(FieldNamesTest, BothCemeteryScreensDeclareTheirFieldsInTheOrderOfTheNames) {
  shared::LocDatRecord LDT;
  Text<30> MESSAGE;
  const std::vector<Named> names = {
      {cemetery::kExit, "kExit", FieldKind::kPlaceholder, nullptr},
      {cemetery::kId, "kId", FieldKind::kEntry, LDT.CEMT_ID_NUM.data()},
      {cemetery::kName, "kName", FieldKind::kEntry, LDT.CEMT_NAME.data()},
      {cemetery::kLocation, "kLocation", FieldKind::kMemo, LDT.LOCATION_DAT.data()},
      {cemetery::kEnd, "kEnd", FieldKind::kPlaceholder, nullptr},
      {cemetery::kConfirm, "kConfirm", FieldKind::kPause, nullptr},
  };
  expect_fields(enter_loc_screen(LDT, MESSAGE), names, "entry form");
  expect_fields(upd_cemetery_screen(LDT, MESSAGE), names, "update form");
}

}  // namespace
}  // namespace tmb::field
