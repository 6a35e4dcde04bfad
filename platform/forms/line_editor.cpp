#include "platform/forms/line_editor.h"

#include <algorithm>
#include <string_view>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"

namespace tmb::forms {

namespace {

char typed_char(int key, Options options) {
  const char c = static_cast<char>(key);
  return (options & UPPER_CASE) ? upper_char(c) : c;
}

bool numeric_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == ' '; }

}  // namespace

LineEditor::LineEditor(Runtime& runtime, Options options, bool numeric)
    : rt_(runtime), options_(options), numeric_(numeric), insert_(!(options & OVERWRITE_MODE)) {}

LineEditor::Edit LineEditor::key(int key, std::span<char> line, int& column) {
  const int width = static_cast<int>(line.size());
  // Pulls the characters from `from` + 1 on one place left, a blank into the last place.
  const auto pull_left = [&](int from) {
    std::copy(line.begin() + from + 1, line.end(), line.begin() + from);
    line.back() = ' ';
  };
  switch (key) {
    case keys::kLeft:
      if (column == 0) return Edit::kAtEdge;
      column = std::min(column, width) - 1;
      return Edit::kCursor;
    case keys::kRight:
      if (column + 1 >= width) return Edit::kAtEdge;
      ++column;
      return Edit::kCursor;
    case keys::kHome:
      column = 0;
      return Edit::kCursor;
    case keys::kEnd:
      column =
          std::min(static_cast<int>(trim_right(std::string_view(line.data(), line.size())).size()),
                   width - 1);
      return Edit::kCursor;
    case keys::kIns:
      insert_ = !insert_;
      return Edit::kCursor;
    case keys::kBackspace:
      if (column == 0) return Edit::kAtEdge;
      column = std::min(column, width) - 1;
      pull_left(column);
      return Edit::kChanged;
    case keys::kDel:
      if (column >= width) return Edit::kAtEdge;
      pull_left(column);
      return Edit::kChanged;
    default:
      break;
  }
  if (!keys::is_printable(key)) return Edit::kNotMine;
  const char c = typed_char(key, options_);
  if (column >= width || (numeric_ && !numeric_char(c)) || (insert_ && line.back() != ' ')) {
    rt_.beep();
    return Edit::kRefused;
  }
  if (insert_) std::copy_backward(line.begin() + column, line.end() - 1, line.end());
  line[static_cast<std::size_t>(column)] = c;
  ++column;
  return Edit::kTyped;
}

}  // namespace tmb::forms
