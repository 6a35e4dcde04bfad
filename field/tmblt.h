// The field program: its globals (ACTION and MESSAGE from shared::Program), its two data
// files with their record buffers, every procedure's own variables and the procedures
// themselves. One object is one run of the program, so a test starts a fresh run by
// constructing another:
//
//   terminal::ScriptedTerminal term;
//   shared::ProgramSession session(term);
//   field::Tmblt program;
//   term.type("A:\\DATA").press({"Enter", "x", "x", "C-Esc"});
//   try { program.TMBLT(); } catch (const forms::ProgramEnd&) {}
//
// A procedure is a member function defined in the source file named after it, with its
// screen declared beside it; the variables it keeps from one call to the next are members
// here, named after the procedure (`set_up_path_`), never function statics.
#pragma once

#include <cstdint>
#include <string>

#include "field/graves.h"
#include "platform/records/file.h"
#include "platform/text/fixed.h"
#include "shared/form_machinery.h"
#include "shared/list_machinery.h"
#include "shared/program.h"
#include "shared/records.h"

namespace tmb::field {

// A row of SEL_CEMETERY's page: identifier (the key column) and name as shown.
struct CemeteryRow {
  Text<4> CEMT_ID_NUM;
  Text<30> CEMT_NAME;
  Num32 ROW_POINTER;
};

struct SelCemeteryVars {
  CemeteryRow ROW;
  shared::ListVariables list{ROW};
};

class Tmblt : public shared::Program {
 public:
  // `files` chooses the storage the data files live on (the real file system by default).
  explicit Tmblt(records::FileOptions files = {});
  Tmblt(const Tmblt&) = delete;
  Tmblt& operator=(const Tmblt&) = delete;

  // ---- Procedures ----
  void TMBLT();
  void SET_MEM_MSG() override;
  void OPEN_SCRN();
  void SET_UP();
  void G_OPENFILES();
  void MAIN_MENU();
  void ENTR_GRAVES();
  void SEL_BY_NAME();
  void UPD_GRAVES();
  void CHANGE_DISK();
  void ENTER_LOC();
  void UPD_CEMETERY();
  void FREE_SPACE();
  int32_t GET_FREE(int16_t drive);
  void NO_ADD();
  void SEL_CEMETERY();

  // ---- Globals beside ACTION and MESSAGE; texts start blank and numbers 0 ----
  int32_t DISK_FULL = 0;
  int32_t FREE_BYTES = 0;
  Text<19> PREV_LAST_NAME;

  // ---- Record buffers, files and keys; the buffers come first, the files bind them ----
  shared::FieldataRecord FLD;
  shared::LocDatRecord LDT;
  records::File FIELDATA;
  records::File LOC_DAT;
  records::Key& NAME_KEY;  // FLD:NAME_KEY
  records::Key& CEMT_KEY;  // FLD:CEMT_KEY
  records::Key& ID_KEY;    // LDT:ID_KEY

  // ---- The procedures' own variables ----
  Text<30> open_scrn_message_;             // OPEN_SCRN's message field
  Text<40> set_up_path_;                   // SET_UP's data-disk path
  Text<32> main_menu_choice_;              // MAIN_MENU's menu variable
  int32_t upd_cemetery_pass_started_ = 0;  // UPD_CEMETERY's PASS_STARTED
  int32_t enter_loc_pass_started_ = 0;     // ENTER_LOC's PASS_STARTED
  EntrGravesVars entr_graves_;
  UpdGravesVars upd_graves_;
  SelByNameVars sel_by_name_;
  SelCemeteryVars sel_cemetery_;

 private:
  bool cemetery_identifier_stored();
  void reopen_on_new_disk(records::File& file);
  // The grave forms' checks of a completed field; false when the field refused its value
  // (it is then selected again). A cemetery that no look-up finds is offered for picking.
  bool check_grave_field(int field, GraveFormVars& v, const NameTextSink& name_text);
  // SEL_BY_NAME's name search; false while more typed keys wait.
  bool search_by_name(shared::ScrollingList& list, int key);
};

}  // namespace tmb::field
