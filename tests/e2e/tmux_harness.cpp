#include "tests/e2e/tmux_harness.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tmb::e2e {

std::string shell_quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

namespace {

// The status is the raw value from pclose, not an exit code, so compare it with 0 and nothing
// else. A command that fails does not throw; failing to open the pipe does.
std::string run_command(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run: " + command);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = ::pclose(p);
  if (status != nullptr) *status = rc;
  return out;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> rows;
  size_t start = 0;
  // Empty rows in the middle are kept, so an index is still a screen row; a newline at the end
  // adds no extra row.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
    start = end + 1;
  }
  return rows;
}

void apply_sgr(StyledCell& style, std::string_view params) {
  std::vector<int> n;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      n.push_back(value);
      value = 0;
      any = false;
    }
  }
  if (any || n.empty() || params.back() == ';') n.push_back(value);
  for (size_t i = 0; i < n.size(); ++i) {
    const int p = n[i];
    switch (p) {
      case 0:
        style = StyledCell{};
        continue;
      case 1:
        style.bold = true;
        continue;
      case 5:
        style.blink = true;
        continue;
      case 7:
        style.reverse = true;
        continue;
      case 22:
        style.bold = false;
        continue;
      case 25:
        style.blink = false;
        continue;
      case 27:
        style.reverse = false;
        continue;
      case 39:
        style.fore = -1;
        continue;
      case 49:
        style.back = -1;
        continue;
      default:
        break;
    }
    if (p >= 30 && p <= 37) {
      style.fore = p - 30;
    } else if (p >= 40 && p <= 47) {
      style.back = p - 40;
    } else if (p >= 90 && p <= 97) {
      style.fore = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      style.back = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
      (p == 38 ? style.fore : style.back) = n[i + 2];
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2) {
      i += 4;  // direct colour: not used here
    }
  }
}

// Together with the process id this gives each server its own socket name, so tests running side
// by side do not share one.
std::atomic<int> g_servers{0};

}  // namespace

bool tmux_available() {
  int status = 0;
  run_command("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

std::vector<StyledCell> parse_styled_line(std::string_view line) {
  std::vector<StyledCell> cells;
  StyledCell style;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      // A control sequence ends at the first byte from 0x40 to 0x7E. One that is cut off runs to
      // the end of the line, which also ends the loop.
      size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      if (end < line.size() && line[end] == 'm') apply_sgr(style, line.substr(i + 2, end - i - 2));
      i = end + 1;
      continue;
    }
    if (line[i] == '\x1b') {  // other escapes (character sets): skip the next byte
      i += 2;
      continue;
    }
    const auto lead = static_cast<unsigned char>(line[i]);
    // The lead byte tells the UTF-8 length: C3 starts two bytes, E2 three. One character makes one
    // cell, so an index is a column as long as characters are one column wide.
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    StyledCell cell = style;
    cell.ch = std::string(line.substr(i, length));
    cells.push_back(cell);
    i += length;
  }
  return cells;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tmb-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so the string must be writable and is
  // the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Tmux::Tmux(const std::string& command, const std::string& cwd, const Env& env,
           const std::string& extended_keys)
    : socket_("tmb-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(g_servers++)) {
  std::string inner = "env TERM=tmux-256color LANG=C.UTF-8";
  // Added after the defaults, so a caller's LANG replaces the one above.
  for (const auto& [name, value] : env) inner += " " + shell_quote(name + "=" + value);
  inner += " sh -c " + shell_quote(command);
  int status = 0;
  // The empty configuration keeps the user's tmux settings out. The options come before
  // new-session in the same command, so the program starts with them in force.
  run({"-f",
       "/dev/null",
       "start-server",
       ";",
       "set-option",
       "-g",
       "extended-keys",
       extended_keys,
       ";",
       "set-option",
       "-g",
       "escape-time",
       "10",
       ";",
       "set-option",
       "-g",
       "default-terminal",
       "tmux-256color",
       ";",
       "new-session",
       "-d",
       "-x",
       "80",
       "-y",
       "25",
       "-c",
       cwd,
       "-s",
       "main",
       inner},
      &status);
  if (status != 0) throw std::runtime_error("tmux would not start: " + inner);
}

