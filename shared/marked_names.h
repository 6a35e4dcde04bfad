// The names marked in a grave's remarks: stars pair from the left, the first opening a name,
// the next closing it, the one after opening the next. The grave forms check each marked
// name as it is typed; the transfer enters each into the name index. Both walk the remarks
// with the same scan:
//
//   MarkedNameScan s;
//   start_marked_names(remarks.view(), s);
//   while (s.MARK_POS != 0) {
//     const std::string_view between = take_marked_name(remarks.view(), s);
//     if (s.CLOSE_POS == 0) break;  // an opening star without a partner
//     set_marked_name(s, between);  // the name index: between.substr(0, 32), cut first
//   }
//
// Positions count from 1. The remarks are one text (a memo's lines one after another, each
// filled out with blanks), so a name that runs over a line's end holds that line's padding.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text/fixed.h"

namespace tmb::shared {

struct MarkedNameScan {
  int32_t MARK_POS = 0;   // the star opening the next name; 0 when none is left
  int32_t OPEN_POS = 0;   // the stars of the name last taken;
  int32_t CLOSE_POS = 0;  //   0 when it has no closing star
  Text<32> MARKED_NAME;   // set by set_marked_name
  int32_t NAME_LEN = 0;   // MARKED_NAME without trailing blanks
};

// Position of the first star after position `after` (0: from the start); 0 when none.
int32_t next_star(std::string_view text, int32_t after);

// MARK_POS onto the first star of `text`, 0 when it has none.
void start_marked_names(std::string_view text, MarkedNameScan& s);

// Takes the name whose opening star MARK_POS holds (precondition: MARK_POS is not 0):
// OPEN_POS and CLOSE_POS become its stars and MARK_POS the first star after CLOSE_POS (0 when
// there is none, or when the name has no closing star). Returns the text between the two
// stars; empty when there is no closing star.
std::string_view take_marked_name(std::string_view text, MarkedNameScan& s);

// MARKED_NAME := `name` without its leading blanks (cut to 32 characters); NAME_LEN := its
// length without trailing blanks.
void set_marked_name(MarkedNameScan& s, std::string_view name);

// `s` without its leading blanks.
std::string_view without_leading_blanks(std::string_view s);

}  // namespace tmb::shared
