// F1 in the grave forms and the list by name shows each screen's own help topic, whole.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/field/graves/graves_support.h"

namespace tmb::field {
namespace {

class GraveHelp : public GraveTest {
 protected:
  // The base SetUp comes first because it creates the two data files the forms open.
  void SetUp() override {
    GraveTest::SetUp();
    // The stream is a temporary, so the copy is closed and complete at the end of this statement,
    // before the help file is named.
    std::ofstream(tree.path("start/TMBLT.HLP")) << [] {
      std::ifstream in(std::string(TMB_SOURCE_DIR) + "/field/TMBLT.HLP");
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    forms::set_help_file("TMBLT.HLP");
  }
  // The whole screen is searched, so the test doesn't depend on where the help window stands.
  bool shows(const screen::Grid& g, std::string_view text) const {
    for (int r = 1; r <= screen::kRows; ++r) {
      if (row_of(g, r).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(GraveHelp, EachScreenShowsItsTopic) {
  struct Case {
    const char* screen;
    std::function<void()> procedure;
    std::string first_line, last_line;
  };
  add_cemetery("12", "ST MARY");
  const int32_t rec = add_grave("12", 1, "SMITH", "JOHN");
  const Case cases[] = {
      {"grave entry", [&] { program.ENTR_GRAVES(); },
       "Graves one after another: cemetery identifier", "of its cemetery."},
      {"grave update",
       [&] {
         records::GET(program.FIELDATA, rec);
         program.ACTION = 2;
         program.UPD_GRAVES();
       },
       "One grave: change what is wrong", "To delete the grave, press Enter; Esc keeps it."},
      {"list by name", [&] { program.SEL_BY_NAME(); }, "The graves on the data disk, by last name",
       "When there is no grave yet, the form to add one opens at once."},
  };
  for (const auto& c : cases) {
    term.press("F1");
    ASSERT_EQ(run(c.procedure), End::kKeysRanOut) << c.screen;
    EXPECT_TRUE(shows(last_shot(), c.first_line)) << c.screen;
    EXPECT_TRUE(shows(last_shot(), c.last_line)) << c.screen << ": the topic is cut";
  }
}

}  // namespace
}  // namespace tmb::field
