// The same workloads on SQLite as a user would set it up: a file database in WAL mode,
// synchronous=NORMAL and one transaction for bulk work, FULL and one transaction per insert
// for the interactive add.
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "bench/data.h"
#include "bench/ours.h"

namespace tmb::bench {
namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("open " + path + ": " + sqlite3_errmsg(db_));
    }
  }
  ~Db() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(sql + ": " + m);
    }
  }
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    return s;
  }
  void step_done(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }
  sqlite3* get() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

constexpr const char* kGraveTable =
    "CREATE TABLE graves(cemetery_num INTEGER, add_num INTEGER, last_name TEXT, first_name TEXT,"
    " soundex TEXT, day_of_birth TEXT, mon_of_birth TEXT, yr_of_birth TEXT, day_of_death TEXT,"
    " mon_of_death TEXT, yr_of_death TEXT, war_veteran TEXT, print_page INTEGER, remarks TEXT)";
constexpr const char* kGraveInsert = "INSERT INTO graves VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

void text(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

void bind_grave(sqlite3_stmt* s, const Grave& g) {
  sqlite3_bind_int(s, 1, g.cemetery_num);
  sqlite3_bind_int(s, 2, g.add_num);
  text(s, 3, g.last_name);
  text(s, 4, g.first_name);
  text(s, 5, g.soundex);
  text(s, 6, g.day_of_birth);
  text(s, 7, g.mon_of_birth);
  text(s, 8, g.yr_of_birth);
  text(s, 9, g.day_of_death);
  text(s, 10, g.mon_of_death);
  text(s, 11, g.yr_of_death);
  text(s, 12, g.war_veteran);
  sqlite3_bind_int(s, 13, 0);
  if (g.remarks.empty()) {
    sqlite3_bind_null(s, 14);
  } else {
    text(s, 14, g.remarks);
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

Result sqlite_workload(int workload, uint64_t n, const std::string& dir) {
  Result r;
  const std::string graves = dir + "/graves.db";
  switch (workload) {
    case 1: {
      const auto t = Clock::now();
      {
        Db db(graves);
        db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        db.exec(kGraveTable);
        db.exec("BEGIN");
        sqlite3_stmt* ins = db.prepare(kGraveInsert);
        for (uint64_t i = 0; i < n; ++i) {
          bind_grave(ins, grave(i));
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
        Db db(graves);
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
          const NameEntry e = name_entry(i, n);
          text(ins, 1, e.name);
          text(ins, 2, e.soundex);
          sqlite3_bind_int(ins, 3, e.rec_num);
          db.step_done(ins);
        }
        sqlite3_finalize(ins);
        db.exec("COMMIT");
      }
      r.seconds = since(t);
      break;
    }
    case 4: {
      Db db(graves);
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
      Db db(graves);
      db.exec("PRAGMA synchronous=FULL");
      sqlite3_stmt* ins = db.prepare(kGraveInsert);
      const auto all = Clock::now();
      for (uint64_t i = 0; i < 1000; ++i) {
        const Grave g = grave(n + i);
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
      Db db(graves);
      sqlite3_stmt* s = db.prepare("SELECT * FROM graves ORDER BY rowid LIMIT 1");
      if (sqlite3_step(s) != SQLITE_ROW || sqlite3_column_int(s, 1) != 1) r.note = "first row not read";
      for (int c = 0; c < sqlite3_column_count(s); ++c) (void)sqlite3_column_text(s, c);
      r.seconds = since(t);
      sqlite3_finalize(s);
      break;
    }
    default: throw std::invalid_argument("workload");
  }
  return r;
}

}  // namespace tmb::bench
