// The list by name over 200,000 graves: it opens, searches, and pages to the end and back
// while holding one page of rows.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/lists/list.h"
#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

constexpr int kGraves = 200000;

// Four letters from a number, so that the stored order is not the name order.
std::string name_of(int i) {
  // 7919 shares no factor with 200,000, so each i gets its own v and no last name repeats. The
  // largest v, 199999, gives a name starting with L, since 199999 / 17576 is 11. For i = 1, v is
  // 7919 and the name is ALSP.
  int v = static_cast<int>((static_cast<int64_t>(i) * 7919) % kGraves);
  std::string s(4, 'A');
  for (int k = 3; k >= 0; --k) {
    s[static_cast<std::size_t>(k)] = static_cast<char>('A' + v % 26);
    v /= 26;
  }
  return s;
}

class BigFile : public GraveTest {};

TEST_F(BigFile, OpensSearchesAndPagesHoldingOnePage) {
  std::vector<std::string> order;
  order.reserve(kGraves);
  for (int i = 0; i < kGraves; ++i) {
    records::clear_variable(program.FIELDATA);
    program.FLD.CEMETERY_NUM = "1";
    program.FLD.ADD_NUM = i + 1;
    program.FLD.LAST_NAME = name_of(i);
    program.FLD.FIRST_NAME = "F" + std::to_string(i);
    ASSERT_EQ(records::APPEND(program.FIELDATA), 0) << records::error_text();
    order.push_back(name_of(i) + "/F" + std::to_string(i));
  }
  ASSERT_EQ(records::BUILD(program.FIELDATA), 0) << records::error_text();
  records::clear_variable(program.FIELDATA);
  // Key order: last name, then first name as 20 blank-padded characters.
  auto key = [](const std::string& row) {
    const auto slash = row.find('/');
    return std::string(Text<19>(row.substr(0, slash)).view()) +
           std::string(Text<20>(row.substr(slash + 1)).view());
  };
  std::sort(order.begin(), order.end(),
            [&](const auto& a, const auto& b) { return key(a) < key(b); });

  std::size_t most_rows = 0;
  term.on_read = [&] {
    most_rows = std::max(most_rows, lists::list_count(program.sel_by_name_.list.PAGE_TABLE));
  };
  auto page_row = [&](const screen::Grid& g, int n) {
    const Origin o = find_window(g, "SELECT BY LAST NAME :", 18);
    std::string last(at(g, o, 4 + n, 25, 19)), first(at(g, o, 4 + n, 3, 20));
    return std::string(trim_right(last)) + "/" + std::string(trim_right(first));
  };
  const auto first_c = std::lower_bound(order.begin(), order.end(), std::string("C"),
                                        [&](const std::string& row, const std::string& v) {
                                          return key(row) < key(v + "/");
                                        }) -
                       order.begin();

  struct Step {
    const char* keys;
    std::size_t first;  // the grave on the page's first row
  };
  const std::size_t last_page = order.size() - 18;
  const Step steps[] = {
      {"", 0},
      {"C", static_cast<std::size_t>(first_c)},
      {"C-PgDn", last_page},
      {"PgUp", last_page - 18},
      {"PgDn", last_page},
      {"PgDn", last_page},
      {"C-PgUp", 0},
      {"PgDn", 18},
      {"M", last_page},  // after every name
      {"Backspace", last_page},
  };
  term.slow = true;
  for (const auto& s : steps) {
    if (*s.keys != '\0') term.press(s.keys);
  }
  ASSERT_EQ(run([&] { program.SEL_BY_NAME(); }), End::kKeysRanOut) << keys();
  const auto& shots = term.shots();
  ASSERT_EQ(shots.size(), std::size(steps)) << keys();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(page_row(shots[i], 1), order[steps[i].first])
        << "after " << (i == 0 ? "opening" : steps[i].keys);
    EXPECT_EQ(page_row(shots[i], 18), order[steps[i].first + 17])
        << "after " << (i == 0 ? "opening" : steps[i].keys);
  }
  EXPECT_EQ(most_rows, 18u) << "the list holds one page";
}

}  // namespace
}  // namespace tmb::field
