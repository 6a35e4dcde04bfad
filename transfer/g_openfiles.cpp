#include "shared/start_up.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

// The data disk's files must be there: they are never created, nor their keys rebuilt.
void Tmbxfer::G_OPENFILES() {
  shared::open_at_start(FIELDATA, {});
  shared::open_at_start(LOC_DAT, {});
  open_set_files();
}

void Tmbxfer::open_set_files() {
  for (records::File* file : {&CEMTDATA, &CEM_LOC, &REMDEX}) {
    shared::open_at_start(*file, {.create_when_missing = true, .rebuild = kMasterRebuild});
  }
}

}  // namespace tmb::transfer
