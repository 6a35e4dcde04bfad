// The transfer program: its globals, its six files with their record buffers, every
// procedure's own variables and the procedures themselves. One object is one run of the
// program, so a test starts a fresh run by constructing another:
//
//   terminal::ScriptedTerminal term;
//   shared::ProgramSession session(term);
//   transfer::Tmbxfer program;
//   term.press({"x"}).type("A:").press({"Enter", "C-Enter"});  // the data disk on A:
//   term.press({"Enter", "C-Esc"});  // the first master set picked, then the menu left
//   try { program.TMBXFER(); } catch (const forms::ProgramEnd&) {}
//
// A procedure is a member function defined in the source file named after it, with its
// screen declared beside it; the variables it keeps from one call to the next are members
// here, named after the procedure (`sel_file_`), never function statics. The files take
// their names from the name variables at each OPEN, CREATE and removal, so a procedure
// changes a name only while its file is closed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/records/file.h"
#include "platform/text/fixed.h"
#include "shared/form_machinery.h"
#include "shared/list_machinery.h"
#include "shared/marked_names.h"
#include "shared/program.h"
#include "shared/records.h"
#include "shared/start_up.h"
#include "transfer/master_records.h"

namespace tmb::transfer {

// A row of SEL_FILE's page: the description as shown, the grave-file name (the key column).
struct FileRow {
  Text<25> DESC;
  Text<12> D_NAME;
  Num32 ROW_POINTER;
};

struct SelFileVars {
  FileRow ROW;
  shared::ListVariables list{ROW};
};

// A key rebuild of the directory or of a set's file: its notice black on light grey, and light
// grey on black in force afterwards for the rest of the run.
inline constexpr shared::RebuildColours kMasterRebuild{
    .during = {screen::kBlack, screen::kLightGrey}, .after = {screen::kLightGrey, screen::kBlack}};

class Tmbxfer : public shared::Program {
 public:
  // `files` chooses the storage the six files live on (the real file system by default).
  explicit Tmbxfer(records::FileOptions files = {});
  Tmbxfer(const Tmbxfer&) = delete;
  Tmbxfer& operator=(const Tmbxfer&) = delete;

  // ---- Procedures ----
  void TMBXFER();
  // The program's forms run with add, change and delete only, the base's three messages.
  using shared::Program::SET_MEM_MSG;
  void OPEN_SCRN();
  void SRC_DRIVE();
  void PRE_OPEN();
  void G_OPENFILES();
  void MAIN_MENU();
  // MAIN_MENU's routines; CHANGE_DEST returns false when MAIN_MENU is to end.
  bool CHANGE_DEST();
  void CHANGE_SOURCE();
  void SEL_FILE();
  void UPD_FILES();
  void SEL_CEMETERY();
  void UPD_CEMETERY();
  void DELETE_OLD();
  void DUP_CEMT();
  void TRANSFER();
  // TRANSFER's routines.
  void NEW_CEMETERY();
  void INDEX_NAME();
  void CHECK_ABORT();

  // ---- Globals between ACTION and MESSAGE (the base's); texts start blank, numbers 0 ----
  Text<40> SRC_PATH;
  Text<40> FLD_FILE_NAME;
  Text<40> LDT_FILE_NAME;
  Text<40> DEST_DESC;
  Text<40> CMT_FILE_NAME;
  Text<40> CLC_FILE_NAME;
  Text<12> RMX_FILE_NAME;
  Byte DELETE_SOURCE = 0;
  Byte ABORT_FLAG = 0;

