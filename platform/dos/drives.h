// The current drive and directory, and the free space of a drive, on a system without drive
// letters: a drive letter names a directory through the drive table, and each drive keeps its
// own current directory as the programs expect of a disk drive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status/status.h"

namespace tmb::dos {

class DriveTable {
 public:
  // TMB_DRIVE_A ... TMB_DRIVE_Z; a letter whose variable is unset or empty has no drive.
  static DriveTable from_environment();

  // An empty directory removes the drive. `letter` in either case; others are ignored.
  void set(char letter, std::string directory);
  // nullptr when the letter names no drive.
  const std::string* directory(char letter) const;

 private:
  std::array<std::string, 26> directories_;
};

// Puts `table` in force and starts afresh: the current drive becomes the one whose directory
// holds the process's current directory (the deepest such directory; none when no drive holds
// it), and every other drive's current directory is its root. Until this is called the table
// comes from the environment, read once on first use.
void set_drive_table(DriveTable table);

// Makes `path` the current directory, and with a drive letter ("A:", "A:\X", "A:X") that drive
// the current drive. Blanks around the path are dropped, and one final backslash unless the
// path is a root ("\" or "A:\"). "\" and "/" both separate directories; a path from "\" starts
// at the current drive's root, or at "/" with no current drive; each name is matched ignoring
// case, an exact match first. Returns 0, kInvalidDrive when the letter names no existing
// directory, or kPathNotFound, and leaves the code for error_code(); on failure nothing else
// changes.
int change_directory(std::string_view path);

// Where a file name that starts with a drive letter lies: "A:F.DAT" in drive A's current
// directory, "A:\D\F.DAT" below its root, with "/" between the names; a name from "\" below
// the current drive's root; a name in the current directory comes back without directory, any
// other name without a drive letter as it is. The last name is kept as given. Returns 0,
// kInvalidDrive, or kPathNotFound for a ".." above the root.
int file_path(std::string_view name, std::string* out);

// 'A' ... 'Z', or 0 with no current drive.
char current_drive();
// "A:\DATA" on a drive (names as they are on disk), else the process's current directory.
std::string current_directory();

// Free bytes available to the user on the file system of the current directory (drive 0) or
// of drive n's directory (1 = A ... 26 = Z). 2^31 bytes or more report 2^31 - 1 so that a big
// disk never looks full; a drive that is not in the table, or cannot be measured, gives -1.
int32_t free_space(int drive);

// Replaces the measurement of the file system holding `directory` (nullopt: it cannot be
// measured). An empty function restores the real one.
using FreeSpaceProbe = std::function<std::optional<uint64_t>(const std::string& directory)>;
void set_free_space_probe(FreeSpaceProbe probe);

}  // namespace tmb::dos
