// Runs a program in a private tmux server at 80 x 25 and lets a test type into it and read
// the screen back, text and colours. Each Tmux has its own server socket and kills it when
// destroyed, so tests may run side by side.
//
//   Tmux t(Tmux::shell_script(program, dir));   // program ends -> "exit=<status>" is shown
//   ASSERT_TRUE(t.wait_for_text("Key test"));
//   t.keys({"C-Enter", "F2"});  t.type("abc");
//   EXPECT_EQ(t.row(3).substr(0, 10), "...");
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tmb::e2e {

bool tmux_available();

// Whether `text` stands on one of the screen's rows.
bool shows(const std::vector<std::string>& rows, std::string_view text);

// Quotes `s` for sh.
std::string shell_quote(std::string_view s);

// One cell as tmux shows it: colours in the terminal's numbering (0-255, -1 default).
struct StyledCell {
  std::string ch;  // UTF-8
  int fore = -1;
  int back = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Parses one line of `capture-pane -e` output into cells.
std::vector<StyledCell> parse_styled_line(std::string_view line);

// A scratch directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The process id that Tmux::writing_pid put in `pid_file`, waiting for it; 0 if none came.
int read_pid(const std::string& pid_file, int timeout_ms = 10000);

class Tmux {
 public:
  using Env = std::vector<std::pair<std::string, std::string>>;

  // Starts `command` (run by sh) in the working directory `cwd` with TERM=tmux-256color,
  // LANG=C.UTF-8 and `env` on top, and a short escape time. `extended_keys` is tmux's option
  // of that name: "always", or "on" to send extended keys only to a program that asks.
  explicit Tmux(const std::string& command, const std::string& cwd = ".", const Env& env = {},
                const std::string& extended_keys = "always");
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // A command that saves the terminal modes to <dir>/before, runs `program_and_arguments`
  // (already quoted), shows "exit=<status>", saves the modes to <dir>/after and stays, so
  // that the screen after the program can be read.
  static std::string shell_script(const std::string& program_and_arguments, const std::string& dir);
  // `program_and_arguments` (already quoted) run by a shell that first writes its own process
  // id to `pid_file` and then becomes the program, so that the id is the program's.
  static std::string writing_pid(const std::string& program_and_arguments,
                                 const std::string& pid_file);

  // tmux key names: "C-Enter", "C-Escape", "F2", "C-PPage", "S-F1", "BTab", "Escape", ...
  void keys(std::initializer_list<std::string_view> names);
  // Literal text, UTF-8.
  void type(std::string_view text);
  void resize(int columns, int rows);

  std::vector<std::string> screen();  // the rows, trailing blanks cut
  std::string row(int n) { return screen().at(static_cast<size_t>(n)); }
  // `width` characters of row `n` from `column` (0-based), blanks included.
  std::string text(int n, int column, int width);
  std::vector<StyledCell> styled_row(int n);
  std::string display(std::string_view format);  // tmux display -p
  // The screen as text, for failure messages.
  std::string dump();

  // Polls the screen until `done` holds; false after `timeout_ms` (a guard against hanging,
  // never a measure of speed).
  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                  int timeout_ms = 10000);
  bool wait_for_text(std::string_view text, int timeout_ms = 10000);
  bool wait_for_text_gone(std::string_view text, int timeout_ms = 10000);

  // Runs tmux with this server's socket; returns its standard output.
  std::string run(const std::vector<std::string>& args, int* status = nullptr);

 private:
  std::string socket_;
};

}  // namespace tmb::e2e
