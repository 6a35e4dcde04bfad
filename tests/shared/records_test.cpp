#include "shared/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tmb::shared {
namespace {

using records::FieldType;
using records::FileDecl;

// A row's place in its table is the field number, so the order of rows is tested too.
struct FieldRow {
  const char* name;
  FieldType type;
  uint32_t offset, length;
};

struct KeyRow {
  const char* name;
  std::vector<std::string> components;
  uint32_t length;
  bool duplicates, ignore_case, key_blanks;
};

void expect_fields(const FileDecl& decl, const std::vector<FieldRow>& want) {
  // A wrong count ends only this helper, before decl.fields[i] could run past the end; the calling
  // test carries on with its next check.
  ASSERT_EQ(decl.fields.size(), want.size()) << decl.name;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& f = decl.fields[i];
    EXPECT_EQ(f.name, want[i].name) << decl.name << " field " << i + 1;
    EXPECT_EQ(f.type, want[i].type) << decl.name << ":" << want[i].name;
    EXPECT_EQ(f.offset, want[i].offset) << decl.name << ":" << want[i].name;
    EXPECT_EQ(f.length, want[i].length) << decl.name << ":" << want[i].name;
  }
}

void expect_keys(const FileDecl& decl, const std::vector<KeyRow>& want) {
  ASSERT_EQ(decl.keys.size(), want.size()) << decl.name;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& k = decl.keys[i];
    const std::string where = std::string(decl.name) + ":" + want[i].name;
    EXPECT_EQ(k.name, want[i].name) << decl.name << " key " << i + 1;
    std::vector<std::string> names;
    uint32_t length = 0;
    // Components are indexes into decl.fields. The key's length is summed from the fields they
    // select, so NAME_KEY comes to 19 + 20 = 39.
    for (auto c : k.components) {
      // Has to stop here, as the next two lines index the fields with c.
      ASSERT_LT(c, decl.fields.size()) << where;
      names.emplace_back(decl.fields[c].name);
      length += decl.fields[c].length;
    }
    EXPECT_EQ(names, want[i].components) << where;
    EXPECT_EQ(length, want[i].length) << where;
    EXPECT_EQ(k.duplicates, want[i].duplicates) << where << " duplicates";
    EXPECT_EQ(k.ignore_case, want[i].ignore_case) << where << " case";
    EXPECT_EQ(k.key_blanks, want[i].key_blanks) << where << " blank values";
  }
}

TEST(Records, GraveFileDeclaration) {
  const FileDecl& d = fieldata_decl();
  EXPECT_EQ(d.name, "FIELDATA");
  EXPECT_EQ(d.prefix, "FLD");
  EXPECT_EQ(d.record_length, 79u);
  const auto T = FieldType::kText;
  expect_fields(d, {{"CEMETERY_NUM", T, 0, 4},
                    {"ADD_NUM", FieldType::kNumber, 4, 4},
                    {"LAST_NAME", T, 8, 19},
                    {"FIRST_NAME", T, 27, 20},
                    {"SOUNDEX", T, 47, 5},
                    {"DAY_OF_BIRTH", T, 52, 2},
                    {"MON_OF_BIRTH", T, 54, 3},
                    {"YR_OF_BIRTH", T, 57, 4},
                    {"DAY_OF_DEATH", T, 61, 2},
                    {"MON_OF_DEATH", T, 63, 3},
                    {"YR_OF_DEATH", T, 66, 4},
                    {"WAR_VETERAN", T, 70, 8},
                    {"TRANSFERED", FieldType::kByte, 78, 1}});
  ASSERT_TRUE(d.memo.has_value());
  EXPECT_EQ(d.memo->name, "REMARKS");
  EXPECT_EQ(d.memo->lines, 5);
  EXPECT_EQ(d.memo->columns, 70);
  EXPECT_EQ(d.buffer_size(), sizeof(FieldataRecord));
  expect_keys(d, {{"NAME_KEY", {"LAST_NAME", "FIRST_NAME"}, 39, true, true, true},
                  {"CEMT_KEY", {"CEMETERY_NUM", "ADD_NUM"}, 8, false, true, true}});
}

TEST(Records, CemeteryFileDeclaration) {
  const FileDecl& d = loc_dat_decl();
  EXPECT_EQ(d.name, "LOC_DAT");
  EXPECT_EQ(d.prefix, "LDT");
  EXPECT_EQ(d.record_length, 38u);
  expect_fields(d, {{"CEMT_NAME", FieldType::kText, 0, 30},
                    {"CEMT_ID_NUM", FieldType::kText, 30, 4},
                    {"LAST_ADD", FieldType::kNumber, 34, 4}});
  ASSERT_TRUE(d.memo.has_value());
  EXPECT_EQ(d.memo->name, "LOCATION_DAT");
  EXPECT_EQ(d.memo->lines, 10);
  EXPECT_EQ(d.memo->columns, 70);
  EXPECT_EQ(d.buffer_size(), sizeof(LocDatRecord));
  expect_keys(d, {{"ID_KEY", {"CEMT_ID_NUM"}, 4, false, true, false}});
}

