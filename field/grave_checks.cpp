#include "field/grave_checks.h"

#include <string_view>

namespace tmb::field {

NameFault CHECK_MARKED_NAME(const Text<350>& remarks, MarkedNameVars& v,
                            const NameTextSink& name_text) {
  const std::string_view text = remarks.view();
  shared::start_marked_names(text, v);
  v.NAME_FAULT = kNameGood;
  while (v.MARK_POS != 0) {
    v.NAME_FAULT = kNameGood;
    const std::string_view between = shared::take_marked_name(text, v);
    if (v.CLOSE_POS != 0 && text[static_cast<std::size_t>(v.CLOSE_POS - 2)] == ' ') {
      v.NAME_FAULT = kSpaceBefore;
    } else if (v.CLOSE_POS == 0) {
      v.NAME_FAULT = kNoEnding;
    }
    Text<35> shown;
    if (v.NAME_FAULT == kNameGood) {
      shared::set_marked_name(v, between);
      // No trailing blank can stand before a good name's closing asterisk, so the length
      // without leading blanks is the name's whole length.
      const std::string_view name = shared::without_leading_blanks(between);
      if (name.size() > static_cast<std::size_t>(kMarkedNameLimit)) {
        v.NAME_FAULT = kNameTooLong;
        shown = name;
      }
    } else {
      shown = between;
    }
    name_text(shown);
    if (v.NAME_FAULT != kNameGood) break;
  }
  return static_cast<NameFault>(v.NAME_FAULT);
}

const char* marked_name_message(NameFault fault) {
  switch (fault) {
    case kNoEnding:
      return kNoEndingMessage;
    case kSpaceBefore:
      return kSpaceBeforeMessage;
    case kNameTooLong:
      return kTooLongMessage;
    case kNameGood:
      break;
  }
  return nullptr;
}

// "5 " keeps one character and has one blank to move, giving " 5"; a day that fills both places is
// unchanged.
void right_justify(Text<2>& day) {
  const std::string_view kept = day.trimmed();
  Text<2> justified;
  const std::size_t blanks = day.size() - kept.size();
  for (std::size_t i = 0; i < kept.size(); ++i) justified[blanks + i] = kept[i];
  day = justified;
}

}  // namespace tmb::field
