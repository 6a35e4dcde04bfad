// What the tests of a whole program share, whichever program it is: a scripted terminal that
// keeps the screen at every key wait, reading text and colours off a kept screen, a scratch
// tree of drives to start the program in, and running a procedure until it returns, the
// program ends or the keys run out.
//
//   <root>/start   the directory the program starts in (no drive holds it)
//   <root>/a       drive A, with the subdirectory "data"
//   <root>/b       drive B
//
// The process's directory and the drive table are given back when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/session.h"

namespace tmb::testing_support {

namespace fs = std::filesystem;

// Keeps the screen as it stood each time the program waited for a key.
class RecordingTerminal : public terminal::ScriptedTerminal {
 public:
  int read_key(int timeout_ms) override {
    if (timeout_ms < 0) shots_.push_back(grid());
    return ScriptedTerminal::read_key(timeout_ms);
  }
  const std::vector<screen::Grid>& shots() const { return shots_; }

 private:
  std::vector<screen::Grid> shots_;
};

// Row text of a kept screen, UTF-8; rows and columns from 1.
inline std::string text_of(const screen::Grid& g, int row, int column, int width) {
  terminal::ScriptedTerminal reader;
  reader.present(g, screen::Cursor{});
  return reader.text_at(row, column, width);
}
inline std::string row_of(const screen::Grid& g, int row) {
  return text_of(g, row, 1, screen::kColumns);
}
inline uint8_t attr_of(const screen::Grid& g, int row, int column) {
  return g[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)].attr;
}

class ScratchTree {
 public:
  ScratchTree() {
    char buf[PATH_MAX];
    saved_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    char pattern[] = "/tmp/tmb-program-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = fs::canonical(pattern).string();
    for (const char* d : {"start", "a/data", "b"}) fs::create_directories(root_ + "/" + d);
    dos::DriveTable table;
    table.set('A', root_ + "/a");
    table.set('B', root_ + "/b");
    if (::chdir((root_ + "/start").c_str()) != 0) throw std::runtime_error("chdir failed");
    dos::set_drive_table(table);
  }
  ~ScratchTree() {
    if (::chdir(saved_.c_str()) != 0) std::abort();
    dos::set_drive_table(dos::DriveTable{});
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // The process's directory below the root ("/a/data"), or the whole path outside it.
  std::string here() const {
    char buf[PATH_MAX];
    const std::string p = ::getcwd(buf, sizeof buf) ? buf : "";
    return p.rfind(root_, 0) == 0 ? p.substr(root_.size()) : p;
  }
  // The names in a directory of the tree, sorted.
  std::vector<std::string> files(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path(relative)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string saved_, root_;
};

// The data disk's two files, as the field program writes them and the transfer reads them.
inline const std::vector<std::string> kBothFiles = {
    "FIELDATA.DAT", "FIELDATA.K01", "FIELDATA.K02", "FIELDATA.MEM",
    "LOC_DAT.DAT",  "LOC_DAT.K01",  "LOC_DAT.MEM",
};

enum class End { kReturned, kProgramEnded, kKeysRanOut };

inline std::ostream& operator<<(std::ostream& os, End e) {
  switch (e) {
    case End::kReturned:
      return os << "returned";
    case End::kProgramEnded:
      return os << "program ended";
    case End::kKeysRanOut:
      return os << "keys ran out";
  }
  return os << "?";
}

// Runs `procedure` on `term` until it returns, the program ends or the keys run out.
inline End run_on(terminal::ScriptedTerminal& term, const std::function<void()>& procedure) {
  End end = End::kReturned;
  const auto r = term.run([&] {
    try {
      procedure();
    } catch (const forms::ProgramEnd&) {
      end = End::kProgramEnded;
    }
  });
  return r == terminal::ScriptedTerminal::RunEnd::kKeysRanOut ? End::kKeysRanOut : end;
}

// A whole program in a scratch tree on a recording terminal, for procedure tests.
template <class Program, class Term = RecordingTerminal>
class ProgramTest : public ::testing::Test {
 protected:
  // Members go in this order so that the program closes its files before the tree goes.
  ScratchTree tree;
  Term term;
  shared::ProgramSession session{term};
  Program program;

  End run(const std::function<void()>& procedure) { return run_on(term, procedure); }

  // The screen when the last key was read, or when the keys ran out.
  const screen::Grid& last_shot() const { return term.shots().back(); }
  std::string keys() const { return "keys: " + term.keys_read(); }
};

}  // namespace tmb::testing_support