Tmux::~Tmux() { run({"kill-server"}); }

std::string Tmux::shell_script(const std::string& program_and_arguments, const std::string& dir) {
  const std::string d = shell_quote(dir);
  // The status must be printed straight after the program, before another command replaces it. The
  // sleep keeps the pane open, so the screen can still be read after the program's end.
  return "stty -g > " + d + "/before; " + program_and_arguments + "; echo \"exit=$?\"; stty -g > " +
         d + "/after; exec sleep 600";
}

std::string Tmux::writing_pid(const std::string& program_and_arguments,
                              const std::string& pid_file) {
  return "sh -c " +
         shell_quote("echo $$ > " + shell_quote(pid_file) + "; exec " + program_and_arguments);
}

int read_pid(const std::string& pid_file, int timeout_ms) {
  for (int waited = 0;; waited += 20) {
    std::ifstream in(pid_file);
    int pid = 0;
    if (in >> pid && pid > 0) return pid;
    if (waited >= timeout_ms) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Tmux::run(const std::vector<std::string>& args, int* status) {
  std::string command = "tmux -L " + shell_quote(socket_);
  // A lone semicolon reaches tmux as its separator between commands; the shell must not end the
  // command there.
  for (const std::string& a : args)
    command += " " + (a == ";" ? std::string("\\;") : shell_quote(a));
  // Error messages are dropped, so a failed tmux command shows up in the status alone, which most
  // callers here do not ask for.
  return run_command(command + " 2>/dev/null", status);
}

void Tmux::keys(std::initializer_list<std::string_view> names) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  for (std::string_view n : names) args.emplace_back(n);
  run(args);
}

void Tmux::type(std::string_view text) {
  // With -l the text is sent as it stands: "Enter" types five letters here, but presses the key in
  // keys().
  run({"send-keys", "-t", "main", "-l", std::string(text)});
}

void Tmux::resize(int columns, int rows) {
  run({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> Tmux::screen() {
  return split_lines(run({"capture-pane", "-p", "-t", "main"}));
}

std::string Tmux::text(int n, int column, int width) {
  const std::vector<StyledCell> cells = parse_styled_line(row(n));
  std::string out;
  // Columns past the end of the row count as blanks, because tmux leaves them out of the capture.
  for (int c = column; c < column + width; ++c)
    out += c < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(c)].ch : " ";
  return out;
}

std::vector<StyledCell> Tmux::styled_row(int n) {
  const std::string r = std::to_string(n);
  // Start and end are the same row, counted from 0, and -e keeps the colour codes.
  std::string line = run({"capture-pane", "-p", "-e", "-t", "main", "-S", r, "-E", r});
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return parse_styled_line(line);
}

std::string Tmux::display(std::string_view format) {
  std::string out = run({"display-message", "-p", "-t", "main", std::string(format)});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Tmux::dump() {
  std::string out;
  for (const std::string& line : screen()) out += "|" + line + "\n";
  return out;
}

bool Tmux::wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                      int timeout_ms) {
  // The screen is checked before the time, so a timeout of 0 looks exactly once. Only the sleeps
  // are counted, so the real wait is somewhat longer than timeout_ms.
  for (int waited = 0;; waited += 20) {
    if (done(screen())) return true;
    if (waited >= timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool shows(const std::vector<std::string>& rows, std::string_view text) {
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

bool Tmux::wait_for_text(std::string_view text, int timeout_ms) {
  return wait_until([&](const std::vector<std::string>& rows) { return shows(rows, text); },
                    timeout_ms);
}

bool Tmux::wait_for_text_gone(std::string_view text, int timeout_ms) {
  return wait_until([&](const std::vector<std::string>& rows) { return !shows(rows, text); },
                    timeout_ms);
}

}  // namespace tmb::e2e
