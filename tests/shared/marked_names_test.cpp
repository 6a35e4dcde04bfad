#include "shared/marked_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tmb::shared {
namespace {

struct Taken {
  int32_t open;
  int32_t close;
  std::string between;
  friend bool operator==(const Taken&, const Taken&) = default;
};

std::ostream& operator<<(std::ostream& os, const Taken& t) {
  return os << "{" << t.open << ", " << t.close << ", \"" << t.between << "\"}";
}

// Every name the scan takes, to the end of the text.
std::vector<Taken> scan(const std::string& text) {
  MarkedNameScan s;
  std::vector<Taken> out;
  start_marked_names(text, s);
  while (s.MARK_POS != 0) {
    const std::string_view between = take_marked_name(text, s);
    out.push_back({s.OPEN_POS, s.CLOSE_POS, std::string(between)});
  }
  return out;
}

TEST(MarkedNamesTest, StarsPairFromTheLeft) {
  const struct {
    std::string text;
    std::vector<Taken> taken;
  } cases[] = {
      {"NO NAMES HERE", {}},
      {"*JOHN HENRY SMITH* and *MARY*", {{1, 18, "JOHN HENRY SMITH"}, {24, 29, "MARY"}}},
      {"** *   * *ANN*", {{1, 2, ""}, {4, 8, "   "}, {10, 14, "ANN"}}},
      {"*ANN* *NO END", {{1, 5, "ANN"}, {7, 0, ""}}},
      {"A*B*C*", {{2, 4, "B"}, {6, 0, ""}}},
      {std::string(69, ' ') + "*", {{70, 0, ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text), c.taken) << '"' << c.text << '"';
}

TEST(MarkedNamesTest, NameLosesItsLeadingBlanksAndKeepsThirtyTwo) {
  const struct {
    std::string name;
    std::string marked;
    int32_t length;
  } cases[] = {
      {"   JOHN SMITH", "JOHN SMITH", 10},
      {"JOHN  ", "JOHN", 4},
      {"   ", "", 0},
      {std::string(40, 'X'), std::string(32, 'X'), 32},
      // Cut before the blanks go: the name index's way, which keeps fewer letters.
      {(std::string(4, ' ') + std::string(36, 'Y')).substr(0, 32), std::string(28, 'Y'), 28},
  };
  for (const auto& c : cases) {
    MarkedNameScan s;
    set_marked_name(s, c.name);
    EXPECT_EQ(s.MARKED_NAME.trimmed(), c.marked) << '"' << c.name << '"';
    EXPECT_EQ(s.NAME_LEN, c.length) << '"' << c.name << '"';
  }
}

}  // namespace
}  // namespace tmb::shared
