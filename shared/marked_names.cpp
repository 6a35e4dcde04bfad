#include "shared/marked_names.h"

namespace tmb::shared {

int32_t next_star(std::string_view text, int32_t after) {
  if (after < 0 || static_cast<std::size_t>(after) >= text.size()) return 0;
  const auto at = text.find('*', static_cast<std::size_t>(after));
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

void start_marked_names(std::string_view text, MarkedNameScan& s) {
  s.MARK_POS = next_star(text, 0);
}

std::string_view take_marked_name(std::string_view text, MarkedNameScan& s) {
  s.OPEN_POS = s.MARK_POS;
  s.CLOSE_POS = next_star(text, s.OPEN_POS);
  if (s.CLOSE_POS == 0) {
    s.MARK_POS = 0;
    return {};
  }
  s.MARK_POS = next_star(text, s.CLOSE_POS);
  return text.substr(static_cast<std::size_t>(s.OPEN_POS),
                     static_cast<std::size_t>(s.CLOSE_POS - s.OPEN_POS - 1));
}

void set_marked_name(MarkedNameScan& s, std::string_view name) {
  s.MARKED_NAME = without_leading_blanks(name);
  s.NAME_LEN = static_cast<int32_t>(s.MARKED_NAME.trimmed().size());
}

std::string_view without_leading_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

}  // namespace tmb::shared
