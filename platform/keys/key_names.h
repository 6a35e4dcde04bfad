// Readable names of key codes, for test failure messages, scripted key queues and the demo.
// The names follow the usual terminal-multiplexer spelling: "C-Enter", "S-Tab", "PgDn", "F1".
#pragma once

#include <string>
#include <string_view>

namespace tmb::keys {

// A printable key is its character (UTF-8 for codes 160-255), " " is "Space"; control
// characters are "C-A" .. "C-Z"; a code without a name is "key <n>".
std::string key_name(int key);

// The code of a name that key_name gives (single printable characters included); kNone when
// the name is unknown.
int key_from_name(std::string_view name);

}  // namespace tmb::keys
