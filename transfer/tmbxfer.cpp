#include "transfer/tmbxfer.h"

#include "platform/forms/runtime.h"
#include "platform/screen/cell.h"

namespace tmb::transfer {

Tmbxfer::Tmbxfer(records::FileOptions files)
    : TMBPRO(tmbpro_decl(), PRO.bytes(), files),
      FIELDATA(shared::fieldata_decl(), FLD.bytes(), files),
      LOC_DAT(shared::loc_dat_decl(), LDT.bytes(), files),
      CEMTDATA(cemtdata_decl(), CMT.bytes(), files),
      CEM_LOC(cem_loc_decl(), CLC.bytes(), files),
      REMDEX(remdex_decl(), RMX.bytes(), files),
      PRO_NAME_KEY(TMBPRO.key("NAME_KEY")),
      FLD_NAME_KEY(FIELDATA.key("NAME_KEY")),
      FLD_CEMT_KEY(FIELDATA.key("CEMT_KEY")),
      LDT_ID_KEY(LOC_DAT.key("ID_KEY")),
      CMT_L_NAME_KEY(CEMTDATA.key("L_NAME_KEY")),
      CMT_CEMETERY_KEY(CEMTDATA.key("CEMETERY_KEY")),
      CMT_SDX_KEY(CEMTDATA.key("SDX_KEY")),
      CLC_ID_KEY(CEM_LOC.key("ID_KEY")),
      RMX_NAME_KEY(REMDEX.key("NAME_KEY")),
      RMX_REC_NUM_KEY(REMDEX.key("REC_NUM_KEY")),
      RMX_SDX_KEY(REMDEX.key("SDX_KEY")) {
  TMBPRO.name_from(kTmbproFileName);
  FIELDATA.name_from(FLD_FILE_NAME);
  LOC_DAT.name_from(LDT_FILE_NAME);
  CEMTDATA.name_from(CMT_FILE_NAME);
  CEM_LOC.name_from(CLC_FILE_NAME);
  REMDEX.name_from(RMX_FILE_NAME);
}

void Tmbxfer::TMBXFER() {
  forms::set_colours(screen::kLightGrey, screen::kBlue);
  forms::blank_area(1, 1, screen::kRows, screen::kColumns);
  // Sought only when help is asked for; the program never leaves its start directory.
  forms::set_help_file("TMBXFER.HLP");
  OPEN_SCRN();
  forms::set_colours();
  MAIN_MENU();
}

}  // namespace tmb::transfer
