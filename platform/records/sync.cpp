/*
 * Defines a hook with an empty body; calls return at once.
 */
#include "platform/records/sync.h"

namespace tmb::records {

void sync_written_files() {}

}  // namespace tmb::records
