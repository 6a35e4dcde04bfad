#include "platform/help/help.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/storage/resolve.h"
#include "platform/text/fixed.h"

namespace tmb::help {

namespace {

bool is_regular_file(const std::string& path) {
  // With an error code the check returns false for a missing or unreachable path and does not
  // throw.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// An empty dir means the name is tried relative to the working directory.
std::optional<std::string> in_directory(const std::string& dir, std::string_view name) {
  std::string path = dir.empty() ? std::string(name) : dir + "/" + std::string(name);
  path = storage::resolve_ignoring_case(path);
  if (is_regular_file(path)) return path;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> find_help_file(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // A name with a slash is tried as given and never searched for. Other names are looked up in the
  // working directory, then along PATH, then beside the running program; the first regular file
  // wins.
  if (name.find('/') != std::string_view::npos) {
    const std::string path = storage::resolve_ignoring_case(std::string(name));
    if (is_regular_file(path)) return path;
    return std::nullopt;
  }
  if (auto p = in_directory("", name)) return p;
  if (const char* path_env = std::getenv("PATH")) {
    std::string_view rest(path_env);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string dir(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
      // An empty PATH entry would repeat the working directory, already tried above.
      if (dir.empty()) continue;
      if (auto p = in_directory(dir, name)) return p;
    }
  }
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto p = in_directory(exe.parent_path().string(), name)) return p;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> parse_topic(std::string_view file_text,
                                                    std::string_view id) {
  std::vector<std::string> lines;
  bool in_topic = false;
  bool found = false;
  std::size_t start = 0;
  while (start <= file_text.size()) {
    std::size_t end = file_text.find('\n', start);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view t = trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      if (in_topic) break;
      if (upper(trim(t.substr(1, t.size() - 2))) == upper(trim(id))) {
        in_topic = true;
        found = true;
      }
      continue;
    }
    if (in_topic) {
      std::string out;
      for (char c : line) out += c == '\t' ? ' ' : c;
      lines.push_back(out);
    }
    if (end == file_text.size()) break;
  }
  if (!found) return std::nullopt;
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  return lines;
}

Topic load_topic(std::string_view file_name, std::string_view id) {
  Topic t;
  const auto path = find_help_file(file_name);
  // The result keeps Topic's default value when the file is not found or cannot be opened.
  if (!path) return t;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return t;
  std::ostringstream text;
  text << in.rdbuf();
  auto lines = parse_topic(text.str(), id);
  if (!lines) {
    t.result = Lookup::kNoTopic;
    return t;
  }
  t.result = Lookup::kFound;
  t.lines = std::move(*lines);
  return t;
}

}  // namespace tmb::help
