// A small program on the real terminal for the end-to-end tests: a box, colour samples and the
// name of every key decoded. F10 ends it normally; F9 throws an exception nobody catches, F8
// aborts and F7 crashes, to try each way out.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/keys/key_codes.h"
#include "platform/keys/key_names.h"
#include "platform/screen/cell.h"
#include "platform/terminal/curses_terminal.h"

namespace {

using tmb::screen::Grid;

// Rows 5 to 19 inclusive give 15 history rows of 76 columns, just above the rule on row 20.
constexpr int kHistoryTop = 5;
constexpr int kHistoryBottom = 19;
constexpr int kInnerWidth = 76;

// Text running past the right edge is cut, not wrapped. The row is used as given, so the caller
// must keep it inside the grid.
void put(Grid& g, int row, int column, std::u32string_view text, uint8_t attr) {
  for (char32_t ch : text) {
    if (column >= tmb::screen::kColumns) break;
    g[row][column++] = {ch, attr};
  }
}

// Key names are UTF-8; the characters they hold are all below U+0100.
void put(Grid& g, int row, int column, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && column < tmb::screen::kColumns; ++i) {
    char32_t ch = static_cast<unsigned char>(text[i]);
    // A lead byte C2 or C3 takes the next byte with it, so both fill one cell: C3 84 gives 3 * 64
    // + 4 = C4 hex, the letter Ä.
    if ((ch == 0xC2 || ch == 0xC3) && i + 1 < text.size())
      ch = ((ch & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
    g[row][column++] = {ch, attr};
  }
}

void frame(Grid& g, uint8_t attr) {
  const std::u32string line(78, U'═');
  const std::u32string rule(78, U'─');
  put(g, 0, 0, U"╔" + line + U"╗", attr);
  put(g, 24, 0, U"╚" + line + U"╝", attr);
  for (int r = 1; r < 24; ++r) {
    put(g, r, 0, U"║", attr);
    put(g, r, 79, U"║", attr);
  }
  // These rules come after the side bars because their end pieces replace the bars on rows 2 and
  // 20.
  put(g, 2, 0, U"╟" + rule + U"╢", attr);
  put(g, 20, 0, U"╟" + rule + U"╢", attr);
}

void draw(Grid& g, const std::string& last, const std::string& history, int count) {
  using namespace tmb::screen;
  // Starting from an empty grid keeps the tail of a longer key name from showing behind a shorter
  // one.
  g = Grid{};
  const uint8_t plain = attribute(kLightGrey, kBlack);
  frame(g, attribute(kYellow, kBlue));
  put(g, 1, 2, "Key test", attribute(kWhite, kBlack));
  put(g, 1, 60, "F10 ends", plain);
  put(g, 3, 2, "Last: " + last, plain);
  put(g, 3, 50, "Keys: " + std::to_string(count), plain);
  // The newest names, wrapped in the history area.
  const size_t room = static_cast<size_t>(kInnerWidth) * (kHistoryBottom - kHistoryTop + 1);
  // Only the newest 15 * 76 = 1140 bytes are shown; a history of 1200 loses its first 60 here,
  // while the caller's string stays whole.
  const std::string shown = history.size() > room ? history.substr(history.size() - room) : history;
  for (size_t i = 0; i * kInnerWidth < shown.size(); ++i)
    put(g, kHistoryTop + static_cast<int>(i), 2, shown.substr(i * kInnerWidth, kInnerWidth), plain);
  put(g, 21, 2, "Fore:", plain);
  // Colour 0 gets a light grey background, since black on black could not be seen.
  for (int n = 0; n < 16; ++n)
    put(g, 21, 8 + n, std::string(1, "0123456789ABCDEF"[n]),
        attribute(n, n == 0 ? kLightGrey : kBlack));
  put(g, 22, 2, "Back:", plain);
  for (int n = 0; n < 8; ++n)
    put(g, 22, 8 + n, std::string(1, static_cast<char>('0' + n)), attribute(kWhite, n));
  put(g, 23, 2, "BLINK", attribute(kLightRed, kBlack, true));
}

}  // namespace

int main(int argc, char** argv) {
  // The process number is written before the terminal is set up. The temporary stream closes at
  // the end of its statement, so the file is complete by then.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--pid-file") == 0) std::ofstream(argv[i + 1]) << ::getpid() << '\n';

  tmb::terminal::CursesTerminal terminal;
  Grid grid;
  std::string last = "None";
  std::string history;
  int count = 0;
  for (;;) {
    draw(grid, last, history, count);
    // The name starts at column 8, after "Last: " at column 2; with "None" the cursor stands at
    // column 12.
    terminal.present(grid, {3, 8 + static_cast<int>(last.size()), true});
    const int key = terminal.read_key(-1);
    switch (key) {
      case tmb::keys::kF(10):
        // Returning destroys the terminal object; the abort below ends the process without running
        // destructors.
        return 0;
      case tmb::keys::kF(9):
        throw std::runtime_error("demo: an exception nobody catches");
      case tmb::keys::kF(8):
        std::abort();
      case tmb::keys::kF(7):
        std::raise(SIGSEGV);
        break;
      // After the beep F6 is still named, added to the history and counted like an ordinary key.
      case tmb::keys::kF(6):
        terminal.beep();
        break;
      default:
        break;
    }
    last = tmb::keys::key_name(key);
    history += (history.empty() ? "" : " ") + last;
    ++count;
  }
}
