// The field program's start-up as a user goes through it in tmux: the data-disk path, any key
// at the disk prompt, any key again, and the main menu.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace tmb::e2e {

inline ::testing::AssertionResult reach_main_menu(Tmux& t, const std::string& path) {
  auto stage = [&](const char* text) {
    return t.wait_for_text(text) ? ::testing::AssertionSuccess()
                                 : ::testing::AssertionFailure() << "no \"" << text << "\"\n"
                                                                 << t.dump();
  };
  if (auto r = stage("ENTER PATH TO YOUR DATA DISK"); !r) return r;
  t.type(path);
  t.keys({"Enter"});
  if (auto r = stage("INSERT DATA DISK & PRESS ENTER"); !r) return r;
  t.keys({"Space"});
  if (auto r = stage("PRESS ANY KEY TO CONTINUE"); !r) return r;
  t.keys({"x"});
  return stage("GENEALOGY CEMETERY DATA ENTRY");
}

// From the main menu: "ENTER CEMETERY LOCATION DATA", each cemetery typed as an identifier and
// a name and taken with Ctrl-Enter, then Esc back to the menu, which stands on that task.
inline ::testing::AssertionResult enter_cemeteries(
    Tmux& t, const std::vector<std::pair<std::string, std::string>>& cemeteries) {
  t.keys({"Down", "Down", "Down", "Enter"});
  if (!t.wait_for_text("CEMETARY ID NUMBER"))
    return ::testing::AssertionFailure() << "no cemetery entry\n" << t.dump();
  for (const auto& [id, name] : cemeteries) {
    t.type(id);
    t.keys({"Enter"});
    t.type(name);
    t.keys({"C-Enter"});
    if (!t.wait_for_text_gone(name))
      return ::testing::AssertionFailure() << "the form did not clear after " << name << "\n"
                                           << t.dump();
  }
  t.keys({"Escape"});
  if (!t.wait_for_text_gone("CEMETARY ID NUMBER"))
    return ::testing::AssertionFailure() << "cemetery entry not left\n" << t.dump();
  return ::testing::AssertionSuccess();
}

}  // namespace tmb::e2e
