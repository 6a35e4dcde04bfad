// Help files. A help file is plain text made of topics:
//
//   [MAIN_MNU]
//   Move the highlight with the arrow keys and press Enter ...
//   [SEL_HELP]
//   ...
//
// A line holding only an id in square brackets starts the topic of that id (ids compare
// ignoring case); the lines that follow, up to the next such line, are its text, shown as
// they stand (tabs as blanks, trailing blank lines dropped). Lines before the first topic
// are a comment. The file is sought when help is asked for: in the current directory, then
// in each directory of PATH, then beside the running executable; names match ignoring case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tmb::help {

enum class Lookup { kFound, kNoFile, kNoTopic };

struct Topic {
  Lookup result = Lookup::kNoFile;
  std::vector<std::string> lines;
};

// The path of the help file called `name`, or nothing when it is nowhere to be found.
std::optional<std::string> find_help_file(std::string_view name);

// The topic `id` in the text of a help file; nothing when the file has no such topic.
std::optional<std::vector<std::string>> parse_topic(std::string_view file_text,
                                                    std::string_view id);

// Finds the file, reads it and takes the topic out of it.
Topic load_topic(std::string_view file_name, std::string_view id);

}  // namespace tmb::help
