#include "platform/records/file_names.h"

#include <cstdio>

#include "platform/dos/drives.h"
#include "platform/records/errors.h"
#include "platform/text/fixed.h"

namespace tmb::records {

int make_file_names(std::string_view name, std::size_t key_count, FileNames* out) {
  name = trim_right(name);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  std::string path(name);
  for (auto& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.size() >= 2 && path[1] == ':' && upper_char(path[0]) >= 'A' &&
      upper_char(path[0]) <= 'Z') {
    // On this system a drive is a directory, found through the drive table.
    if (int c = dos::file_path(std::string(path), &path); c != kOk) return c;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (base >= path.size() || path.find('\0') != std::string::npos) return kInvalidFileName;
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < base) {
    dot = path.size();
    path += ".DAT";
  }
  if (dot == base) return kInvalidFileName;
  const std::string stem = path.substr(0, dot);
  out->data = path;
  out->keys.clear();
  for (std::size_t i = 1; i <= key_count; ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".K%02zu", i);
    out->keys.push_back(stem + ext);
  }
  out->memo = stem + ".MEM";
  out->duplicates = stem + ".BLD";
  return kOk;
}

}  // namespace tmb::records
