// Running a procedure of either program on the scripted terminal, with every screen it waited
// on kept for the test to read.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "platform/terminal/scripted_terminal.h"

namespace tmb::test_support {

// Keeps the screen as it stood each time the program waited for a key.
class RecordingTerminal : public terminal::ScriptedTerminal {
 public:
  int read_key(int timeout_ms) override {
    if (timeout_ms < 0) shots_.push_back(grid());
    return ScriptedTerminal::read_key(timeout_ms);
  }
  const std::vector<screen::Grid>& shots() const { return shots_; }

 private:
  std::vector<screen::Grid> shots_;
};

enum class End { kReturned, kProgramEnded, kKeysRanOut };

inline std::ostream& operator<<(std::ostream& os, End e) {
  switch (e) {
    case End::kReturned:
      return os << "returned";
    case End::kProgramEnded:
      return os << "program ended";
    case End::kKeysRanOut:
      return os << "keys ran out";
  }
  return os << "?";
}

// Runs `procedure` on `term` until it returns, the program ends or the keys run out.
inline End run_on(terminal::ScriptedTerminal& term, const std::function<void()>& procedure) {
  End end = End::kReturned;
  const auto r = term.run([&] {
    try {
      procedure();
    } catch (const forms::ProgramEnd&) {
      end = End::kProgramEnded;
    }
  });
  return r == terminal::ScriptedTerminal::RunEnd::kKeysRanOut ? End::kKeysRanOut : end;
}

}  // namespace tmb::test_support
