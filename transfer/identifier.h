// The master set's number for a data-disk cemetery identifier.
#pragma once

#include <cstdint>

#include "platform/text/fixed.h"

namespace tmb::transfer {

// The ordinary text-to-number conversion of assignment: leading blanks skipped, an optional
// sign, then the digits up to the first other character; no digit gives 0. So " 12 " and
// "12  " are both master cemetery 12, and "AB  " is 0. Look-ups in LOC_DAT use the text.
inline int32_t identifier_number(const Text<4>& identifier) {
  return text_to_number(identifier.view());
}

}  // namespace tmb::transfer
