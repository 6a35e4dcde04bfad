#include "shared/start_up.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

void Tmbxfer::PRE_OPEN() {
  shared::open_at_start(TMBPRO, {.create_when_missing = true, .rebuild = kMasterRebuild});
}

}  // namespace tmb::transfer
