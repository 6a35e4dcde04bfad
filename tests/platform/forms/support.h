// A fresh window manager on a scripted terminal for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/terminal/scripted_terminal.h"

namespace tmb::forms {

class FormsTest : public ::testing::Test {
 protected:
  terminal::ScriptedTerminal term;
  Session session{term};

  // Runs until the procedure returns or the keys run out; reports the keys read.
  std::string run(const std::function<void()>& procedure) {
    const auto end = term.run(procedure);
    return std::string(end == terminal::ScriptedTerminal::RunEnd::kReturned ? "returned"
                                                                            : "keys ran out") +
           " after: " + term.keys_read();
  }
  // The display as the runtime holds it, row `row` from `column`.
  std::string shown(int row, int column, int width) {
    session.runtime().present();
    return term.text_at(row, column, width);
  }
};

}  // namespace tmb::forms
