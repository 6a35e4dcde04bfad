// The checks that both grave forms run on what was typed: the marked names of the remarks and
// the days of birth and death.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/text/fixed.h"
#include "shared/marked_names.h"

namespace tmb::field {

// Verdicts on one marked name.
enum NameFault : int32_t {
  kNameGood = 0,
  kNoEnding = 1,     // an opening asterisk with no closing one after it
  kSpaceBefore = 2,  // a blank just before the closing asterisk
  kNameTooLong = 3,  // more than kMarkedNameLimit characters between the asterisks
};

// Longest marked name a grave form takes, leading blanks not counted. The transfer's name
// index keeps at most 32 characters of it; the remarks keep the whole text.
inline constexpr int kMarkedNameLimit = 35;

inline constexpr const char* kNoEndingMessage = "NO ENDING \"*\"";
inline constexpr const char* kSpaceBeforeMessage = "SPACE BEFORE ENDING \"*\"";
// Longer than the message line: MESSAGE keeps its first 30 characters.
inline constexpr const char* kTooLongMessage = "THIS NAME IS > 35 CHARACTERS. >>";

// A grave form's own variables of the check; they keep their values between calls.
// MARKED_NAME is the whole text between the asterisks, leading blanks removed, cut to 32.
struct MarkedNameVars : shared::MarkedNameScan {
  int32_t NAME_FAULT = 0;
};

// The text shown in a grave form's name text field for one examined name.
using NameTextSink = std::function<void(const Text<35>&)>;

// CHECK_MARKED_NAME over the whole remarks, one text of 350 characters: asterisks pair from
// the left, each pair enclosing one marked name, and the check stops at the first name it
// refuses. `name_text` is told of every name examined: the text between its asterisks
// (leading blanks kept, cut to 35; empty with no closing asterisk; leading blanks removed for
// a name too long) when refused, blank when good. Remarks without an asterisk examine none.
// Returns the verdict on the last name examined.
NameFault CHECK_MARKED_NAME(const Text<350>& remarks, MarkedNameVars& v,
                            const NameTextSink& name_text);

// The message a refusal puts into the message line; nullptr for a good name.
const char* marked_name_message(NameFault fault);

// A day typed as one digit gets a blank in front of it: trailing blanks move to the front.
void right_justify(Text<2>& day);

}  // namespace tmb::field
