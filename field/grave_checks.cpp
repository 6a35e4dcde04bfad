/*
 * Checks the names marked with asterisks in a grave's remarks and lines up typed days.
 * CHECK_MARKED_NAME walks the text pair by pair, leaves its working positions and verdict in the
 * caller's MarkedNameVars, and reports each examined name through the sink. marked_name_message
 * then turns the verdict into text for the message line.
 */
#include "field/grave_checks.h"

#include <string_view>

namespace tmb::field {

namespace {

// Position (from 1) of the first asterisk after position `after`; 0 when there is none.
int32_t next_asterisk(std::string_view text, int32_t after) {
  // Counting from 1 outside and from 0 inside skips the asterisk at `after` itself: in "A*B*",
  // `after` 2 starts the search at index 2 and gives 4.
  const auto at = text.find('*', static_cast<std::size_t>(after));
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

std::string_view without_leading_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

}  // namespace

NameFault CHECK_MARKED_NAME(const Text<350>& remarks, MarkedNameVars& v, const NameTextSink& name_text) {
  const std::string_view text = remarks.view();
  v.MARK_POS = next_asterisk(text, 0);
  v.NAME_FAULT = kNameGood;
  while (v.MARK_POS != 0) {
    v.NAME_FAULT = kNameGood;
    v.OPEN_POS = v.MARK_POS;
    v.CLOSE_POS = next_asterisk(text, v.OPEN_POS);
    std::string_view between;
    if (v.CLOSE_POS != 0) {
      between = text.substr(static_cast<std::size_t>(v.OPEN_POS),
                            static_cast<std::size_t>(v.CLOSE_POS - v.OPEN_POS - 1));
    }
    // Position CLOSE_POS - 1 is index CLOSE_POS - 2. For "**" that is the opening asterisk, so an
    // empty pair passes as good.
    if (v.CLOSE_POS != 0 && text[static_cast<std::size_t>(v.CLOSE_POS - 2)] == ' ') {
      v.NAME_FAULT = kSpaceBefore;
    } else if (v.CLOSE_POS == 0) {
      v.NAME_FAULT = kNoEnding;
    }
    Text<35> shown;
    if (v.NAME_FAULT == kNameGood) {
      const std::string_view name = without_leading_blanks(between);
      v.MARKED_NAME = name;
      v.NAME_LEN = static_cast<int32_t>(v.MARKED_NAME.trimmed().size());
      // No trailing blank can stand before a good name's closing asterisk, so the length
      // without leading blanks is the name's whole length.
      if (name.size() > static_cast<std::size_t>(kMarkedNameLimit)) {
        // Measured on the uncut name, because MARKED_NAME holds only 32 characters and could not
        // show that 35 were exceeded.
        v.NAME_FAULT = kNameTooLong;
        shown = name;
      }
    } else {
      shown = between;
    }
    name_text(shown);
    // The search goes on after the closing asterisk, so that one never opens the next name.
    v.MARK_POS = v.CLOSE_POS == 0 ? 0 : next_asterisk(text, v.CLOSE_POS);
    if (v.NAME_FAULT != kNameGood) break;
  }
  return static_cast<NameFault>(v.NAME_FAULT);
}

const char* marked_name_message(NameFault fault) {
  switch (fault) {
    case kNoEnding: return kNoEndingMessage;
    case kSpaceBefore: return kSpaceBeforeMessage;
    case kNameTooLong: return kTooLongMessage;
    case kNameGood: break;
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
