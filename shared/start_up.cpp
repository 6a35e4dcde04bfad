#include "shared/start_up.h"

#include <string>

#include "platform/forms/runtime.h"
#include "platform/records/errors.h"
#include "platform/screen/cell.h"

namespace tmb::shared {

namespace {

constexpr int kWorkRow = 25;

}  // namespace

void show_centred_row(int row, std::string_view text) {
  screen::Display& display = forms::current().display();
  const int length = static_cast<int>(text.size());
  const int before = length >= screen::kColumns ? 0 : (screen::kColumns - length + 1) / 2;
  std::string line(static_cast<std::size_t>(before), ' ');
  line += text;
  line.resize(screen::kColumns, ' ');
  display.put_text(row, 1, line, display.resolve(screen::Colours{}));
  forms::current().present();
}

void rebuild_keys(records::File& file, const RebuildColours& colours) {
  forms::set_colours(colours.during.fore, colours.during.back);
  show_centred_row(kWorkRow, "REBUILDING KEY FILES FOR " + std::string(file.decl().name));
  records::BUILD(file);
  forms::set_colours(colours.after.fore, colours.after.back);
  show_centred_row(kWorkRow, "");
}

void open_at_start(records::File& file, const OpenAnswers& answers) {
  const std::string name(file.decl().name);
  show_centred_row(kWorkRow, "OPENING FILE: " + name);
  records::OPEN(file);
  // An error is told by its text; its number then tells the answered ones apart.
  if (trim_right(records::error_text()).empty()) return;
  const int code = records::error_code();
  if (code == records::kKeyFileMustBeRebuilt && answers.rebuild) {
    rebuild_keys(file, *answers.rebuild);
    return;
  }
  if (code == records::kFileNotFound && answers.create_when_missing) {
    (void)records::CREATE(file);
    return;
  }
  const std::string halt = name + ": " + records::error_text();
  for (;;) forms::stop_with_message(halt);
}

}  // namespace tmb::shared
