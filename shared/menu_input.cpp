#include "shared/menu_input.h"

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"

namespace tmb::shared {

using namespace forms;

int take_menu_choice() {
  alert_keys();
  alert_keys(keys::kCtrlEsc);
  alert_keys(keys::kCtrlEnter);
  accept_screen_fields();
  if (key_code() == keys::kCtrlEsc) return kMenuLeft;
  if (key_code() == keys::kCtrlEnter) {
    update_fields();
    select_field();
  }
  return chosen_entry();
}

}  // namespace tmb::shared
