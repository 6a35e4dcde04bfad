// The form procedures' machinery: the cycle that every form for one record runs (exit field,
// data fields with their checks, end field with the completion pass, confirm field of the
// update forms), the message line and the write with its errors. A form procedure is this
// machinery plus what it gives in a FormMember: its screen, its field numbers, its checks, its
// write and the steps where it differs.
//
//   void Program::UPD_THING() {
//     run_form(form_program(), {.kind = FormKind::kUpdate,
//                               .screen = thing_screen(THG, MESSAGE),
//                               .end_field = 5, .confirm_field = 6,
//                               .PASS_STARTED = upd_thing_pass_started_,
//                               .file = &THING,
//                               .check = [this](int field) { ... }});
//   }
//
// The screen declares field 1 as a placeholder (the exit field), the data fields from
// `first_field`, a placeholder as the end field and, in an update form, a pause field with an
// empty prompt as the confirm field; its message field is a display field bound to MESSAGE.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/forms/declaration.h"
#include "platform/records/file.h"
#include "platform/text/fixed.h"
#include "shared/program.h"

namespace tmb::shared {

enum class FormKind : uint8_t {
  kUpdate,  // called with ACTION kAdd, kChange or kDelete; writes once and returns
  kAdding,  // runs with ACTION kAddMany; adds one record after another until left
};

struct FormMember {
  FormKind kind = FormKind::kUpdate;
  forms::Screen screen;
  int exit_field = 1;
  int first_field = 2;
  int end_field = 0;
  int confirm_field = 0;  // 0: none (adding forms)
  int32_t& PASS_STARTED;  // the form's own flag; 0 each time the form opens

  // The file the default write works on: ADD, PUT or DELETE by ACTION in an update form,
  // ADD in an adding form.
  records::File* file = nullptr;

  // Steps after the screen is open and shown; false makes the form return at once.
  std::function<bool()> opening = {};
  // The check of a data field, run each time the field completes (also in a completion pass).
  // A refusal selects the field itself again, which keeps the cursor there and ends a pass.
  std::function<void(int field)> check = {};
  // Replaces the default write; returns the code the machinery tests, or nullopt to make the
  // form return at once with ACTION as it stands.
  std::function<std::optional<int>()> write = {};
  // Adding forms: clears the form for the next record (the machinery then selects the first
  // data field).
  std::function<void()> after_write = {};
  // Shown together with the message field (a second text beside it).
  std::function<void()> show_message = {};
};

// Runs the form until it returns. Error 40 from the write puts its text into MESSAGE and sends
// input to the first data field; another error shows the halt box, whose Esc ends the program
// (forms::ProgramEnd) and whose Enter goes on as after a successful write.
void run_form(FormProgram program, FormMember member);

// ADD, PUT or DELETE on `file` by the request code kAdd, kChange or kDelete; the code of the
// operation.
int write_by_action(records::File& file, int request);

// `message` without its outer blanks, put after (30 - L + 1) div 2 blanks.
void centre_message(Text<30>& message);

// A data field's refusal of a value another stored record holds: "CREATES DUPLICATE ENTRY"
// in the message line, the field selected again (which ends a running pass), a beep.
void refuse_duplicate_entry(Text<30>& MESSAGE, int field);

// The cemetery forms' identifier check: refuses the value of `field` as above when another
// stored record has the buffer's value of `key`. The current record, the one being changed,
// does not count; for an add there is none, so every stored record counts. True when refused.
bool refuse_duplicate_key(records::Key& key, Text<30>& MESSAGE, int field);

}  // namespace tmb::shared
