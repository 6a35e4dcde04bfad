// The transfer workloads: a data disk into a master set through TRANSFER on the scripted
// terminal (the delete question answered NO, YES to every cemetery the set already has),
// beside SQLite doing the same work in one transaction.
//
//   7: the bulk disk, N graves of 250 cemeteries, into an empty master set;
//   8: the everyday disk, 5,000 graves of 10 of those cemeteries, into the master set that
//      workload 7 left, holding N graves.
//
// The data disks, and the same rows in a SQLite source database, are made once per N before
// any measurement (write_transfer_disks); workload 8 works on a copy of workload 7's set.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/data.h"
#include "bench/ours.h"
#include "bench/sqlite_db.h"
#include "platform/keys/key_codes.h"
#include "platform/records/file.h"
#include "platform/records/sync.h"
#include "platform/terminal/scripted_terminal.h"
#include "shared/marked_names.h"
#include "shared/session.h"
#include "shared/soundex.h"
#include "transfer/tmbxfer.h"

namespace tmb::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

constexpr uint64_t kDayGraves = 5000;
constexpr uint64_t kDayCemeteries = 10;

void check(int rc, const char* what) {
  if (rc != records::kOk) {
    throw std::runtime_error(std::string(what) + ": " + std::to_string(rc) + " " +
                             records::error_text() + " " + records::error_detail());
  }
}

// As the cemetery entry form stores a number: 3 places right-aligned, then a blank.
std::string identifier(int32_t cemetery) {
  char b[8];
  std::snprintf(b, sizeof b, "%3d ", cemetery);
  return b;
}

// A third of the graves have remarks with one to three marked names.
std::string remarks_of(uint64_t i) {
  if (i % 3 != 0) return {};
  std::string r = "beloved of the family";
  for (uint64_t k = 0; k <= (i / 3) % 3; ++k) {
    const Grave other = grave(i * 7 + k * 13 + 1);
    r += " *" + other.first_name + " " + other.last_name + "* rest";
  }
  return r;
}

// Grave i of a disk: the bulk disk's numbering, or the everyday disk's, whose cemeteries
// start their numbers at 1 on the fresh disk.
Grave disk_grave(uint64_t i, bool day) {
  Grave g = grave(day ? i + 7777777 : i);
  if (day) {
    g.cemetery_num = static_cast<int32_t>(i % kDayCemeteries + 1);
    g.add_num = static_cast<int32_t>(i / kDayCemeteries + 1);
  }
  g.remarks = remarks_of(i);
  return g;
}

std::string disk_dir(const std::string& data, bool day) {
  return data + (day ? "/disk_day" : "/disk_bulk");
}
std::string source_db(const std::string& data, bool day) { return disk_dir(data, day) + ".db"; }

void write_disk(const std::string& data, uint64_t n, bool day) {
  const std::string dir = disk_dir(data, day);
  fs::remove_all(dir);
  fs::create_directories(dir);
  shared::FieldataRecord FLD;
  shared::LocDatRecord LDT;
  records::File fieldata(shared::fieldata_decl(), FLD.bytes());
  records::File loc_dat(shared::loc_dat_decl(), LDT.bytes());
  const std::string fld_name = dir + "/FIELDATA.DAT", ldt_name = dir + "/LOC_DAT.DAT";
  fieldata.name_from(fld_name);
  loc_dat.name_from(ldt_name);
  check(records::CREATE(fieldata), "CREATE FIELDATA");
  check(records::CREATE(loc_dat), "CREATE LOC_DAT");
  const int32_t cemeteries = day ? kDayCemeteries : 250;
  for (int32_t c = 1; c <= cemeteries; ++c) {
    records::clear_variable(loc_dat);
    LDT.CEMT_ID_NUM = identifier(c);
    LDT.CEMT_NAME = "CEMETERY " + std::to_string(c);
    LDT.LOCATION_DAT = "LOCATION OF CEMETERY " + std::to_string(c);
    check(records::ADD(loc_dat), "ADD LOC_DAT");
  }
  for (uint64_t i = 0; i < n; ++i) {
    const Grave g = disk_grave(i, day);
    records::clear_variable(fieldata);
    FLD.CEMETERY_NUM = identifier(g.cemetery_num);
    FLD.ADD_NUM = g.add_num;
    FLD.LAST_NAME = g.last_name;
    FLD.FIRST_NAME = g.first_name;
    FLD.SOUNDEX = g.soundex;
    FLD.DAY_OF_BIRTH = g.day_of_birth;
    FLD.MON_OF_BIRTH = g.mon_of_birth;
    FLD.YR_OF_BIRTH = g.yr_of_birth;
    FLD.DAY_OF_DEATH = g.day_of_death;
    FLD.MON_OF_DEATH = g.mon_of_death;
    FLD.YR_OF_DEATH = g.yr_of_death;
    FLD.WAR_VETERAN = g.war_veteran;
    FLD.REMARKS = g.remarks;
    check(records::APPEND(fieldata), "APPEND FIELDATA");
  }
  check(records::BUILD(fieldata), "BUILD FIELDATA");
}

