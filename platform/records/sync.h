#pragma once

namespace tmb::records {

// Makes durable everything written to any open file since the last sync. The platform calls
// it before it waits for a key, so that what a form wrote is on disk before the user types
// on; bulk runs never sync per record. Failures are not reported here: the next operation on
// the file reports them.
void sync_written_files();

}  // namespace tmb::records
