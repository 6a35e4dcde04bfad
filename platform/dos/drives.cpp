#include "platform/dos/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/storage/resolve.h"
#include "platform/storage/storage.h"
#include "platform/text/fixed.h"

namespace tmb::dos {
namespace {

using Names = std::vector<std::string>;

bool is_separator(char c) { return c == '\\' || c == '/'; }

int letter_index(char letter) {
  const char c = upper_char(letter);
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

// realpath resolves symbolic links and fails for a path that does not exist. Roots need this form
// because start() compares them as text with what getcwd returns.
std::optional<std::string> canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string process_directory() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

// Runs of separators count as one and those at either end are dropped, so "\DATA\\X" gives DATA
// and X, and "\" gives an empty list.
Names split(std::string_view path) {
  Names out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = i;
    while (j < path.size() && !is_separator(path[j])) ++j;
    if (j > i) out.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::string join(const std::string& root, const Names& names, char separator) {
  std::string out = root;
  for (const auto& n : names) {
    // A root such as "/" or "A:\" already ends in the separator, which must not be doubled.
    if (out.empty() || out.back() != separator) out += separator;
    out += n;
  }
  return out;
}

struct State {
  DriveTable table;
  int current = -1;                   // index of the current drive, -1 for none
  std::array<Names, 26> directories;  // each drive's current directory below its root
  FreeSpaceProbe probe;

  // The drive's directory as the system names it, when it is one.
  std::optional<std::string> root(int drive) const {
    const std::string* dir = table.directory(char('A' + drive));
    if (dir == nullptr) return std::nullopt;
    auto real = canonical(*dir);
    if (!real || !is_directory(*real)) return std::nullopt;
    return real;
  }

  // Makes current the drive whose root encloses the process directory, the longest root winning.
  // With A on /data and B on /data/disk, a start in /data/disk/x selects B with directory x. The
  // probe is left as it was.
  void start(DriveTable t) {
    table = std::move(t);
    current = -1;
    for (auto& d : directories) d.clear();
    const std::string here = process_directory();
    std::size_t best = 0;
    for (int i = 0; i < 26; ++i) {
      const auto r = root(i);
      if (!r) continue;
      // The character after the root must be '/', or /data would also claim /data2.
      const bool inside = *r == "/" || here == *r ||
                          (here.size() > r->size() && here.compare(0, r->size(), *r) == 0 &&
                           here[r->size()] == '/');
      if (inside && (current < 0 || r->size() > best)) {
        current = i;
        best = r->size();
        directories[i] = split(std::string_view(here).substr(r->size()));
      }
    }
  }
};

State& state() {
  static State s = [] {
    State fresh;
    fresh.start(DriveTable::from_environment());
    return fresh;
  }();
  return s;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trim_right(s);
}

}  // namespace

// The last letter of the name is replaced in turn, TMB_DRIVE_A to TMB_DRIVE_Z. A variable set to
// nothing counts as no drive, because directory() returns null for an empty entry.
DriveTable DriveTable::from_environment() {
  DriveTable t;
  std::string name = "TMB_DRIVE_A";
  for (char c = 'A'; c <= 'Z'; ++c) {
    name.back() = c;
    if (const char* v = std::getenv(name.c_str())) t.set(c, v);
  }
  return t;
}

void DriveTable::set(char letter, std::string directory) {
  const int i = letter_index(letter);
  if (i >= 0) directories_[i] = std::move(directory);
}

const std::string* DriveTable::directory(char letter) const {
  const int i = letter_index(letter);
  if (i < 0 || directories_[i].empty()) return nullptr;
  return &directories_[i];
}

void set_drive_table(DriveTable table) { state().start(std::move(table)); }

namespace {

// The names below the drive's root that `path` leads to from the drive's current directory,
// or from its root when it starts with a separator; ".." never climbs above the root.
std::optional<Names> walk(const State& s, int drive, std::string_view path) {
  const bool from_root = !path.empty() && is_separator(path.front());
  Names names = from_root ? Names{} : s.directories[drive];
  for (auto& n : split(path)) {
    if (n == ".") continue;
    if (n == "..") {
      if (names.empty()) return std::nullopt;
      names.pop_back();
      continue;
    }
    names.push_back(std::move(n));
  }
  return names;
}

int change_directory_to(std::string_view typed) {
  State& s = state();
  std::string_view path = trim_blanks(typed);
  const bool drive_root = path.size() == 3 && path[1] == ':' && is_separator(path[2]);
  if (path.size() > 1 && is_separator(path.back()) && !drive_root) path.remove_suffix(1);
  if (path.empty()) return kPathNotFound;

  int drive = s.current;
  const bool names_drive = path.size() >= 2 && path[1] == ':';
  if (names_drive) {
    drive = letter_index(path[0]);
    path.remove_prefix(2);
    if (drive < 0 || !s.root(drive)) return kInvalidDrive;
  }
  if (drive < 0) {
    std::string target(path);
    for (auto& c : target) {
      if (c == '\\') c = '/';
    }
    target = storage::resolve_ignoring_case(target);
    if (!is_directory(target) || ::chdir(target.c_str()) != 0) return kPathNotFound;
    return 0;
  }

  // On a drive the path is taken apart by name, so that ".." never climbs above its root.
  const std::string root = *s.root(drive);
  const std::optional<Names> names = walk(s, drive, path);
  if (!names) return kPathNotFound;
  const std::string target = storage::resolve_ignoring_case(join(root, *names, '/'));
  if (!is_directory(target) || ::chdir(target.c_str()) != 0) return kPathNotFound;
  s.directories[drive] = split(std::string_view(target).substr(root == "/" ? 0 : root.size()));
  s.current = drive;
  return 0;
}

}  // namespace

int change_directory(std::string_view path) {
  const int code = change_directory_to(path);
  set_error(code, code == 0 ? std::string() : std::string(path));
  return code;
}

int file_path(std::string_view name, std::string* out) {
  const State& s = state();
  // A name from the root lies on the current drive, as a directory from the root does.
  if (!name.empty() && (name[0] == '\\' || name[0] == '/') && s.current >= 0)
    return file_path(std::string(1, char('A' + s.current)) + ":" + std::string(name), out);
  if (name.size() < 2 || name[1] != ':') {
    *out = std::string(name);
    return 0;
  }
  const int drive = letter_index(name[0]);
  if (drive < 0 || !s.root(drive)) return kInvalidDrive;
  name.remove_prefix(2);
  const std::size_t last = name.find_last_of("\\/");
  const std::size_t file = last == std::string_view::npos ? 0 : last + 1;
  const std::optional<Names> names = walk(s, drive, name.substr(0, file));
  if (!names) return kPathNotFound;
  if (drive == s.current && *names == s.directories[drive]) {
    *out = std::string(name.substr(file));
    return 0;
  }
  *out = join(*s.root(drive), *names, '/');
  if (out->back() != '/') *out += '/';
  *out += name.substr(file);
  return 0;
}

char current_drive() {
  const State& s = state();
  return s.current < 0 ? char(0) : char('A' + s.current);
}

std::string current_directory() {
  const State& s = state();
  if (s.current < 0) return process_directory();
  return join(std::string(1, char('A' + s.current)) + ":\\", s.directories[s.current], '\\');
}

int32_t free_space(int drive) {
  State& s = state();
  std::string directory = ".";
  if (drive != 0) {
    if (drive < 1 || drive > 26) return -1;
    const auto r = s.root(drive - 1);
    if (!r) return -1;
    directory = *r;
  }
  std::optional<uint64_t> bytes;
  if (s.probe) {
    bytes = s.probe(directory);
  } else {
    struct statvfs fs;
    // Space the writing views hold ahead of their stores is given back at close: it is free.
    if (::statvfs(directory.c_str(), &fs) == 0) {
      bytes = uint64_t{fs.f_bavail} * fs.f_frsize + storage::reserved_ahead(directory);
    }
  }
  if (!bytes) return -1;
  constexpr uint64_t kMost = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(*bytes < kMost ? *bytes : kMost);
}

// An empty probe brings back the statvfs figure.
void set_free_space_probe(FreeSpaceProbe probe) { state().probe = std::move(probe); }

}  // namespace tmb::dos
