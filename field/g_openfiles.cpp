#include <string>

#include "field/tmblt.h"
#include "platform/forms/runtime.h"
#include "platform/records/errors.h"
#include "platform/screen/cell.h"

namespace tmb::field {

using namespace forms;

namespace {

// The whole row, the text centred with (80 - length + 1) div 2 blanks before it.
void show_centred(int row, const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int before = length >= screen::kColumns ? 0 : (screen::kColumns - length + 1) / 2;
  std::string line(static_cast<std::size_t>(before), ' ');
  line += text;
  line.resize(screen::kColumns, ' ');
  show_text(row, 1, line);
}

}  // namespace

void Tmblt::open_or_create(records::File& file) {
  const std::string name(file.decl().name);
  show_centred(25, "OPENING FILE: " + name);
  records::OPEN(file);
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
