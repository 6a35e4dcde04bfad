#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/runtime.h"
#include "platform/keys/key_codes.h"
#include "platform/records/errors.h"
#include "platform/screen/cell.h"
#include "shared/marked_names.h"
#include "shared/soundex.h"
#include "transfer/identifier.h"
#include "transfer/tmbxfer.h"

namespace tmb::transfer {

using namespace forms;
using records::clear_variable;

namespace {

constexpr std::string_view kTaking = "PRESS \"ESC\" TO ABORT TRANSFER";
constexpr std::string_view kRebuilding = "REBUILDING MASTER KEY FILES";

Screen progress_screen(Tmbxfer::TransferVars& v) {
  return Screen(5, 33)
      .at(7, 25)
      .colours(screen::kWhite, screen::kBlue)
      .box()
      .rule(3)
      .text(2, 6, "PROCESSING RECORD")
      .display_number(2, 24, v.COUNT, 6)
      .display(4, 3, v.STATUS);
}

// True when `code` says the write succeeded; otherwise the run's first failure is kept with
// the file's name and the error's text, for the halt box at the end of the run.
bool stored(Tmbxfer::TransferVars& v, const records::File& file, int code) {
  if (code == records::kOk) return true;
  if (v.failed_write.empty()) {
    v.failed_write =
        std::string(file.decl().name) + ": " + std::string(records::error_text_of(code));
  }
  return false;
}

}  // namespace

void Tmbxfer::TRANSFER() {
  TransferVars& v = transfer_;
  // Without all five files there is nothing to transfer from or to: nothing is asked.
  for (records::File* f : {&FIELDATA, &LOC_DAT, &CEMTDATA, &CEM_LOC, &REMDEX}) {
    if (!f->is_open()) {
      stop_with_message(std::string(f->decl().name) + ": " +
                        std::string(records::error_text_of(records::kFileNotOpen)));
      return;
    }
  }
  DELETE_OLD();
  // The run's questions wait without making its writes durable first: the data disk keeps
  // every grave until the master set is on the disk at the end, so a cut while a question
  // waits loses nothing that a second run cannot bring. The menu's next wait (or the halt box
  // below) makes the run's writes durable.
  std::optional<KeyWaitHookSetting> writes_held;
  writes_held.emplace(false);
  auto window = open_screen(progress_screen(v));
  v.COUNT = 0;
  v.STATUS = kTaking;
  v.LAST_ADD_NUM = 0;
  v.CUR_CEMETERY = 0;
  v.failed_write.clear();
  ABORT_FLAG = 0;
  display_fields();

  records::BUFFER(FIELDATA);
  records::SET(FLD_CEMT_KEY);
  bool complete = false;
  bool first = true;
  for (;;) {
    if (records::EOF_(FIELDATA)) {
      complete = true;
      break;
    }
    if (!stored(v, FIELDATA, records::NEXT(FIELDATA))) break;
    if (first || identifier_number(FLD.CEMETERY_NUM) != v.CUR_CEMETERY) {
      first = false;
      // A question about the cemetery shows beside it the count of the graves taken so far.
      display_fields();
      NEW_CEMETERY();
      if (v.ended) break;
    }
    ++v.COUNT;
    // Drawn only when it reaches the terminal at once; the end of the run shows the last.
    if (display_due()) display_fields();
    ++v.LAST_ADD_NUM;
    CMT.CEMETERY_NUM = CLC.CEMT_ID_NUM;
    CMT.ADD_NUM = v.LAST_ADD_NUM;
    CMT.LAST_NAME = FLD.LAST_NAME;
    CMT.FIRST_NAME = FLD.FIRST_NAME;
    CMT.SOUNDEX = FLD.SOUNDEX;
    CMT.DAY_OF_BIRTH = FLD.DAY_OF_BIRTH;
    CMT.MON_OF_BIRTH = FLD.MON_OF_BIRTH;
    CMT.YR_OF_BIRTH = FLD.YR_OF_BIRTH;
    CMT.DAY_OF_DEATH = FLD.DAY_OF_DEATH;
    CMT.MON_OF_DEATH = FLD.MON_OF_DEATH;
    CMT.YR_OF_DEATH = FLD.YR_OF_DEATH;
    CMT.WAR_VETERAN = FLD.WAR_VETERAN;
    CMT.PRINT_PAGE = 0;
    CMT.REMARKS = FLD.REMARKS;
    // The cemetery's new last number is written before the grave that takes it: a run cut
    // short between the two skips a number, and no number is ever given twice.
    CLC.LAST_ADD = v.LAST_ADD_NUM;
    if (!stored(v, CEM_LOC, records::PUT(CEM_LOC))) break;
    if (!stored(v, CEMTDATA, records::APPEND(CEMTDATA))) break;
    bool names_stored = true;
    shared::start_marked_names(CMT.REMARKS.view(), v.scan);
    while (v.scan.MARK_POS != 0 && names_stored) {
      INDEX_NAME();
      if (RMX.NAME.is_blank()) continue;
      RMX.REC_NUM = records::POINTER(CEMTDATA);
      names_stored = stored(v, REMDEX, records::ADD(REMDEX));
    }
    if (!names_stored) break;
    CHECK_ABORT();
    if (ABORT_FLAG == 1) break;
  }

  v.STATUS = kRebuilding;
  display_fields();
  current().present();
  const int built = records::BUILD(CEMTDATA);
  // Duplicates listed by the rebuild leave every grave stored; any other error does not.
  if (built != records::kDuplicateKey) stored(v, CEMTDATA, built);
  if (complete && DELETE_SOURCE == 1 && v.failed_write.empty()) {
    // Every master file is on the disk before the data disk's files go, so that a power
    // cut during the removal cannot take a grave with it.
    const bool synced = stored(v, CEMTDATA, CEMTDATA.sync()) &&
                        stored(v, CEM_LOC, CEM_LOC.sync()) && stored(v, REMDEX, REMDEX.sync());
    (void)(synced && stored(v, LOC_DAT, records::CLOSE(LOC_DAT)) &&
           stored(v, LOC_DAT, records::remove_file(LOC_DAT)) &&
           stored(v, FIELDATA, records::CLOSE(FIELDATA)) &&
           stored(v, FIELDATA, records::remove_file(FIELDATA)));
  }
  writes_held.reset();
  if (!v.failed_write.empty()) stop_with_message(v.failed_write);
}

void Tmbxfer::NEW_CEMETERY() {
  TransferVars& v = transfer_;
  v.ended = false;
  const int32_t id = identifier_number(FLD.CEMETERY_NUM);
  CLC.CEMT_ID_NUM = id;
  if (records::GET(CEM_LOC, CLC_ID_KEY) != records::kOk) {
    LDT.CEMT_ID_NUM = FLD.CEMETERY_NUM;
    const bool described = records::GET(LOC_DAT, LDT_ID_KEY) == records::kOk;
    CLC.CEMT_NAME = described ? LDT.CEMT_NAME : Text<30>();
    CLC.LOCATION_DAT = described ? LDT.LOCATION_DAT : Text<700>();
    CLC.CEMT_ID_NUM = id;
    CLC.LAST_ADD = 0;
    if (!stored(v, CEM_LOC, records::ADD(CEM_LOC))) {
      v.ended = true;
      return;
    }
  } else {
    DUP_CEMT();
    if (ACTION != 0) {
      v.ended = true;
      return;
    }
  }
  v.LAST_ADD_NUM = CLC.LAST_ADD;
  v.CUR_CEMETERY = id;
}

void Tmbxfer::INDEX_NAME() {
  TransferVars& v = transfer_;
  const std::string_view between = shared::take_marked_name(CMT.REMARKS.view(), v.scan);
  RMX.NAME = "";
  RMX.SOUNDEX = "";
  if (v.scan.CLOSE_POS == 0) return;
  shared::set_marked_name(v.scan, between.substr(0, 32));
  if (v.scan.NAME_LEN == 0) return;
  const std::string_view name =
      v.scan.MARKED_NAME.view().substr(0, static_cast<std::size_t>(v.scan.NAME_LEN));
  const std::size_t blank = name.rfind(' ');
  v.LAST_BLANK = blank == std::string_view::npos ? 0 : static_cast<int32_t>(blank) + 1;
  const std::string_view last_word = name.substr(static_cast<std::size_t>(v.LAST_BLANK));
  const std::string_view given = v.LAST_BLANK == 0
                                     ? std::string_view()
                                     : name.substr(0, static_cast<std::size_t>(v.LAST_BLANK) - 1);
  // Put together in the field itself, without a string made for every name.
  std::size_t at = 0;
  for (const std::string_view part : {last_word, std::string_view(", "), given}) {
    const std::size_t n = std::min(part.size(), RMX.NAME.size() - at);
    std::copy_n(part.data(), n, RMX.NAME.data() + at);
    at += n;
  }
  RMX.SOUNDEX = shared::SOUNDEX(Text<30>(last_word));
}

void Tmbxfer::CHECK_ABORT() {
  while (peek_key() != keys::kNone) {
    if (wait_for_key() == keys::kEsc) ABORT_FLAG = 1;
  }
}

}  // namespace tmb::transfer
