#include "field/graves.h"
#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "shared/soundex.h"

namespace tmb::field {

using namespace forms;

namespace {

constexpr int kCemeteryField = 2;
constexpr int kLastNameField = 4;
constexpr int kBirthDayField = 5;
constexpr int kDeathDayField = 8;
constexpr int kRemarksField = 12;

}  // namespace

bool Tmblt::check_grave_field(int field, GraveFormVars& v, const NameTextSink& name_text) {
  switch (field) {
    case kCemeteryField:
      LDT.CEMT_ID_NUM = FLD.CEMETERY_NUM;
      // A cemetery whose location text is damaged is still found: the grave needs only its name.
      if (const int found = records::GET(LOC_DAT, ID_KEY);
          found != 0 && found != records::kMemoDamaged) {
        v.SAVED_ACTION = ACTION;
        ACTION = 4;
        SEL_CEMETERY();
        const bool picked = ACTION == 0;
        ACTION = static_cast<int16_t>(v.SAVED_ACTION);
        if (!picked) {
          select_field(kCemeteryField);
          return false;
        }
      }
      FLD.CEMETERY_NUM = LDT.CEMT_ID_NUM;
      display_variable(FLD.CEMETERY_NUM);
      v.cemetery_name = LDT.CEMT_NAME;
      display_variable(v.cemetery_name);
      v.NEXT_ADD_NUM = LDT.LAST_ADD + 1;
      return true;
    case kLastNameField:
      if (FLD.LAST_NAME.is_blank()) {
        sound_tone();
        select_field(kLastNameField);
        return false;
      }
      FLD.SOUNDEX = shared::SOUNDEX(FLD.LAST_NAME);
      return true;
    case kBirthDayField:
      right_justify(FLD.DAY_OF_BIRTH);
      display_variable(FLD.DAY_OF_BIRTH);
      return true;
    case kDeathDayField:
      right_justify(FLD.DAY_OF_DEATH);
      display_variable(FLD.DAY_OF_DEATH);
      return true;
    case kRemarksField: {
      const char* message = marked_name_message(CHECK_MARKED_NAME(FLD.REMARKS, v.marks, name_text));
      if (message == nullptr) return true;
      MESSAGE = message;
      sound_tone();
      select_field(kRemarksField);
      return false;
    }
    default:
      return true;
  }
}

}  // namespace tmb::field