// A text column; NULL reads as empty.
std::string_view column(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p == nullptr ? std::string_view()
                      : std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}

// Not named bind: a std::string argument would bring std::bind in by argument-dependent
// lookup, whose template matches better than the conversion, and nothing would be bound.
void bind_text(sqlite3_stmt* s, int i, std::string_view v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

constexpr const char* kSourceColumns =
    "cemetery_num TEXT, add_num INTEGER, last_name TEXT, first_name TEXT, soundex TEXT, "
    "day_of_birth TEXT,"
    " mon_of_birth TEXT, yr_of_birth TEXT, day_of_death TEXT, mon_of_death TEXT, yr_of_death TEXT,"
    " war_veteran TEXT, remarks TEXT";

void write_source_db(const std::string& data, uint64_t n, bool day) {
  const std::string path = source_db(data, day);
  fs::remove(path);
  Db db(path);
  db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
  db.exec(std::string("CREATE TABLE fld(") + kSourceColumns + ")");
  db.exec("CREATE UNIQUE INDEX fld_cemt ON fld(cemetery_num COLLATE NOCASE, add_num)");
  db.exec("CREATE TABLE ldt(cemt_id_num TEXT, cemt_name TEXT, location_dat TEXT)");
  db.exec("CREATE UNIQUE INDEX ldt_id ON ldt(cemt_id_num COLLATE NOCASE)");
  db.exec("BEGIN");
  sqlite3_stmt* cem = db.prepare("INSERT INTO ldt VALUES(?,?,?)");
  for (int32_t c = 1; c <= (day ? static_cast<int32_t>(kDayCemeteries) : 250); ++c) {
    bind_text(cem, 1, identifier(c));
    bind_text(cem, 2, "CEMETERY " + std::to_string(c));
    bind_text(cem, 3, "LOCATION OF CEMETERY " + std::to_string(c));
    db.step_done(cem);
  }
  sqlite3_finalize(cem);
  sqlite3_stmt* ins = db.prepare("INSERT INTO fld VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (uint64_t i = 0; i < n; ++i) {
    const Grave g = disk_grave(i, day);
    bind_text(ins, 1, identifier(g.cemetery_num));
    sqlite3_bind_int(ins, 2, g.add_num);
    const std::string* texts[] = {&g.last_name,    &g.first_name,  &g.soundex,      &g.day_of_birth,
                                  &g.mon_of_birth, &g.yr_of_birth, &g.day_of_death, &g.mon_of_death,
                                  &g.yr_of_death,  &g.war_veteran, &g.remarks};
    for (int k = 0; k < 11; ++k) bind_text(ins, 3 + k, *texts[k]);
    db.step_done(ins);
  }
  sqlite3_finalize(ins);
  db.exec("COMMIT");
}

// Non-blocking looks find no key: the scripted answers wait for the questions.
class QuietTerminal : public terminal::ScriptedTerminal {
 public:
  int read_key(int timeout_ms) override {
    return timeout_ms == 0 ? keys::kNone : ScriptedTerminal::read_key(timeout_ms);
  }
  void present(const screen::Grid&, const screen::Cursor&) override {}
};

// A copy that is on the disk before the clock starts: a set that stands ready is not waiting
// in the page cache, and the first sync of each side would otherwise write out its whole copy.
void copy_durably(const fs::path& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot sync " + to);
  ::close(fd);
}

void copy_set(const std::string& from, const std::string& to, const std::string& prefix) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    if (e.is_regular_file() && e.path().filename().string().rfind(prefix, 0) == 0) {
      copy_durably(e.path(), to + "/" + e.path().filename().string());
    }
  }
}

