#include "field/tmblt.h"
#include "platform/forms/runtime.h"

namespace tmb::field {

// Not offered yet: the menu item only beeps.
void Tmblt::CHANGE_DISK() { forms::sound_tone(); }

}  // namespace tmb::field
