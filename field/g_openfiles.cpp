#include "field/tmblt.h"
#include "shared/start_up.h"

namespace tmb::field {

// A missing key file at start is an error like any other; only a change of disk rebuilds.
void Tmblt::G_OPENFILES() {
  shared::open_at_start(FIELDATA, {.create_when_missing = true});
  shared::open_at_start(LOC_DAT, {.create_when_missing = true});
}

}  // namespace tmb::field
