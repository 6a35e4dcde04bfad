#include "platform/terminal/curses_terminal.h"

// Without this, curses.h defines macros with common names such as move, which would break
// std::move and the qualified calls below.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/keys/decoder.h"
#include "platform/keys/key_codes.h"
#include "platform/terminal/cell_style.h"

namespace tmb::terminal {
namespace {

constexpr int kInFd = STDIN_FILENO;
constexpr int kOutFd = STDOUT_FILENO;
// Written straight to the terminal, not through curses, so each way of giving the terminal back
// has to send the Off string itself.
constexpr std::string_view kExtendedKeysOn = "\x1b[>4;1m";
constexpr std::string_view kExtendedKeysOff = "\x1b[>4m";
constexpr std::string_view kTooSmall = "Please enlarge the terminal to 80 x 25";

// What a signal handler needs to give the terminal back, prepared while the terminal is taken
// so that the handler only writes bytes and sets the saved modes (both async-signal-safe).
struct Restore {
  // True while the terminal is taken. Whoever swaps it to false does the restoring, so a signal,
  // the exit hook and the destructor cannot do it twice.
  std::atomic<bool> active{false};
  termios saved{};
  char bytes[512] = {};
  size_t length = 0;
};
Restore g_restore;
// Carries resizes from the signal handler to the main loop, where poll can wait on it together
// with the keyboard. Both ends are -1 while no terminal holds them.
int g_resize_pipe[2] = {-1, -1};
std::terminate_handler g_previous_terminate = nullptr;
std::atomic<bool> g_exit_hook{false};

// The ending signals and the crash signals share one handler: restore, then end by the signal.
constexpr int kHandled[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                            SIGABRT, SIGBUS,  SIGFPE, SIGILL,  SIGWINCH};
struct sigaction g_previous_actions[std::size(kHandled)];

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    // A write cut short by a signal is tried again; any other failure gives up, since a signal
    // handler has nobody to report it to.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe; does its work once.
void restore_now() {
  if (!g_restore.active.exchange(false)) return;
  write_all(kOutFd, g_restore.bytes, g_restore.length);
  ::tcsetattr(kInFd, TCSANOW, &g_restore.saved);
}

extern "C" void on_ending_signal(int sig) {
  restore_now();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered when the handler returns: the process ends by this signal
}

// Only leaves a byte in the pipe, because curses must not be called from a handler. The pipe does
// not block: when it is full the byte is dropped, and those already waiting announce the resize
// just as well.
extern "C" void on_resize_signal(int) {
  const int saved_errno = errno;
  const char byte = 'w';
  [[maybe_unused]] const ssize_t ignored = ::write(g_resize_pipe[1], &byte, 1);
  errno = saved_errno;
}

[[noreturn]] void on_terminate() {
  // Restored first, so that whatever the previous handler prints lands on the ordinary screen. The
  // SIGABRT that follows finds nothing left to restore.
  restore_now();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void restore_at_exit() { restore_now(); }

// A terminal description's string, its padding marks ($<5>) removed; empty when absent.
std::string capability(const char* name) {
  const char* s = ::tigetstr(name);
  // tigetstr answers null for an absent string and -1 for a name that is not a string capability.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        // Lands on the '>', which the loop's own step then passes. A "$<" without a '>' is copied
        // as ordinary text.
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

struct NamedKey {
  const char* capability;
  int key;
};

// The keys a terminal description may name, the extended names included.
constexpr NamedKey kDescribedKeys[] = {
    {"kcuu1", keys::kUp},        {"kcud1", keys::kDown},     {"kcub1", keys::kLeft},
    {"kcuf1", keys::kRight},     {"khome", keys::kHome},     {"kend", keys::kEnd},
    {"kich1", keys::kIns},       {"kdch1", keys::kDel},      {"kpp", keys::kPgUp},
    {"knp", keys::kPgDn},        {"kcbt", keys::kShiftTab},  {"kent", keys::kEnter},
    {"kPRV5", keys::kCtrlPgUp},  {"kNXT5", keys::kCtrlPgDn}, {"kLFT5", keys::kCtrlLeft},
    {"kRIT5", keys::kCtrlRight}, {"kHOM5", keys::kCtrlHome}, {"kEND5", keys::kCtrlEnd},
};

using Clock = std::chrono::steady_clock;

int ms_between(Clock::time_point a, Clock::time_point b) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
  // A very long silence is held at INT_MAX milliseconds, about 24 days, instead of wrapping to a
  // negative number.
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

// wanted is what the program last presented and shown what curses was last given; draw closes the
// gap between them. shown counts only while shown_valid is set.
struct CursesTerminal::State {
  SCREEN* screen = nullptr;
  bool utf8 = false;
  int colours = 0;
  // Pair numbers by foreground and background, 0 meaning none allotted yet. Numbering starts at 1
  // because curses keeps pair 0 for its default colours.
  short pairs[16][8] = {};
  short next_pair = 1;
  keys::KeyDecoder decoder{true};
  Clock::time_point last_input = Clock::now();
  screen::Grid wanted{};
  screen::Cursor cursor{};
  screen::Grid shown{};
  bool shown_valid = false;

  bool too_small() const { return ::LINES < screen::kRows || ::COLS < screen::kColumns; }

  short pair_for(int fore, int back) {
    short& p = pairs[fore][back];
    // Pairs are made on first use. When they run out or init_pair fails the entry stays 0, so the
    // cell is drawn in the default colours and the next use tries again.
    if (p == 0 && next_pair < ::COLOR_PAIRS) {
      if (::init_pair(next_pair, static_cast<short>(fore), static_cast<short>(back)) == OK)
        p = next_pair++;
    }
    return p;
  }

  wchar_t displayable(char32_t ch) const {
    auto wc = static_cast<wchar_t>(shown_char(ch, utf8));
    if (wc >= 0x7F) {
      std::mbstate_t state{};
      char buffer[MB_LEN_MAX];
      // A character the locale cannot encode, or one that does not fill exactly one column, would
      // shift the rest of the row, so it becomes a question mark.
      if (std::wcrtomb(buffer, wc, &state) == static_cast<size_t>(-1) || ::wcwidth(wc) != 1)
        wc = L'?';
    }
    return wc;
  }

  void put_cell(int row, int column, const screen::Cell& cell) {
    const CellStyle style = style_of(cell.attr, colours);
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (style.reverse) attrs |= A_REVERSE;
    const short pair = style.fore < 0 ? 0 : pair_for(style.fore, style.back);
    const wchar_t text[2] = {displayable(cell.ch), L'\0'};
    cchar_t cc;
    ::setcchar(&cc, text, attrs, pair, nullptr);
    ::mvwadd_wch(::stdscr, row, column, &cc);
  }

  void draw() {
    for (int r = 0; r < screen::kRows; ++r)
      for (int c = 0; c < screen::kColumns; ++c)
        if (!shown_valid || !(shown[r][c] == wanted[r][c])) put_cell(r, c, wanted[r][c]);
    shown = wanted;
    shown_valid = true;
    if (cursor.visible) {
      ::curs_set(1);
      ::wmove(::stdscr, cursor.row, cursor.column);
    } else {
      ::curs_set(0);
    }
    ::wrefresh(::stdscr);
  }

  void apply_size() {
    winsize ws{};
    if (::ioctl(kOutFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      ::resize_term(ws.ws_row, ws.ws_col);
    ::wclear(::stdscr);
    // The screen has just been cleared, so comparing with shown would leave unchanged cells blank;
    // the next draw has to put every cell.
    shown_valid = false;
  }

  bool take_resize() {
    bool resized = false;
    char buffer[64];
    while (::read(g_resize_pipe[0], buffer, sizeof buffer) > 0) resized = true;
    // The pipe is emptied before the size is asked for, so a burst of signals costs one redraw,
    // and a signal arriving later leaves a new byte for the next call.
    if (resized) apply_size();
    return resized;
  }

  // Waits up to timeout_ms (< 0: for ever) for input or a resize; keeps what was typed.
  void wait_for_input(int timeout_ms) {
    pollfd fds[2] = {{kInFd, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
    // A signal also ends the poll early, with -1. The callers loop and look at the pipe and the
    // clock again, so nothing is lost.
    if (::poll(fds, 2, timeout_ms) <= 0) return;
    // Only the pipe woke us; its bytes are left for take_resize.
    if (fds[0].revents == 0) return;
    char buffer[512];
    const ssize_t n = ::read(kInFd, buffer, sizeof buffer);
    if (n > 0) {
      decoder.feed(std::string_view(buffer, static_cast<size_t>(n)));
      last_input = Clock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ::raise(SIGHUP);  // the terminal has gone away
    }
  }

  // Applies any resize, then holds everything while the terminal is too small. True when the
  // whole screen must be drawn again.
  bool settle_size() {
    bool changed = take_resize();
    while (too_small()) {
      ::werase(::stdscr);
      ::curs_set(0);
      ::mvwaddnstr(::stdscr, 0, 0, kTooSmall.data(),
                   std::min(static_cast<int>(kTooSmall.size()), ::COLS));
      ::wrefresh(::stdscr);
      // Typed keys go into the decoder and wait there. Only take_resize can end this loop, and it
      // clears shown_valid, so the notice is fully painted over by the next draw.
      wait_for_input(-1);
      take_resize();
      changed = true;
    }
    return changed;
  }
};

CursesTerminal::CursesTerminal() {
  if (!::isatty(kInFd) || !::isatty(kOutFd))
    throw std::runtime_error("standard input and output must be a terminal");
  // The pipe is tested too, because after a restore active is already false while the terminal
  // object may still exist.
  if (g_restore.active.load() || g_resize_pipe[0] >= 0)
    throw std::runtime_error("the terminal is already in use");

  auto s = std::make_unique<State>();
  // The locale must be set before the character set is asked for; otherwise the answer describes
  // the plain C locale.
  std::setlocale(LC_CTYPE, "");
  s->utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  s->decoder = keys::KeyDecoder(s->utf8);
  if (::tcgetattr(kInFd, &g_restore.saved) != 0)
    throw std::runtime_error(std::string("cannot read the terminal modes: ") +
                             std::strerror(errno));
  if (::pipe2(g_resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));

  // Installed before the screen is set up, so that the library leaves these signals to us.
  for (size_t i = 0; i < std::size(kHandled); ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = kHandled[i] == SIGWINCH ? on_resize_signal : on_ending_signal;
    // SA_RESTART lets most calls interrupted by a resize carry on. poll returns all the same, and
    // the byte in the pipe is found on the next turn.
    action.sa_flags = kHandled[i] == SIGWINCH ? SA_RESTART : 0;
    ::sigaction(kHandled[i], &action, &g_previous_actions[i]);
  }

  write_all(kOutFd, kExtendedKeysOn.data(), kExtendedKeysOn.size());
  s->screen = ::newterm(nullptr, stdout, stdin);
  if (s->screen == nullptr) {
    // No object will exist to run the destructor, so everything done so far is undone here, and
    // the pipe goes back to -1 so that another attempt is possible.
    for (size_t i = 0; i < std::size(kHandled); ++i)
      ::sigaction(kHandled[i], &g_previous_actions[i], nullptr);
    ::close(g_resize_pipe[0]);
    ::close(g_resize_pipe[1]);
    g_resize_pipe[0] = g_resize_pipe[1] = -1;
    write_all(kOutFd, kExtendedKeysOff.data(), kExtendedKeysOff.size());
    throw std::runtime_error("unknown terminal type");
  }
  ::raw();
  ::nonl();
  ::noecho();
  ::typeahead(-1);
  ::use_extended_names(TRUE);
  // colours stays 0 if either call fails, and style_of then falls back on bold and reverse.
  // start_color must also come before any init_pair.
  if (::has_colors() && ::start_color() == OK) s->colours = ::COLORS;

  for (const NamedKey& k : kDescribedKeys) s->decoder.add_sequence(capability(k.capability), k.key);
  for (int n = 1; n <= 24; ++n) {
    const std::string name = "kf" + std::to_string(n);
    // Descriptions count shifted function keys on from 12: kf13 is Shift-F1 and kf24 is kShiftF1 +
    // 11.
    s->decoder.add_sequence(capability(name.c_str()),
                            n <= 12 ? keys::kF(n) : keys::kShiftF1 + n - 13);
  }

  // Built now because looking capabilities up is not allowed in a signal handler. It ends extended
  // keys, resets attributes, shows the cursor and leaves the alternate screen, or starts a new
  // line where there is none.
  std::string restore(kExtendedKeysOff);
  restore += capability("sgr0");
  restore += capability("cnorm");
  const std::string leave = capability("rmcup");
  restore += leave.empty() ? "\r\n" : leave;
  g_restore.length = std::min(restore.size(), sizeof g_restore.bytes);
  std::memcpy(g_restore.bytes, restore.data(), g_restore.length);
  // Set only after the modes, bytes and length are complete, since a signal may use them from this
  // moment on.
  g_restore.active.store(true);
  g_previous_terminate = std::set_terminate(on_terminate);
  // atexit hooks cannot be withdrawn, so one is registered per process; it does nothing when no
  // terminal is active.
  if (!g_exit_hook.exchange(true)) std::atexit(restore_at_exit);

  s->apply_size();
  state_ = std::move(s);
}

CursesTerminal::~CursesTerminal() {
  // When a signal, exit or terminate has already restored the terminal, endwin must not write to
  // it again.
  if (g_restore.active.exchange(false)) {
    ::endwin();
    write_all(kOutFd, kExtendedKeysOff.data(), kExtendedKeysOff.size());
    ::tcsetattr(kInFd, TCSANOW, &g_restore.saved);
  }
  ::delscreen(state_->screen);
  std::set_terminate(g_previous_terminate);
  for (size_t i = 0; i < std::size(kHandled); ++i)
    ::sigaction(kHandled[i], &g_previous_actions[i], nullptr);
  ::close(g_resize_pipe[0]);
  ::close(g_resize_pipe[1]);
  // Closed only after the old SIGWINCH action is back, so the resize handler cannot write to a
  // closed descriptor. The -1 lets a new terminal be constructed.
  g_resize_pipe[0] = g_resize_pipe[1] = -1;
}

void CursesTerminal::present(const screen::Grid& grid, const screen::Cursor& cursor) {
  State& s = *state_;
  s.wanted = grid;
  s.cursor = cursor;
  s.settle_size();
  s.draw();
}

int CursesTerminal::read_key(int timeout_ms) {
  State& s = *state_;
  const Clock::time_point start = Clock::now();
  for (;;) {
    if (s.settle_size()) s.draw();
    Clock::time_point now = Clock::now();
    int quiet = ms_between(s.last_input, now);
    if (s.decoder.pending() && quiet >= s.decoder.settle_ms()) {
      // The rest may have come while this process was not running: take it in before the
      // quiet settles what waits, so that the tail of a key is never read as typed text.
      s.wait_for_input(0);
      now = Clock::now();
      quiet = ms_between(s.last_input, now);
    }
    const int key = s.decoder.next(quiet);
    if (key != keys::kNone) return key;
    int wait = s.decoder.pending() ? std::max(1, s.decoder.settle_ms() - quiet) : -1;
    if (timeout_ms >= 0) {
      const int left = timeout_ms - ms_between(start, now);
      if (left <= 0) {
        // One last look, so that keys already typed are not reported missing.
        pollfd fd{kInFd, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return keys::kNone;
        s.wait_for_input(0);
        const int late = s.decoder.next(ms_between(s.last_input, Clock::now()));
        if (late != keys::kNone || !s.decoder.pending()) return late;
        return keys::kNone;
      }
      wait = wait < 0 ? left : std::min(wait, left);
    }
    s.wait_for_input(wait);
  }
}

void CursesTerminal::beep() { ::beep(); }

}  // namespace tmb::terminal
