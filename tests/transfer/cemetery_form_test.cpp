// The master cemetery form on its own, as the list calls it: its screen, and each request
// with the cemeteries of CEM_LOC read back afterwards.
#include <string>
#include <vector>

#include "tests/transfer/cemetery_support.h"

namespace tmb::transfer {
namespace {

class MasterCemeteryForm : public MasterCemeteryTest {
 protected:
  void SetUp() override {
    MasterCemeteryTest::SetUp();
    add_master(20, "SAINT MARY", 12, "BY THE CHURCH");
    add_master(70, "HILLSIDE", 33, "ON THE HILL");
  }
  // The form as the list calls it: for a change or a delete on the record read by its number.
  End form(int16_t request, int32_t id) {
    if (request == shared::action::kAdd) {
      no_current_master();
    } else {
      look_up_master(id);
    }
    program.ACTION = request;
    return run([&] { program.UPD_CEMETERY(); });
  }
};

const std::vector<Stored> kBoth = {{20, "SAINT MARY", 12, "BY THE CHURCH"},
                                   {70, "HILLSIDE", 33, "ON THE HILL"}};

TEST_F(MasterCemeteryForm, ScreenShowsTheCemeteryWithItsIdentifierInThreePlaces) {
  term.press("Tab");  // on to the name, so that the identifier shows as stored
  ASSERT_EQ(form(shared::action::kChange, 70), End::kKeysRanOut);
  const Shot s = last_shot();
  const auto [row, column] = s.window("UPDATE CEMETERY LOCATION DATA", 2, 26);
  ASSERT_NE(row, 0) << "no form on screen";
  auto line = [&](int r) { return s.text(row + r - 1, column, 74); };
  auto inner = [](std::string text) {
    text.resize(72, ' ');
    return "║" + text + "║";
  };
  EXPECT_EQ(line(2), inner(std::string(24, ' ') + "UPDATE CEMETERY LOCATION DATA"));
  EXPECT_EQ(line(4), inner(std::string(23, ' ') + "    Record will be Changed    "));
  EXPECT_EQ(line(6), inner(" ID NUMBER     :  70" + std::string(14, ' ') + "NAME : HILLSIDE"));
  EXPECT_EQ(line(7), inner(" LOCATION DATA :"));
  EXPECT_EQ(line(8), inner(" ON THE HILL"));
  for (int r : {3, 5}) EXPECT_EQ(s.text(row + r - 1, column, 1), "╟") << r;
  EXPECT_EQ(s.attr(row + 5, column + 2), screen::attribute(screen::kWhite, screen::kBlue));
}

struct RequestCase {
  const char* name;
  int16_t request;
  int32_t id;  // the cemetery the list read, for a change or a delete
  std::vector<std::string> keys;
  int16_t action;
  std::vector<Stored> after;
  int beeps;
};

class Request : public MasterCemeteryForm, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(Request, WritesByTheRequestAndRefusesATakenIdentifier) {
  const RequestCase& c = GetParam();
  for (const auto& k : c.keys) term.press(k);
  ASSERT_EQ(form(c.request, c.id), End::kReturned) << keys();
  EXPECT_EQ(program.ACTION, c.action) << keys();
  EXPECT_EQ(stored(), c.after) << keys();
  EXPECT_EQ(term.beeps(), c.beeps) << keys();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Request,
    ::testing::Values(
        RequestCase{"an add",
                    1,
                    0,
                    {"4", "Enter", "N", "C-Enter"},
                    0,
                    {{4, "N", 0, ""}, kBoth[0], kBoth[1]},
                    0},
        RequestCase{
            "an add of a taken identifier", 1, 0, {"2", "0", "Enter", "C-Esc"}, 1, kBoth, 1},
        RequestCase{"a change to a taken identifier",
                    2,
                    70,
                    {"Del", "Del", "2", "0", "Enter", "C-Esc"},
                    2,
                    kBoth,
                    1},
        RequestCase{"a change to a free identifier",
                    2,
                    70,
                    {"Del", "Del", "9", "C-Enter"},
                    0,
                    {{9, "HILLSIDE", 33, "ON THE HILL"}, kBoth[0]},
                    0},
        RequestCase{"a change left with Esc", 2, 70, {"Del", "9", "Esc", "Esc"}, 2, kBoth, 0},
        RequestCase{"a delete confirmed", 3, 20, {"Enter"}, 0, {kBoth[1]}, 0},
        RequestCase{"a delete confirmed with Ctrl-Enter", 3, 20, {"C-Enter"}, 0, {kBoth[1]}, 0},
        RequestCase{"a delete left with Esc", 3, 20, {"Esc"}, 3, kBoth, 0},
        RequestCase{
            "other keys beep at the delete", 3, 20, {"x", "Up", "Enter"}, 0, {kBoth[1]}, 1}),
    [](const ::testing::TestParamInfo<RequestCase>& i) {
      return "case" + std::to_string(i.index);
    });

}  // namespace
}  // namespace tmb::transfer
