// The pieces both programs open their files with at start: the centred row-25 line about
// work in hand, the opening of one file with its answers to the errors it may meet, and the
// key rebuild with its notice.
//
//   shared::open_at_start(FIELDATA, {.create_when_missing = true});       // error 2: create
//   shared::open_at_start(TMBPRO, {.create_when_missing = true,
//                                  .rebuild = kRebuildColours});         // 46 too: rebuild
#pragma once

#include <optional>
#include <string_view>

#include "platform/records/file.h"
#include "platform/screen/display.h"

namespace tmb::shared {

// Writes `text` centred on the display's row `row` ((80 - length + 1) div 2 blanks before it,
// the rest of the row blank), whatever window is in front, in the colours now in force, and
// shows it at once.
void show_centred_row(int row, std::string_view text);

// The colour settings of a key rebuild: the one its notice shows in, and the one left in
// force afterwards (later windows then show in it instead of their own colours).
struct RebuildColours {
  screen::Colours during;
  screen::Colours after;
};

// BUILD under the notice "REBUILDING KEY FILES FOR " and the file's declared name on row 25;
// row 25 is blank afterwards. The error code afterwards is the rebuild's.
void rebuild_keys(records::File& file, const RebuildColours& colours);

// How the opening at start answers a file's errors; an error without an answer here shows
// the halt box.
struct OpenAnswers {
  bool create_when_missing = false;            // error 2: the file is created, left open
  std::optional<RebuildColours> rebuild = {};  // error 46: the keys are rebuilt
};

// Shows "OPENING FILE: " and the file's declared name on row 25 (it stays there) and opens
// the file. An error the answers do not cover shows the halt box with the name, ": " and the
// error text, again after every Enter: only ending the program from the halt box leaves.
// What the creation or the rebuild reports is not tested.
void open_at_start(records::File& file, const OpenAnswers& answers);

}  // namespace tmb::shared
