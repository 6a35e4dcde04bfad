// Where a data file and the files beside it lie, from the declared name or a name variable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tmb::records {

struct FileNames {
  std::string data;               // "FIELDATA.DAT"
  std::vector<std::string> keys;  // "FIELDATA.K01", "FIELDATA.K02", ... in declaration order
  std::string memo;               // "FIELDATA.MEM"
  std::string duplicates;         // "FIELDATA.BLD", written by a rebuild of the keys
};

// Trailing blanks are cut, backslashes become slashes and ".DAT" is added when the last
// component has no extension; the result is relative to the current directory unless it
// starts at the root. A leading drive letter names that drive's current directory, or its root
// when a separator follows (dos::file_path). Returns 0, kInvalidDrive, kPathNotFound or
// kInvalidFileName.
int make_file_names(std::string_view name, std::size_t key_count, FileNames* out);

}  // namespace tmb::records
