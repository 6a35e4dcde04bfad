// A fresh field program on a scripted terminal for each test, started in a scratch tree
// (tests/support/program_support.h).
#pragma once

#include <string>
#include <vector>

#include "field/tmblt.h"
#include "shared/session.h"
#include "tests/support/program_support.h"

namespace tmb::field {

namespace fs = std::filesystem;
using testing_support::attr_of;
using testing_support::End;
using testing_support::kBothFiles;
using testing_support::RecordingTerminal;
using testing_support::row_of;
using testing_support::run_on;
using testing_support::ScratchTree;
using testing_support::text_of;

class FieldTest : public testing_support::ProgramTest<Tmblt> {};

}  // namespace tmb::field
