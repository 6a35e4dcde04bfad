#include "platform/text/fixed.h"

#include <cstring>
#include <limits>

namespace tmb {

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = upper_char(ch);
  return out;
}

int compare_text(std::string_view a, std::string_view b) {
  a = trim_right(a);
  b = trim_right(b);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up sort after the ASCII characters.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // The shorter one is padded with blanks, which sort below any other trailing character
  // except control characters.
  for (std::size_t i = n; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    // "AB" against "AB" and a tab: the tab is below the padding blank, so the longer text sorts
    // first.
    if (x != ' ') return x < ' ' ? -1 : 1;
  }
  for (std::size_t i = n; i < b.size(); ++i) {
    const auto y = static_cast<unsigned char>(b[i]);
    if (y != ' ') return ' ' < y ? -1 : 1;
  }
  return 0;
}

int32_t text_to_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1)
      v = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  }
  if (negative) v = -v;
  v = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(v);
}

}  // namespace tmb
