#include <string>
#include <string_view>

#include "platform/forms/runtime.h"
#include "platform/records/file.h"
#include "platform/screen/cell.h"
#include "shared/form_machinery.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;
using records::DUPLICATE;

namespace {

constexpr int kNameField = 2;
constexpr int kDescField = 3;
constexpr int kEndField = 4;
constexpr int kConfirmField = 5;

Screen upd_files_screen(Text<6>& set_name, TmbproRecord& PRO, Text<30>& MESSAGE) {
  constexpr Options kText = UPPER_CASE | LEFT_JUSTIFY | OVERWRITE_MODE;
  return Screen(9, 34)
      .colours(screen::kWhite, screen::kBlue)
      .help("UPD_FILE")
      .box()
      .rule(3)
      .rule(5)
      .text(2, 8, "UPDATE DATA FILE NAME")
      .display(4, 3, MESSAGE, Look{.bright = true})
      .placeholder(4, 33)  // exit field
      .text(6, 9, "FILE NAME :")
      .entry(6, 21, set_name, kText)  // kNameField
      .text(7, 13, "DESCRIPTION")
      .entry(8, 6, PRO.DESC, kText)  // kDescField
      .placeholder(8, 1)             // kEndField
      .pause(8, 1, "");              // kConfirmField
}

// A set name is the first part of three file names in the current directory: anything that
// would make them name another directory or drive is refused.
bool names_another_place(std::string_view name) {
  return name.find_first_of("/\\:") != std::string_view::npos;
}

}  // namespace

void Tmbxfer::UPD_FILES() {
  shared::run_form(form_program(), {.kind = shared::FormKind::kUpdate,
                                    .screen = upd_files_screen(upd_files_set_name_, PRO, MESSAGE),
                                    .end_field = kEndField,
                                    .confirm_field = kConfirmField,
                                    .PASS_STARTED = upd_files_pass_started_,
                                    .file = &TMBPRO,
                                    .check = [this](int field) { check_set_field(field); }});
}

// A refused field is selected again with a beep; the name's file names are made only from a
// name that passed.
void Tmbxfer::check_set_field(int field) {
  if (field == kDescField && PRO.DESC.is_blank()) {
    sound_tone();
    select_field(kDescField);
  }
  if (field != kNameField) return;
  const std::string name(trim_right(upd_files_set_name_.view()));
  if (name.find(' ') != std::string::npos) {
    sound_tone();
    select_field(kNameField);
    return;
  }
  if (names_another_place(name)) {
    MESSAGE = "INVALID FILE NAME";
    sound_tone();
    select_field(kNameField);
    return;
  }
  PRO.D_NAME = name + "_D.DAT";
  if (DUPLICATE(PRO_NAME_KEY) == 1) {
    MESSAGE = "FILENAME ALREADY EXISTS";
    select_field(kNameField);
    sound_tone();
    return;
  }
  PRO.L_NAME = name + "_L.DAT";
  PRO.R_NAME = name + "_R.DAT";
}

}  // namespace tmb::transfer
