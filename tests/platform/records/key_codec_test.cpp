// Key values as the key files hold them: text components copied (a-z upper-cased when the
// key ignores case) and told blank or not, for every byte value at every place of fields
// that end within, at and beyond a step of eight bytes.
#include "platform/records/key_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/fixed.h"

namespace tmb::records {
namespace {

struct TextCase {
  uint32_t length;
  bool ignore_case;
};

class TextKey : public ::testing::TestWithParam<TextCase> {
 protected:
  // One text field after a byte, so that the field starts off a word's boundary.
  FileDecl decl() const {
    const TextCase& c = GetParam();
    return {"T",          "T",
            c.length + 1, {{"B", FieldType::kByte, 0, 1}, {"NAME", FieldType::kText, 1, c.length}},
            std::nullopt, {{"NAME_KEY", {1}, true, c.ignore_case, false}}};
  }
};

TEST_P(TextKey, EveryByteAtEveryPlace) {
  const TextCase& c = GetParam();
  const FileDecl d = decl();
  std::vector<uint8_t> record(d.record_length, ' ');
  std::vector<uint8_t> out(c.length);
  ASSERT_FALSE(encode_key(d, d.keys[0], record.data(), out.data())) << "all blanks";
  for (uint32_t at = 0; at < c.length; ++at) {
    for (int b = 0; b < 256; ++b) {
      std::fill(record.begin(), record.end(), ' ');
      // Neighbours that differ from the byte tried, letters among them.
      record[1 + at] = static_cast<uint8_t>(b);
      if (at > 0) record[at] = 'q';
      if (at + 1 < c.length) record[2 + at] = static_cast<uint8_t>(0xE0 + at % 32);
      std::string want(record.begin() + 1, record.end());
      if (c.ignore_case) {
        for (char& ch : want) ch = upper_char(ch);
      }
      const bool keyed = encode_key(d, d.keys[0], record.data(), out.data());
      ASSERT_EQ(std::string(out.begin(), out.end()), want) << "byte " << b << " at " << at;
      ASSERT_EQ(keyed, want != std::string(c.length, ' ')) << "byte " << b << " at " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextKey,
                         ::testing::Values(TextCase{1, true}, TextCase{7, true}, TextCase{8, true},
                                           TextCase{9, false}, TextCase{16, true},
                                           TextCase{23, true}, TextCase{25, false}),
                         [](const ::testing::TestParamInfo<TextCase>& i) {
                           return "len" + std::to_string(i.param.length) +
                                  (i.param.ignore_case ? "_ignore_case" : "_exact");
                         });

}  // namespace
}  // namespace tmb::records