// The master database of a setup in a store: one for each setup measured on the store.
std::string master_db(const std::string& dir, const PeerSetup& setup) {
  return dir + (setup.mmap ? "/master-mmap.db" : "/master.db");
}

}  // namespace

void write_transfer_disks(const std::string& data, uint64_t n) {
  write_disk(data, n, false);
  write_disk(data, kDayGraves, true);
  write_source_db(data, n, false);
  write_source_db(data, kDayGraves, true);
}

Result ours_transfer(int workload, const std::string& dir, const std::string& data) {
  const bool day = workload == 8;
  std::string set_dir = dir;
  if (day) {
    set_dir = dir + "/day";
    fs::remove_all(set_dir);
    copy_set(dir, set_dir, "MST_");
  }
  // The set lies in the current directory, as the program keeps it; the disk's path is short.
  const std::string disk = fs::relative(disk_dir(data, day), set_dir).string() + "/";
  if (::chdir(set_dir.c_str()) != 0) throw std::runtime_error("cannot enter " + set_dir);
  QuietTerminal term;
  shared::ProgramSession session(term);
  transfer::Tmbxfer p;
  p.FLD_FILE_NAME = disk + "FIELDATA.DAT";
  p.LDT_FILE_NAME = disk + "LOC_DAT.DAT";
  if (p.FLD_FILE_NAME.trimmed().size() != disk.size() + 12)
    throw std::runtime_error("bench path too long");
  p.CMT_FILE_NAME = "MST_D.DAT";
  p.CLC_FILE_NAME = "MST_L.DAT";
  p.RMX_FILE_NAME = "MST_R.DAT";
  check(records::OPEN(p.FIELDATA), "OPEN FIELDATA");
  check(records::OPEN(p.LOC_DAT), "OPEN LOC_DAT");
  for (records::File* f : {&p.CEMTDATA, &p.CEM_LOC, &p.REMDEX})
    check(day ? records::OPEN(*f) : records::CREATE(*f), "OPEN set");
  forms::alert_keys(keys::kCtrlEsc);
  forms::alert_keys(keys::kCtrlEnter);
  term.press("Enter");
  for (uint64_t c = 0; day && c < kDayCemeteries; ++c) term.press({"Left", "Enter"});
  Result r;
  const auto t = Clock::now();
  if (term.run([&] { p.TRANSFER(); }) != terminal::ScriptedTerminal::RunEnd::kReturned)
    r.note = "keys ran out";
  // The run is on the disk once the menu's next wait for a key has synced what it wrote, as
  // SQLite's is at its commit: that sync is part of the work. So is putting into the keys the
  // name entries the record manager keeps back until a key is next used, as SQLite's indexes
  // hold its rows at the commit. (The key pages themselves are derived data, written out at
  // CLOSE and rebuilt after an unclean end, so their writing is not.)
  records::sync_written_files();
  if (p.REMDEX.records_kept_back() != 0) {
    (void)p.REMDEX.key_file(0);
    if (p.REMDEX.records_kept_back() != 0) check(records::error_code(), "REMDEX keys");
  }
  r.seconds = since(t);
  if (term.keys_left() != 0) r.note = "questions left unasked";
  if (p.CEMTDATA.record_count() == 0) r.note = "nothing transferred";
  return r;
}

