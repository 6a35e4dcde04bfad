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

// The characters of `name` read as UTF-8; nullopt when it is not valid UTF-8 (an overlong
// form, a surrogate or a code beyond U+10FFFF included).
std::optional<std::u32string> utf8_characters(std::string_view name) {
  std::u32string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (i + length > name.size()) return std::nullopt;
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(name[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      ch = (ch << 6) | (b & 0x3F);
    }
    if (ch < kLeast[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
    out += ch;
    i += length;
  }
  return out;
}

// What two names that match ignoring case have in common.
std::u32string folded(std::string_view name) {
  std::u32string chars;
  if (auto u = utf8_characters(name)) {
    chars = std::move(*u);
  } else {
    for (char c : name) chars += static_cast<unsigned char>(c);
  }
  for (auto& ch : chars) ch = upper_letter(ch);
  return chars;
}

std::optional<std::string> match_in(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  const std::u32string want = folded(name);
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if ((!best || entry < *best) && folded(entry) == want) best = std::string(entry);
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
