#include "shared/form_machinery.h"

#include <string>
#include <string_view>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/records/errors.h"

namespace tmb::shared {

using namespace forms;

void centre_message(Text<30>& message) {
  std::string_view s = message.view();
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  s = trim_right(s);
  // Rounded up, so an odd blank goes to the left: 5 letters get 26 / 2 = 13 blanks before and 12
  // after.
  const std::size_t before = (30 - s.size() + 1) / 2;
  // s still points into message, so the new text is built in a string of its own before it is
  // assigned.
  message = std::string(before, ' ') + std::string(s);
}

int write_by_action(records::File& file, int request) {
  switch (request) {
    case action::kAdd:
      return records::ADD(file);
    case action::kChange:
      return records::PUT(file);
    case action::kDelete:
      return records::DELETE(file);
    default:
      return records::kOk;
  }
}

void refuse_duplicate_entry(Text<30>& MESSAGE, int field) {
  MESSAGE = "CREATES DUPLICATE ENTRY";
  select_field(field);
  sound_tone();
}

bool refuse_duplicate_key(records::Key& key, Text<30>& MESSAGE, int field) {
  if (records::DUPLICATE(key) != 1) return false;
  refuse_duplicate_entry(MESSAGE, field);
  return true;
}

namespace {

class Form {
 public:
  Form(FormProgram& program, FormMember& member) : p_(program), m_(member) {}

  void run() {
    m_.PASS_STARTED = 0;
    auto window = open_screen(m_.screen);
    set_cursor();
    display_fields();
    if (m_.opening && !m_.opening()) return;
    for (;;) {
      centre_message(p_.MESSAGE);
      show_message();
      alert_keys();
      alert_keys(keys::kCtrlEnter);
      alert_keys(keys::kCtrlEsc);
      accept_screen_fields();
      const int key = key_code();
      const int field = completed_field();
      // A real key means the user has stepped in, so the next arrival at the end field starts a
      // fresh pass instead of writing.
      if (key != keys::kNone) m_.PASS_STARTED = 0;
      if (key == keys::kCtrlEsc) return;
      p_.SET_MEM_MSG();
      // Hurries on from the current field. PASS_STARTED stays 0, so unless a record is being
      // deleted end_field still goes back over the form from its first field before the write.
      if (key == keys::kCtrlEnter && !is_confirm(field)) {
        update_fields();
        select_field(field);
        select_field();
        continue;
      }
      if (!act_on(field, key)) return;
    }
  }

 private:
  bool adding() const { return m_.kind == FormKind::kAdding; }
  bool deleting() const { return !adding() && p_.ACTION == action::kDelete; }
  bool is_confirm(int field) const { return m_.confirm_field != 0 && field == m_.confirm_field; }

  // Not while a completion pass moves forward, so that what stands at its end is the message
  // of the field that stopped it, or the write's.
  void show_message() {
    const bool pass_moving_forward = completed_field() > m_.exit_field &&
                                     key_code() == keys::kNone &&
                                     current_field() > completed_field();
    if (pass_moving_forward) return;
    display_variable(p_.MESSAGE);
    if (m_.show_message) m_.show_message();
  }

  // False when the form returns.
  bool act_on(int field, int key) {
    if (field == m_.exit_field) {
      if (key == keys::kEsc) {
        if (adding()) p_.ACTION = action::kNone;
        return false;
      }
      if (deleting() && m_.confirm_field != 0) select_field(m_.confirm_field);
      return true;
    }
    if (field == m_.end_field) return end_field();
    if (is_confirm(field)) {
      if (key == keys::kEnter || key == keys::kCtrlEnter) {
        select_field(m_.end_field);
      } else {
        sound_tone();
      }
      return true;
    }
    if (field >= m_.first_field && field < m_.end_field && m_.check) m_.check(field);
    return true;
  }

  bool end_field() {
    if (m_.PASS_STARTED == 0 && !deleting()) {
      update_fields();
      select_field(m_.first_field);
      select_field();
      m_.PASS_STARTED = 1;
      return true;
    }
    const std::optional<int> code = write();
    if (!code) return false;
    if (*code == records::kDuplicateKey) {
      p_.MESSAGE = records::error_text_of(*code);
      select_field(m_.first_field);
      return true;
    }
    const std::string_view text = records::error_text_of(*code);
    if (!trim_right(text).empty()) stop_with_message(text);
    if (!adding()) {
      p_.ACTION = action::kNone;
      return false;
    }
    if (m_.after_write) m_.after_write();
    select_field(m_.first_field);
    return true;
  }

  std::optional<int> write() {
    // The member's own write takes precedence; a form with neither that nor a file succeeds
    // without storing anything.
    if (m_.write) return m_.write();
    if (m_.file == nullptr) return records::kOk;
    return adding() ? records::ADD(*m_.file) : write_by_action(*m_.file, p_.ACTION);
  }

  FormProgram& p_;
  FormMember& m_;
};

}  // namespace

// Form keeps references, which is sound because both parameters live until run returns. The
// caller's copies of these two structures are not touched directly.
void run_form(FormProgram program, FormMember member) { Form(program, member).run(); }

}  // namespace tmb::shared