Result sqlite_transfer(int workload, const std::string& dir, const std::string& data,
                       const PeerSetup& setup) {
  const bool day = workload == 8;
  std::string path = master_db(dir, setup);
  if (day) {
    fs::create_directories(dir + "/day");
    const std::string copy = master_db(dir + "/day", setup);
    copy_durably(path, copy);
    path = copy;
  }
  Result r;
  const auto t = Clock::now();
  {
    Db db(path);
    db.configure(setup, workload, true);
    if (!day) {
      db.exec(
          "CREATE TABLE graves(cemetery_num INTEGER, add_num INTEGER, last_name TEXT, first_name "
          "TEXT,"
          " soundex TEXT, day_of_birth TEXT, mon_of_birth TEXT, yr_of_birth TEXT, day_of_death "
          "TEXT,"
          " mon_of_death TEXT, yr_of_death TEXT, war_veteran TEXT, print_page INTEGER, remarks "
          "TEXT)");
      db.exec(
          "CREATE TABLE cemeteries(id INTEGER PRIMARY KEY, name TEXT, last_add INTEGER, location "
          "TEXT)");
      db.exec("CREATE TABLE names(name TEXT, soundex TEXT, rec_num INTEGER)");
      db.exec("CREATE INDEX n_name ON names(name COLLATE NOCASE)");
      db.exec("CREATE INDEX n_rec ON names(rec_num)");
      db.exec("CREATE INDEX n_sdx ON names(soundex)");
    }
    db.exec("ATTACH DATABASE '" + source_db(data, day) + "' AS src");
    db.exec("BEGIN");
    sqlite3_stmt* rows =
        db.prepare("SELECT * FROM src.fld ORDER BY cemetery_num COLLATE NOCASE, add_num");
    sqlite3_stmt* find = db.prepare("SELECT last_add FROM cemeteries WHERE id = ?");
    sqlite3_stmt* described = db.prepare(
        "SELECT cemt_name, location_dat FROM src.ldt WHERE cemt_id_num = ? COLLATE NOCASE");
    sqlite3_stmt* add_cemetery = db.prepare("INSERT INTO cemeteries VALUES(?, ?, 0, ?)");
    sqlite3_stmt* add_grave = db.prepare("INSERT INTO graves VALUES(?,?,?,?,?,?,?,?,?,?,?,?,0,?)");
    sqlite3_stmt* add_name = db.prepare("INSERT INTO names VALUES(?,?,?)");
    sqlite3_stmt* last = db.prepare("UPDATE cemeteries SET last_add = ? WHERE id = ?");
    bool first = true;
    int32_t current = 0, last_add = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
      const std::string id(column(rows, 0));
      const int32_t number = text_to_number(id);
      if (first || number != current) {
        first = false;
        current = number;
        sqlite3_bind_int(find, 1, number);
        if (sqlite3_step(find) == SQLITE_ROW) {
          last_add = sqlite3_column_int(find, 0);
        } else {
          bind_text(described, 1, id);
          const bool found = sqlite3_step(described) == SQLITE_ROW;
          sqlite3_bind_int(add_cemetery, 1, number);
          bind_text(add_cemetery, 2, found ? column(described, 0) : "");
          bind_text(add_cemetery, 3, found ? column(described, 1) : "");
          sqlite3_reset(described);
          db.step_done(add_cemetery);
          last_add = 0;
        }
        sqlite3_reset(find);
      }
      ++last_add;
      sqlite3_bind_int(add_grave, 1, number);
      sqlite3_bind_int(add_grave, 2, last_add);
      for (int c = 2; c <= 12; ++c) {
        bind_text(add_grave, c + 1, column(rows, c));
      }
      db.step_done(add_grave);
      const int64_t rec_num = sqlite3_last_insert_rowid(db.get());
      // The marked names of the remarks, as the transfer reads them.
      const Text<350> remarks(column(rows, 12));
      shared::MarkedNameScan s;
      shared::start_marked_names(remarks.view(), s);
      while (s.MARK_POS != 0) {
        const std::string_view between = shared::take_marked_name(remarks.view(), s);
        if (s.CLOSE_POS == 0) break;
        shared::set_marked_name(s, between.substr(0, 32));
        if (s.NAME_LEN == 0) continue;
        const std::string_view name =
            s.MARKED_NAME.view().substr(0, static_cast<std::size_t>(s.NAME_LEN));
        const std::size_t blank = name.rfind(' ');
        const std::string_view word =
            blank == std::string_view::npos ? name : name.substr(blank + 1);
        const std::string_view given =
            blank == std::string_view::npos ? std::string_view() : name.substr(0, blank);
        bind_text(add_name, 1, std::string(word) + ", " + std::string(given));
        bind_text(add_name, 2, shared::SOUNDEX(Text<30>(word)).str());
        sqlite3_bind_int64(add_name, 3, rec_num);
        db.step_done(add_name);
      }
      sqlite3_bind_int(last, 1, last_add);
      sqlite3_bind_int(last, 2, number);
      db.step_done(last);
    }
    for (sqlite3_stmt* s : {rows, find, described, add_cemetery, add_grave, add_name, last})
      sqlite3_finalize(s);
    if (!day) {
      db.exec(
          "CREATE INDEX g_name ON graves(last_name COLLATE NOCASE, first_name COLLATE NOCASE,"
          " yr_of_death COLLATE NOCASE)");
      db.exec("CREATE UNIQUE INDEX g_cemetery ON graves(cemetery_num, add_num)");
      db.exec("CREATE INDEX g_sdx ON graves(soundex, last_name, first_name)");
    }
    db.exec("COMMIT");
    db.exec("DETACH DATABASE src");
  }
  r.seconds = since(t);
  return r;
}

