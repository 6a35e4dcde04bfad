// The same workloads on SQLite as a user would set it up: a file database in WAL mode,
// synchronous=NORMAL and one transaction for bulk work, FULL and one transaction per insert
// for the interactive add.
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "bench/data.h"
#include "bench/ours.h"
#include "bench/sqlite_db.h"

namespace tmb::bench {
namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr const char* kGraveTable =
    "CREATE TABLE graves(cemetery_num INTEGER, add_num INTEGER, last_name TEXT, first_name TEXT,"
    " soundex TEXT, day_of_birth TEXT, mon_of_birth TEXT, yr_of_birth TEXT, day_of_death TEXT,"
    " mon_of_death TEXT, yr_of_death TEXT, war_veteran TEXT, print_page INTEGER, remarks TEXT)";
constexpr const char* kGraveInsert = "INSERT INTO graves VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

void text(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// Fixed text without its trailing blanks; the record outlives the statement's step.
template <std::size_t N>
void text(sqlite3_stmt* s, int i, const Text<N>& v) {
  const std::string_view t = v.trimmed();
  sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
}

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
    for (int c = 0; c < sqlite3_column_count(s); ++c) (void)sqlite3_column_text(s, c);
  }
  sqlite3_reset(s);
}

}  // namespace

Result sqlite_workload(int workload, uint64_t n, const std::string& dir, const std::string& data) {
  Result r;
  RecordReader graves(graves_path(data), sizeof(transfer::CemtdataRecord));
  RecordReader names(names_path(data), sizeof(transfer::RemdexRecord));
  const std::string db_path = dir + "/graves.db";
  switch (workload) {
    case 1: {
      const auto t = Clock::now();
      {
        Db db(db_path);
        db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        db.exec(kGraveTable);
        db.exec("BEGIN");
        sqlite3_stmt* ins = db.prepare(kGraveInsert);
        for (uint64_t i = 0; i < n; ++i) {
          bind_grave(ins, graves.at(i));
          db.step_done(ins);
        }
        sqlite3_finalize(ins);
        db.exec("COMMIT");
      }
      r.seconds = since(t);
      break;
    }
    case 2: {
      const auto t = Clock::now();
      {
        Db db(db_path);
        db.exec("PRAGMA synchronous=NORMAL");
        db.exec("BEGIN");
        db.exec("CREATE INDEX g_name ON graves(last_name COLLATE NOCASE, first_name COLLATE NOCASE,"
                " yr_of_death COLLATE NOCASE)");
        db.exec("CREATE UNIQUE INDEX g_cemetery ON graves(cemetery_num, add_num)");
        db.exec("CREATE INDEX g_sdx ON graves(soundex, last_name, first_name)");
        db.exec("COMMIT");
      }
      r.seconds = since(t);
      break;
    }
    case 3: {
      const auto t = Clock::now();
      {
        Db db(dir + "/names.db");
        db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        db.exec("CREATE TABLE names(name TEXT, soundex TEXT, rec_num INTEGER)");
        db.exec("CREATE INDEX n_name ON names(name COLLATE NOCASE)");
        db.exec("CREATE INDEX n_rec ON names(rec_num)");
        db.exec("CREATE INDEX n_sdx ON names(soundex)");
        db.exec("BEGIN");
        sqlite3_stmt* ins = db.prepare("INSERT INTO names VALUES(?,?,?)");
        for (uint64_t i = 0; i < n; ++i) {
          const auto& e = *reinterpret_cast<const transfer::RemdexRecord*>(names.at(i));
          text(ins, 1, e.NAME);
          text(ins, 2, e.SOUNDEX);
          sqlite3_bind_int(ins, 3, e.REC_NUM);
          db.step_done(ins);
        }
        sqlite3_finalize(ins);
        db.exec("COMMIT");
      }
      r.seconds = since(t);
      break;
    }
    case 4: {
      Db db(db_path);
      const std::string order = "last_name COLLATE NOCASE, first_name COLLATE NOCASE, yr_of_death COLLATE NOCASE";
      sqlite3_stmt* next = db.prepare("SELECT * FROM graves WHERE last_name >= ?1 COLLATE NOCASE ORDER BY " +
                                      order + " LIMIT 18");
      sqlite3_stmt* prev = db.prepare(
          "SELECT * FROM graves WHERE last_name < ?1 COLLATE NOCASE ORDER BY last_name COLLATE NOCASE DESC,"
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
      sqlite3_finalize(next);
      sqlite3_finalize(prev);
      break;
    }
    case 5: {
      Db db(db_path);
      db.exec("PRAGMA synchronous=FULL");
      sqlite3_stmt* ins = db.prepare(kGraveInsert);
      const auto all = Clock::now();
      for (uint64_t i = 0; i < 1000; ++i) {
        const uint8_t* g = graves.at(n + i);
        const auto t = Clock::now();
        bind_grave(ins, g);
        db.step_done(ins);
        r.samples.push_back(since(t));
      }
      r.seconds = since(all);
      sqlite3_finalize(ins);
      break;
    }
    case 6: {
      const auto t = Clock::now();
      Db db(db_path);
      sqlite3_stmt* s = db.prepare("SELECT * FROM graves ORDER BY rowid LIMIT 1");
      if (sqlite3_step(s) != SQLITE_ROW || sqlite3_column_int(s, 1) != 1) r.note = "first row not read";
      for (int c = 0; c < sqlite3_column_count(s); ++c) (void)sqlite3_column_text(s, c);
      r.seconds = since(t);
      sqlite3_finalize(s);
      break;
    }
    case 7:
    case 8:
      return sqlite_transfer(workload, dir, data);
    default: throw std::invalid_argument("workload");
  }
  return r;
}

}  // namespace tmb::bench