  // ---- Record buffers, files and keys; the buffers come first, the files bind them ----
  TmbproRecord PRO;
  shared::FieldataRecord FLD;
  shared::LocDatRecord LDT;
  CemtdataRecord CMT;
  CemLocRecord CLC;
  RemdexRecord RMX;
  records::File TMBPRO;            // kTmbproFileName
  records::File FIELDATA;          // FLD_FILE_NAME
  records::File LOC_DAT;           // LDT_FILE_NAME
  records::File CEMTDATA;          // CMT_FILE_NAME
  records::File CEM_LOC;           // CLC_FILE_NAME
  records::File REMDEX;            // RMX_FILE_NAME
  records::Key& PRO_NAME_KEY;      // PRO:NAME_KEY
  records::Key& FLD_NAME_KEY;      // FLD:NAME_KEY
  records::Key& FLD_CEMT_KEY;      // FLD:CEMT_KEY
  records::Key& LDT_ID_KEY;        // LDT:ID_KEY
  records::Key& CMT_L_NAME_KEY;    // CMT:L_NAME_KEY
  records::Key& CMT_CEMETERY_KEY;  // CMT:CEMETERY_KEY
  records::Key& CMT_SDX_KEY;       // CMT:SDX_KEY
  records::Key& CLC_ID_KEY;        // CLC:ID_KEY
  records::Key& RMX_NAME_KEY;      // RMX:NAME_KEY
  records::Key& RMX_REC_NUM_KEY;   // RMX:REC_NUM_KEY
  records::Key& RMX_SDX_KEY;       // RMX:SDX_KEY

  // ---- SEL_CEMETERY, UPD_CEMETERY, DELETE_OLD, DUP_CEMT: own variables ----
  // A row of SEL_CEMETERY's page: the identifier (the key column) and the name, as shown.
  struct CemeteryRow {
    Num32 CEMT_ID_NUM;
    Text<30> CEMT_NAME;
    Num32 ROW_POINTER;
  };
  struct SelCemeteryVars {
    CemeteryRow ROW;
    shared::ListVariables list{ROW};
  };
  SelCemeteryVars sel_cemetery_;
  int32_t upd_cemetery_pass_started_ = 0;  // UPD_CEMETERY's PASS_STARTED
  Text<3> delete_old_answer_;              // DELETE_OLD's ANSWER
  Text<3> dup_cemt_answer_;                // DUP_CEMT's ANSWER
  // DUP_CEMT's data-disk side as shown: the identifier as a number, the name (blank when
  // LOC_DAT lacks the cemetery).
  int32_t dup_cemt_laptop_id_ = 0;
  Text<30> dup_cemt_laptop_name_;

  // ---- end of SEL_CEMETERY, UPD_CEMETERY, DELETE_OLD, DUP_CEMT ----

  // ---- The start-up's, the menu's and the list and form of sets' own variables ----
  Text<30> open_scrn_message_;          // OPEN_SCRN's message field
  Text<32> main_menu_choice_;           // MAIN_MENU's menu variable
  Text<6> upd_files_set_name_;          // UPD_FILES's SET_NAME
  int32_t upd_files_pass_started_ = 0;  // UPD_FILES's PASS_STARTED
  SelFileVars sel_file_;

  // ---- TRANSFER and its routines: own variables ----
  struct TransferVars {
    int32_t LAST_ADD_NUM = 0;
    int32_t CUR_CEMETERY = 0;
    shared::MarkedNameScan scan;  // MARK_POS, OPEN_POS, CLOSE_POS, MARKED_NAME, NAME_LEN
    int32_t LAST_BLANK = 0;
    int32_t COUNT = 0;         // the progress window's counter
    Text<29> STATUS;           // and its status line
    bool ended = false;        // NEW_CEMETERY ended the run
    std::string failed_write;  // the run's first failed write: "FILE: ERROR TEXT"
  } transfer_;

  // ---- end of TRANSFER and its routines ----

 private:
  // FLD_FILE_NAME and LDT_FILE_NAME from SRC_PATH.
  void name_source_files();
  // DEST_DESC and the set's three file names from the record of TMBPRO's buffer.
  void take_picked_set();
  // G_OPENFILES' steps 3 to 5, which a change of master set runs alone.
  void open_set_files();
  // UPD_FILES' checks of its set name and description.
  void check_set_field(int field);
};

}  // namespace tmb::transfer
