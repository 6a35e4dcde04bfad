#include "shared/program.h"

namespace tmb::shared {

void Program::SET_MEM_MSG() {
  switch (ACTION) {
    case action::kAdd:
      MESSAGE = "Record will be Added";
      break;
    case action::kChange:
      MESSAGE = "Record will be Changed";
      break;
    case action::kDelete:
      MESSAGE = "Press Enter to Delete";
      break;
    default:
      break;
  }
}

}  // namespace tmb::shared