uint64_t transfer_names(uint64_t graves) {
  uint64_t names = 0;
  for (uint64_t i = 0; i < graves; i += 3) names += (i / 3) % 3 + 1;
  return names;
}

std::string transfer_expected(int workload, uint64_t n) {
  const bool day = workload == 8;
  const uint64_t graves = n + (day ? kDayGraves : 0);
  const uint64_t names = transfer_names(n) + (day ? transfer_names(kDayGraves) : 0);
  // Every key of both files gives every record an entry.
  auto all = [](uint64_t count, const records::FileDecl& decl) {
    return std::vector<int64_t>(decl.keys.size(), static_cast<int64_t>(count));
  };
  return counts_lines("graves", static_cast<int64_t>(graves),
                      all(graves, transfer::cemtdata_decl())) +
         counts_lines("names", static_cast<int64_t>(names), all(names, transfer::remdex_decl()));
}

namespace {

std::string cemetery_line(const transfer::CemLocRecord& r) {
  return std::to_string(r.CEMT_ID_NUM) + '|' + r.CEMT_NAME.str() + '|' +
         std::to_string(r.LAST_ADD) + '|' + r.LOCATION_DAT.str();
}

// Of each cemetery the first, a middle and the last grave.
std::vector<int32_t> sampled_numbers(int32_t last_add) {
  if (last_add <= 0) return {};
  return {1, last_add / 2 + 1, last_add};
}

constexpr int kNameSamples = 200;

}  // namespace

