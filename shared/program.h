// What every program object has, whichever program it runs: the globals `ACTION` and
// `MESSAGE`, the program's `SET_MEM_MSG`, and the view of them that it lends to the form and
// list machinery. A program object derives from Program:
//
//   class Tmbxfer : public shared::Program { ... };
//   shared::run_form(form_program(), {...});
//   shared::ScrollingList(form_program(), std::move(member), vars).run(screen);
#pragma once

#include <cstdint>
#include <functional>

#include "platform/text/fixed.h"

namespace tmb::shared {

// The request codes that `ACTION` carries from a caller to a form or list.
namespace action {
enum Code : int16_t {
  kNone = 0,
  kAdd = 1,
  kChange = 2,
  kDelete = 3,
  kPick = 4,     // a list picks a record and returns 0 when one was picked
  kAddMany = 5,  // an adding form adds one record after another until left
};
}  // namespace action

// What a form or list borrows from its program.
struct FormProgram {
  int16_t& ACTION;
  Text<30>& MESSAGE;
  std::function<void()> SET_MEM_MSG;  // MESSAGE from ACTION
};

class Program {
 public:
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // MESSAGE from ACTION for the requests of one record (add, change, delete); any other
  // value leaves MESSAGE as it is. A program with more requests extends it.
  virtual void SET_MEM_MSG();

  FormProgram form_program() {
    return {ACTION, MESSAGE, [this] { SET_MEM_MSG(); }};
  }

  // ---- Globals; the text starts blank and the number 0 ----
  int16_t ACTION = action::kNone;
  Text<30> MESSAGE;

 protected:
  Program() = default;
  ~Program() = default;
};

}  // namespace tmb::shared
