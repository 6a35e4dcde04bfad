#include "field/tmblt.h"
#include "platform/forms/runtime.h"

namespace tmb::field {

// Not offered yet: the menu item only beeps.
void Tmblt::SEL_BY_NAME() { forms::sound_tone(); }

}  // namespace tmb::field