std::string hex(const uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    // High half first, so 0xAB gives "AB"; blanks stand only between bytes, and n = 0 gives an
    // empty string.
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

TEST(Records, GraveBufferBytes) {
  FieldataRecord FLD;
  FLD.CEMETERY_NUM = "12";
  FLD.ADD_NUM = 0x01020304;
  FLD.LAST_NAME = "SMITH";
  FLD.FIRST_NAME = "JOHN PAUL";
  FLD.SOUNDEX = "S5300";
  FLD.DAY_OF_BIRTH = " 7";
  FLD.MON_OF_BIRTH = "MAR";
  FLD.YR_OF_BIRTH = "1850";
  FLD.DAY_OF_DEATH = "12";
  FLD.MON_OF_DEATH = "DEC";
  FLD.YR_OF_DEATH = "1901";
  FLD.WAR_VETERAN = "CIVIL";
  FLD.TRANSFERED = 0xAB;
  FLD.REMARKS = "*MARY SMITH* WIFE";
  const auto* b = FLD.bytes().data();
  ASSERT_EQ(FLD.bytes().size(), 79u + 350u);
  struct Slice {
    const char* field;
    std::size_t offset;
    std::string bytes;
  };
  const Slice slices[] = {
      {"CEMETERY_NUM", 0, "12  "},
      {"ADD_NUM", 4, "\x04\x03\x02\x01"},
      {"LAST_NAME", 8, "SMITH              "},
      {"FIRST_NAME", 27, "JOHN PAUL           "},
      {"SOUNDEX", 47, "S5300"},
      {"DAY_OF_BIRTH", 52, " 7"},
      {"MON_OF_BIRTH", 54, "MAR"},
      {"YR_OF_BIRTH", 57, "1850"},
      {"DAY_OF_DEATH", 61, "12"},
      {"MON_OF_DEATH", 63, "DEC"},
      {"YR_OF_DEATH", 66, "1901"},
      {"WAR_VETERAN", 70, "CIVIL   "},
      {"TRANSFERED", 78, "\xAB"},
      {"REMARKS", 79, "*MARY SMITH* WIFE" + std::string(350 - 17, ' ')},
  };
  for (const auto& s : slices) {
    EXPECT_EQ(hex(b + s.offset, s.bytes.size()),
              hex(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size()))
        << "FLD:" << s.field << " at offset " << s.offset;
  }
}

TEST(Records, NewBuffersAreBlankWithZeroNumbers) {
  FieldataRecord FLD;
  LocDatRecord LDT;
  for (std::size_t i = 0; i < sizeof FLD; ++i) {
    // ADD_NUM takes bytes 4 to 7 and TRANSFERED byte 78; the rest, memo included, must be blanks.
    const bool number = (i >= 4 && i < 8) || i == 78;
    EXPECT_EQ(FLD.bytes()[i], number ? 0 : ' ') << "FLD byte " << i;
  }
  for (std::size_t i = 0; i < sizeof LDT; ++i) {
    // LAST_ADD, bytes 34 to 37, is the one number here.
    const bool number = i >= 34 && i < 38;
    EXPECT_EQ(LDT.bytes()[i], number ? 0 : ' ') << "LDT byte " << i;
  }
}

// The two cemetery forms store the same typed number in two ways; both must survive side by
// side as different identifiers.
TEST(Records, CemeteryIdentifiersOfBothFormsSideBySide) {
  LocDatRecord entered;  // entry form: 3 right-aligned places, then a blank
  LocDatRecord updated;  // update form: as typed, blank-padded
  entered.CEMT_NAME = "ST MARY";
  entered.CEMT_ID_NUM = " 12 ";
  entered.LAST_ADD = 258;
  updated.CEMT_NAME = "ST MARY";
  updated.CEMT_ID_NUM = "12";
  updated.LAST_ADD = -1;
  EXPECT_EQ(hex(entered.bytes().data() + 30, 8), "20 31 32 20 02 01 00 00");
  EXPECT_EQ(hex(updated.bytes().data() + 30, 8), "31 32 20 20 FF FF FF FF");
  EXPECT_EQ(hex(entered.bytes().data(), 8), "53 54 20 4D 41 52 59 20");
  EXPECT_FALSE(entered.CEMT_ID_NUM == updated.CEMT_ID_NUM);
}

}  // namespace
}  // namespace tmb::shared
