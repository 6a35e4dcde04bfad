/*
 * Rebuilds a path from left to right, looking names up in the directory assembled so far. An exact
 * name costs one lstat(); otherwise match_in() scans the directory. After the first miss the rest
 * is appended without lookups.
 */
#include "platform/storage/resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/fixed.h"

namespace tmb::storage {
namespace {

bool exists(const std::string& p) {
  struct stat st;
  // lstat() does not follow a final symbolic link, so a dangling one still counts as an existing
  // name.
  return ::lstat(p.c_str(), &st) == 0;
}

std::optional<std::string> match_in(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  const std::string want = upper(name);
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    // readdir() promises no order, so the smallest match is kept to make the result repeatable:
    // for "data", "DATA" wins over "Data".
    if (upper(entry) == want && (!best || entry < *best)) best = std::string(entry);
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string resolve_ignoring_case(const std::string& path) {
  if (path.empty()) return path;
  std::string out = path.front() == '/' ? "/" : "";
  bool matching = true;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string_view comp(path.data() + i, j - i);
    i = j + 1;
    if (comp.empty()) continue;
    std::string next = out;
    if (!next.empty() && next.back() != '/') next += '/';
    const std::string dir = out;
    if (comp == "." || comp == ".." || !matching) {
      next += comp;
    } else if (exists(next + std::string(comp))) {
      next += comp;
    } else if (auto m = match_in(dir, comp)) {
      next += *m;
    } else {
      matching = false;
      next += comp;
    }
    out = std::move(next);
  }
  // The loop drops extra slashes, so a trailing one is put back: "a//b/" becomes "a/b/".
  if (path.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  return out;
}

}  // namespace tmb::storage
