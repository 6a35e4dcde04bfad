#pragma once

#include <string>

namespace tmb::storage {

// The path of an existing file or directory whose components equal those of `path` ignoring
// the case of a-z, taking an exact match first and otherwise the first match in byte order of
// the directory's entries. Components that match nothing are kept as given from there on, so
// that a file about to be created keeps the name it was asked for. Relative paths stay
// relative. "/" is the only separator here; callers translate backslashes first.
std::string resolve_ignoring_case(const std::string& path);

}  // namespace tmb::storage
