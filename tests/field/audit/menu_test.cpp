// The request code as it passes from one menu item to the next: an adding form left with
// Ctrl-Esc leaves 5, which is not pick mode, so the cemetery list chosen next still browses.
#include <string>

#include "platform/records/errors.h"
#include "platform/records/file.h"
#include "tests/field/support.h"

namespace tmb::field {
namespace {

class MenuAfterAddingForm : public FieldTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(records::CREATE(program.FIELDATA), 0) << records::error_text();
    ASSERT_EQ(records::CREATE(program.LOC_DAT), 0) << records::error_text();
    for (const char* id : {"10", "20"}) {
      records::clear_variable(program.LOC_DAT);
      program.LDT.CEMT_ID_NUM = id;
      program.LDT.CEMT_NAME = std::string("CEMETERY ") + id;
      ASSERT_EQ(records::ADD(program.LOC_DAT), 0) << id;
    }
  }

  bool shows(const screen::Grid& g, const std::string& text) const {
    for (int r = 1; r <= screen::kRows; ++r)
      if (row_of(g, r).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(MenuAfterAddingForm, TheCemeteryListStillBrowsesAfterCtrlEscLeftTheEntryForm) {
  // Item 4 (the cemetery entry), left with Ctrl-Esc; then item 5 (the list) and Enter on a row.
  term.press({"Down", "Down", "Down", "Enter", "C-Esc"});
  term.press({"Down", "Enter", "Enter"});
  ASSERT_EQ(run([&] { program.MAIN_MENU(); }), End::kKeysRanOut) << keys();
  EXPECT_EQ(program.ACTION, 2) << "Enter on a list row asks for a change, not a pick; " << keys();
  EXPECT_TRUE(shows(last_shot(), "Record will be Changed")) << keys();
}

}  // namespace
}  // namespace tmb::field
