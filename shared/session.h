// The session a program runs in: the window manager made current, with every file written
// since the last key wait made durable before the next one, so that what a form wrote is on
// disk before the user types on (a run that a forms::KeyWaitHookSetting holds it off for
// leaves that to the first wait after it). Both programs' mains and their procedure tests
// open one:
//
//   terminal::ScriptedTerminal term;
//   shared::ProgramSession session(term);
#pragma once

#include "platform/forms/runtime.h"
#include "platform/records/sync.h"
#include "platform/terminal/terminal.h"

namespace tmb::shared {

class ProgramSession : public forms::Session {
 public:
  explicit ProgramSession(terminal::Terminal& terminal)
      : forms::Session(terminal, records::sync_written_files) {}
};

}  // namespace tmb::shared
