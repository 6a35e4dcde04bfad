#pragma once

#include <string>

namespace tmb::storage {

// The path of an existing file or directory whose components equal those of `path` ignoring
// the case of letters, taking an exact match first and otherwise the first match in byte order
// of the directory's entries. Components that match nothing are kept as given from there on, so
// that a file about to be created keeps the name it was asked for. Relative paths stay
// relative. "/" is the only separator here; callers translate backslashes first.
//
// Names are compared as characters: a name that is valid UTF-8 (as the system's names are) is
// read as UTF-8, any other as Latin-1, the character set of the fields a typed path comes from.
// Letters of that set are matched ignoring case (a-z and the accented letters), so "DÄTÄ"
// typed in a field finds the directory "dätä" on disk.
std::string resolve_ignoring_case(const std::string& path);

}  // namespace tmb::storage
