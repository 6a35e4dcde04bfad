// The same workloads on SQLite as a user who knows it would set it up: a file database, its
// page cache as large as our side's memory, prepared statements, one transaction for bulk
// work and one per insert for the interactive add; the journal and mapping as PeerSetup says.
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "bench/data.h"
#include "bench/memory.h"
#include "bench/ours.h"
#include "bench/sqlite_db.h"

namespace tmb::bench {
namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

constexpr const char* kGraveTable =
    "CREATE TABLE graves(cemetery_num INTEGER, add_num INTEGER, last_name TEXT, first_name TEXT,"
    " soundex TEXT, day_of_birth TEXT, mon_of_birth TEXT, yr_of_birth TEXT, day_of_death TEXT,"
    " mon_of_death TEXT, yr_of_death TEXT, war_veteran TEXT, print_page INTEGER, remarks TEXT)";
// Names no columns, so the 14 places follow the column order of kGraveTable, and bind_grave()
// numbers its parameters the same way.
constexpr const char* kGraveInsert = "INSERT INTO graves VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

void text(sqlite3_stmt* s, int i, const std::string& v) {
  // SQLite copies the bytes at once, so the string may change or go before the step.
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// Fixed text without its trailing blanks; the record outlives the statement's step.
template <std::size_t N>
void text(sqlite3_stmt* s, int i, const Text<N>& v) {
  const std::string_view t = v.trimmed();
  sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
}

// Reads the record in place, and its text is bound without a copy, so the reader's window must not
// move before the step. Bindings survive a reset and may then point into a window already
// unmapped; binding all 14 parameters each time replaces them before they are read.
void bind_grave(sqlite3_stmt* s, const uint8_t* stored) {
  const auto& g = *reinterpret_cast<const transfer::CemtdataRecord*>(stored);
  sqlite3_bind_int(s, 1, g.CEMETERY_NUM);
  sqlite3_bind_int(s, 2, g.ADD_NUM);
  text(s, 3, g.LAST_NAME);
  text(s, 4, g.FIRST_NAME);
  text(s, 5, g.SOUNDEX);
  text(s, 6, g.DAY_OF_BIRTH);
  text(s, 7, g.MON_OF_BIRTH);
  text(s, 8, g.YR_OF_BIRTH);
  text(s, 9, g.DAY_OF_DEATH);
  text(s, 10, g.MON_OF_DEATH);
  text(s, 11, g.YR_OF_DEATH);
  text(s, 12, g.WAR_VETERAN);
  sqlite3_bind_int(s, 13, g.PRINT_PAGE);
  // A grave without remarks stores NULL, not an empty string.
  if (g.REMARKS.is_blank()) {
    sqlite3_bind_null(s, 14);
  } else {
    text(s, 14, g.REMARKS);
  }
}

// Reads every column of up to 18 rows, as a list reads its records.
void read_rows(sqlite3_stmt* s, const std::string& prefix) {
  text(s, 1, prefix);
  for (int k = 0; k < 18 && sqlite3_step(s) == SQLITE_ROW; ++k) {
    // SQLite decodes a column when it is asked for, so skipping this would leave out the cost of
    // reading the fields.
    for (int c = 0; c < sqlite3_column_count(s); ++c) (void)sqlite3_column_text(s, c);
  }
  // Ends the read even when the limit stopped it early, and readies the statement for the next
  // prefix.
  sqlite3_reset(s);
}

}  // namespace

std::string PeerSetup::arg() const {
  return std::string(wal ? "wal" : "rollback") + (mmap ? "+mmap" : "");
}

std::string PeerSetup::name() const {
  return std::string(wal ? "WAL" : "rollback journal") + (mmap ? ", mmap" : "");
}

PeerSetup PeerSetup::parse(const std::string& arg) {
  PeerSetup s;
  s.wal = arg.rfind("wal", 0) == 0;
  s.mmap = arg.find("+mmap") != std::string::npos;
  if (!s.wal && arg.rfind("rollback", 0) != 0) throw std::invalid_argument("peer setup " + arg);
  return s;
}

Result sqlite_workload(int workload, uint64_t n, const std::string& dir, const std::string& data,
                       const PeerSetup& setup, Round round) {
  Result r;
  RecordReader graves(graves_path(data), sizeof(transfer::CemtdataRecord));
  RecordReader names(names_path(data), sizeof(transfer::RemdexRecord));
  const std::string db_path = dir + "/graves.db";
  switch (workload) {
    case 1: {
      const auto t = Clock::now();
      {
        Db db(db_path);
        db.configure(setup, workload, true);
        db.exec("BEGIN");
        db.exec(kGraveTable);
        sqlite3_stmt* ins = db.prepare(kGraveInsert);
        for (uint64_t i = 0; i < n; ++i) {
          bind_grave(ins, graves.at(i));
          db.step_done(ins);
        }
        sqlite3_finalize(ins);
        sample_memory();
        db.exec("COMMIT");
      }
      r.seconds = since(t);
      break;
    }
    case 2: {
      const auto t = Clock::now();
      {
        Db db(db_path);
        db.configure(setup, workload, true);
        db.exec("BEGIN");
        db.exec(
            "CREATE INDEX g_name ON graves(last_name COLLATE NOCASE, first_name COLLATE NOCASE,"
            " yr_of_death COLLATE NOCASE)");
        db.exec("CREATE UNIQUE INDEX g_cemetery ON graves(cemetery_num, add_num)");
        db.exec("CREATE INDEX g_sdx ON graves(soundex, last_name, first_name)");
        sample_memory();
        db.exec("COMMIT");
      }
      r.seconds = since(t);
      break;
    }
    case 3: {
      const auto t = Clock::now();
      {
        Db db(dir + "/names.db");
        db.configure(setup, workload, true);
        db.exec("BEGIN");
        db.exec("CREATE TABLE names(name TEXT, soundex TEXT, rec_num INTEGER)");
        db.exec("CREATE INDEX n_name ON names(name COLLATE NOCASE)");
        db.exec("CREATE INDEX n_rec ON names(rec_num)");
        db.exec("CREATE INDEX n_sdx ON names(soundex)");
        sqlite3_stmt* ins = db.prepare("INSERT INTO names VALUES(?,?,?)");
        for (uint64_t i = 0; i < n; ++i) {
          const auto& e = *reinterpret_cast<const transfer::RemdexRecord*>(names.at(i));
          text(ins, 1, e.NAME);
          text(ins, 2, e.SOUNDEX);
          sqlite3_bind_int(ins, 3, e.REC_NUM);
          db.step_done(ins);
        }
        sqlite3_finalize(ins);
        sample_memory();
        db.exec("COMMIT");
      }
      r.seconds = since(t);
      break;
    }
    case 4: {
      Db db(db_path);
      db.configure(setup, workload, false);
      const std::string order =
          "last_name COLLATE NOCASE, first_name COLLATE NOCASE, yr_of_death COLLATE NOCASE";
      sqlite3_stmt* next =
          db.prepare("SELECT * FROM graves WHERE last_name >= ?1 COLLATE NOCASE ORDER BY " + order +
                     " LIMIT 18");
      sqlite3_stmt* prev = db.prepare(
          "SELECT * FROM graves WHERE last_name < ?1 COLLATE NOCASE ORDER BY last_name COLLATE "
          "NOCASE DESC,"
          " first_name COLLATE NOCASE DESC, yr_of_death COLLATE NOCASE DESC LIMIT 18");
      const auto all = Clock::now();
      for (uint64_t i = 0; i < 1000; ++i) {
        const std::string prefix = name_prefix(i);
        const auto t = Clock::now();
        read_rows(next, prefix);
        read_rows(prev, prefix);
        r.samples.push_back(since(t));
      }
      r.seconds = since(all);
      sample_memory();
      sqlite3_finalize(next);
      sqlite3_finalize(prev);
      break;
    }
    case 5: {
      Db db(db_path);
      db.configure(setup, workload, true);
      sqlite3_stmt* ins = db.prepare(kGraveInsert);
      const auto all = Clock::now();
      const uint64_t first = round_first(n, round);
      for (uint64_t i = first; i < first + round_count(round); ++i) {
        const uint8_t* g = graves.at(i);
        const auto t = Clock::now();
        bind_grave(ins, g);
        db.step_done(ins);
        r.samples.push_back(since(t));
      }
      r.seconds = since(all);
      sample_memory();
      sqlite3_finalize(ins);
      break;
    }
    case 6: {
      const auto t = Clock::now();
      Db db(db_path);
      db.configure(setup, workload, false);
      sqlite3_stmt* s = db.prepare("SELECT * FROM graves ORDER BY rowid LIMIT 1");
      if (sqlite3_step(s) != SQLITE_ROW || sqlite3_column_int(s, 1) != 1)
        r.note = "first row not read";
      for (int c = 0; c < sqlite3_column_count(s); ++c) (void)sqlite3_column_text(s, c);
      r.seconds = since(t);
      sample_memory();
      sqlite3_finalize(s);
      break;
    }
    case 7:
    case 8:
      return sqlite_transfer(workload, dir, data, setup);
    default:
      throw std::invalid_argument("workload");
  }
  return r;
}

namespace {

std::string column(sqlite3_stmt* s, int c) {
  const unsigned char* t = sqlite3_column_text(s, c);
  return t == nullptr ? std::string() : reinterpret_cast<const char*>(t);
}

}  // namespace

// The row of a `SELECT *` from graves as our record holds it.
std::string grave_row(sqlite3_stmt* s) {
  transfer::CemtdataRecord r;
  r.CEMETERY_NUM = sqlite3_column_int(s, 0);
  r.ADD_NUM = sqlite3_column_int(s, 1);
  r.LAST_NAME = column(s, 2);
  r.FIRST_NAME = column(s, 3);
  r.SOUNDEX = column(s, 4);
  r.DAY_OF_BIRTH = column(s, 5);
  r.MON_OF_BIRTH = column(s, 6);
  r.YR_OF_BIRTH = column(s, 7);
  r.DAY_OF_DEATH = column(s, 8);
  r.MON_OF_DEATH = column(s, 9);
  r.YR_OF_DEATH = column(s, 10);
  r.WAR_VETERAN = column(s, 11);
  r.PRINT_PAGE = sqlite3_column_int(s, 12);
  r.REMARKS = column(s, 13);
  return grave_line(r);
}

std::string name_row(sqlite3_stmt* s) {
  transfer::RemdexRecord r;
  r.NAME = column(s, 0);
  r.SOUNDEX = column(s, 1);
  r.REC_NUM = sqlite3_column_int(s, 2);
  return name_line(r);
}

int64_t Db::count(const std::string& sql) {
  sqlite3_stmt* s = prepare(sql);
  const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return n;
}

std::string sqlite_counts(Db& db, const std::string& what, const std::string& table,
                          std::initializer_list<const char*> indexes) {
  std::vector<int64_t> entries;
  for (const char* index : indexes)
    entries.push_back(db.count("SELECT count(*) FROM " + table + " INDEXED BY " + index));
  return counts_lines(what, db.count("SELECT count(*) FROM " + table), entries);
}

std::string sqlite_contents(const std::string& dir, const ContentsQuery& q) {
  std::string out;
  Db db(dir + "/graves.db");
  out += sqlite_counts(db, "graves", "graves", {"g_name", "g_cemetery", "g_sdx"});
  sqlite3_stmt* by_place =
      db.prepare("SELECT * FROM graves WHERE cemetery_num = ?1 AND add_num = ?2");
  for (int k = 0; k < q.samples; ++k) {
    const Grave want = grave(sample_index(k, q.samples, q.graves));
    sqlite3_bind_int(by_place, 1, want.cemetery_num);
    sqlite3_bind_int(by_place, 2, want.add_num);
    out += sqlite3_step(by_place) == SQLITE_ROW ? grave_row(by_place) : "not found";
    out += "\n";
    sqlite3_reset(by_place);
  }
  sqlite3_finalize(by_place);
  if (q.with_names) {
    Db names(dir + "/names.db");
    out += sqlite_counts(names, "names", "names", {"n_name", "n_rec", "n_sdx"});
    sqlite3_stmt* by_row =
        names.prepare("SELECT name, soundex, rec_num FROM names WHERE rowid = ?1");
    for (int k = 0; k < q.samples; ++k) {
      sqlite3_bind_int64(by_row, 1, static_cast<int64_t>(sample_index(k, q.samples, q.names)) + 1);
      out += sqlite3_step(by_row) == SQLITE_ROW ? name_row(by_row) : "not found";
      out += "\n";
      sqlite3_reset(by_row);
    }
    sqlite3_finalize(by_row);
  }
  out += "--\n";
  sqlite3_stmt* next = db.prepare(
      "SELECT * FROM graves WHERE last_name >= ?1 COLLATE NOCASE ORDER BY last_name COLLATE NOCASE,"
      " first_name COLLATE NOCASE, yr_of_death COLLATE NOCASE LIMIT 18");
  for (int k = 0; k < q.prefixes; ++k) {
    const std::string prefix = name_prefix(static_cast<uint64_t>(k));
    text(next, 1, prefix);
    while (sqlite3_step(next) == SQLITE_ROW) out += grave_row(next) + "\n";
    sqlite3_reset(next);
  }
  sqlite3_finalize(next);
  return out;
}

}  // namespace tmb::bench
