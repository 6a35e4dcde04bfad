// The field program's start-up as a user goes through it in tmux: the data-disk path, any key
// at the disk prompt, any key again, and the main menu.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

}  // namespace tmb::e2e
