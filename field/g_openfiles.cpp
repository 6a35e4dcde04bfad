/*
 * Opens the grave file and then the cemetery file at start-up, creating either one if it is
 * missing and halting on other errors.
 */
#include <string>

#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/records/errors.h"
#include "platform/screen/cell.h"

namespace tmb::field {

using namespace forms;

void Tmblt::open_or_create(records::File& file) {
  const std::string name(file.decl().name);
  show_centred_row(25, "OPENING FILE: " + name);
  records::OPEN(file);
  // Success is judged by an empty error text, not by what OPEN returned.
  if (trim_right(records::error_text()).empty()) return;
  if (records::error_code() == records::kFileNotFound) {
    (void)records::CREATE(file);
    return;
  }
  // Only the halt box's way out, ending the program, leaves this.
  const std::string halt = name + ": " + records::error_text();
  for (;;) stop_with_message(halt);
}

void Tmblt::G_OPENFILES() {
  open_or_create(FIELDATA);
  open_or_create(LOC_DAT);
}

}  // namespace tmb::field