std::string ours_transfer_contents(const std::string& set_dir) {
  transfer::CemtdataRecord cmt;
  transfer::CemLocRecord clc;
  transfer::RemdexRecord rmx;
  records::File graves(transfer::cemtdata_decl(), cmt.bytes());
  records::File cemeteries(transfer::cem_loc_decl(), clc.bytes());
  records::File names(transfer::remdex_decl(), rmx.bytes());
  const std::string d = set_dir + "/MST_D.DAT", l = set_dir + "/MST_L.DAT",
                    r = set_dir + "/MST_R.DAT";
  graves.name_from(d);
  cemeteries.name_from(l);
  names.name_from(r);
  for (records::File* f : {&graves, &cemeteries, &names}) check(records::OPEN(*f), "OPEN set");
  std::string out = ours_counts(graves, "graves") + ours_counts(names, "names");
  out += "--\ncemeteries " + std::to_string(cemeteries.record_count()) + "\n";
  records::Key& by_id = cemeteries.key("ID_KEY");
  records::Key& by_place = graves.key("CEMETERY_KEY");
  records::SET(by_id);
  while (records::NEXT(cemeteries) == records::kOk) {
    out += cemetery_line(clc) + "\n";
    for (const int32_t add : sampled_numbers(clc.LAST_ADD)) {
      records::clear_variable(graves);
      cmt.CEMETERY_NUM = clc.CEMT_ID_NUM;
      cmt.ADD_NUM = add;
      out += records::GET(graves, by_place) == records::kOk ? grave_line(cmt) : "not found";
      out += "\n";
    }
  }
  for (int k = 0; k < kNameSamples; ++k) {
    const uint64_t i = sample_index(k, kNameSamples, names.record_count());
    out += records::GET(names, static_cast<int32_t>(i + 1)) == records::kOk ? name_line(rmx)
                                                                            : "not found";
    out += "\n";
  }
  for (records::File* f : {&graves, &cemeteries, &names}) check(records::CLOSE(*f), "CLOSE set");
  return out;
}

std::string sqlite_transfer_contents(const std::string& set_dir, const PeerSetup& setup) {
  Db db(master_db(set_dir, setup));
  std::string out = sqlite_counts(db, "graves", "graves", {"g_name", "g_cemetery", "g_sdx"}) +
                    sqlite_counts(db, "names", "names", {"n_name", "n_rec", "n_sdx"});
  out += "--\ncemeteries " + std::to_string(db.count("SELECT count(*) FROM cemeteries")) + "\n";
  sqlite3_stmt* cems =
      db.prepare("SELECT id, name, last_add, location FROM cemeteries ORDER BY id");
  sqlite3_stmt* by_place =
      db.prepare("SELECT * FROM graves WHERE cemetery_num = ?1 AND add_num = ?2");
  while (sqlite3_step(cems) == SQLITE_ROW) {
    transfer::CemLocRecord c;
    c.CEMT_ID_NUM = sqlite3_column_int(cems, 0);
    c.CEMT_NAME = column(cems, 1);
    c.LAST_ADD = sqlite3_column_int(cems, 2);
    c.LOCATION_DAT = column(cems, 3);
    out += cemetery_line(c) + "\n";
    for (const int32_t add : sampled_numbers(c.LAST_ADD)) {
      sqlite3_bind_int(by_place, 1, c.CEMT_ID_NUM);
      sqlite3_bind_int(by_place, 2, add);
      out += sqlite3_step(by_place) == SQLITE_ROW ? grave_row(by_place) : "not found";
      out += "\n";
      sqlite3_reset(by_place);
    }
  }
  sqlite3_stmt* by_row = db.prepare("SELECT name, soundex, rec_num FROM names WHERE rowid = ?1");
  const auto name_count = static_cast<uint64_t>(db.count("SELECT count(*) FROM names"));
  for (int k = 0; k < kNameSamples; ++k) {
    sqlite3_bind_int64(by_row, 1,
                       static_cast<int64_t>(sample_index(k, kNameSamples, name_count)) + 1);
    out += sqlite3_step(by_row) == SQLITE_ROW ? name_row(by_row) : "not found";
    out += "\n";
    sqlite3_reset(by_row);
  }
  for (sqlite3_stmt* s : {cems, by_place, by_row}) sqlite3_finalize(s);
  return out;
}

}  // namespace tmb::bench
